#include "platform/linux/compositor/GnomeShellExtensionFocusSource.h"

#include "platform/linux/compositor/CompositorLog.h"
#include "platform/linux/compositor/GnomeShellExtensionState.h"
#include "platform/linux/compositor/OwnerCall.h"

#include <QDBusArgument>
#include <QDBusVariant>
#include <QTimer>

namespace {

const QString shellPath = QStringLiteral("/org/gnome/Shell");
const QString extensionsInterface = QStringLiteral("org.gnome.Shell.Extensions");

} // namespace

GnomeShellExtensionFocusSource::GnomeShellExtensionFocusSource(QDBusConnection connection)
    : bus(std::move(connection))
    , shell(bus, QString::fromLatin1(compositorName))
    , receiver(bus, shell)
{
}

void GnomeShellExtensionFocusSource::start(Listener listener)
{
    // In the log as they reach the listener, held back until live or not.
    if (listener.pointerOver)
        listener.pointerOver = [told = std::move(listener.pointerOver)](std::uint32_t process) {
            qCDebug(lcCompositor) << "GNOME Shell: the pointer is over a window of pid" << process;
            told(process);
        };
    gate.setListener(std::move(listener));
    const bool attached = receiver.attach([this](const std::optional<CompositorWindow>& window) {
        gate.report(window);
        // Not while the shell says the extension does not run: a report
        // that crossed the shell's word on the way.
        if (!gate.live() && !shellSaysNotRunning)
            askForReport();
    });
    receiver.onPointerOver([this](std::uint32_t process) { gate.reportPointer(process); });
    receiver.onModifiersHeld([this](bool held) { gate.reportModifiers(held); });
    receiver.onStopping([this] { stopped(); });
    if (!attached) {
        qCWarning(lcCompositor) << "Brisko: another focus source takes the compositor's reports already";
        return;
    }
    connect(&shell, &BusNameOwnerWatch::ownerChanged, this, &GnomeShellExtensionFocusSource::shellChanged);
    shell.start();
}

void GnomeShellExtensionFocusSource::shellChanged(const QString& owner)
{
    ++appearance;
    ++round;
    asking = false;
    shellVersion.clear();
    whyNot.clear();
    shellSaysNotRunning = false;
    gate.setLive(false);
    if (!followedOwner.isEmpty())
        followStateSignal(followedOwner, false);
    if (owner.isEmpty()) {
        qCInfo(lcCompositor) << "GNOME Shell left the session bus: its focus reports stop";
        return;
    }
    // Heard before the state is asked for, so that no change falls between.
    followStateSignal(owner, true);
    readExtension(appearance, readTries);
}

void GnomeShellExtensionFocusSource::followStateSignal(const QString& owner, bool follow)
{
    // Only the shell's own connection: anybody may send a signal of this name.
    if (follow)
        bus.connect(owner, shellPath, extensionsInterface, QStringLiteral("ExtensionStateChanged"), this,
                    SLOT(extensionStateChanged(QString, QVariantMap)));
    else
        bus.disconnect(owner, shellPath, extensionsInterface, QStringLiteral("ExtensionStateChanged"), this,
                       SLOT(extensionStateChanged(QString, QVariantMap)));
    followedOwner = follow ? owner : QString();
}

