#pragma once

#include "platform/linux/compositor/BusNameOwnerWatch.h"
#include "platform/linux/compositor/CompositorFocusReceiver.h"
#include "platform/linux/compositor/CompositorFocusSource.h"
#include "platform/linux/compositor/FocusReportGate.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QObject>
#include <QSet>
#include <QTimer>

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>

// KWin's word on the focus (Plasma on Wayland or X11): Brisko loads a small
// script into KWin through its D-Bus scripting interface, and the script calls
// Brisko's CompositorFocusReceiver each time a window is activated, and each
// time the pointer comes over another process's window. Live once KWin
// confirms the script runs; not live while org.kde.KWin is off the bus.
//
// KWin tells nobody when it drops a script (someone unloads it, KWin's
// scripting starts over), and a dropped script just falls silent. So KWin is
// asked every `scriptCheckInterval` whether it still holds the script (one
// question at a time); told no, the source is not live at once, says why, and
// loads the script again, up to `reloadLimit` times for one KWin: beyond that
// somebody means it to stay stopped, and it does until KWin starts again. A
// question KWin leaves unanswered (KWin stopped, busy) changes nothing: a KWin
// that does not answer does not move the focus or the pointer either.
// Each time KWin takes its name (at start, after a restart) the script is
// loaded again (as soon as KWin's scripting answers), replacing any left by an
// earlier Brisko. No call waits for KWin: the answers come through the event
// loop.
//
// A script KWin numbers like one it still holds cannot be run (its D-Bus path
// is the other's: see KWinScriptIds); it is left loaded, idle, and the script
// is loaded again under the next of `scriptNames` names, which takes the next
// number.
//
// Threading: main thread only.
class KWinScriptFocusSource : public QObject, public CompositorFocusSource {
    Q_OBJECT

public:
    static constexpr const char* compositorName = "org.kde.KWin";
    static constexpr const char* scriptName = "brisko-focus";
    static constexpr int scriptNames = 8;
    static constexpr int answerLimit = 5000;
    // KWin takes its name on the bus before its scripting is up: loading is
    // tried again this often, this many times.
    static constexpr std::chrono::milliseconds loadRetryInterval{250};
    static constexpr int loadTries = 40;
    static constexpr std::chrono::milliseconds scriptCheckInterval{2000};
    static constexpr int reloadLimit = 2;

    explicit KWinScriptFocusSource(QDBusConnection bus = QDBusConnection::sessionBus());
    // Unloads the scripts, so KWin does not go on calling a Brisko that is gone.
    ~KWinScriptFocusSource() override;

    std::string_view name() const override { return "KWin script"; }
    void start(Listener listener) override;
    bool live() const override { return gate.live(); }
    std::string whyNotLive() const override { return live() ? std::string() : whyNot; }
    bool tellsPointerWindow() const override { return true; }

private:
    // The script's name in KWin: scriptName, then scriptName-2, -3…
    static QString nameAt(int index);

    void load(int triesLeft);
    void loadAs(std::uint64_t attempt, int nameIndex, const QSet<int>& takenIds, int triesLeft);
    void run(std::uint64_t attempt, int nameIndex, int scriptId);
    void runAt(std::uint64_t attempt, const QString& objectPath, bool fallBack, int nameIndex, int scriptId);
    void checkScript();
    void callKWin(const QString& objectPath, const QString& interface, const QString& method,
                  const QVariantList& arguments, std::function<void(const QDBusMessage&)> answered);

    QDBusConnection bus;
    BusNameOwnerWatch kwin;
    CompositorFocusReceiver receiver;
    FocusReportGate gate;
    QString scriptPath;
    // Counts KWin's appearances and the script's loads: an answer to an
    // earlier one is dropped.
    std::uint64_t appearance = 0;
    QTimer scriptCheck;
    // The name the running script has in KWin; empty while none runs.
    QString runningName;
    bool checking = false;
    // How often this KWin dropped the script.
    int drops = 0;
    std::string whyNot;
};
