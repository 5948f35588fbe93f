#pragma once

#include <cstdint>
#include <string>
#include <vector>

// What one window received, read from the log of the xev that owns it.
namespace WindowLog {

struct Event {
    enum class Kind { keyPress, keyRelease, buttonPress, buttonRelease, motion };
    Kind kind;
    std::string detail; // the keysym's name for keys, the number for buttons
    friend bool operator==(const Event&, const Event&) = default;
};

// The events in xev's output, in order; other events and partial blocks are
// left out.
std::vector<Event> parse(const std::string& xevOutput);

// Presses and motion in order, as a short line that a case can spell out:
// keys by keysym ("Right"), buttons as "b" and their number ("b7", where 6
// and 7 are the horizontal wheel and 4 and 5 the vertical one), "motion" for
// any run of motion, and a run of one press as "Right*3". Empty when nothing
// arrived.
std::string summary(const std::vector<Event>& events);

// A log file read from where the last look ended.
class Reader {
public:
    explicit Reader(std::string path);
    const std::string& path() const { return path_; }
    // Forget what arrived so far.
    void skip();
    // Everything since the last skip().
    std::vector<Event> events() const;
    std::uintmax_t size() const;

private:
    std::string path_;
    std::uintmax_t offset = 0;
};

} // namespace WindowLog
