#include "platform/linux/modifierservice/PeerInspection.h"

#include <cerrno>
#include <fstream>
#include <iterator>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::optional<std::string> contents(const std::string& path)
{
    std::ifstream in(path);
    if (!in)
        return std::nullopt;
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A process's uid_map reads as the mapping from its user namespace to the
// reader's: in the reader's own namespace it is the identity, and a process
// in a namespace of its own (unshare, bubblewrap, a container) reads as
// something narrower. Mode 0444, no ptrace check, unlike /proc/PID/ns/user.
std::optional<bool> sameUserNamespace(const std::string& proc, pid_t pid)
{
    const auto theirs = contents(proc + "/" + std::to_string(pid) + "/uid_map");
    const auto ours = contents(proc + "/self/uid_map");
    if (!theirs || !ours)
        return std::nullopt;
    return *theirs == *ours;
}

// NSpid in status lists the process's PID in each PID namespace from the
// procfs's own down to the process's: one entry more than the reader has
// means one namespace deeper.
std::optional<std::size_t> pidNamespaceDepth(const std::string& status)
{
    std::istringstream lines(status);
    for (std::string line; std::getline(lines, line);) {
        if (!line.starts_with("NSpid:"))
            continue;
        std::istringstream fields(line.substr(6));
        std::size_t depth = 0;
        for (std::string field; fields >> field;)
            ++depth;
        return depth;
    }
    return std::nullopt;
}

std::optional<bool> samePidNamespace(const std::string& proc, pid_t pid)
{
    const auto theirs = contents(proc + "/" + std::to_string(pid) + "/status");
    const auto ours = contents(proc + "/self/status");
    if (!theirs || !ours)
        return std::nullopt;
    const auto theirDepth = pidNamespaceDepth(*theirs);
    const auto ourDepth = pidNamespaceDepth(*ours);
    if (!theirDepth || !ourDepth)
        return std::nullopt;
    return *theirDepth == *ourDepth;
}

// Flatpak writes /.flatpak-info into every sandbox it makes
// (flatpak-metadata(5)), and xdg-desktop-portal tells a sandboxed caller by
// it under /proc/PID/root. Looking there needs ptrace access to the peer;
// where that is denied (the service runs as a user of its own) the namespace
// checks are what hold, since flatpak-run always gives its sandbox a PID
// namespace of its own.
bool flatpakMarker(const std::string& proc, pid_t pid)
{
    struct stat marker {};
    return ::stat((proc + "/" + std::to_string(pid) + "/root/.flatpak-info").c_str(), &marker) == 0;
}

} // namespace

namespace PeerInspection {

std::optional<ucred> credentials(int socket)
{
    ucred peer{};
    socklen_t size = sizeof peer;
    if (::getsockopt(socket, SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0 || size != sizeof peer || peer.pid <= 0)
        return std::nullopt;
    return peer;
}

std::optional<PeerPolicy::Peer> inspect(const ucred& peer, const std::string& proc)
{
    const auto user = sameUserNamespace(proc, peer.pid);
    const auto pids = samePidNamespace(proc, peer.pid);
    if (!user || !pids)
        return std::nullopt;
    return PeerPolicy::Peer{.uid = peer.uid,
                            .hostUserNamespace = *user,
                            .hostPidNamespace = *pids,
                            .flatpakMarker = flatpakMarker(proc, peer.pid)};
}

} // namespace PeerInspection
