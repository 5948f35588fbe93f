/*
 * Runs a single-threaded poll loop that answers bytes from connected sockets. Each round waits on
 * the wake eventfd, the listening socket and the clients, then serves those with events, drops the
 * ones serve() gives up on, and last accepts newcomers. The client list belongs to the loop's
 * thread; stop() touches only the eventfd.
 */
#include "platform/linux/modifierservice/ModifierServer.h"

#include "platform/linux/modifierservice/PeerInspection.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

ModifierServer::ModifierServer(int listeningSocket, Answer answerer, std::chrono::milliseconds idleTime)
    : listening(listeningSocket)
    , answer(std::move(answerer))
    , idle(idleTime)
    , wake(::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC))
{
    // systemd hands the socket over blocking unless its unit says otherwise;
    // accept() drains the queue until it would block.
    const int flags = ::fcntl(listening, F_GETFL);
    if (flags >= 0)
        ::fcntl(listening, F_SETFL, flags | O_NONBLOCK);
}

// The listening socket is not closed here; it stays with whoever passed it in.
ModifierServer::~ModifierServer()
{
    for (const Client& client : clients)
        ::close(client.fd);
    if (wake >= 0)
        ::close(wake);
}

void ModifierServer::stop()
{
    // Nothing reads the counter back, so the eventfd stays readable: a stop() made before run()
    // still ends it.
    const std::uint64_t one = 1;
    [[maybe_unused]] const ssize_t written = ::write(wake, &one, sizeof one);
}

void ModifierServer::run()
{
    std::vector<pollfd> watched;
    for (;;) {
        watched.clear();
        watched.push_back({.fd = wake, .events = POLLIN, .revents = 0});
        watched.push_back({.fd = listening, .events = POLLIN, .revents = 0});
        for (const Client& client : clients)
            watched.push_back({.fd = client.fd, .events = POLLIN, .revents = 0});
        // The idle limit counts only while nobody is connected; with a client, poll waits without
        // end.
        const int timeout = clients.empty() ? static_cast<int>(idle.count()) : -1;
        const int ready = ::poll(watched.data(), watched.size(), timeout);
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0 || (watched[0].revents & POLLIN))
            return;
        std::vector<Client> staying;
        for (std::size_t i = 0; i < clients.size(); ++i) {
            // Hangups and errors count too, so that serve() meets them in its read and the client
            // is dropped.
            const bool heard = watched[i + 2].revents != 0;
            if (!heard || serve(clients[i]))
                staying.push_back(clients[i]);
            else
                ::close(clients[i].fd);
        }
        clients = std::move(staying);
        // Accepting comes last because watched[i + 2] pairs with clients[i] only while the list is
        // as it was polled.
        if (watched[1].revents & POLLIN)
            accept();
    }
}

void ModifierServer::accept()
{
    for (;;) {
        const int fd = ::accept4(listening, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0)
            return;
        const auto peer = PeerInspection::credentials(fd);
        const auto sameUser = [&](const Client& client) { return peer && client.peer.uid == peer->uid; };
        if (!peer || clients.size() >= maximumClients
            || static_cast<std::size_t>(std::count_if(clients.begin(), clients.end(), sameUser))
                >= maximumClientsPerUser) {
            ::close(fd);
            // A refused connection does not end the draining; the next in the queue may be another
            // user's.
            continue;
        }
        clients.push_back({.fd = fd, .peer = *peer});
    }
}

// One byte back for each byte asked; false to close the connection: the
// client left, was refused, or reads its answers too slowly to take them.
bool ModifierServer::serve(const Client& client)
{
    // Of 100 waiting bytes, 64 are answered now from one ANSWER call, and poll reports the other
    // 36 next round.
    std::array<std::uint8_t, 64> questions{};
    const ssize_t asked = ::read(client.fd, questions.data(), questions.size());
    if (asked < 0 && (errno == EAGAIN || errno == EINTR))
        return true;
    if (asked <= 0)
        return false;
    const auto held = answer(client.peer);
    if (!held)
        return false;
    std::array<std::uint8_t, 64> replies{};
    std::fill_n(replies.begin(), asked, *held);
    return ::send(client.fd, replies.data(), static_cast<std::size_t>(asked), MSG_DONTWAIT | MSG_NOSIGNAL) == asked;
}
