#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <sys/socket.h>
#include <vector>

// brisko-modifiers' loop: takes connections on the listening socket it was
// given (by systemd), and for each byte a client writes, asks ANSWER about that
// client's peer and writes one byte back; a peer ANSWER refuses finds its
// connection closed. ANSWER is asked at every question, so that a change of
// the seat's user counts at once. run() returns once no client has been
// connected for the idle time (systemd starts the service again at the next
// connection), or after stop().
//
// Threading: run() on one thread; stop() from any.
class ModifierServer {
public:
    using Answer = std::function<std::optional<std::uint8_t>(const ucred& peer)>;

    ModifierServer(int listening, Answer answer, std::chrono::milliseconds idle = std::chrono::minutes(1));
    ~ModifierServer();
    ModifierServer(const ModifierServer&) = delete;
    ModifierServer& operator=(const ModifierServer&) = delete;

    void run();
    void stop();

    // No more clients than this at once, and no more from one user: the
    // socket is open to every user, and one who connects without asking
    // must not crowd out the seat's user.
    static constexpr std::size_t maximumClients = 64;
    static constexpr std::size_t maximumClientsPerUser = 8;

private:
    struct Client {
        int fd;
        ucred peer;
    };

    void accept();
    bool serve(const Client& client);

    const int listening;
    const Answer answer;
    const std::chrono::milliseconds idle;
    const int wake;
    std::vector<Client> clients;
};
