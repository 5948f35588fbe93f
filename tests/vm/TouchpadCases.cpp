/*
 * Plays touchpad gestures on the rig's pads, first with Brisko stopped and then with it running,
 * and judges what libinput, Brisko's keyboard and the desktop's windows showed of each.
 * runTouchpadCases drives both passes: it keeps the outcomes of the first as a baseline and
 * attaches them to those of the second, so that a check can compare the two. Each gesture goes
 * through TouchpadRig::perform, which readies a libinput reader and the front window, plays the
 * gesture while collecting frame keys, waits for the logs to go quiet and fills an Outcome. A
 * Check is a closure that writes to a stream of problems, and a case passes when that stream stays
 * empty. The rig keeps its readers between gestures, so they must be forgotten when Brisko starts
 * or stops.
 */
#include "TouchpadCases.h"

#include "Eventually.h"
#include "GuestShell.h"
#include "InputNodes.h"
#include "LibinputDeviceList.h"
#include "WindowLog.h"

#include <atomic>
#include <cmath>
#include <csignal>
#include <exception>
#include <numbers>
#include <regex>
#include <set>
#include <sstream>
#include <thread>

using namespace std::chrono_literals;
using LibinputLog::Reading;

// Adds to the totals already in outcome, so each piece of text must be passed once. "KEY_106*3
// KEY_105" adds 3 to forward and 1 to backward; a key that is neither arrow goes to otherKeys, and
// text that does not fit the pattern is skipped.
void addFrameKeys(const std::string& presses, Outcome& outcome)
{
    static const std::regex press(R"(KEY_(\d+)(?:\*(\d+))?)");
    for (auto match = std::sregex_iterator(presses.begin(), presses.end(), press); match != std::sregex_iterator();
         ++match) {
        const int code = std::stoi((*match)[1]);
        const int count = (*match)[2].matched ? std::stoi((*match)[2]) : 1;
        (code == KEY_RIGHT ? outcome.forward : code == KEY_LEFT ? outcome.backward : outcome.otherKeys) += count;
    }
}

// Zero counts are left out and a count of one has no star: forward 3 and backward 1 give "Right*3
// Left".
std::string frameKeysText(const Outcome& outcome)
{
    std::string text;
    const auto add = [&](const char* name, int count) {
        if (count > 0)
            text += (text.empty() ? "" : " ") + std::string(name) + (count > 1 ? "*" + std::to_string(count) : "");
    };
    add("Right", outcome.forward);
    add("Left", outcome.backward);
    add("other", outcome.otherKeys);
    return text.empty() ? "none" : text;
}

namespace {

// The windows come in the map's order, by name, so equal outcomes give equal text.
std::string windowsText(const std::map<std::string, std::string>& windows)
{
    std::string text;
    for (const auto& [window, line] : windows)
        text += (text.empty() ? "" : ", ") + window + ": " + line;
    return text.empty() ? "nothing" : text;
}

// The presses in a window's summary line by label: "Right*3 b1" gives Right 3, b1 1.
std::map<std::string, int> pressesIn(const std::string& line)
{
    std::map<std::string, int> presses;
    std::istringstream words(line);
    for (std::string word; words >> word;) {
        const auto star = word.find('*');
        // Without a star, find gives npos and substr takes the whole word, which counts 1. Adding
        // rather than assigning sums runs that were split: "b7 Shift_L b7" gives b7 2. The order
        // of the presses is lost here.
        presses[word.substr(0, star)] += star == std::string::npos ? 1 : std::stoi(word.substr(star + 1));
    }
    return presses;
}

std::string detailOf(const Outcome& outcome, bool withBrisko)
{
    std::string text = "libinput: " + LibinputLog::describe(outcome.seen);
    if (outcome.without)
        text += "; without Brisko: " + LibinputLog::describe(*outcome.without);
    // The delay needs a start in both runs. Starts of 0.35 s and 0.20 s give 150 ms; a negative
    // figure means the scroll began earlier with Brisko.
    if (outcome.without && outcome.seen.verticalScrollStart && outcome.without->verticalScrollStart) {
        const double later = *outcome.seen.verticalScrollStart - *outcome.without->verticalScrollStart;
        text += "; vertical scroll starts " + std::to_string(std::lround(later * 1000)) + " ms later than without Brisko";
    }
    if (withBrisko)
        text += "; frame keys: " + frameKeysText(outcome);
    text += "; windows: " + windowsText(outcome.windows);
    if (outcome.without)
        text += " (without Brisko: " + windowsText(outcome.windowsWithout) + ")";
    return text;
}

// A direction above 0 wants Right, any other Left. With atAll one press is enough and frames is
// not read; otherwise 10 frames accept 8 to 11 presses. A single press the other way, or of
// another key, fails in both modes. The closure captures by value because it outlives this call.
Check steps(int direction, int frames, bool atAll)
{
    return [=](const Outcome& outcome, std::ostream& problems) {
        const int wanted = direction > 0 ? outcome.forward : outcome.backward;
        const int other = direction > 0 ? outcome.backward : outcome.forward;
        const char* name = direction > 0 ? "Right" : "Left";
        // A frame may be lost where the finger count changes, and one more
        // gathered from rounding.
        const bool counted = atAll ? wanted >= 1 : wanted >= frames - 2 && wanted <= frames + 1;
        if (!counted || other != 0 || outcome.otherKeys != 0) {
            problems << "Brisko's keyboard pressed " << frameKeysText(outcome) << ", not " << name;
            if (!atAll)
                problems << "*" << frames;
            problems << "; ";
        }
    };
}

} // namespace

