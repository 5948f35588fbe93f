// What the service reads of a peer under /proc: whether it shares the
// service's user and PID namespaces, and whether Flatpak made its root, in the
// shapes procfs gives them (a procfs-like folder, with "self" the service).

#include "CaseName.h"
#include "FakeProc.h"

#include "platform/linux/modifierservice/PeerInspection.h"

#include <gtest/gtest.h>

#include <unistd.h>

namespace {

const char* const hostMap = "         0          0 4294967295\n";
// unshare --user --map-root-user, as seen from the host.
const char* const mappedRoot = "         0       1000          1\n";

struct Case {
    const char* name;
    const char* selfMap;
    const char* selfNsPid;
    const char* peerMap;
    const char* peerNsPid;
    bool marker;
    bool hostUser;
    bool hostPid;

    friend void PrintTo(const Case& c, std::ostream* out) { *out << c.name; }
};

const Case cases[] = {
    {"SameNamespaces", hostMap, "700", hostMap, "4242", false, true, true},
    {"OwnUserNamespace", hostMap, "700", mappedRoot, "4242", false, false, true},
    {"OwnPidNamespace", hostMap, "700", hostMap, "4242\t1", false, true, false},
    {"FlatpakSandbox", hostMap, "700", mappedRoot, "4242\t2", true, false, false},
    {"FlatpakMarkerAlone", hostMap, "700", hostMap, "4242", true, true, true},
    // The service itself in a container: a peer in the same one shares it.
    {"BothInOneContainer", mappedRoot, "700\t12", mappedRoot, "4242\t30", false, true, true},
};

class PeerInspectionTest : public testing::TestWithParam<Case> {};

TEST_P(PeerInspectionTest, ReadsTheNamespaces)
{
    const Case& c = GetParam();
    FakeProc proc;
    proc.process("self", c.selfMap, c.selfNsPid);
    proc.process("4242", c.peerMap, c.peerNsPid);
    if (c.marker)
        proc.flatpakMarker("4242");
    const auto host = PeerInspection::host(proc.path());
    ASSERT_TRUE(host);
    const auto peer = PeerInspection::inspect({.pid = 4242, .uid = 1000, .gid = 1000}, *host, proc.path());
    ASSERT_TRUE(peer);
    EXPECT_EQ(peer->uid, 1000U);
    EXPECT_EQ(peer->hostUserNamespace, c.hostUser);
    EXPECT_EQ(peer->hostPidNamespace, c.hostPid);
    EXPECT_EQ(peer->flatpakMarker, c.marker);
}

INSTANTIATE_TEST_SUITE_P(Peers, PeerInspectionTest, testing::ValuesIn(cases), caseName<Case>);

TEST(PeerInspection, AProcessThatHasGoneIsNoPeer)
{
    FakeProc proc;
    proc.process("self", hostMap, "700");
    const auto host = PeerInspection::host(proc.path());
    ASSERT_TRUE(host);
    EXPECT_FALSE(PeerInspection::inspect({.pid = 4242, .uid = 1000, .gid = 1000}, *host, proc.path()));
}

// The real procfs: this test process, seen from itself, is in the host's
// namespaces, whatever they are.
TEST(PeerInspection, ThisProcessSharesItsOwnNamespaces)
{
    const auto host = PeerInspection::host();
    ASSERT_TRUE(host);
    const auto peer = PeerInspection::inspect({.pid = ::getpid(), .uid = ::getuid(), .gid = ::getgid()}, *host);
    ASSERT_TRUE(peer);
    EXPECT_TRUE(peer->hostUserNamespace);
    EXPECT_TRUE(peer->hostPidNamespace);
    EXPECT_FALSE(peer->flatpakMarker);
}

} // namespace
