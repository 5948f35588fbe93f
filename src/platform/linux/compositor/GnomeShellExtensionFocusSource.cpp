#include "platform/linux/compositor/GnomeShellExtensionFocusSource.h"

#include "platform/linux/compositor/CompositorLog.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>

GnomeShellExtensionFocusSource::GnomeShellExtensionFocusSource(QDBusConnection connection)
    : bus(std::move(connection))
    , shell(bus, QString::fromLatin1(compositorName))
    , receiver(bus, shell)
{
}

void GnomeShellExtensionFocusSource::start(Listener listener)
{
    gate.setListener(std::move(listener));
    const bool attached = receiver.attach([this](const std::optional<CompositorWindow>& window) {
        gate.report(window);
        if (!gate.live())
            askForReport();
    });
    if (!attached) {
        qCWarning(lcCompositor) << "Brisko: another focus source takes the compositor's reports already";
        return;
    }
    connect(&shell, &BusNameOwnerWatch::ownerChanged, this, [this](const QString& owner) {
        ++appearance;
        asking = false;
        gate.setLive(false);
        if (owner.isEmpty())
            qCInfo(lcCompositor) << "GNOME Shell left the session bus: its focus reports stop";
        else
            askForReport();
    });
    shell.start();
}

void GnomeShellExtensionFocusSource::askForReport()
{
    if (asking || shell.owner().isEmpty())
        return;
    asking = true;
    const std::uint64_t attempt = appearance;
    // Addressed to the connection that took the name, so an answer cannot
    // come from a shell that replaced it meanwhile.
    const QDBusMessage ask = QDBusMessage::createMethodCall(shell.owner(), QString::fromLatin1(reporterPath),
                                                            QString::fromLatin1(reporterInterface),
                                                            QStringLiteral("Report"));
    auto* pending = new QDBusPendingCallWatcher(bus.asyncCall(ask, answerLimit), this);
    connect(pending, &QDBusPendingCallWatcher::finished, this, [this, attempt](QDBusPendingCallWatcher* done) {
        done->deleteLater();
        if (attempt != appearance)
            return;
        asking = false;
        if (done->isError()) {
            qCInfo(lcCompositor).noquote() << "GNOME Shell runs without Brisko's extension:"
                                         << done->error().message();
            return;
        }
        qCInfo(lcCompositor) << "GNOME Shell reports the focus through Brisko's extension";
        gate.setLive(true);
    });
}