// Counts 4 frames for each 10 mm of sideways travel and drops the fraction: 26 mm at 0 degrees is
// 10.4, so 10. The sign of millimetres is ignored, so the caller chooses the direction by the
// check it uses.
int framesFor(double millimetres, double degrees)
{
    const double travel = std::abs(millimetres) * std::cos(degrees * std::numbers::pi / 180);
    return static_cast<int>(travel * 4 / 10);
}

namespace Expect {

// Runs the whole list even after one check has failed, so a verdict shows all the problems
// together. An empty list passes.
Check all(std::vector<Check> checks)
{
    return [checks](const Outcome& outcome, std::ostream& problems) {
        for (const Check& check : checks)
            check(outcome, problems);
    };
}

Check stepsForward(int frames)
{
    return steps(1, frames, false);
}

Check stepsBackward(int frames)
{
    return steps(-1, frames, false);
}

// The 1 only fills the parameter, as steps does not read frames when atAll is true.
Check stepsForwardAtAll()
{
    return steps(1, 1, true);
}

Check stepsBackwardAtAll()
{
    return steps(-1, 1, true);
}

Check noFrameKeys()
{
    return [](const Outcome& outcome, std::ostream& problems) {
        // The counts are sums of presses, so a total of 0 means that each of the three is 0.
        if (outcome.forward + outcome.backward + outcome.otherKeys != 0)
            problems << "Brisko's keyboard pressed " << frameKeysText(outcome) << "; ";
    };
}

Check scrollsVertically()
{
    return [](const Outcome& outcome, std::ostream& problems) {
        if (outcome.seen.verticalScrolls == 0)
            problems << "no vertical scroll; ";
    };
}

Check scrollsHorizontally()
{
    return [](const Outcome& outcome, std::ostream& problems) {
        if (outcome.seen.horizontalScrolls == 0)
            problems << "no horizontal scroll; ";
    };
}

Check noHorizontalScroll()
{
    return [](const Outcome& outcome, std::ostream& problems) {
        if (outcome.seen.horizontalScrolls != 0)
            problems << "the desktop scrolled sideways; ";
    };
}

Check noButton()
{
    return [](const Outcome& outcome, std::ostream& problems) {
        if (outcome.seen.buttons != 0)
            problems << "the desktop got a button press (a tap); ";
    };
}

Check pressesAButton()
{
    return [](const Outcome& outcome, std::ostream& problems) {
        if (outcome.seen.buttons == 0)
            problems << "no button press; ";
    };
}

Check movesThePointer()
{
    return [](const Outcome& outcome, std::ostream& problems) {
        if (outcome.seen.motion == 0)
            problems << "the pointer did not move; ";
    };
}

// The two conditions are tested apart, so one gesture can report both.
Check noTouchJumpOrOutOfRange()
{
    return [](const Outcome& outcome, std::ostream& problems) {
        if (outcome.seen.touchJumps != 0)
            problems << "libinput saw a touch jump; ";
        if (outcome.seen.outOfRange != 0)
            problems << "libinput saw a value out of the axis range; ";
    };
}

// A missing baseline is a failure, not a pass. The case therefore needs both a gesture and a
// withoutBrisko check, since the first pass records an outcome only for those.
Check sameButtonsAsWithoutBrisko()
{
    return [](const Outcome& outcome, std::ostream& problems) {
        if (!outcome.without)
            problems << "no run without Brisko to compare with; ";
        else if (outcome.seen.buttons != outcome.without->buttons)
            problems << "the desktop got " << outcome.seen.buttons << " button presses, " << outcome.without->buttons
                     << " without Brisko; ";
    };
}

Check gesture(std::string kind)
{
    return [kind](const Outcome& outcome, std::ostream& problems) {
        if (std::find(outcome.seen.gestures.begin(), outcome.seen.gestures.end(), kind) == outcome.seen.gestures.end())
            problems << "no " << kind << " gesture; ";
    };
}

// Compares the whole text from LibinputLog::kinds, so an additional kind fails as much as a
// missing one.
Check kindsAre(std::string kinds)
{
    return [kinds](const Outcome& outcome, std::ostream& problems) {
        if (const std::string made = LibinputLog::kinds(outcome.seen); made != kinds)
            problems << "the desktop made \"" << made << "\" of it, not \"" << kinds << "\"; ";
    };
}

Check sameKindsAsWithoutBrisko()
{
    return [](const Outcome& outcome, std::ostream& problems) {
        if (!outcome.without) {
            problems << "no run without Brisko to compare with; ";
            return;
        }
        const std::string with = LibinputLog::kinds(outcome.seen);
        const std::string without = LibinputLog::kinds(*outcome.without);
        if (with != without)
            problems << "the desktop made \"" << with << "\" of it, \"" << without << "\" without Brisko; ";
    };
}

// The window must be the sole one with a summary, and its whole line must be this label with any
// count: for b7, "b7*3" passes and "b7 b6" does not. The label becomes part of a regular
// expression, so characters special there keep their special meaning.
Check onlyWindowReceives(std::string window, std::string label)
{
    return [window, label](const Outcome& outcome, std::ostream& problems) {
        const std::regex only(label + R"((\*\d+)?)");
        const auto found = outcome.windows.find(window);
        if (found == outcome.windows.end() || !std::regex_match(found->second, only) || outcome.windows.size() != 1)
            problems << "the windows received " << windowsText(outcome.windows) << ", not " << window << ": " << label
                     << "; ";
    };
}

// The button is chosen when the check runs, because the pad's scrolling setting is known only from
// the outcome: b7 with natural scrolling, b6 without.
Check onlyWindowScrollsAsASwipeLeft(std::string window)
{
    return [window](const Outcome& outcome, std::ostream& problems) {
        onlyWindowReceives(window, outcome.naturalScrolling ? "b7" : "b6")(outcome, problems);
    };
}

// Compares what Brisko's keyboard sent with what the window got, press for press. With forward 3
// and also holding b1, the line "Right*3 b1" passes; "Right*2 b1" fails for a lost key and
// "Right*3" for the missing b1.
Check windowStepsAsSent(std::string window, std::vector<std::string> also)
{
    return [window, also](const Outcome& outcome, std::ostream& problems) {
        std::map<std::string, int> sent;
        if (outcome.forward > 0)
            sent["Right"] = outcome.forward;
        if (outcome.backward > 0)
            sent["Left"] = outcome.backward;
        const auto found = outcome.windows.find(window);
        std::map<std::string, int> received = found == outcome.windows.end() ? std::map<std::string, int>{}
                                                                              : pressesIn(found->second);
        bool alsoReceived = true;
        for (const std::string& label : also) {
            // The lookup inserts a 0 for a label that is absent; the erase below removes it again,
            // so that received can be compared with sent as a whole.
            alsoReceived = alsoReceived && received[label] > 0;
            received.erase(label);
        }
        // sent must hold exactly one direction: a gesture that sent nothing, or both arrows, fails
        // even if the window received the same.
        if (sent.size() != 1 || received != sent || !alsoReceived || outcome.windows.size() != 1) {
            problems << "the windows received " << windowsText(outcome.windows) << " of the frame keys "
                     << frameKeysText(outcome);
            for (const std::string& label : also)
                problems << " and " << label;
            problems << "; ";
        }
    };
}

// Asks for one press at least and tolerates other labels in the line and input in other windows,
// unlike onlyWindowReceives.
Check windowReceives(std::string window, std::string label)
{
    return [window, label](const Outcome& outcome, std::ostream& problems) {
        const auto found = outcome.windows.find(window);
        if (found == outcome.windows.end() || pressesIn(found->second)[label] == 0)
            problems << "the windows received " << windowsText(outcome.windows) << ", no " << label << " in "
                     << window << "; ";
    };
}

// Compares which labels arrived, not how often: "b7*3" in the front window matches "b7*5" in the
// host window without Brisko. Input in a second window fails in either run.
Check frontWindowAsWithoutBrisko()
{
    return [](const Outcome& outcome, std::ostream& problems) {
        if (!outcome.without) {
            problems << "no run without Brisko to compare with; ";
            return;
        }
        // Without Brisko the gesture ran with Resolve in front.
        const auto kindsIn = [](const std::map<std::string, std::string>& windows, const std::string& window) {
            std::set<std::string> kinds;
            if (const auto found = windows.find(window); found != windows.end()) {
                for (const auto& [label, count] : pressesIn(found->second))
                    kinds.insert(label);
            }
            return kinds;
        };
        const auto onlyIn = [](const std::map<std::string, std::string>& windows, const std::string& window) {
            // No input at all is accepted, so a gesture that reaches no window in both runs
            // passes.
            return windows.empty() || (windows.size() == 1 && windows.contains(window));
        };
        if (kindsIn(outcome.windows, outcome.front) != kindsIn(outcome.windowsWithout, TouchpadRig::host)
            || !onlyIn(outcome.windows, outcome.front) || !onlyIn(outcome.windowsWithout, TouchpadRig::host))
            problems << "the windows received " << windowsText(outcome.windows) << ", without Brisko "
                     << windowsText(outcome.windowsWithout) << "; ";
    };
}

// Which check applies is decided from the baseline when the check runs, so one case can serve
// desktops that scroll sideways for the gesture and ones that do not.
Check whereItScrollsSidewaysWithoutBrisko(Check scrolls, Check otherwise)
{
    return [scrolls, otherwise](const Outcome& outcome, std::ostream& problems) {
        if (!outcome.without)
            problems << "no run without Brisko to compare with; ";
        else if (outcome.without->horizontalScrolls > 0)
            scrolls(outcome, problems);
        else
            otherwise(outcome, problems);
    };
}

} // namespace Expect

