#include "platform/linux/modifiers/ModifierServiceClient.h"

#include "platform/linux/modifiers/ModifierReply.h"

#include <cerrno>
#include <cstring>
#include <ctime>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

void closeIfOpen(int fd)
{
    if (fd >= 0)
        ::close(fd);
}

bool wouldBlock()
{
    return errno == EAGAIN || errno == EWOULDBLOCK;
}

} // namespace

ModifierServiceClient::ModifierServiceClient(std::string socketPath, ModifierServiceTiming timing, Clock now)
    : path(std::move(socketPath))
    , refresh(timing.refresh.count())
    , trust(timing.trust.count())
    , gesturePause(timing.gesturePause.count())
    , stuck(timing.stuck.count())
    , budget(timing.budget)
    , clock(now)
{
}

ModifierServiceClient::~ModifierServiceClient()
{
    closeIfOpen(current);
    closeIfOpen(offered.exchange(-1));
    closeIfOpen(retired.exchange(-1));
    closeProbe();
}

std::int64_t ModifierServiceClient::monotonicNow()
{
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<std::int64_t>(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

bool ModifierServiceClient::held()
{
    adopt();
    if (current < 0 || !drain())
        return true;
    const std::int64_t now = clock();
    const std::int64_t trusted = now - lastCall > gesturePause ? refresh : trust;
    lastCall = now;
    if (outstanding && now - askedAt > stuck) {
        // A service that sits on a question this long is stuck: give the
        // connection back, so that the main thread makes a new one.
        retire();
        return true;
    }
    if (!outstanding && (!answered || now - answeredAt > refresh) && !ask(now))
        return true;
    if (answered && now - answeredAt <= trusted)
        return answer != 0;
    if (!outstanding)
        return true;

    pollfd readable{.fd = current, .events = POLLIN, .revents = 0};
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(budget);
    const timespec wait{.tv_sec = static_cast<time_t>(seconds.count()),
                        .tv_nsec = static_cast<long>((budget - seconds).count())};
    if (::ppoll(&readable, 1, &wait, nullptr) <= 0 || !drain())
        return true;
    // Aged from this call's start: a question asked now is answered fresh,
    // however long the answer took within the budget.
    return !(answered && now - answeredAt <= trusted && answer == 0);
}

void ModifierServiceClient::adopt()
{
    if (current >= 0)
        return;
    const int fd = offered.exchange(-1, std::memory_order_acquire);
    if (fd < 0)
        return;
    current = fd;
    outstanding = false;
    answered = false;
}

// Takes every reply waiting. An answer is as old as the question it answers,
// however long it waited to be read.
bool ModifierServiceClient::drain()
{
    std::uint8_t replies[16];
    for (;;) {
        const ssize_t got = ::recv(current, replies, sizeof replies, MSG_DONTWAIT);
        if (got > 0) {
            answer = replies[got - 1];
            answered = true;
            answeredAt = askedAt;
            outstanding = false;
            continue;
        }
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0 && wouldBlock())
            return true;
        retire();
        return false;
    }
}

bool ModifierServiceClient::ask(std::int64_t now)
{
    const std::uint8_t question = ModifierReply::question;
    const ssize_t sent = ::send(current, &question, 1, MSG_DONTWAIT | MSG_NOSIGNAL);
    if (sent == 1) {
        outstanding = true;
        askedAt = now;
        return true;
    }
    if (sent < 0 && (wouldBlock() || errno == EINTR))
        return true;
    retire();
    return false;
}

void ModifierServiceClient::retire()
{
    retired.store(current, std::memory_order_release);
    current = -1;
}

void ModifierServiceClient::maintain()
{
    const int broken = retired.exchange(-1, std::memory_order_acquire);
    if (broken >= 0) {
        ::close(broken);
        handedOver.store(false, std::memory_order_relaxed);
    }
    if (handedOver.load(std::memory_order_relaxed))
        return;
    if (probe < 0)
        startProbe();
    if (probe >= 0)
        continueProbe();
}

bool ModifierServiceClient::tells() const
{
    return handedOver.load(std::memory_order_relaxed) && retired.load(std::memory_order_relaxed) < 0;
}

void ModifierServiceClient::startProbe()
{
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (path.size() >= sizeof address.sun_path)
        return;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    probe = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (probe < 0)
        return;
    probeAsked = false;
    // A listening socket queues the connection at once, even while systemd
    // is still starting the service behind it; EAGAIN is a full queue.
    if (::connect(probe, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 && errno != EAGAIN
        && errno != EINPROGRESS)
        closeProbe();
}

// Asks once, then waits (across calls) for the answer: a service that closes
// instead has refused this user, and is asked again at a later call.
void ModifierServiceClient::continueProbe()
{
    if (!probeAsked) {
        const std::uint8_t question = ModifierReply::question;
        const ssize_t sent = ::send(probe, &question, 1, MSG_DONTWAIT | MSG_NOSIGNAL);
        if (sent == 1)
            probeAsked = true;
        else if (!(sent < 0 && (wouldBlock() || errno == ENOTCONN || errno == EINTR)))
            closeProbe();
        return;
    }
    std::uint8_t reply = 0;
    const ssize_t got = ::recv(probe, &reply, 1, MSG_DONTWAIT);
    if (got < 0 && (wouldBlock() || errno == EINTR))
        return;
    if (got == 1) {
        handedOver.store(true, std::memory_order_relaxed);
        offered.store(probe, std::memory_order_release);
        probe = -1;
        return;
    }
    closeProbe();
}

void ModifierServiceClient::closeProbe()
{
    closeIfOpen(probe);
    probe = -1;
}
