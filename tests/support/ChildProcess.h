#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

struct ProcessResult {
    int exitCode = -1; // -1 when the program could not be started or did not exit normally
    QByteArray standardOutput;
    QByteArray standardError;
};

// Runs a program found on PATH with `input` on its standard input and waits for it to end. Started with
// posix_spawn rather than QProcess: QProcess starts children with a vfork-style clone that ThreadSanitizer
// cannot follow, after which it misses happens-before edges in the parent and reports races that are not
// there. Tests that run under ThreadSanitizer start their helper programs through this function.
ProcessResult runProcess(const QString& program, const QStringList& arguments, const QByteArray& input = {});
