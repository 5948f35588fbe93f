// Whom brisko-modifiers answers, as a table of peers and seats: the user of
// the active session of the asker's seat, outside any sandbox, and no one else.

#include "CaseName.h"

#include "platform/linux/modifierservice/PeerPolicy.h"

#include <gtest/gtest.h>

namespace {

using PeerPolicy::Reason;

constexpr uid_t alice = 1000;
constexpr uid_t bob = 1001;

const PeerPolicy::Peer aliceOnHost{.uid = alice};

PeerPolicy::Seats aliceInSessionAt(const char* seat, std::vector<PeerPolicy::Seat> all)
{
    return {.inSession = true, .sessionSeat = seat, .all = std::move(all)};
}

struct Case {
    const char* name;
    PeerPolicy::Peer peer;
    PeerPolicy::Seats seats;
    Reason reason;
    const char* seat; // whose keyboards an answer reads

    friend void PrintTo(const Case& c, std::ostream* out) { *out << c.name; }
};

const Case cases[] = {
    {"ActiveUserAtItsSeat", aliceOnHost, aliceInSessionAt("seat0", {{"seat0", alice}}), Reason::Answered, "seat0"},
    {"AnotherUserIsActive", aliceOnHost, aliceInSessionAt("seat0", {{"seat0", bob}}), Reason::NotActive, ""},
    {"NoActiveSession", aliceOnHost, aliceInSessionAt("seat0", {{"seat0", std::nullopt}}), Reason::NotActive, ""},
    {"NoSeatsAtAll", aliceOnHost, {}, Reason::NotActive, ""},
    // Alice is active at seat0 too, but asks from her session at seat1,
    // where Bob is: she learns nothing of either seat.
    {"SessionOfAnotherSeat", aliceOnHost, aliceInSessionAt("seat1", {{"seat0", alice}, {"seat1", bob}}),
     Reason::NotActive, ""},
    {"ActiveAtTheSecondSeat", aliceOnHost, aliceInSessionAt("seat1", {{"seat0", bob}, {"seat1", alice}}),
     Reason::Answered, "seat1"},
    {"SessionWithoutSeat", aliceOnHost, {.inSession = true, .all = {{"seat0", alice}}}, Reason::SessionWithoutSeat,
     ""},
    // A user service runs outside the login session, as the same user.
    {"OutsideSessionActiveSomewhere", aliceOnHost, {.all = {{"seat0", bob}, {"seat1", alice}}}, Reason::Answered,
     "seat1"},
    {"OutsideSessionActiveNowhere", aliceOnHost, {.all = {{"seat0", bob}}}, Reason::NotActive, ""},
    {"UserNamespaceDiffers", {.uid = alice, .hostUserNamespace = false}, aliceInSessionAt("seat0", {{"seat0", alice}}),
     Reason::OtherUserNamespace, ""},
    {"PidNamespaceDiffers", {.uid = alice, .hostPidNamespace = false}, aliceInSessionAt("seat0", {{"seat0", alice}}),
     Reason::OtherPidNamespace, ""},
    {"FlatpakMarker", {.uid = alice, .flatpakMarker = true}, aliceInSessionAt("seat0", {{"seat0", alice}}),
     Reason::Flatpak, ""},
    {"RootIsNotSpecial", {.uid = 0}, aliceInSessionAt("seat0", {{"seat0", alice}}), Reason::NotActive, ""},
};

class PeerPolicyTest : public testing::TestWithParam<Case> {};

TEST_P(PeerPolicyTest, Decides)
{
    const Case& c = GetParam();
    const PeerPolicy::Decision decision = PeerPolicy::decide(c.peer, c.seats);
    EXPECT_EQ(decision.reason, c.reason) << PeerPolicy::describe(decision.reason);
    EXPECT_EQ(decision.answers(), c.reason == Reason::Answered);
    EXPECT_EQ(decision.seat, c.seat);
}

INSTANTIATE_TEST_SUITE_P(Peers, PeerPolicyTest, testing::ValuesIn(cases), caseName<Case>);

} // namespace
