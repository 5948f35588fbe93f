/*
 * Runs a ModifierServer on a Unix socket in a thread of its own, so that tests can reach it
 * through connectTo() at a path from SocketFolder. The constructor listens before the thread
 * starts, so a client may connect as soon as it returns.
 */
#include "StandInService.h"

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

sockaddr_un addressOf(const std::string& path)
{
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // Copying one byte less than the array leaves the zero from the braces as terminator; a longer
    // path is cut.
    std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
    return address;
}

} // namespace

StandInService::StandInService(std::string socketPath, ModifierServer::Answer answer)
    : path(std::move(socketPath))
    , listening(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0))
{
    const sockaddr_un address = addressOf(path);
    if (listening < 0 || ::bind(listening, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0
        || ::listen(listening, 16) != 0)
        throw std::runtime_error("the stand-in service cannot listen at " + path);
    server = std::make_unique<ModifierServer>(listening, std::move(answer));
    loop = std::thread([this] { server->run(); });
}

StandInService::~StandInService()
{
    stop();
}

void StandInService::stop()
{
    // A null server means already stopped, so the destructor may follow an explicit stop().
    if (!server)
        return;
    server->stop();
    loop.join();
    // The loop thread uses the server until join() returns, so only then may it go. Unlinking the
    // path lets a later service bind there again.
    server.reset();
    ::close(listening);
    ::unlink(path.c_str());
}

SocketFolder::SocketFolder()
{
    std::string pattern = (std::filesystem::temp_directory_path() / "brisko-modifiers-XXXXXX").string();
    folder = ::mkdtemp(pattern.data()) ? pattern : std::string();
}

SocketFolder::~SocketFolder()
{
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
}

int connectTo(const std::string& path)
{
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const sockaddr_un address = addressOf(path);
    if (fd >= 0 && ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0)
        return fd;
    if (fd >= 0)
        ::close(fd);
    return -1;
}
