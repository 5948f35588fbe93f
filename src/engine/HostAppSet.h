#pragma once

#include "engine/HostApp.h"

#include <cstdint>
#include <initializer_list>

// A set of host applications that copies as one small integer, so the worker
// can take a snapshot of its configuration per event without touching the heap.
class HostAppSet {
public:
    constexpr HostAppSet() = default;
    constexpr HostAppSet(std::initializer_list<HostApp> apps)
    {
        for (HostApp app : apps)
            insert(app);
    }

    static constexpr HostAppSet all()
    {
        HostAppSet every;
        for (HostApp app : allHostApps)
            every.insert(app);
        return every;
    }

    constexpr void insert(HostApp app) { bits_ |= bit(app); }
    constexpr void erase(HostApp app) { bits_ &= static_cast<std::uint16_t>(~bit(app)); }
    constexpr bool contains(HostApp app) const { return (bits_ & bit(app)) != 0; }
    constexpr bool empty() const { return bits_ == 0; }

    friend constexpr bool operator==(HostAppSet, HostAppSet) = default;

private:
    static constexpr std::uint16_t bit(HostApp app)
    {
        return static_cast<std::uint16_t>(1u << static_cast<unsigned>(app));
    }
    static_assert(allHostApps.size() <= 16);

    std::uint16_t bits_ = 0;
};
