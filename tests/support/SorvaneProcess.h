#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>

// `sorvane` started as a separate process with the desktop's environment; stopped when the object goes.
class SorvaneProcess {
public:
    SorvaneProcess();
    ~SorvaneProcess();

    qint64 processId() const { return m_process.processId(); }
    // Its standard error so far, where it logs.
    const QString& log();
    bool waitForLog(const QString& text, int timeoutMs = 20000);
    // Waits until its start is done: then it owns the control object's name on the bus, and the object
    // answers (calls that come earlier wait until the start is over).
    bool waitForStart(int timeoutMs = 20000);
    // Waits for it to end by itself, the event loop running; true when it ended.
    bool waitForExit(int timeoutMs = 20000);
    // Its exit code once it ended normally, otherwise -1.
    int exitCode() const;
    // SIGTERM, then waits for the end; true when it ended.
    bool terminate();

private:
    QProcess m_process;
    QString m_log;
};

struct CommandResult {
    int exitCode = -1;
    QString errorOutput;
};

// `sorvane ARGUMENTS...` run to its end.
CommandResult runSorvane(const QStringList& arguments);
