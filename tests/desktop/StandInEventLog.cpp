/*
 * Appends key and wheel events to a text file in the layout of xev's output. A key call writes one
 * record directly. Wheel movement is first gathered per axis and turned into button numbers, and
 * each number then gives a press record and a release record. The records share one running
 * serial, take their arrival time from a single clock helper, and are flushed before the call
 * returns. If the file cannot be opened, its pointer stays null and events are dropped silently.
 */
#include "StandInEventLog.h"

#include <ctime>

namespace {

struct Arrival {
    long long milliseconds;
    long long microseconds;
};

Arrival now()
{
    timespec time{};
    ::clock_gettime(CLOCK_MONOTONIC, &time);
    // Both figures come from one clock reading, so they can never disagree: 12 s and 345678901 ns
    // give 12345678 microseconds and, cut down, 12345 milliseconds.
    const long long micros = static_cast<long long>(time.tv_sec) * 1000000 + time.tv_nsec / 1000;
    return {micros / 1000, micros};
}

// The keysym's name as xkbcommon and xev spell it, for the keys a stand-in
// meets; others by number.
std::string keysymName(std::uint32_t keysym)
{
    struct Name {
        std::uint32_t keysym;
        const char* name;
    };
    static constexpr Name names[] = {
        {0xff51, "Left"},      {0xff52, "Up"},        {0xff53, "Right"},   {0xff54, "Down"},
        {0xff55, "Prior"},     {0xff56, "Next"},      {0xffe1, "Shift_L"}, {0xffe2, "Shift_R"},
        {0xffe3, "Control_L"}, {0xffe4, "Control_R"}, {0xffe9, "Alt_L"},   {0xffea, "Alt_R"},
        {0xffeb, "Super_L"},   {0xffec, "Super_R"},   {0xff1b, "Escape"},  {0xff0d, "Return"},
        {0x0020, "space"},
    };
    for (const Name& each : names) {
        if (each.keysym == keysym)
            return each.name;
    }
    // The keysyms of a to z equal their ASCII codes, so 0x61 becomes "a". A capital such as 0x41
    // is outside the range and is written as "0x41".
    if (keysym >= 0x61 && keysym <= 0x7a)
        return std::string(1, static_cast<char>(keysym));
    char number[16];
    std::snprintf(number, sizeof number, "0x%x", keysym);
    return number;
}

} // namespace

StandInEventLog::StandInEventLog(const std::string& path)
    : file(std::fopen(path.c_str(), "a"))
{
}

StandInEventLog::~StandInEventLog()
{
    if (file)
        std::fclose(file);
}

void StandInEventLog::key(bool pressed, std::uint32_t keycode, std::uint32_t keysym)
{
    if (!file)
        return;
    const Arrival at = now();
    std::fprintf(file,
                 "%s event, serial %d, synthetic NO, window 0x0,\n"
                 "    root 0x0, subw 0x0, time %lld, (0,0), root:(0,0),\n"
                 "    state 0x0, keycode %u (keysym 0x%x, %s), same_screen YES,\n"
                 "    received_us %lld\n\n",
                 pressed ? "KeyPress" : "KeyRelease", ++serial, at.milliseconds, keycode, keysym,
                 keysymName(keysym).c_str(), at.microseconds);
    std::fflush(file);
}

void StandInEventLog::wheel(int angleX, int angleY)
{
    // As an X server turns a wheel's movement into core buttons, one a whole
    // detent with the rest carried: a toolkit's positive angle is up or left.
    const auto detents = [this](int& carried, int angle, int positive, int negative) {
        // The remainder keeps its sign between calls. Two deltas of 90 make 180: one press of the
        // positive button, with 60 carried. A following -60 brings it back to zero without a
        // press.
        carried += angle;
        for (; carried >= detent; carried -= detent)
            button(positive);
        for (; carried <= -detent; carried += detent)
            button(negative);
    };
    detents(carriedY, angleY, 4, 5);
    detents(carriedX, angleX, 6, 7);
}

void StandInEventLog::button(int number)
{
    if (!file)
        return;
    const Arrival at = now();
    // Press and release share one arrival time, but each takes a serial of its own.
    for (const char* kind : {"ButtonPress", "ButtonRelease"}) {
        std::fprintf(file,
                     "%s event, serial %d, synthetic NO, window 0x0,\n"
                     "    root 0x0, subw 0x0, time %lld, (0,0), root:(0,0),\n"
                     "    state 0x0, button %d, same_screen YES\n"
                     "    received_us %lld\n\n",
                     kind, ++serial, at.milliseconds, number, at.microseconds);
    }
    std::fflush(file);
}
