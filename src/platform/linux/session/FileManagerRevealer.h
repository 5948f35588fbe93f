#pragma once

#include "platform/FileRevealer.h"

#include <QDBusConnection>

// Reveals a file through the desktop's file manager
// (org.freedesktop.FileManager1.ShowItems on the session bus), or opens its
// folder when no file manager answers within `answerLimit`. The call never
// waits: the answer, or its absence, arrives through the event loop.
//
// Threading: main thread only.
class FileManagerRevealer : public FileRevealer {
public:
    static constexpr int answerLimit = 3000;

    explicit FileManagerRevealer(QDBusConnection bus = QDBusConnection::sessionBus());

    void reveal(const QString& path) override;

private:
    QDBusConnection bus;
};
