/*
 * Asks sd-login for a process's session and that session's seat, then walks the list of seats and
 * notes each one's active user.
 */
#include "platform/linux/modifierservice/SeatLookup.h"

#include <cstdlib>
#include <systemd/sd-login.h>

namespace {

// Copies a string sd-login allocated and frees it; null becomes an empty string.
std::string taken(char* text)
{
    std::string copy = text ? text : "";
    std::free(text);
    return copy;
}

} // namespace

namespace SeatLookup {

PeerPolicy::Seats seatsOf(pid_t pid)
{
    PeerPolicy::Seats seats;
    char* session = nullptr;
    if (sd_pid_get_session(pid, &session) >= 0) {
        seats.inSession = true;
        const std::string name = taken(session);
        char* seat = nullptr;
        if (sd_session_get_seat(name.c_str(), &seat) >= 0)
            seats.sessionSeat = taken(seat);
    }
    char** names = nullptr;
    const int count = sd_get_seats(&names);
    // On failure the count is negative, so the loop runs no turn.
    for (int i = 0; i < count; ++i) {
        PeerPolicy::Seat seat{.name = names[i]};
        char* active = nullptr;
        uid_t uid = 0;
        // Without an active session, activeUid keeps its default, so uid's 0 isn't taken for root.
        if (sd_seat_get_active(names[i], &active, &uid) >= 0 && !taken(active).empty())
            seat.activeUid = uid;
        seats.all.push_back(std::move(seat));
        std::free(names[i]);
    }
    std::free(names);
    return seats;
}

} // namespace SeatLookup
