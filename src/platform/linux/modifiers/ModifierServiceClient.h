#pragma once

#include "platform/linux/input/HeldModifiers.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <string>

// How fresh an answer held() uses, and how long it waits for one.
struct ModifierServiceTiming {
    // An answer younger than this is used as it is, without asking again.
    std::chrono::nanoseconds refresh = std::chrono::milliseconds(4);
    // An answer older than this is not trusted within a gesture.
    std::chrono::nanoseconds trust = std::chrono::milliseconds(100);
    // A call after this long without one begins a gesture: the keys may have
    // changed since any answer in hand (Alt pressed, then the wheel rolled),
    // so only an answer no older than the refresh counts there.
    std::chrono::nanoseconds gesturePause = std::chrono::milliseconds(50);
    // A question outstanding for longer than this means the service has
    // stopped answering; a slow answer is not yet a dead service.
    std::chrono::nanoseconds stuck = std::chrono::seconds(1);
    // How long held() waits, at most, for the answer it needs: the same
    // as the pointer's window lookup, the other question asked per scroll.
    std::chrono::nanoseconds budget = std::chrono::milliseconds(1);
};

// Whether Shift, Control, Alt or Super is held, asked of the system's
// brisko-modifiers service, for desktops where the display does not tell
// (native Wayland windows have the keyboard).
//
// Threading: held() on the tap thread only; maintain() on the main thread
// only; tells() on either. The two meet at two atomics, through which a connection that
// has answered once passes to the tap thread, and one that broke comes back to
// be closed. Destroyed after the tap thread has stopped calling held().
class ModifierServiceClient : public HeldModifiers {
public:
    // CLOCK_MONOTONIC in nanoseconds, unless a test says otherwise.
    using Clock = std::int64_t (*)();

    explicit ModifierServiceClient(std::string socketPath, ModifierServiceTiming timing = {}, Clock clock = monotonicNow);
    ~ModifierServiceClient() override;
    ModifierServiceClient(const ModifierServiceClient&) = delete;
    ModifierServiceClient& operator=(const ModifierServiceClient&) = delete;

    // True unless the service's latest answer, recent enough to trust, says
    // that none of the four is held: a scroll whose modifiers are not known
    // passes untouched. Never allocates, never logs, never waits longer than
    // the budget.
    bool held() override;

    // Connects when there is no connection (the service may appear at any
    // time), checks that the service answers before handing the connection to
    // held(), and closes one that broke. Never blocks: call it periodically.
    void maintain();
    // Whether a connection to a service that answered is in held()'s hands.
    bool tells() const override;

    static std::int64_t monotonicNow();

private:
    // The tap thread's side.
    void adopt();
    bool drain();
    bool ask(std::int64_t now);
    void retire();

    // The main thread's side.
    void startProbe();
    void continueProbe();
    void closeProbe();

    const std::string path;
    const std::int64_t refresh;
    const std::int64_t trust;
    const std::int64_t gesturePause;
    const std::int64_t stuck;
    const std::chrono::nanoseconds budget;
    const Clock clock;

    std::atomic<int> offered{-1};
    std::atomic<int> retired{-1};
    std::atomic<bool> handedOver{false};

    int probe = -1;
    bool probeAsked = false;

    int current = -1;
    bool outstanding = false;
    std::int64_t askedAt = 0;
    std::int64_t lastCall = 0;
    bool answered = false;
    std::uint8_t answer = 0;
    std::int64_t answeredAt = 0;
};