TouchpadRig::TouchpadRig(DesktopSession& session_, std::string logs, std::vector<TestPad> pads_)
    : session(session_)
    , pads(std::move(pads_))
    , logs_(std::move(logs))
{
}

TouchpadRig::~TouchpadRig() = default;

// Returns true when the session started Brisko and the awaited pads have their copies. Pads
// without a device or with fingers still down are not waited for. The wait runs even when the
// start failed, and started is applied to its result afterwards.
bool TouchpadRig::startBrisko(const std::string& settings)
{
    forgetReaders();
    const bool started = session.startBrisko(settings, {});
    return eventually(10s, [this] {
               for (const TestPad& pad : pads) {
                   // A wait of 0 ms only asks whether the copy is there; eventually does the
                   // repeating, within one limit of 10 s for all the pads.
                   if (pad.device && pad.device->fingersDown() == 0 && !session.waitForCopy(pad.description.name, 0ms))
                       return false;
               }
               return true;
           })
        && started;
}

// The node depends on whether Brisko runs at this moment, so ask again after a start or stop. The
// result can be empty, which runTouchpadCases reports as a missing copy.
std::string TouchpadRig::desktopNode(const TestPad& pad)
{
    const bool brisko = session.brisko() && session.brisko()->running();
    return brisko ? InputNodes::copyOf(pad.description.name) : InputNodes::original(pad.description.name);
}

