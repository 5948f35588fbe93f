// brisko-modifiers: tells the user at a seat which of Shift, Control, Alt and
// Super are held on that seat's keyboards, one byte per question, so that
// Brisko leaves a scroll alone while one is held on a desktop whose display
// does not say (native Wayland windows). Brisko's user never gets to read a
// keyboard: this service reads only the keys' state, never an event, keeps
// nothing, and answers no one but the active session's user outside any
// sandbox. Started by systemd on the first connection to its socket
// (brisko-modifiers.socket), which it takes through sd_listen_fds; it leaves
// after a minute without clients.

#include "platform/linux/modifierservice/ModifierServer.h"
#include "platform/linux/modifierservice/PeerInspection.h"
#include "platform/linux/modifierservice/PeerPolicy.h"
#include "platform/linux/modifierservice/SeatKeyboards.h"
#include "platform/linux/modifierservice/SeatLookup.h"

#include <iostream>
#include <optional>
#include <utility>
#include <sys/socket.h>
#include <systemd/sd-daemon.h>

int main(int argc, char**)
{
    if (argc != 1) {
        std::cerr << "usage: brisko-modifiers (started by systemd through brisko-modifiers.socket)\n";
        return 2;
    }
    if (sd_listen_fds(1) != 1 || sd_is_socket(SD_LISTEN_FDS_START, AF_UNIX, SOCK_STREAM, 1) <= 0) {
        std::cerr << "brisko-modifiers: expected one listening stream socket from systemd\n";
        return 1;
    }
    const auto host = PeerInspection::host();
    if (!host) {
        std::cerr << "brisko-modifiers: /proc does not show this process's namespaces\n";
        return 1;
    }
    SeatKeyboards keyboards;
    std::optional<std::pair<uid_t, PeerPolicy::Reason>> lastRefusal;
    ModifierServer server(SD_LISTEN_FDS_START, [&](const ucred& peer) -> std::optional<std::uint8_t> {
        const auto facts = PeerInspection::inspect(peer, *host);
        if (!facts)
            return std::nullopt;
        const PeerPolicy::Decision decision = PeerPolicy::decide(*facts, SeatLookup::seatsOf(peer.pid));
        if (!decision.answers()) {
            // A refused client that keeps trying (a Brisko left running after
            // its user switched away) is told of once, not at every try.
            const std::pair refusal{peer.uid, decision.reason};
            if (lastRefusal == refusal)
                return std::nullopt;
            lastRefusal = refusal;
            std::cerr << "brisko-modifiers: refused process " << peer.pid << " of user " << peer.uid << ": "
                      << PeerPolicy::describe(decision.reason) << '\n';
            return std::nullopt;
        }
        lastRefusal.reset();
        return keyboards.held(decision.seat);
    });
    sd_notify(0, "READY=1");
    server.run();
    return 0;
}
