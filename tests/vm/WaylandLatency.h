#pragma once

#include "GuestDevices.h"

#include <ostream>
#include <string>

// How long a side-wheel detent takes to reach a native Wayland window, from
// the write of its frame on the mouse to the window's handling of what it
// becomes (the stand-in stamps each event on arrival, StandInEventLog): the
// frame key with an editor in front, the scrolling with another window in
// front. `rolls` rolls of one detent, each after a pause long enough to be a
// gesture of its own. Prints the median, 90th percentile and largest figure
// and appends every sample to LOGS/wayland-latency.csv. Measures, never
// judges: the figures depend on the machine and its load.
//   `arrival` is the event the detent becomes: "KeyPress" or "ButtonPress".
void measureRollToWindow(const std::string& path, const std::string& windowLog, const std::string& arrival,
                         GuestDevices::Mouse& mouse, int rolls, const std::string& logs, std::ostream& out);
