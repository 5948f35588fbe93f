#include "DesktopCases.h"

#include "Eventually.h"
#include "Verdicts.h"

#include <sstream>

using namespace std::chrono_literals;

namespace {

std::map<std::string, std::string> receivedNow(DesktopSession& session)
{
    std::map<std::string, std::string> received;
    for (const DesktopSession::Window& window : session.windows()) {
        if (std::string line = WindowLog::summary(window.log.events()); !line.empty())
            received[window.name] = line;
    }
    return received;
}

bool briskoRuns(DesktopSession& session)
{
    return session.brisko() && session.brisko()->running();
}

// Runs one case; the empty string when every window received what it must,
// else what went wrong.
std::string run(DesktopSession& session, GuestDevices::Keyboard& keyboard, const DesktopCase& c,
                std::map<std::string, std::string>& received)
{
    std::ostringstream problems;
    if (!session.bringToFront(session.window(c.front)))
        problems << c.front << " did not come to the front; ";
    session.desktop().pointAt(session.window(c.under).id);
    for (std::uint16_t key : c.held)
        keyboard.press(key);
    if (!c.held.empty() && briskoRuns(session) && !session.waitForLog("modifiers held:", "true"))
        problems << "Brisko did not see the modifier; ";
    session.waitForQuiet();
    session.forgetReceived();

    const bool acted = c.act(session, problems);
    eventually(5s, [&] { return receivedNow(session) == c.received; });
    session.waitForQuiet();
    received = receivedNow(session);

    for (auto key = c.held.rbegin(); key != c.held.rend(); ++key)
        keyboard.release(*key);
    if (!c.held.empty() && briskoRuns(session) && !session.waitForLog("modifiers held:", "false"))
        problems << "Brisko did not see the modifier let go; ";
    session.waitForQuiet(200ms);
    std::vector<std::string> held;
    eventually(2s, [&] { return (held = session.desktop().heldInput()).empty(); });
    for (const std::string& input : held)
        problems << input << " stays held; ";
    if (acted && received != c.received)
        problems << "received other events (Brisko's keyboard sent: " << session.framesPosted() << "); ";
    return problems.str();
}

std::string describe(const std::map<std::string, std::string>& received)
{
    std::string text;
    for (const auto& [window, line] : received)
        text += (text.empty() ? "" : ", ") + window + ": " + line;
    return text.empty() ? "nothing" : text;
}

} // namespace

int runDesktopCases(DesktopSession& session, GuestDevices::Keyboard& keyboard, const std::vector<DesktopCase>& cases,
                    std::ostream& out)
{
    Verdicts verdicts(out);
    for (const DesktopCase& c : cases) {
        std::map<std::string, std::string> received;
        const std::string problems = run(session, keyboard, c, received);
        std::string detail = "received: " + describe(received);
        if (!problems.empty() || !c.knownFault.empty())
            detail += "\n      expected: " + describe(c.received) + (problems.empty() ? "" : "\n      " + problems);
        verdicts.verdict(problems.empty(), c.what, detail, c.knownFault);
    }
    return verdicts.finish();
}
