#pragma once

#include "platform/linux/modifierservice/PeerPolicy.h"

#include <sys/types.h>

// Where a process stands among the seats, as systemd-logind records it under
// /run/systemd (read through sd-login, which asks no one): its session, that
// session's seat, and each seat's active user. Read afresh at every call, so
// that a switch of user at a seat counts from the next question.
namespace SeatLookup {

PeerPolicy::Seats seatsOf(pid_t pid);

} // namespace SeatLookup
