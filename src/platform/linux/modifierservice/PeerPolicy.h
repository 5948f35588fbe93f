#pragma once

#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

// Whom brisko-modifiers answers: the user at a seat, asking from outside any
// sandbox. Data in, decision out; PeerInspection and SeatLookup gather the
// facts.
namespace PeerPolicy {

// What the peer's process is, seen from the host.
struct Peer {
    uid_t uid = 0;
    // Its user and PID namespaces are the ones the service runs in: a process
    // in a container or a sandbox (bubblewrap, Flatpak, unshare) has its own.
    bool hostUserNamespace = true;
    bool hostPidNamespace = true;
    // Flatpak's /.flatpak-info is in the root the peer sees.
    bool flatpakMarker = false;
};

struct Seat {
    std::string name;
    // The user of the seat's active session; none when no session is active.
    std::optional<uid_t> activeUid;
};

// Where the peer stands among the seats.
struct Seats {
    // The peer's process belongs to a login session (its cgroup says so).
    bool inSession = false;
    // That session's seat; none for a session without one (ssh).
    std::optional<std::string> sessionSeat;
    std::vector<Seat> all;
};

enum class Reason {
    Answered,
    OtherUserNamespace,
    OtherPidNamespace,
    Flatpak,
    SessionWithoutSeat,
    NotActive,
};

struct Decision {
    Reason reason = Reason::NotActive;
    // The seat whose keyboards the answer reads, when answered.
    std::string seat;

    bool answers() const { return reason == Reason::Answered; }
};

// A peer in a session is answered for its session's seat when it is that
// seat's active user; a peer outside any session (a user service) for the
// first seat where its user is active.
Decision decide(const Peer& peer, const Seats& seats);

const char* describe(Reason reason);

} // namespace PeerPolicy