// current points at an object that readers owns, so both must be cleared together or settle would
// read a destroyed reader.
void TouchpadRig::forgetReaders()
{
    readers.clear();
    current = nullptr;
}

// Keeps one reader per pad label and uses it again while node and reading are the same and it is
// not stale. The pointer returned stays owned by readers. A null result means that the reason has
// been written to problems. The pad must have a device, as it is nudged to prove the reader.
LibinputLog::DebugEvents* TouchpadRig::reader(TestPad& pad, const std::string& node, Reading reading,
                                             std::ostream& problems)
{
    std::unique_ptr<LibinputLog::DebugEvents>& slot = readers[pad.label];
    if (slot && slot->devnode() == node && slot->reading() == reading && !slot->stale())
        return slot.get();
    std::string name = pad.label;
    // The label becomes part of a file name, hence no spaces.
    std::replace(name.begin(), name.end(), ' ', '-');
    // Under emulation libinput may still be setting the device up when it
    // says it added it, and miss what comes first, or lose the device's state
    // to a SYN_DROPPED and read nothing more: a reader is trusted once it has
    // seen the pointer move.
    for (int start = 0; start < 3; ++start) {
        // Ends the previous reader before the next one is started, so that a pad does not have two
        // at once.
        slot.reset();
        slot = std::make_unique<LibinputLog::DebugEvents>(
            node, reading, logs_ + "/libinput-" + std::to_string(++readersStarted) + "-" + name + ".log");
        if (!slot->waitUntilReading(20s))
            continue;
        // A nudge may itself be missed, so there are three per start, each given up to 3 s, before
        // the reader is replaced.
        for (int nudge = 0; nudge < 3; ++nudge) {
            pad.device->nudge();
            if (eventually(3s, [&] { return slot->summary().motion > 0; }))
                return slot.get();
        }
    }
    problems << "libinput debug-events on " << node << " saw nothing; ";
    slot.reset();
    return nullptr;
}

