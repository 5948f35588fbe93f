#pragma once

#include "DesktopSession.h"
#include "GuestDevices.h"

#include <cstdint>
#include <functional>
#include <map>
#include <ostream>
#include <string>
#include <vector>

// One thing a user does on the desktop and exactly what each window must
// receive from it (WindowLog::summary's form; a window not named receives
// nothing).
struct DesktopCase {
    std::string what;
    std::string front; // the window brought to the front first
    std::string under; // the window the pointer rests over
    std::vector<std::uint16_t> held; // keys held on the keyboard during the action
    // The action; false when it could not be carried out (it says why on `out`).
    using Action = std::function<bool(DesktopSession&, std::ostream& out)>;
    Action act;
    std::map<std::string, std::string> received;
    // A fault known and filed: a failure is reported but not counted, and a
    // pass is a failure, so the mark goes once the fault is mended.
    std::string knownFault = {};
};

// Runs the cases in order, prints a table of what each window received and a
// closing line "[PLATFORM] N passed, N failed" (Verdicts); the number of
// failures.
int runDesktopCases(DesktopSession& session, GuestDevices::Keyboard& keyboard, const std::vector<DesktopCase>& cases,
                    std::ostream& out);
