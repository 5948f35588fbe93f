#pragma once

#include "platform/linux/compositor/BusNameOwnerWatch.h"
#include "platform/linux/compositor/CompositorFocusReceiver.h"
#include "platform/linux/compositor/CompositorFocusSource.h"
#include "platform/linux/compositor/FocusReportGate.h"

#include <QDBusConnection>
#include <QObject>

#include <cstdint>

// GNOME Shell's word on the focus, through Brisko's shell extension
// (packaging/gnome-shell): it calls Brisko's CompositorFocusReceiver each time
// the focus moves, and re-sends the current focus when asked through its
// org.brisko.FocusReporter.Report. Live once such a request succeeds, so only
// with the extension enabled; not live while org.gnome.Shell is off the bus,
// and asked again each time the shell takes its name. A report that arrives
// while not live (the extension enabled later) is a reason to ask. No call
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

    explicit GnomeShellExtensionFocusSource(QDBusConnection bus = QDBusConnection::sessionBus());

    std::string_view name() const override { return "GNOME Shell extension"; }
    void start(Listener listener) override;
    bool live() const override { return gate.live(); }

private:
    void askForReport();

    QDBusConnection bus;
    BusNameOwnerWatch shell;
    CompositorFocusReceiver receiver;
    FocusReportGate gate;
    // Counts the shell's appearances: an answer to an earlier one is dropped.
    std::uint64_t appearance = 0;
    bool asking = false;
};
