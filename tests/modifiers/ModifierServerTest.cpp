// The service's protocol on a real socket: one byte back for each byte
// asked, asked afresh each time, and a refused peer's connection closed.

#include "StandInService.h"

#include "platform/linux/modifiers/ModifierReply.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <vector>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

// Everything FD gives until it closes or COUNT bytes have come.
std::string readUpTo(int fd, std::size_t count)
{
    std::string got;
    char buffer[64];
    while (got.size() < count) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n <= 0)
            break;
        got.append(buffer, static_cast<std::size_t>(n));
    }
    return got;
}

TEST(ModifierServer, AnswersEachQuestionWithOneByte)
{
    SocketFolder folder;
    StandInService service(folder.socket(), [](const ucred&) { return ModifierReply::alt; });
    const int client = connectTo(folder.socket());
    ASSERT_GE(client, 0);
    ASSERT_EQ(::write(client, "???", 3), 3);
    EXPECT_EQ(readUpTo(client, 3), std::string(3, static_cast<char>(ModifierReply::alt)));
    ASSERT_EQ(::write(client, "?", 1), 1);
    EXPECT_EQ(readUpTo(client, 1), std::string(1, static_cast<char>(ModifierReply::alt)));
    ::close(client);
}

TEST(ModifierServer, AsksForEveryQuestionAndNamesThePeer)
{
    SocketFolder folder;
    std::atomic<int> asked = 0;
    std::atomic<pid_t> peer = 0;
    StandInService service(folder.socket(), [&](const ucred& who) -> std::optional<std::uint8_t> {
        peer = who.pid;
        return static_cast<std::uint8_t>(++asked);
    });
    const int client = connectTo(folder.socket());
    ASSERT_GE(client, 0);
    for (char expected = 1; expected <= 3; ++expected) {
        ASSERT_EQ(::write(client, "?", 1), 1);
        EXPECT_EQ(readUpTo(client, 1), std::string(1, expected));
    }
    EXPECT_EQ(peer, ::getpid());
    ::close(client);
}

// The seat's user switched: the connection that was answered is closed at
// its next question, with nothing written.
TEST(ModifierServer, ClosesARefusedPeer)
{
    SocketFolder folder;
    std::atomic<bool> refuse = false;
    StandInService service(folder.socket(), [&](const ucred&) -> std::optional<std::uint8_t> {
        if (refuse)
            return std::nullopt;
        return ModifierReply::shift;
    });
    const int client = connectTo(folder.socket());
    ASSERT_GE(client, 0);
    ASSERT_EQ(::write(client, "?", 1), 1);
    EXPECT_EQ(readUpTo(client, 1), std::string(1, static_cast<char>(ModifierReply::shift)));
    refuse = true;
    ASSERT_EQ(::write(client, "?", 1), 1);
    EXPECT_EQ(readUpTo(client, 1), "");
    ::close(client);

    const int other = connectTo(folder.socket());
    ASSERT_GE(other, 0);
    ASSERT_EQ(::write(other, "?", 1), 1);
    EXPECT_EQ(readUpTo(other, 1), "");
    ::close(other);
}

// A client that leaves takes nothing with it: the next is answered.
TEST(ModifierServer, OutlivesItsClients)
{
    SocketFolder folder;
    StandInService service(folder.socket(), [](const ucred&) { return ModifierReply::super; });
    for (int round = 0; round < 3; ++round) {
        const int client = connectTo(folder.socket());
        ASSERT_GE(client, 0);
        ASSERT_EQ(::write(client, "?", 1), 1);
        EXPECT_EQ(readUpTo(client, 1), std::string(1, static_cast<char>(ModifierReply::super)));
        ::close(client);
    }
}

// One user's connections beyond the limit are closed at once; those it
// already had are answered as before.
TEST(ModifierServer, TakesOnlySoManyConnectionsFromOneUser)
{
    SocketFolder folder;
    StandInService service(folder.socket(), [](const ucred&) { return ModifierReply::control; });
    std::vector<int> taken;
    for (std::size_t i = 0; i < ModifierServer::maximumClientsPerUser; ++i) {
        taken.push_back(connectTo(folder.socket()));
        ASSERT_GE(taken.back(), 0);
        ASSERT_EQ(::write(taken.back(), "?", 1), 1);
        ASSERT_EQ(readUpTo(taken.back(), 1), std::string(1, static_cast<char>(ModifierReply::control)));
    }
    const int oneTooMany = connectTo(folder.socket());
    ASSERT_GE(oneTooMany, 0);
    // Closed as soon as it is taken: the question may already find it closed.
    ::send(oneTooMany, "?", 1, MSG_NOSIGNAL);
    EXPECT_EQ(readUpTo(oneTooMany, 1), "");
    ::close(oneTooMany);
    for (const int fd : taken) {
        ASSERT_EQ(::write(fd, "?", 1), 1);
        EXPECT_EQ(readUpTo(fd, 1), std::string(1, static_cast<char>(ModifierReply::control)));
        ::close(fd);
    }
}

// With no client, the service leaves after its idle time (systemd starts it
// again at the next connection).
TEST(ModifierServer, LeavesWhenNoClientIsConnected)
{
    SocketFolder folder;
    const int listening = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string path = folder.socket();
    std::copy(path.begin(), path.end(), address.sun_path);
    ASSERT_EQ(::bind(listening, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(::listen(listening, 4), 0);
    ModifierServer server(listening, [](const ucred&) { return std::uint8_t{0}; }, std::chrono::milliseconds(1));
    server.run();
    ::close(listening);
}

} // namespace
