#pragma once

#include <linux/input.h>

#include <cstdint>

// What a touchpad's event node holds as Brisko takes it, read by whoever
// opened the node: this room never reads a device itself.
//
// Threading: read once, on the thread that takes the pad.
class TouchpadNode {
public:
    virtual ~TouchpadNode() = default;

    // The axis's range, resolution, fuzz and current value; nothing when the
    // pad has no such axis.
    virtual const input_absinfo* axis(unsigned code) const = 0;
    virtual int slotCount() const = 0;
    virtual bool hasProperty(unsigned property) const = 0;
    virtual std::uint16_t bus() const = 0;
    virtual std::uint16_t vendor() const = 0;
    virtual std::int32_t slotValue(int slot, unsigned code) const = 0;
};
