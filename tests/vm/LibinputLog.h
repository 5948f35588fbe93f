#pragma once

#include <chrono>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

// What the desktop's own libinput makes of a device, read from the output of
// `libinput debug-events` (and `libinput list-devices`): the judge of what a
// desktop would do with a touchpad's frames.
namespace LibinputLog {

struct Summary {
    int verticalScrolls = 0;   // finger scroll events that move vertically
    int horizontalScrolls = 0; // and horizontally (one event may do both)
    int buttons = 0;           // presses, taps included
    int motion = 0;            // pointer motion events
    // Each gesture as it began, in order: "SWIPE3", "PINCH2", "HOLD2".
    std::vector<std::string> gestures;
    int touchJumps = 0; // "Touch jump detected and discarded"
    int outOfRange = 0; // an axis value outside the device's range
    // A slot's touch replaced by another without ending: libevdev drops the
    // new one, so libinput never sees that touch begin.
    int doubleTrackingIds = 0;
    // Seconds from the first gesture's begin (two fingers resting make a hold
    // 40 ms after they land) to the first vertical scroll, when there are both.
    std::optional<double> verticalScrollStart;
    int releases = 0;     // button releases
    int wheelScrolls = 0; // wheel events that scroll (either axis)
    friend bool operator==(const Summary&, const Summary&) = default;
};

// The events in debug-events' output; other lines are left out.
Summary parse(const std::string& output);

// A short line a case can print: "scroll-v 12 scroll-h 0 buttons 0 motion 30
// gestures PINCH2", with "releases N", "wheel N", "jumps N", "out-of-range N"
// and "double-ids N" added when there are any.
std::string describe(const Summary& summary);

// What kinds of thing the desktop would do, not how often: "scroll-v
// scroll-h button motion SWIPE PINCH", in that order. Hold gestures are left
// out: two still fingers make one whenever they rest 40 ms, which says
// nothing about what the user meant.
std::string kinds(const Summary& summary);

// What libinput logs about one device between the events ("  ... event7  -
// lid: activated for ..."): the kernel's name of the device that logs it, and
// the message. --verbose shows the debug messages, which name pairings.
struct Message {
    std::string node;
    std::string text;
    friend bool operator==(const Message&, const Message&) = default;
};
std::vector<Message> messages(const std::string& output);

// The event lines of one device ("event7"), for parse() to read alone when
// debug-events reads several.
std::string eventsOf(const std::string& output, const std::string& node);

// One entry of `libinput list-devices`: its fields by name ("Device",
// "Kernel", "Capabilities", ...).
using DeviceEntry = std::map<std::string, std::string>;
std::vector<DeviceEntry> parseDeviceList(const std::string& output);

// How debug-events reads a device.
enum class Reading {
    tapping, // --enable-tap: tapping on, as most users have it
    plain,   // libinput's defaults (tapping off)
    verbose, // defaults and --verbose, for the messages libinput logs at info level
};

// `libinput debug-events --device NODE...` running in the background, its output
// going to a file and read from where the last look ended. With DESKTOP_RECORD
// set, `libinput record` keeps the device's own events beside it (LOG.yml),
// for chasing a fault. Single-threaded; the processes end with the object.
class DebugEvents {
public:
    DebugEvents(std::string devnode, Reading reading, std::string logPath);
    // Several devices in one libinput context, as a desktop's seat has them,
    // added in this order: libinput pairs each with those added before it.
    DebugEvents(std::vector<std::string> devnodes, Reading reading, std::string logPath);
    ~DebugEvents();
    DebugEvents(const DebugEvents&) = delete;
    DebugEvents& operator=(const DebugEvents&) = delete;

    const std::string& devnode() const { return devnode_; }
    Reading reading() const { return reading_; }
    // Waits until libinput has added the devices (and so reads them).
    bool waitUntilReading(std::chrono::milliseconds limit);
    // Forget what was printed so far.
    void skip();
    // Everything since the last skip().
    std::string output() const;
    Summary summary() const { return parse(output()); }
    // Whether it can no longer be trusted: it lost the device, or libinput
    // has stopped logging a message it limits (five a day).
    bool stale() const;
    std::uintmax_t size() const;

private:
    std::string devnode_;
    std::size_t devices = 1;
    Reading reading_;
    std::string path;
    pid_t pid = -1;
    pid_t recorder = -1;
    std::uintmax_t offset = 0;
};

} // namespace LibinputLog
