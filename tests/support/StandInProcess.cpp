/*
 * Starts the helper program, reads the process and window ids from its first line, and ends it by
 * closing its input.
 */
#include "StandInProcess.h"

#include <QTextStream>

StandInProcess::StandInProcess(const QStringList& arguments)
{
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start(QStringLiteral(BRISKO_STANDIN_WINDOW), arguments);
    // It prints "ready PID WINDOW" once the server has made its window.
    while (!process.canReadLine() && process.waitForReadyRead(10000)) {
    }
    QString word;
    qint64 pidValue = 0;
    qint64 windowValue = 0;
    QTextStream line(process.readLine());
    line >> word >> pidValue >> windowValue;
    // Another word, or no line at all, leaves both ids at 0.
    if (word == QLatin1String("ready")) {
        processId = static_cast<std::int32_t>(pidValue);
        windowId = static_cast<std::uint32_t>(windowValue);
    }
}

StandInProcess::~StandInProcess()
{
    process.closeWriteChannel();
    // A process still running five seconds after its input closed is killed; the last wait reaps
    // it.
    if (!process.waitForFinished(5000))
        process.kill();
    process.waitForFinished(5000);
}
