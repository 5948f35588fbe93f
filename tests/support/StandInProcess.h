#pragma once

#include <QProcess>
#include <QStringList>

#include <cstdint>

// A stand-in client (tests/ui/StandInWindow.cpp) run as a process of its own,
// so the X server knows its window by that process: made and activated on
// $DISPLAY by the constructor, gone with the object.
//
// Threading: the test's thread.
class StandInProcess {
public:
    explicit StandInProcess(const QStringList& arguments = {});
    ~StandInProcess();
    StandInProcess(const StandInProcess&) = delete;
    StandInProcess& operator=(const StandInProcess&) = delete;

    // Whether its window exists; pid() and window() are 0 otherwise.
    bool isReady() const { return windowId != 0; }
    std::int32_t pid() const { return processId; }
    std::uint32_t window() const { return windowId; }

private:
    QProcess process;
    std::int32_t processId = 0;
    std::uint32_t windowId = 0;
};
