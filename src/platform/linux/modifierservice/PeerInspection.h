#pragma once

#include "platform/linux/modifierservice/PeerPolicy.h"

#include <cstddef>
#include <optional>
#include <string>
#include <sys/socket.h>

// What a connected peer is, read from the kernel at the moment of asking:
// its credentials (SO_PEERCRED, taken when it connected) and, under /proc,
// its namespaces and its root. Everything here is readable without any
// capability and without ptrace access to the peer, except the peer's root,
// which only the peer's own user (or root) may look into.
namespace PeerInspection {

std::optional<ucred> credentials(int socket);

// The namespaces the service itself runs in, which a peer is compared with:
// read once, as they never change. PROC is where procfs is mounted (a test's
// copy elsewhere), its "self" the service.
struct Host {
    std::string uidMap;
    std::size_t pidNamespaceDepth = 0;
};
std::optional<Host> host(const std::string& proc = "/proc");

// None when the process has gone (its PID may already name another).
std::optional<PeerPolicy::Peer> inspect(const ucred& peer, const Host& host, const std::string& proc = "/proc");

} // namespace PeerInspection
