#pragma once

#include "platform/linux/compositor/CompositorFocusSource.h"
#include "platform/linux/compositor/WaylandGlobalsProbe.h"

#include <QObject>
#include <QTimer>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

// The window list a compositor's registry offers to taskbars, read by the
// source made for it: COSMIC's toplevel info (with the ext list), else
// wlroots' foreign-toplevel manager. The registry is asked from the event
// loop, so start-up never waits for a compositor; until it has answered, and
// when it offers neither, the source is not live. A compositor offering both
// is COSMIC's: its own list is the one it keeps whole.
//
// Threading: main thread only.
class WindowListFocusSource : public QObject, public CompositorFocusSource {
    Q_OBJECT

public:
    static constexpr std::chrono::milliseconds retryInterval{2000};

    enum class List { None, Cosmic, Wlroots };
    static List choose(const std::vector<WaylandGlobalsProbe::Global>& globals);

    // On `displayName`; empty: $WAYLAND_DISPLAY.
    explicit WindowListFocusSource(std::string displayName = {}, QObject* parent = nullptr);
    ~WindowListFocusSource() override;

    // The chosen list's source's name once the registry has answered.
    std::string_view name() const override { return chosen ? chosen->name() : "Wayland window list"; }
    void start(Listener listener) override;
    bool live() const override { return chosen && chosen->live(); }
    std::string whyNotLive() const override { return chosen ? chosen->whyNotLive() : std::string(); }

private:
    void ask();
    void answered(const std::optional<std::vector<WaylandGlobalsProbe::Global>>& globals);

    std::string displayName;
    Listener listener;
    std::unique_ptr<WaylandGlobalsProbe> probe;
    std::unique_ptr<CompositorFocusSource> chosen;
    QTimer retryTimer;
};
