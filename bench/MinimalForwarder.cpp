#include "MinimalForwarder.h"

#include <libevdev/libevdev-uinput.h>
#include <libevdev/libevdev.h>

#include <array>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

MinimalForwarder::MinimalForwarder(const std::string& devnode)
{
    fd = ::open(devnode.c_str(), O_RDONLY | O_NONBLOCK);
    libevdev_new_from_fd(fd, &evdev);
    libevdev_grab(evdev, LIBEVDEV_GRAB);
    libevdev_uinput_create_from_device(evdev, LIBEVDEV_UINPUT_OPEN_MANAGED, &clone);
    thread = std::thread([this] { loop(); });
}

MinimalForwarder::~MinimalForwarder()
{
    done = true;
    thread.join();
    libevdev_uinput_destroy(clone);
    libevdev_free(evdev);
    ::close(fd);
}

void MinimalForwarder::loop()
{
    threadId = static_cast<pid_t>(::gettid());
    pollfd entry{fd, POLLIN, 0};
    std::array<input_event, 64> buffer;
    while (!done) {
        if (::poll(&entry, 1, 100) <= 0)
            continue;
        const ssize_t bytes = ::read(fd, buffer.data(), sizeof buffer);
        if (bytes > 0)
            [[maybe_unused]] const ssize_t written = ::write(libevdev_uinput_get_fd(clone), buffer.data(), static_cast<std::size_t>(bytes));
    }
}
