// The native Wayland stand-in's log, on the host, read back by the reader of
// xev's output: a drift between the two would make every Wayland desktop case
// in the VM count wrong.

#include "StandInEventLog.h"
#include "WindowLog.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <unistd.h>

namespace {

// receive is run on a fresh log, and summary is what WindowLog must then read back from the file;
// what names the row when the comparison fails.
struct Row {
    const char* what;
    std::function<void(StandInEventLog&)> receive;
    std::string summary;
};

// A press and its release, of which the expected summaries count one: three taps of 0xff53 read as
// Right*3.
void tap(StandInEventLog& log, std::uint32_t keycode, std::uint32_t keysym)
{
    log.key(true, keycode, keysym);
    log.key(false, keycode, keysym);
}

TEST(StandInEventLog, ReadsAsXevWritesWhatAWindowReceived)
{
    const std::vector<Row> rows{
        {"three frame keys", [](StandInEventLog& log) { for (int i = 0; i < 3; ++i) tap(log, 114, 0xff53); },
         "Right*3"},
        {"the page keys", [](StandInEventLog& log) { tap(log, 112, 0xff55); tap(log, 117, 0xff56); }, "Prior Next"},
        {"a roll right, one detent a frame", [](StandInEventLog& log) { for (int i = 0; i < 3; ++i) log.wheel(-120, 0); },
         "b7*3"},
        {"a roll left", [](StandInEventLog& log) { log.wheel(120, 0); }, "b6"},
        {"the main wheel down, then up",
         [](StandInEventLog& log) {
             // Equal labels in a row share one count, so the two steps down give b5*2 and the step
             // up starts a new word.
             log.wheel(0, -120);
             log.wheel(0, -120);
             log.wheel(0, 120);
         },
         "b5*2 b4"},
        {"two detents in one frame", [](StandInEventLog& log) { log.wheel(-240, 0); }, "b7*2"},
        {"a free-spinning wheel: quarter detents add up",
         [](StandInEventLog& log) { for (int i = 0; i < 8; ++i) log.wheel(-30, 0); }, "b7*2"},
        {"half a detent there and back is no detent",
         [](StandInEventLog& log) {
             // -60 and 60 sum to 0 without reaching the 120 of a detent, so an empty summary is
             // expected.
             log.wheel(-60, 0);
             log.wheel(60, 0);
         },
         ""},
        {"a key between detents", [](StandInEventLog& log) {
             log.wheel(-120, 0);
             tap(log, 50, 0xffe1);
             log.wheel(-120, 0);
         },
         "b7 Shift_L b7"},
    };
    for (const Row& row : rows) {
        const std::string path = std::filesystem::temp_directory_path() / ("standin-" + std::to_string(::getpid()) + ".log");
        // The rows share one path within a process, so what an earlier row or an aborted run left
        // must go first.
        std::filesystem::remove(path);
        {
            // The inner scope destroys the log before the reader opens the file.
            StandInEventLog log(path);
            row.receive(log);
        }
        EXPECT_EQ(WindowLog::summary(WindowLog::Reader(path).events()), row.summary) << row.what;
        std::filesystem::remove(path);
    }
}

} // namespace