// The desktop-wide listing is run once per pad label and the answer is kept for the life of the
// rig. It is looked up by the pad's own node, also while the gesture is read from Brisko's copy. A
// pad that is not listed counts as false, and that is kept too.
bool TouchpadRig::scrollsNaturally(const TestPad& pad)
{
    const auto known = naturalScrolling.find(pad.label);
    if (known != naturalScrolling.end())
        return known->second;
    const auto listed = LibinputDeviceList::read(GuestShell::output("libinput list-devices 2>/dev/null"));
    bool natural = false;
    if (const auto device = listed.find(pad.device->devnode()); device != listed.end()) {
        for (const auto& [what, value] : device->second)
            natural = natural || (what == "Nat.scrolling" && value == "enabled");
    }
    return naturalScrolling[pad.label] = natural;
}

// Forgetting comes last, after the quiet, so that what the windows received from being raised and
// pointed at is not counted as the gesture's. A window that does not come to the front is reported
// in the returned text, and the gesture is still played.
std::string TouchpadRig::prepare(const std::string& front)
{
    std::string problems;
    DesktopSession::Window& window = session.window(front);
    if (!session.bringToFront(window))
        problems += front + " did not come to the front; ";
    session.desktop().pointAt(window.id);
    session.waitForQuiet(200ms);
    session.forgetReceived();
    return problems;
}

