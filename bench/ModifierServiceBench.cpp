// What asking brisko-modifiers costs. On the tap thread, per scroll event:
// held() with a fresh answer in hand (the common case inside a gesture), and
// held() that asks and waits for the reply (the first event of a gesture).
// In the service, per question: the peer's facts under /proc, logind's seats,
// and the keyboards of the seat (none on a machine without /dev/input, so the
// keyboards' open and EVIOCGKEY are not in it; udev's listing is, made afresh
// at every question where /dev/input cannot be watched). Runs on a real
// socket, the service's loop on a thread of its own:
//   build/bench/modifier_service_bench

#include "AllocationCounter.h"

#include "platform/linux/modifiers/ModifierServiceClient.h"
#include "platform/linux/modifierservice/ModifierServer.h"
#include "platform/linux/modifierservice/PeerInspection.h"
#include "platform/linux/modifierservice/PeerPolicy.h"
#include "platform/linux/modifierservice/SeatKeyboards.h"
#include "platform/linux/modifierservice/SeatLookup.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <sys/socket.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>

using namespace std::chrono_literals;

namespace {

// The service's loop on a socket of its own, answering as brisko-modifiers
// answers once it has decided (the decision made, its verdict ignored, so
// that a machine without seats still gets answers).
class BenchService {
public:
    BenchService()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "brisko-bench-XXXXXX").string();
        folder = ::mkdtemp(pattern.data());
        path = folder + "/modifiers.socket";
        listening = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
        ::bind(listening, reinterpret_cast<const sockaddr*>(&address), sizeof address);
        ::listen(listening, 4);
        server = std::make_unique<ModifierServer>(listening, [this](const ucred& peer) -> std::optional<std::uint8_t> {
            const auto facts = PeerInspection::inspect(peer, host);
            PeerPolicy::Decision decision = PeerPolicy::decide(facts.value_or(PeerPolicy::Peer{}),
                                                               SeatLookup::seatsOf(peer.pid));
            benchmark::DoNotOptimize(decision);
            return keyboards.held("seat0");
        });
        loop = std::thread([this] { server->run(); });
    }
    ~BenchService()
    {
        server->stop();
        loop.join();
        server.reset();
        ::close(listening);
        std::filesystem::remove_all(folder);
    }
    const std::string& socket() const { return path; }

private:
    std::string folder;
    std::string path;
    int listening = -1;
    const PeerInspection::Host host = PeerInspection::host().value_or(PeerInspection::Host{});
    SeatKeyboards keyboards;
    std::unique_ptr<ModifierServer> server;
    std::thread loop;
};

bool connectClient(ModifierServiceClient& client)
{
    for (int i = 0; i < 5000 && !client.tells(); ++i) {
        client.maintain();
        std::this_thread::sleep_for(1ms);
    }
    return client.tells();
}

void BM_HeldWithAFreshAnswer(benchmark::State& state)
{
    BenchService service;
    ModifierServiceClient client(service.socket(), {.refresh = 1h, .trust = 2h, .budget = 1s});
    if (!connectClient(client)) {
        state.SkipWithError("the client never connected");
        return;
    }
    benchmark::DoNotOptimize(client.held());
    const std::size_t before = AllocationCounter::count();
    for (auto _ : state)
        benchmark::DoNotOptimize(client.held());
    state.counters["allocs/event"] = benchmark::Counter(static_cast<double>(AllocationCounter::count() - before),
                                                        benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_HeldWithAFreshAnswer);

// Every call finds its answer too old, asks, and waits for the reply: the
// round trip through the service, its decision and the keyboards included.
void BM_HeldAskingTheService(benchmark::State& state)
{
    BenchService service;
    ModifierServiceClient client(service.socket(), {.refresh = 0ns, .trust = 0ns, .budget = 1s});
    if (!connectClient(client)) {
        state.SkipWithError("the client never connected");
        return;
    }
    // No allocation count: the service's thread, which allocates, shares the
    // counter.
    for (auto _ : state)
        benchmark::DoNotOptimize(client.held());
}
BENCHMARK(BM_HeldAskingTheService)->UseRealTime();

// The service's own work for one question, without the socket.
void BM_ServiceDecision(benchmark::State& state)
{
    const ucred self{.pid = ::getpid(), .uid = ::getuid(), .gid = ::getgid()};
    const PeerInspection::Host host = PeerInspection::host().value_or(PeerInspection::Host{});
    for (auto _ : state) {
        const auto facts = PeerInspection::inspect(self, host);
        benchmark::DoNotOptimize(PeerPolicy::decide(facts.value_or(PeerPolicy::Peer{}), SeatLookup::seatsOf(self.pid)));
    }
}
BENCHMARK(BM_ServiceDecision);

void BM_SeatKeyboards(benchmark::State& state)
{
    SeatKeyboards keyboards;
    for (auto _ : state)
        benchmark::DoNotOptimize(keyboards.held("seat0"));
}
BENCHMARK(BM_SeatKeyboards);

} // namespace

BENCHMARK_MAIN();
