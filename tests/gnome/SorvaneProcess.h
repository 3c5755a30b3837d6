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
    bool waitForLog(const QString& text, int timeoutMs = 20000);
    const QString& log();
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