Outcome TouchpadRig::perform(TestPad& pad, const std::string& front, const std::string& node, Reading reading,
                             const std::function<void(GuestDevices::Touchpad&)>& gesture, std::ostream& problems)
{
    Outcome outcome;
    // Must be set before settle, which watches this reader's log for growth.
    current = reader(pad, node, reading, problems);
    if (!current)
        return outcome;
    problems << prepare(front);
    // Leaves behind the motion from the reader's nudges and from pointing at the window, so the
    // summary covers the gesture alone.
    current->skip();
    act([&] { gesture(*pad.device); }, outcome);
    settle(outcome);
    outcome.seen = current->summary();
    outcome.front = front;
    outcome.naturalScrolling = scrollsNaturally(pad);
    for (DesktopSession::Window& window : session.windows()) {
        // A window that received nothing gets no entry; the checks rely on this when they take a
        // map of size 1 to mean that no other window was reached.
        if (std::string line = WindowLog::summary(window.log.events()); !line.empty())
            outcome.windows[window.name] = line;
    }
    // What no gesture may leave, whatever it is: input held, a touch the
    // node still shows, a touch begun over one that never ended.
    problems << heldInput();
    if (const std::string down = InputNodes::stillDown(node); !down.empty())
        problems << node << " still shows " << down << " down; ";
    if (outcome.seen.doubleTrackingIds > 0)
        problems << "a touch began in a slot whose touch had not ended (libevdev: double tracking ID); ";
    return outcome;
}

// Plays the action on a second thread so that this one can collect the frame keys meanwhile. Only
// this thread writes to outcome.
void TouchpadRig::act(const std::function<void()>& action, Outcome& outcome)
{
    std::atomic<bool> done = false;
    std::exception_ptr failure;
    std::thread hand([&] {
        try {
            action();
        } catch (...) {
            // An exception leaving the thread would end the process, so it is carried over. done
            // is set in this case too, or the loop below would not end.
            failure = std::current_exception();
        }
        done = true;
    });
    while (!done) {
        addFrameKeys(session.framesPosted(), outcome);
        std::this_thread::sleep_for(20ms);
    }
    hand.join();
    // Picks up keys posted between the last poll and the end of the action.
    addFrameKeys(session.framesPosted(), outcome);
    // Read after the join, which makes the plain exception_ptr safe to share between the threads.
    if (failure)
        std::rethrow_exception(failure);
}

// Returns once no log has changed size and no frame key has come for the length of quiet, or at
// limit, without telling the two apart. Frame keys that arrive after the gesture still go into
// outcome.
void TouchpadRig::settle(Outcome& outcome, std::chrono::milliseconds quiet, std::chrono::milliseconds limit)
{
    const auto signature = [this] {
        std::vector<std::uintmax_t> sizes{current ? current->size() : 0};
        for (const DesktopSession::Window& window : session.windows())
            sizes.push_back(window.log.size());
        return sizes;
    };
    const auto deadline = std::chrono::steady_clock::now() + limit;
    auto last = signature();
    auto quietSince = std::chrono::steady_clock::now();
    while (std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(50ms);
        const std::string keys = session.framesPosted();
        addFrameKeys(keys, outcome);
        const auto now = signature();
        // Either kind of activity starts the quiet period again, so with a quiet of 500 ms a key
        // at 400 ms moves the earliest return to about 900 ms.
        if (now != last || !keys.empty()) {
            last = now;
            quietSince = std::chrono::steady_clock::now();
        } else if (std::chrono::steady_clock::now() - quietSince >= quiet) {
            return;
        }
    }
}

// Blocks the caller for the whole pause. SIGSTOP cannot be caught or ignored, so Brisko handles no
// input until SIGCONT. Without a running Brisko it returns at once.
void TouchpadRig::pauseBrisko(std::chrono::milliseconds pause)
{
    BriskoProcess* brisko = session.brisko();
    if (!brisko || !brisko->running())
        return;
    ::kill(brisko->pid(), SIGSTOP);
    std::this_thread::sleep_for(pause);
    ::kill(brisko->pid(), SIGCONT);
}

std::string TouchpadRig::heldInput()
{
    std::vector<std::string> held;
    // A release may still be on its way, so the desktop is asked again for up to 2 s. held keeps
    // the last answer, and what it lists then is reported.
    eventually(2s, [&] { return (held = session.desktop().heldInput()).empty(); });
    std::string problems;
    for (const std::string& input : held)
        problems += input + " stays held; ";
    return problems;
}

