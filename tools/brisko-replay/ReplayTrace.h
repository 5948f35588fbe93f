#pragma once

#include <istream>
#include <ostream>

// Replays a recorded scroll trace through one ScrubTracker and prints one line
// per sample ("ACTION FRAMES ASKED"). Returns the process exit status: 0 when
// the whole trace was read, 2 at the first malformed line (reported on `errors`
// with its line number; the lines before it have been printed).
int replayTrace(std::istream& input, std::ostream& output, std::ostream& errors);

extern const char* const replayTraceHelp;
