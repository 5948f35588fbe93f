#pragma once

#include "platform/linux/compositor/BusNameOwnerWatch.h"
#include "platform/linux/compositor/CompositorFocusReceiver.h"
#include "platform/linux/compositor/CompositorFocusSource.h"
#include "platform/linux/compositor/FocusReportGate.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QObject>
#include <QVariantMap>

#include <chrono>
#include <cstdint>
#include <functional>

// GNOME Shell's word on the focus, through Brisko's shell extension
// (packaging/gnome-shell): it calls Brisko's CompositorFocusReceiver each time
// the focus moves, and re-sends the current focus when asked through its
// org.brisko.FocusReporter.Report. Which extension the shell can run follows
// from its version (GnomeShellExtensionState); the shell's word on it
// (org.gnome.Shell.Extensions: GetExtensionInfo each time the shell takes its
// name, then its ExtensionStateChanged signal, heard from that connection
// alone) decides: while the extension runs, Brisko asks for a report and is
// live once the request succeeds; the moment the shell says it does not run
// (turned off, refused as out of date, failed, removed) the source is not
// live and says why. The extension says so itself as it stops, which takes the
// source out of live at once, also where the shell does not signal. Not live
// while org.gnome.Shell is off the bus. A report that arrives while not live
// (the extension started after the answer, or again after it stopped) is a
// reason to ask, unless the shell says the extension does not run. The
// extension also tells the process of the window under the pointer, and, on
// GNOME 49 and later, whether a modifier is held as the shell's own keyboard
// state has it (a shell before 49 does not signal its changes). No call
// waits for the shell: the answers come through the event loop.
//
// Threading: main thread only.
class GnomeShellExtensionFocusSource : public QObject, public CompositorFocusSource {
    Q_OBJECT

public:
    static constexpr const char* compositorName = "org.gnome.Shell";
    static constexpr const char* reporterPath = "/org/brisko/FocusReporter";
    static constexpr const char* reporterInterface = "org.brisko.FocusReporter";
    static constexpr int answerLimit = 5000;
    // The shell takes its name on the bus before it puts its objects there:
    // the extension's state is asked for again this often, this many times.
    static constexpr std::chrono::milliseconds readRetryInterval{250};
    static constexpr int readTries = 40;

    explicit GnomeShellExtensionFocusSource(QDBusConnection bus = QDBusConnection::sessionBus());

    std::string_view name() const override { return "GNOME Shell extension"; }
    void start(Listener listener) override;
    bool live() const override { return gate.live(); }
    std::string whyNotLive() const override { return live() ? std::string() : whyNot.toStdString(); }
    bool tellsPointerWindow() const override { return true; }

private Q_SLOTS:
    void extensionStateChanged(const QString& uuid, const QVariantMap& info);

private:
    void shellChanged(const QString& owner);
    void readExtension(std::uint64_t attempt, int triesLeft);
    void apply(const QVariantMap& info);
    void stopped();
    void askForReport();
    void callShell(const QString& path, const QString& interface, const QString& method, const QVariantList& arguments,
                   std::function<void(const QDBusMessage&)> answered);
    void followStateSignal(const QString& owner, bool follow);

    QDBusConnection bus;
    BusNameOwnerWatch shell;
    CompositorFocusReceiver receiver;
    FocusReportGate gate;
    // Counts the shell's appearances: an answer to an earlier one is dropped.
    std::uint64_t appearance = 0;
    // Counts the times the extension stopped running (and the shell's
    // appearances): an answer to a Report asked before is dropped.
    std::uint64_t round = 0;
    bool asking = false;
    // Empty until the shell said its version.
    QString shellVersion;
    QString followedOwner;
    QString whyNot;
    // The shell's own word that the extension does not run, until it says
    // otherwise or goes.
    bool shellSaysNotRunning = false;
};
