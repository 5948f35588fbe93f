#include "platform/linux/compositor/CompositorFocusReceiver.h"

#include "platform/linux/compositor/CompositorLog.h"

#include <QDBusMessage>

CompositorFocusReceiver::CompositorFocusReceiver(QDBusConnection connection, const BusNameOwnerWatch& watch)
    : bus(std::move(connection))
    , compositor(watch)
{
}

CompositorFocusReceiver::~CompositorFocusReceiver()
{
    if (attached)
        bus.unregisterObject(QString::fromLatin1(objectPath));
}

bool CompositorFocusReceiver::attach(Handler handler)
{
    reported = std::move(handler);
    attached = bus.registerObject(QString::fromLatin1(objectPath), this, QDBusConnection::ExportScriptableSlots);
    return attached;
}

void CompositorFocusReceiver::WindowActivated(const QString& appId, const QString& instance,
                                              const QString& sandboxId, int pid)
{
    if (!fromCompositor())
        return;
    reported(CompositorWindow{
        .appId = appId.toStdString(),
        .instance = instance.toStdString(),
        .sandboxId = sandboxId.toStdString(),
        .pid = pid > 0 ? static_cast<std::uint32_t>(pid) : 0,
    });
}

void CompositorFocusReceiver::NothingActivated()
{
    if (fromCompositor())
        reported(std::nullopt);
}

void CompositorFocusReceiver::PointerOver(int pid)
{
    if (fromCompositor() && pointerReported)
        pointerReported(pid > 0 ? static_cast<std::uint32_t>(pid) : 0);
}

void CompositorFocusReceiver::ModifiersHeld(bool held)
{
    if (fromCompositor() && modifiersReported)
        modifiersReported(held);
}

void CompositorFocusReceiver::Stopping()
{
    if (fromCompositor() && stopReported)
        stopReported();
}

bool CompositorFocusReceiver::fromCompositor()
{
    const QString caller = message().service();
    if (!compositor.owner().isEmpty() && caller == compositor.owner())
        return true;
    qCWarning(lcCompositor).noquote() << "Brisko: refused a focus report from" << caller << "which is not"
                                    << compositor.name();
    sendErrorReply(QDBusError::AccessDenied,
                   QStringLiteral("Only %1 reports the focus to Brisko").arg(compositor.name()));
    return false;
}
