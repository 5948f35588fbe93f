#pragma once

#include "InputEvents.h"
#include "platform/linux/evdev/EventSource.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

// A grabbed device and its copy as two pipes, for the forwarders' tests.
namespace PipePair {

using InputEvents::Events;

// A device's stream read from a pipe, one event at a time, as libevdev hands
// them out (without drops, which need a real device's state to repair).
class PipeSource : public EventSource {
public:
    // Reads whatever descriptor `pipe` holds when asked.
    explicit PipeSource(const int& pipe) : fd(pipe) {}
    Read next(input_event& event) override
    {
        const ssize_t bytes = ::read(fd, &event, sizeof event);
        if (bytes == static_cast<ssize_t>(sizeof event))
            return Read::event;
        return bytes < 0 && errno == EAGAIN ? Read::empty : Read::gone;
    }

private:
    const int& fd;
};

// A device and its clone as two pipes: the test writes the device's stream and
// reads what the forwarder wrote to the clone.
class Pipes {
public:
    Pipes()
    {
        EXPECT_EQ(::pipe2(device, O_NONBLOCK), 0);
        EXPECT_EQ(::pipe2(clone, O_NONBLOCK), 0);
    }
    ~Pipes()
    {
        for (int fd : {device[0], device[1], clone[0], clone[1]})
            if (fd >= 0)
                ::close(fd);
    }

    void send(const Events& events)
    {
        ASSERT_EQ(::write(device[1], events.data(), events.size() * sizeof(input_event)),
                  static_cast<ssize_t>(events.size() * sizeof(input_event)));
    }
    Events received()
    {
        Events events(256);
        const ssize_t bytes = ::read(clone[0], events.data(), events.size() * sizeof(input_event));
        events.resize(bytes > 0 ? static_cast<std::size_t>(bytes) / sizeof(input_event) : 0);
        return events;
    }
    void closeDevice()
    {
        ::close(device[1]);
        device[1] = -1;
    }

    int device[2] = {-1, -1};
    int clone[2] = {-1, -1};
    PipeSource source{device[0]};
};

} // namespace PipePair
