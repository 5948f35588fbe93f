#pragma once

#include <atomic>
#include <string>
#include <sys/types.h>
#include <thread>

struct libevdev;
struct libevdev_uinput;

// Grab and copy, nothing else: the floor any forwarder pays. A thread of its
// own reads the device and writes what it read to a clone, unchanged.
class MinimalForwarder {
public:
    explicit MinimalForwarder(const std::string& devnode);
    ~MinimalForwarder();
    MinimalForwarder(const MinimalForwarder&) = delete;
    MinimalForwarder& operator=(const MinimalForwarder&) = delete;

    pid_t tid() const { return threadId; }

private:
    void loop();

    int fd = -1;
    libevdev* evdev = nullptr;
    libevdev_uinput* clone = nullptr;
    std::atomic<bool> done{false};
    std::atomic<pid_t> threadId{0};
    std::thread thread;
};
