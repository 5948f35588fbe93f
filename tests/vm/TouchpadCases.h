#pragma once

#include "DesktopSession.h"
#include "GuestDevices.h"
#include "LibinputLog.h"
#include "Verdicts.h"

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

// Touchpad gestures on the desktop's whole input stack, judged by the
// desktop's own libinput (`libinput debug-events` on the node the desktop
// reads: Brisko's copy while Brisko runs, the pad itself when it does not),
// by Brisko's frame keyboard and by what the X windows receive.

// One pad of the run, standing for a real one.
struct TestPad {
    std::string label;
    GuestDevices::Description description;
    std::unique_ptr<GuestDevices::Touchpad> device;
};

// What one gesture came to.
struct Outcome {
    LibinputLog::Summary seen; // libinput on the node the desktop reads
    // The same gesture on the same pad with no Brisko running, when it was run
    // (with Resolve in front): what libinput made of it, what each window received.
    std::optional<LibinputLog::Summary> without;
    std::map<std::string, std::string> windowsWithout;
    int forward = 0;  // Right presses from Brisko's frame keyboard
    int backward = 0; // Left presses
    int otherKeys = 0;
    std::string front;                          // the window in front
    std::map<std::string, std::string> windows; // what each window received (WindowLog::summary)
    // The desktop's libinput scrolls the pad's content with the fingers by
    // default (libinput 1.28 and later do so on Apple's pads; 1.22 does not).
    bool naturalScrolling = false;
};

// Adds the presses of KeyMonitor::takePresses' form ("KEY_106*3 KEY_105").
void addFrameKeys(const std::string& presses, Outcome& outcome);
// "Right*3", "none".
std::string frameKeysText(const Outcome& outcome);

// What must hold of an outcome; it writes what does not to `problems`.
using Check = std::function<void(const Outcome&, std::ostream& problems)>;

// The checks a table is written with.
namespace Expect {
Check all(std::vector<Check> checks);
// Brisko pressed Right (forward) or Left about `frames` times, and never the other.
Check stepsForward(int frames);
Check stepsBackward(int frames);
// At least once, for gestures too short to count on.
Check stepsForwardAtAll();
Check stepsBackwardAtAll();
Check noFrameKeys();
Check scrollsVertically();
Check scrollsHorizontally();
Check noHorizontalScroll();
Check noButton();
Check pressesAButton();
Check movesThePointer();
Check noTouchJumpOrOutOfRange();
// libinput pressed as many buttons (taps and clicks) as with no Brisko running.
Check sameButtonsAsWithoutBrisko();
// libinput began this gesture ("PINCH2", "SWIPE3").
Check gesture(std::string kind);
// libinput made exactly these kinds of thing of it (LibinputLog::kinds).
Check kindsAre(std::string kinds);
// libinput made the same kinds of thing of it as with no Brisko running.
Check sameKindsAsWithoutBrisko();
// The window received only presses of `label` ("b6"), at least one, and no
// other window anything.
Check onlyWindowReceives(std::string window, std::string label);
// The same for the sideways scrolling a swipe to the left makes: b6, or b7
// where the pad scrolls naturally.
Check onlyWindowScrollsAsASwipeLeft(std::string window);
// The window received exactly the frame keys Brisko's keyboard sent, at
// least one, and no other window anything; with `also` ("b1"), those presses
// too, each at least once, and nothing else.
Check windowStepsAsSent(std::string window, std::vector<std::string> also = {});
// The window received at least one press of `label`.
Check windowReceives(std::string window, std::string label);
// The window in front received the same kinds of press (and motion) as the
// one in front with no Brisko running, however many, and no other window
// anything.
Check frontWindowAsWithoutBrisko();
// `scrolls` where libinput scrolled sideways with no Brisko running, else
// `otherwise`: for gestures whose reading is libinput's own judgement.
Check whereItScrollsSidewaysWithoutBrisko(Check scrolls, Check otherwise);
} // namespace Expect

// The frames a sideways swipe of `millimetres` at `degrees` from the
// horizontal is worth at speed 1: 4 points a millimetre, 10 points a frame.
int framesFor(double millimetres, double degrees = 0);

class TouchpadRig;

