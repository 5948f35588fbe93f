#pragma once

#include "DesktopSession.h"
#include "GuestDevices.h"

#include <ostream>
#include <string>

// How long a side-wheel detent takes to reach the window, from the write of
// its frame on the mouse to the X server's delivery of what it becomes: the
// frame key at Resolve in front (Brisko scrubs), the scrolling at the browser
// in front (Brisko lets it through). `rolls` rolls of one detent each, every
// one after a pause long enough to be a gesture of its own, then rolls of
// several detents. Prints the median and 90th percentile of each path and
// leaves every sample in LOGS/wheel-latency.csv. Measures, never judges: the
// figures depend on the machine and its load.
void measureWheelLatency(DesktopSession& session, GuestDevices::Mouse& mouse, GuestDevices::Keyboard& keyboard,
                         int rolls, const std::string& logs, std::ostream& out);
