/*
 * Starts the built executable with QProcess and polls it through the event loop: log text from
 * standard error, start-up through the control object, and exit. The destructor terminates it
 * first and kills it only when it has not ended within ten seconds. runSorvane instead runs one
 * command to its end.
 */
#include "support/SorvaneProcess.h"

#include "support/ControlObject.h"
#include "support/EventLoop.h"

SorvaneProcess::SorvaneProcess() {
    m_process.start(QStringLiteral(SORVANE_EXECUTABLE), {});
    // A failed start is not reported here; processId is then 0, so the waits time out.
    m_process.waitForStarted();
}

SorvaneProcess::~SorvaneProcess() {
    if (m_process.state() == QProcess::NotRunning)
        return;
    if (!terminate()) {
        m_process.kill();
        m_process.waitForFinished();
    }
}

bool SorvaneProcess::waitForLog(const QString& text, int timeoutMs) {
    // log() is read again at every poll, so text written since the last call is seen.
    return processEventsUntil([&] { return log().contains(text); }, timeoutMs);
}

bool SorvaneProcess::waitForStart(int timeoutMs) {
    return processEventsUntil(
        [this] {
            // Both must hold: the bus name belongs to this process rather than an earlier
            // instance, and start-up did not end in an error state.
            return ControlObject::ownerProcessId() == processId() &&
                   !ControlObject::state().startsWith(QStringLiteral("error: "));
        },
        timeoutMs);
}

const QString& SorvaneProcess::log() {
    // Each read takes the bytes off the pipe, so they are kept in m_log to return the whole log.
    m_log += QString::fromUtf8(m_process.readAllStandardError());
    return m_log;
}

bool SorvaneProcess::waitForExit(int timeoutMs) {
    return processEventsUntil([&] { return m_process.state() == QProcess::NotRunning; }, timeoutMs);
}

int SorvaneProcess::exitCode() const {
    // A crash gives -1 instead of an exit code that means nothing.
    return m_process.exitStatus() == QProcess::NormalExit ? m_process.exitCode() : -1;
}

bool SorvaneProcess::terminate() {
    m_process.terminate();
    const bool exited = m_process.waitForFinished(10000);
    // Collects the last error output before the process object goes.
    log();
    return exited;
}

CommandResult runSorvane(const QStringList& arguments) {
    QProcess process;
    process.start(QStringLiteral(SORVANE_EXECUTABLE), arguments);
    // A run longer than 30 s is killed and reported as {-1, empty output}.
    if (!process.waitForFinished(30000)) {
        process.kill();
        process.waitForFinished();
        return {};
    }
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            QString::fromUtf8(process.readAllStandardError())};
}
