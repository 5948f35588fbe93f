#pragma once

#include <QDBusConnection>
#include <QObject>

#include <functional>

// One Brisko per user session: the first launch owns a well-known name on the
// session bus; a later one finds it taken, asks its owner to show the panel
// and ends. Without a session bus every launch runs, as nothing can tell them apart.
//
// Threading: main thread only.
class SessionBusInstance : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.brisko.Brisko")

public:
    static constexpr const char* serviceName = "org.brisko.Brisko";
    static constexpr const char* objectPath = "/org/brisko/Brisko";
    static constexpr int answerLimit = 2000;

    explicit SessionBusInstance(QDBusConnection bus = QDBusConnection::sessionBus());

    // True when this process now owns the name (or there is no bus); false
    // when another owns it, after asking that one to show its panel.
    bool claim();
    void onShowRequested(std::function<void()> show) { showRequested = std::move(show); }

public Q_SLOTS:
    Q_SCRIPTABLE void ShowPanel();

private:
    QDBusConnection bus;
    std::function<void()> showRequested;
};