void GnomeShellExtensionFocusSource::readExtension(std::uint64_t attempt, int triesLeft)
{
    callShell(shellPath, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"),
              {extensionsInterface, QStringLiteral("ShellVersion")},
              [this, attempt, triesLeft](const QDBusMessage& answer) {
                  if (attempt != appearance)
                      return;
                  const QVariantList values = answer.arguments();
                  // GDBus answers UnknownMethod for an object not there yet.
                  const QString error = answer.errorName();
                  const bool notYet = error == QStringLiteral("org.freedesktop.DBus.Error.UnknownMethod")
                      || error == QStringLiteral("org.freedesktop.DBus.Error.UnknownObject")
                      || error == QStringLiteral("org.freedesktop.DBus.Error.UnknownInterface");
                  if (notYet && triesLeft > 1) {
                      QTimer::singleShot(readRetryInterval, this, [this, attempt, triesLeft] {
                          if (attempt == appearance)
                              readExtension(attempt, triesLeft - 1);
                      });
                      return;
                  }
                  if (answer.type() != QDBusMessage::ReplyMessage || values.isEmpty()) {
                      // A shell that keeps its extensions to itself: the
                      // extension's own answer decides, as it can.
                      qCInfo(lcCompositor).noquote()
                          << "GNOME Shell does not say its version:" << answer.errorMessage();
                      askForReport();
                      return;
                  }
                  shellVersion = values.first().value<QDBusVariant>().variant().toString();
                  const QString uuid = GnomeShellExtensionState::uuidFor(shellVersion);
                  callShell(shellPath, extensionsInterface, QStringLiteral("GetExtensionInfo"), {uuid},
                            [this, attempt](const QDBusMessage& info) {
                                const QVariantList infoValues = info.arguments();
                                if (attempt != appearance || infoValues.isEmpty())
                                    return;
                                apply(qdbus_cast<QVariantMap>(infoValues.first()));
                            });
              });
}

void GnomeShellExtensionFocusSource::extensionStateChanged(const QString& uuid, const QVariantMap& info)
{
    // Before the version is known the answer to come is the newer word.
    if (shellVersion.isEmpty() || uuid != GnomeShellExtensionState::uuidFor(shellVersion))
        return;
    apply(info);
}

void GnomeShellExtensionFocusSource::apply(const QVariantMap& info)
{
    const GnomeShellExtensionState::Reading reading = GnomeShellExtensionState::read(shellVersion, info);
    shellSaysNotRunning = !reading.running;
    if (reading.running) {
        whyNot.clear();
        if (!gate.live())
            askForReport();
        return;
    }
    ++round;
    asking = false;
    if (reading.whyNot != whyNot && !reading.whyNot.isEmpty())
        qCInfo(lcCompositor).noquote() << "GNOME Shell" << shellVersion << "does not run Brisko's extension:"
                                       << reading.whyNot;
    whyNot = reading.whyNot;
    gate.setLive(false);
}

void GnomeShellExtensionFocusSource::stopped()
{
    ++round;
    asking = false;
    // GNOME 45 and later say the extension is being turned off before it
    // stops; the shell's word, if it came first, is the more precise one.
    qCInfo(lcCompositor) << "Brisko's GNOME Shell extension says it stops";
    if (!shellSaysNotRunning)
        whyNot = GnomeShellExtensionState::whyStopped(shellVersion);
    gate.setLive(false);
}

void GnomeShellExtensionFocusSource::askForReport()
{
    if (asking || shell.owner().isEmpty())
        return;
    asking = true;
    const std::uint64_t attempt = round;
    callShell(QString::fromLatin1(reporterPath), QString::fromLatin1(reporterInterface), QStringLiteral("Report"), {},
              [this, attempt](const QDBusMessage& answer) {
                  if (attempt != round)
                      return;
                  asking = false;
                  if (answer.type() != QDBusMessage::ReplyMessage) {
                      qCInfo(lcCompositor).noquote() << "GNOME Shell runs without Brisko's extension:"
                                                     << answer.errorMessage();
                      return;
                  }
                  qCInfo(lcCompositor) << "GNOME Shell reports the focus through Brisko's extension";
                  whyNot.clear();
                  gate.setLive(true);
              });
}

void GnomeShellExtensionFocusSource::callShell(const QString& path, const QString& interface, const QString& method,
                                               const QVariantList& arguments,
                                               std::function<void(const QDBusMessage&)> answered)
{
    callOwner(bus, shell.owner(), path, interface, method, arguments, answerLimit, this, std::move(answered));
}
