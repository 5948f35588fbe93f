#include "platform/linux/compositor/KWinScriptFocusSource.h"

#include "platform/linux/compositor/CompositorLog.h"
#include "platform/linux/compositor/KWinScriptFile.h"
#include "platform/linux/compositor/KWinScriptIds.h"
#include "platform/linux/compositor/OwnerCall.h"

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
    scriptCheck.setInterval(scriptCheckInterval);
    connect(&scriptCheck, &QTimer::timeout, this, &KWinScriptFocusSource::checkScript);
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
    const std::optional<QString> path = KWinScriptFile::writePrivateCopy();
    if (!path)
        return;
    scriptPath = *path;
    receiver.onPointerOver([this](std::uint32_t process) { gate.reportPointer(process); });
    if (!receiver.attach([this](const std::optional<CompositorWindow>& window) { gate.report(window); })) {
        qCWarning(lcCompositor) << "Brisko: another focus source takes the compositor's reports already";
        return;
    }
    connect(&kwin, &BusNameOwnerWatch::ownerChanged, this, [this](const QString& owner) {
        ++appearance;
        runningName.clear();
        scriptCheck.stop();
        whyNot.clear();
        drops = 0;
        gate.setLive(false);
        if (owner.isEmpty())
            qCInfo(lcCompositor) << "KWin left the session bus: its focus reports stop";
        else
            load(loadTries);
    });
    kwin.start();
}

void KWinScriptFocusSource::load(int triesLeft)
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
             [this, attempt, triesLeft, introspect](const QDBusMessage&) {
                 if (attempt != appearance)
                     return;
                 introspect(QStringLiteral("/"), [=, this](const QString& root) {
                     introspect(scriptingPath, [=, this](const QString& scripting) {
                         if (attempt == appearance)
                             loadAs(attempt, 0, KWinScriptIds::taken(root, scripting), triesLeft);
                     });
                 });
             });
}

void KWinScriptFocusSource::loadAs(std::uint64_t attempt, int nameIndex, const QSet<int>& takenIds, int triesLeft)
{
    callKWin(scriptingPath, scriptingInterface, QStringLiteral("loadScript"), {scriptPath, nameAt(nameIndex)},
             [this, attempt, nameIndex, takenIds, triesLeft](const QDBusMessage& answer) {
                 if (attempt != appearance)
                     return;
                 if (answer.errorName() == QStringLiteral("org.freedesktop.DBus.Error.UnknownObject")
                     && triesLeft > 1) {
                     QTimer::singleShot(loadRetryInterval, this, [this, attempt, triesLeft] {
                         if (attempt == appearance)
                             load(triesLeft - 1);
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
                     run(attempt, nameIndex, scriptId);
                     return;
                 }
                 if (nameIndex + 1 < scriptNames) {
                     loadAs(attempt, nameIndex + 1, takenIds, triesLeft);
                     return;
                 }
                 qCWarning(lcCompositor) << "Brisko: KWin numbered the focus script like scripts it already runs,"
                                       << scriptNames << "times: the focus is read from XWayland alone";
             });
}

void KWinScriptFocusSource::run(std::uint64_t attempt, int nameIndex, int scriptId)
{
    // KWin 6 puts a loaded script at /Scripting/Script<id>, KWin 5 at /<id>.
    runAt(attempt, QStringLiteral("/Scripting/Script%1").arg(scriptId), true, nameIndex, scriptId);
}

void KWinScriptFocusSource::runAt(std::uint64_t attempt, const QString& objectPath, bool fallBack, int nameIndex,
                                  int scriptId)
{
    callKWin(objectPath, scriptInterface, QStringLiteral("run"), {},
             [this, attempt, fallBack, nameIndex, scriptId](const QDBusMessage& answer) {
                 if (attempt != appearance)
                     return;
                 if (answer.type() == QDBusMessage::ReplyMessage) {
                     qCInfo(lcCompositor) << "KWin runs Brisko's focus script";
                     runningName = nameAt(nameIndex);
                     whyNot.clear();
                     scriptCheck.start();
                     gate.setLive(true);
                     return;
                 }
                 if (fallBack && answer.errorName() == QStringLiteral("org.freedesktop.DBus.Error.UnknownObject")) {
                     runAt(attempt, QStringLiteral("/%1").arg(scriptId), false, nameIndex, scriptId);
                     return;
                 }
                 qCWarning(lcCompositor).noquote() << "Brisko: KWin did not run the focus script:"
                                                 << answer.errorMessage();
             });
}

void KWinScriptFocusSource::checkScript()
{
    if (checking || runningName.isEmpty())
        return;
    checking = true;
    const std::uint64_t attempt = appearance;
    callKWin(scriptingPath, scriptingInterface, QStringLiteral("isScriptLoaded"), {runningName},
             [this, attempt](const QDBusMessage& answer) {
                 checking = false;
                 const QVariantList values = answer.arguments();
                 if (attempt != appearance || answer.type() != QDBusMessage::ReplyMessage || values.isEmpty()
                     || values.first().toBool())
                     return;
                 ++appearance;
                 runningName.clear();
                 scriptCheck.stop();
                 const bool again = ++drops <= reloadLimit;
                 // Said before going down, so that whoever hears of it can read why.
                 whyNot = again ? "KWin stopped Brisko's focus script, so Brisko sees only X11 windows (Resolve is "
                                  "one) until it runs again; Brisko is loading it again."
                                : "KWin stopped Brisko's focus script again, so Brisko sees only X11 windows (Resolve "
                                  "is one); Brisko loads it again when KWin starts again.";
                 qCInfo(lcCompositor).noquote() << "KWin no longer runs Brisko's focus script:"
                                                << (again ? "it is loaded again" : "it stays stopped");
                 gate.setLive(false);
                 if (again)
                     load(loadTries);
             });
}

void KWinScriptFocusSource::callKWin(const QString& objectPath, const QString& interface, const QString& method,
                                     const QVariantList& arguments, std::function<void(const QDBusMessage&)> answered)
{
    callOwner(bus, kwin.owner(), objectPath, interface, method, arguments, answerLimit, this, std::move(answered));
}