namespace {

// An empty list in the case means every pad. The order is the rig's, not the case's, and the
// pointers go into rig.pads, which must not grow or shrink while they are in use.
std::vector<TestPad*> padsOf(TouchpadRig& rig, const TouchpadCase& c)
{
    std::vector<TestPad*> chosen;
    for (TestPad& pad : rig.pads) {
        if (c.pads.empty() || std::find(c.pads.begin(), c.pads.end(), pad.label) != c.pads.end())
            chosen.push_back(&pad);
    }
    return chosen;
}

} // namespace

int runTouchpadCases(TouchpadRig& rig, const std::vector<TouchpadCase>& cases, std::ostream& out)
{
    Verdicts report(out);
    // Keyed by the address of the case, which works because both passes walk the same vector by
    // reference.
    std::map<std::pair<const TouchpadCase*, std::string>, Outcome> baseline;

    // desktopNode gives the original node only while Brisko is not running, so it has to end
    // before the first pass.
    if (rig.session.brisko() && rig.session.brisko()->running())
        rig.session.endBrisko(SIGTERM);
    rig.forgetReaders();
    for (const TouchpadCase& c : cases) {
        if (!c.gesture || !c.withoutBrisko)
            continue;
        // --verbose adds only libinput's messages, and on the pads' own
        // frames (clamped to their axes) it has none worth its cost under
        // emulation.
        const Reading reading = c.reading == Reading::verbose ? Reading::plain : c.reading;
        for (TestPad* pad : padsOf(rig, c)) {
            std::ostringstream problems;
            const std::string node = rig.desktopNode(*pad);
            Outcome outcome = rig.perform(*pad, TouchpadRig::host, node, reading, c.gesture, problems);
            // Stored before the check and whatever its verdict, so the second pass has a baseline
            // even when this run failed.
            baseline[{&c, pad->label}] = outcome;
            c.withoutBrisko(outcome, problems);
            const std::string detail = detailOf(outcome, false);
            report.verdict(problems.str().empty(), c.what + " [" + pad->label + ", without Brisko]",
                           problems.str().empty() ? detail : detail + "\n      " + problems.str());
        }
    }

    // Does not end the run: a pad without a copy gets a failed verdict of its own further down.
    if (!rig.startBrisko(""))
        out << "Brisko did not take every pad within 10 s of starting\n";
    for (const TouchpadCase& c : cases) {
        // A step takes the place of the gesture and its checks. With once it runs a single time
        // and gets a null pad; otherwise it runs for each chosen pad.
        if (c.step) {
            if (c.once) {
                c.step(rig, nullptr, report);
            } else {
                for (TestPad* pad : padsOf(rig, c))
                    c.step(rig, pad, report);
            }
            continue;
        }
        for (const std::string front : {TouchpadRig::host, TouchpadRig::elsewhere}) {
            const Check& check = front == TouchpadRig::host ? c.inHost : c.elsewhere;
            // A case without a check for this front window is not played there.
            if (!check || !c.gesture)
                continue;
            for (TestPad* pad : padsOf(rig, c)) {
                const std::string what = c.what + " [" + pad->label + ", " + front + " in front]";
                // A fault known for the host window takes precedence over the general one, which
                // applies there only if the specific text is empty.
                const std::string& fault =
                    front == TouchpadRig::host && !c.knownFaultInHost.empty() ? c.knownFaultInHost : c.knownFault;
                const std::string node = rig.desktopNode(*pad);
                if (node.empty()) {
                    report.verdict(false, what, "Brisko holds no copy of " + pad->description.name, fault);
                    continue;
                }
                std::ostringstream problems;
                Outcome outcome = rig.perform(*pad, front, node, c.reading, c.gesture, problems);
                // Must come before the check, which reads without and windowsWithout. When the
                // first pass skipped the case, without stays empty and the comparing checks report
                // that.
                if (const auto found = baseline.find({&c, pad->label}); found != baseline.end()) {
                    outcome.without = found->second.seen;
                    outcome.windowsWithout = found->second.windows;
                }
                check(outcome, problems);
                const std::string detail = detailOf(outcome, true);
                report.verdict(problems.str().empty(), what,
                               problems.str().empty() ? detail : detail + "\n      " + problems.str(), fault);
            }
        }
    }
    return report.finish();
}
