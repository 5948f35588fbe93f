#include "platform/linux/modifierservice/PeerPolicy.h"

#include <algorithm>

namespace PeerPolicy {

Decision decide(const Peer& peer, const Seats& seats)
{
    // A sandbox is refused whoever runs it: what it is allowed to learn is
    // for its portals to decide, and the held keys would tell it when its
    // user types elsewhere.
    if (!peer.hostUserNamespace)
        return {.reason = Reason::OtherUserNamespace};
    if (!peer.hostPidNamespace)
        return {.reason = Reason::OtherPidNamespace};
    if (peer.flatpakMarker)
        return {.reason = Reason::Flatpak};
    const auto activeFor = [&](const Seat& seat) { return seat.activeUid && *seat.activeUid == peer.uid; };
    if (seats.inSession) {
        // Only its own seat: a user active on one seat learns nothing of
        // another seat's keyboards by logging in there too.
        if (!seats.sessionSeat)
            return {.reason = Reason::SessionWithoutSeat};
        const auto seat = std::find_if(seats.all.begin(), seats.all.end(),
                                       [&](const Seat& each) { return each.name == *seats.sessionSeat; });
        if (seat == seats.all.end() || !activeFor(*seat))
            return {.reason = Reason::NotActive};
        return {.reason = Reason::Answered, .seat = seat->name};
    }
    const auto seat = std::find_if(seats.all.begin(), seats.all.end(), activeFor);
    if (seat == seats.all.end())
        return {.reason = Reason::NotActive};
    return {.reason = Reason::Answered, .seat = seat->name};
}

const char* describe(Reason reason)
{
    switch (reason) {
    case Reason::Answered:
        return "answered";
    case Reason::OtherUserNamespace:
        return "in another user namespace";
    case Reason::OtherPidNamespace:
        return "in another PID namespace";
    case Reason::Flatpak:
        return "in a Flatpak sandbox";
    case Reason::SessionWithoutSeat:
        return "in a session without a seat";
    case Reason::NotActive:
        return "not the user of an active session at a seat";
    }
    return "refused";
}

} // namespace PeerPolicy
