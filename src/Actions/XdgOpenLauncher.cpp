/*
 * Runs one xdg-open per address as a child of m_processes and looks only at how it ends. A failed
 * start, or a crash or non-zero exit within failureWindow, goes through fail, which logs a fixed
 * reason and calls onFailure. Each process deletes itself when done, and those still running at
 * destruction are killed.
 */
#include "Actions/XdgOpenLauncher.h"

#include "Utilities/Log.h"

#include <QElapsedTimer>
#include <QProcess>

XdgOpenLauncher::XdgOpenLauncher() = default;

// An xdg-open still running waits for the browser it started, which outlives it.
XdgOpenLauncher::~XdgOpenLauncher() {
    for (QProcess* process : m_processes.findChildren<QProcess*>(Qt::FindDirectChildrenOnly)) {
        // Disconnected first, so a process killed here runs no finished handler that would call
        // fail on a launcher being destroyed.
        process->disconnect();
        process->kill();
        process->waitForFinished();
    }
}

void XdgOpenLauncher::open(const QUrl& address) {
    auto* process = new QProcess(&m_processes);
    process->setProgram(QStringLiteral("xdg-open"));
    // The encoded form is percent-escaped ASCII, so Latin-1 decoding keeps it byte for byte.
    process->setArguments({QString::fromLatin1(address.toEncoded())});
    process->setStandardInputFile(QProcess::nullDevice());
    process->setStandardOutputFile(QProcess::nullDevice());
    process->setStandardErrorFile(QProcess::nullDevice());
    QElapsedTimer clock;
    clock.start();
    QObject::connect(process, &QProcess::errorOccurred, process,
                     [this, process](QProcess::ProcessError error) {
                         // Only a failed start is handled here, because that process never emits
                         // finished and must be deleted here; a process that started reports its
                         // end through finished.
                         if (error != QProcess::FailedToStart)
                             return;
                         fail(QStringLiteral("xdg-open başlatılamadı"));
                         process->deleteLater();
                     });
    QObject::connect(process, &QProcess::finished, process,
                     [this, process, clock](int exitCode, QProcess::ExitStatus status) {
                         // The clock starts before start(), so an exit after 10000 ms, such as one
                         // that waited on the browser, is not counted as a failure.
                         if (clock.elapsed() < failureWindow) {
                             if (status == QProcess::CrashExit)
                                 fail(QStringLiteral("xdg-open çöktü"));
                             else if (exitCode != 0)
                                 fail(QStringLiteral("xdg-open %1 koduyla bitti").arg(exitCode));
                         }
                         process->deleteLater();
                     });
    process->start();
}

void XdgOpenLauncher::fail(const QString& why) {
    qCCritical(Log::popup()).noquote() << QStringLiteral("Bağlantı açılamadı: %1").arg(why);
    if (onFailure)
        onFailure();
}