struct TouchpadCase {
    std::string what;
    std::vector<std::string> pads; // the labels of the pads it runs on; none: all
    LibinputLog::Reading reading = LibinputLog::Reading::tapping;
    // The gesture, made the same way with and without Brisko.
    std::function<void(GuestDevices::Touchpad&)> gesture = {};
    // What must hold with no Brisko running: the baseline the runs with
    // Brisko are compared with, and the proof that the gesture does what it
    // says on a desktop.
    Check withoutBrisko = {};
    // With Brisko running, Resolve in front and the pointer over it; then the
    // browser in front and the pointer over it. A check left empty is not run.
    Check inHost = {};
    Check elsewhere = {};
    // A case that is more than one gesture runs this instead, with Brisko
    // running, once for each pad (or once, with no pad, when `once`).
    std::function<void(TouchpadRig&, TestPad*, Verdicts&)> step = {};
    bool once = false;
    // A fault known and filed: a failure is reported but not counted, and a
    // pass is a failure, so the mark goes once the fault is mended. In every
    // run with Brisko, or only in those with Resolve in front.
    std::string knownFault = {};
    std::string knownFaultInHost = {};
};

// The desktop, the pads and a libinput reader for each pad.
class TouchpadRig {
public:
    TouchpadRig(DesktopSession& session, std::string logs, std::vector<TestPad> pads);
    ~TouchpadRig();

    DesktopSession& session;
    std::vector<TestPad> pads;
    const std::string& logs() const { return logs_; }

    static constexpr const char* host = "Resolve";
    static constexpr const char* elsewhere = "Browser";

    // Starts Brisko with these settings and waits a while for its copies of
    // the pads that have no finger down; whether it took every one.
    bool startBrisko(const std::string& settings);
    // The node the desktop reads for the pad: Brisko's copy while Brisko runs
    // (empty while there is none), the pad itself otherwise.
    std::string desktopNode(const TestPad& pad);
    // Brings the window to the front, points at it and forgets what was received.
    std::string prepare(const std::string& front);
    // Runs the gesture with `front` in front and judges it by libinput on
    // `node`; `problems` says what kept it from being judged, and what no
    // gesture may leave: input the X server holds, touches the node still
    // shows, a touch begun over one that never ended.
    Outcome perform(TestPad& pad, const std::string& front, const std::string& node, LibinputLog::Reading reading,
                    const std::function<void(GuestDevices::Touchpad&)>& gesture, std::ostream& problems);
    // Does what `action` does with the pads while reading the frame keys as
    // they come, into `outcome`: the kernel keeps only a few dozen events for a
    // reader that does not read, and a long scrub makes more.
    void act(const std::function<void()>& action, Outcome& outcome);
    // Waits until libinput, the windows and Brisko's keyboard have been quiet
    // for `quiet`, adding the frame keys that came to `outcome`.
    void settle(Outcome& outcome, std::chrono::milliseconds quiet = std::chrono::milliseconds(400),
                std::chrono::milliseconds limit = std::chrono::seconds(8));
    // Keys or buttons the X server still holds, as problems.
    std::string heldInput();
    // After a pad or Brisko's copy of it went away, its reader starts afresh.
    void forgetReaders();
    // Stops Brisko's process for `pause` (SIGSTOP, then SIGCONT), as a
    // loaded system or a debugger may; nothing while Brisko does not run.
    void pauseBrisko(std::chrono::milliseconds pause);

private:
    LibinputLog::DebugEvents* reader(TestPad& pad, const std::string& node, LibinputLog::Reading reading,
                                     std::ostream& problems);

    // Whether the desktop's libinput scrolls the pad naturally, by its default,
    // as `libinput list-devices` says; asked once a pad.
    bool scrollsNaturally(const TestPad& pad);

    std::string logs_;
    std::map<std::string, bool> naturalScrolling;
    std::map<std::string, std::unique_ptr<LibinputLog::DebugEvents>> readers;
    LibinputLog::DebugEvents* current = nullptr;
    int readersStarted = 0;
};

// Runs every case without Brisko (the baseline), then with Brisko, prints a
// line per verdict and a closing "N passed, N failed"; the number of failures.
int runTouchpadCases(TouchpadRig& rig, const std::vector<TouchpadCase>& cases, std::ostream& out);
