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
std::optional<std::string> uidMap(const std::string& proc, const std::string& process)
{
    return contents(proc + "/" + process + "/uid_map");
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

std::optional<std::size_t> pidNamespaceDepthOf(const std::string& proc, const std::string& process)
{
    const auto status = contents(proc + "/" + process + "/status");
    return status ? pidNamespaceDepth(*status) : std::nullopt;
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

std::optional<Host> host(const std::string& proc)
{
    const auto map = uidMap(proc, "self");
    const auto depth = pidNamespaceDepthOf(proc, "self");
    if (!map || !depth)
        return std::nullopt;
    return Host{.uidMap = *map, .pidNamespaceDepth = *depth};
}

std::optional<PeerPolicy::Peer> inspect(const ucred& peer, const Host& service, const std::string& proc)
{
    const std::string process = std::to_string(peer.pid);
    const auto map = uidMap(proc, process);
    const auto depth = pidNamespaceDepthOf(proc, process);
    if (!map || !depth)
        return std::nullopt;
    return PeerPolicy::Peer{.uid = peer.uid,
                            .hostUserNamespace = *map == service.uidMap,
                            .hostPidNamespace = *depth == service.pidNamespaceDepth,
                            .flatpakMarker = flatpakMarker(proc, peer.pid)};
}

} // namespace PeerInspection
