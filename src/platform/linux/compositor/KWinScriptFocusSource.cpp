#include "platform/linux/compositor/KWinScriptFocusSource.h"

#include "platform/linux/compositor/CompositorLog.h"
#include "platform/linux/compositor/KWinScriptFile.h"
#include "platform/linux/compositor/KWinScriptIds.h"
#include "platform/linux/compositor/OwnerCall.h"

#include <QTimer>

namespace {

const QString scriptingPath = QStringLiteral("/Scripting");
const QString scriptingInterface = QStringLiteral("org.kde.kwin.Scripting");
const QString scriptInterface = QStringLiteral("org.kde.kwin.Script");

} // namespace

KWinScriptFocusSource::KWinScriptFocusSource(QDBusConnection connection)
    : bus(std::move(connection))
    , kwin(bus, QString::fromLatin1(compositorName))
    , receiver(bus, kwin)
{
}

KWinScriptFocusSource::~KWinScriptFocusSource()
{
    if (kwin.owner().isEmpty())
        return;
    for (int index = 0; index < scriptNames; ++index) {
        const QDBusMessage unload = QDBusMessage::createMethodCall(kwin.owner(), scriptingPath, scriptingInterface,
                                                                   QStringLiteral("unloadScript"))
                                    << nameAt(index);
        bus.send(unload);
    }
}

QString KWinScriptFocusSource::nameAt(int index)
{
    const QString name = QString::fromLatin1(scriptName);
    return index == 0 ? name : name + QStringLiteral("-%1").arg(index + 1);
}

void KWinScriptFocusSource::start(Listener listener)
{
    gate.setListener(std::move(listener));
    const std::optional<QString> scriptPath = KWinScriptFile::writePrivateCopy();
    if (!scriptPath)
        return;
    if (!receiver.attach([this](const std::optional<CompositorWindow>& window) { gate.report(window); })) {
        qCWarning(lcCompositor) << "Brisko: another focus source takes the compositor's reports already";
        return;
    }
    connect(&kwin, &BusNameOwnerWatch::ownerChanged, this, [this, path = *scriptPath](const QString& owner) {
        ++appearance;
        gate.setLive(false);
        if (owner.isEmpty())
            qCInfo(lcCompositor) << "KWin left the session bus: its focus reports stop";
        else
            load(path, loadTries);
    });
    kwin.start();
}

void KWinScriptFocusSource::load(const QString& scriptPath, int triesLeft)
{
    const std::uint64_t attempt = appearance;
    // loadScript refuses a name that is loaded already: a Brisko that ended
    // without unloading its scripts left them. KWin answers in order, so the
    // last answer says all are gone.
    for (int index = 0; index + 1 < scriptNames; ++index)
        callKWin(scriptingPath, scriptingInterface, QStringLiteral("unloadScript"), {nameAt(index)},
                 [](const QDBusMessage&) {});
    const auto introspect = [this](const QString& path, std::function<void(const QString&)> read) {
        callKWin(path, QStringLiteral("org.freedesktop.DBus.Introspectable"), QStringLiteral("Introspect"), {},
                 [read = std::move(read)](const QDBusMessage& answer) {
                     const QVariantList values = answer.arguments();
                     read(values.isEmpty() ? QString() : values.first().toString());
                 });
    };
    callKWin(scriptingPath, scriptingInterface, QStringLiteral("unloadScript"), {nameAt(scriptNames - 1)},
             [this, attempt, scriptPath, triesLeft, introspect](const QDBusMessage&) {
                 if (attempt != appearance)
                     return;
                 introspect(QStringLiteral("/"), [=, this](const QString& root) {
                     introspect(scriptingPath, [=, this](const QString& scripting) {
                         if (attempt == appearance)
                             loadAs(attempt, scriptPath, 0, KWinScriptIds::taken(root, scripting), triesLeft);
                     });
                 });
             });
}

void KWinScriptFocusSource::loadAs(std::uint64_t attempt, const QString& scriptPath, int nameIndex,
                                   const QSet<int>& takenIds, int triesLeft)
{
    callKWin(scriptingPath, scriptingInterface, QStringLiteral("loadScript"), {scriptPath, nameAt(nameIndex)},
             [this, attempt, scriptPath, nameIndex, takenIds, triesLeft](const QDBusMessage& answer) {
                 if (attempt != appearance)
                     return;
                 if (answer.errorName() == QStringLiteral("org.freedesktop.DBus.Error.UnknownObject")
                     && triesLeft > 1) {
                     QTimer::singleShot(loadRetryInterval, this, [this, attempt, scriptPath, triesLeft] {
                         if (attempt == appearance)
                             load(scriptPath, triesLeft - 1);
                     });
                     return;
                 }
                 const QVariantList values = answer.arguments();
                 const int scriptId = values.isEmpty() ? -1 : values.first().toInt();
                 if (answer.type() != QDBusMessage::ReplyMessage || scriptId < 0) {
                     qCWarning(lcCompositor).noquote()
                         << "Brisko: KWin did not load the focus script:" << answer.errorMessage();
                     return;
                 }
                 if (!takenIds.contains(scriptId)) {
                     run(attempt, scriptId);
                     return;
                 }
                 if (nameIndex + 1 < scriptNames) {
                     loadAs(attempt, scriptPath, nameIndex + 1, takenIds, triesLeft);
                     return;
                 }
                 qCWarning(lcCompositor) << "Brisko: KWin numbered the focus script like scripts it already runs,"
                                       << scriptNames << "times: the focus is read from XWayland alone";
             });
}

void KWinScriptFocusSource::run(std::uint64_t attempt, int scriptId)
{
    // KWin 6 puts a loaded script at /Scripting/Script<id>, KWin 5 at /<id>.
    runAt(attempt, QStringLiteral("/Scripting/Script%1").arg(scriptId), true, scriptId);
}

void KWinScriptFocusSource::runAt(std::uint64_t attempt, const QString& objectPath, bool fallBack, int scriptId)
{
    callKWin(objectPath, scriptInterface, QStringLiteral("run"), {},
             [this, attempt, fallBack, scriptId](const QDBusMessage& answer) {
                 if (attempt != appearance)
                     return;
                 if (answer.type() == QDBusMessage::ReplyMessage) {
                     qCInfo(lcCompositor) << "KWin runs Brisko's focus script";
                     gate.setLive(true);
                     return;
                 }
                 if (fallBack && answer.errorName() == QStringLiteral("org.freedesktop.DBus.Error.UnknownObject")) {
                     runAt(attempt, QStringLiteral("/%1").arg(scriptId), false, scriptId);
                     return;
                 }
                 qCWarning(lcCompositor).noquote() << "Brisko: KWin did not run the focus script:"
                                                 << answer.errorMessage();
             });
}

void KWinScriptFocusSource::callKWin(const QString& objectPath, const QString& interface, const QString& method,
                                     const QVariantList& arguments, std::function<void(const QDBusMessage&)> answered)
{
    callOwner(bus, kwin.owner(), objectPath, interface, method, arguments, answerLimit, this, std::move(answered));
}
