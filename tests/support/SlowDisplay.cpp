#include "SlowDisplay.h"

#include <atomic>
#include <cstring>
#include <deque>
#include <mutex>
#include <poll.h>
#include <stdexcept>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

std::string socketPath(int number)
{
    return "/tmp/.X11-unix/X" + std::to_string(number);
}

sockaddr_un addressOf(const std::string& path)
{
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
    return address;
}

// One client's pair of sockets and the server's bytes on their way to it.
struct Pair {
    int client = -1;
    int server = -1;
    // Server bytes not yet split into whole messages.
    std::vector<unsigned char> incoming;
    bool setupSeen = false;
    struct Message {
        std::vector<unsigned char> bytes;
        Clock::time_point due;
        bool reply;
    };
    std::deque<Message> outgoing;

    ~Pair()
    {
        ::close(client);
        ::close(server);
    }
};

std::uint32_t read32(const unsigned char* at)
{
    std::uint32_t value = 0;
    std::memcpy(&value, at, sizeof value);
    return value;
}

std::uint16_t read16(const unsigned char* at)
{
    std::uint16_t value = 0;
    std::memcpy(&value, at, sizeof value);
    return value;
}

} // namespace

struct SlowDisplay::Relay {
    explicit Relay(const std::string& real)
        : serverPath(socketPath(std::stoi(real.substr(real.find(':') + 1))))
        , wake(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK))
    {
        ::mkdir("/tmp/.X11-unix", 01777);
        listener = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        for (number = 700; number < 800; ++number) {
            const sockaddr_un address = addressOf(socketPath(number));
            if (::access(address.sun_path, F_OK) == 0)
                continue;
            if (::bind(listener, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0)
                break;
        }
        if (number == 800 || ::listen(listener, 8) != 0)
            throw std::runtime_error("no free display for the slow display");
        thread = std::thread([this] { run(); });
    }
    ~Relay()
    {
        stopping = true;
        const std::uint64_t one = 1;
        [[maybe_unused]] const ssize_t written = ::write(wake, &one, sizeof one);
        thread.join();
        ::close(listener);
        ::unlink(socketPath(number).c_str());
        ::close(wake);
    }

    void run()
    {
        std::vector<std::unique_ptr<Pair>> pairs;
        while (!stopping) {
            std::vector<pollfd> ready{{listener, POLLIN, 0}, {wake, POLLIN, 0}};
            for (const auto& pair : pairs) {
                ready.push_back({pair->client, POLLIN, 0});
                ready.push_back({pair->server, POLLIN, 0});
            }
            ::poll(ready.data(), ready.size(), 1);
            // The pairs polled; one accepted now is read from the next round.
            const std::size_t polled = pairs.size();
            if (ready[0].revents & POLLIN)
                accept(pairs);
            for (std::size_t i = 0; i < polled; ++i) {
                Pair& pair = *pairs[i];
                if ((ready[2 + 2 * i].revents & (POLLIN | POLLHUP)) && !forward(pair.client, pair.server))
                    pair.client = (::close(pair.client), -1);
                if ((ready[3 + 2 * i].revents & (POLLIN | POLLHUP)) && !receive(pair))
                    pair.server = (::close(pair.server), -1);
                deliver(pair);
            }
            std::erase_if(pairs, [](const auto& pair) { return pair->client < 0 || pair->server < 0; });
        }
    }

    void accept(std::vector<std::unique_ptr<Pair>>& pairs)
    {
        auto pair = std::make_unique<Pair>();
        pair->client = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
        pair->server = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        const sockaddr_un address = addressOf(serverPath);
        if (pair->client >= 0
            && ::connect(pair->server, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0)
            pairs.push_back(std::move(pair));
    }

    static bool forward(int from, int to)
    {
        unsigned char buffer[65536];
        const ssize_t got = ::read(from, buffer, sizeof buffer);
        return got > 0 && ::send(to, buffer, static_cast<std::size_t>(got), MSG_NOSIGNAL) == got;
    }

    bool receive(Pair& pair)
    {
        unsigned char buffer[65536];
        const ssize_t got = ::read(pair.server, buffer, sizeof buffer);
        if (got <= 0)
            return false;
        pair.incoming.insert(pair.incoming.end(), buffer, buffer + got);
        // Whole messages only: the setup answer (8 bytes and its length in
        // words), then replies, errors and events (32 bytes, replies and
        // generic events with their length in words).
        while (true) {
            std::size_t size = 0;
            bool reply = false;
            if (!pair.setupSeen) {
                if (pair.incoming.size() < 8)
                    break;
                size = 8 + 4 * std::size_t{read16(&pair.incoming[6])};
            } else {
                if (pair.incoming.size() < 32)
                    break;
                const unsigned char kind = pair.incoming[0] & 0x7f;
                reply = kind == 1;
                size = 32 + ((kind == 1 || kind == 35) ? 4 * std::size_t{read32(&pair.incoming[4])} : 0);
            }
            if (pair.incoming.size() < size)
                break;
            pair.outgoing.push_back({{pair.incoming.begin(), pair.incoming.begin() + static_cast<std::ptrdiff_t>(size)},
                                     Clock::now() + delay.load(),
                                     reply});
            pair.incoming.erase(pair.incoming.begin(), pair.incoming.begin() + static_cast<std::ptrdiff_t>(size));
            pair.setupSeen = true;
        }
        return true;
    }

    void deliver(Pair& pair)
    {
        while (!pair.outgoing.empty()) {
            const Pair::Message& next = pair.outgoing.front();
            if (next.due > Clock::now() || (next.reply && held))
                return;
            if (::send(pair.client, next.bytes.data(), next.bytes.size(), MSG_NOSIGNAL) < 0)
                return;
            pair.outgoing.pop_front();
        }
    }

    const std::string serverPath;
    const int wake;
    int listener = -1;
    int number = 0;
    std::atomic<bool> stopping{false};
    std::atomic<Clock::duration> delay{Clock::duration::zero()};
    std::atomic<bool> held{false};
    std::thread thread;
};

SlowDisplay::SlowDisplay(const std::string& display)
    : relay(std::make_unique<Relay>(display))
{
}

SlowDisplay::~SlowDisplay() = default;

std::string SlowDisplay::display() const
{
    return ":" + std::to_string(relay->number);
}

void SlowDisplay::delayEverything(std::chrono::milliseconds delay)
{
    relay->delay = std::chrono::duration_cast<Clock::duration>(delay);
}

void SlowDisplay::holdReplies(bool held)
{
    relay->held = held;
}
