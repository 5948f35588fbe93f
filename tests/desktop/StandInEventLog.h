#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

// What a native Wayland stand-in window receives, written as xev writes what
// an X11 window receives (WindowLog reads both): keys by their keysym's name
// ("Right", "Prior"), wheel detents as presses of the core wheel buttons (4
// and 5 vertical, 6 left and 7 right), each with the CLOCK_MONOTONIC time of
// its arrival in the window, in milliseconds as a server stamps it and in
// microseconds on a line of its own ("received_us").
//
// Threading: the GUI thread only. The file is flushed after every event, so a
// reader in another process sees each as it comes.
class StandInEventLog {
public:
    explicit StandInEventLog(const std::string& path);
    ~StandInEventLog();
    StandInEventLog(const StandInEventLog&) = delete;
    StandInEventLog& operator=(const StandInEventLog&) = delete;

    void key(bool pressed, std::uint32_t keycode, std::uint32_t keysym);
    // One wheel event as the toolkit delivers it: angle deltas in eighths of
    // a degree, 120 a detent.
    void wheel(int angleX, int angleY);

private:
    void button(int number);

    static constexpr int detent = 120;

    std::FILE* file = nullptr;
    int serial = 0;
    int carriedX = 0;
    int carriedY = 0;
};
