/*
 * Chooses the program an autostart entry should start: the running executable, unless it lies
 * inside the build tree, in which case the first usable installed candidate outside that tree.
 */
#include "Services/Settings/AutostartExecutable.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace AutostartExecutable {
namespace {

// canonicalFilePath is empty for a path that does not exist, so such a path is only cleaned.
QString resolved(const QString& path) {
    const QString canonical = QFileInfo(path).canonicalFilePath();
    return canonical.isEmpty() ? QDir::cleanPath(path) : canonical;
}

bool isInside(const QString& path, const QString& directory) {
    // The appended slash keeps a sibling like /build2/x from counting as inside /build; an empty
    // directory contains nothing.
    return !directory.isEmpty() && resolved(path).startsWith(resolved(directory) + u'/');
}

bool isProgram(const QString& path) {
    const QFileInfo info(path);
    return info.isAbsolute() && info.isFile() && info.isExecutable();
}

} // namespace

QString choose(const QString& runningExecutable, const QString& buildDirectory,
               const QStringList& installedCandidates) {
    if (!isInside(runningExecutable, buildDirectory))
        return runningExecutable;
    for (const QString& candidate : installedCandidates) {
        if (isProgram(candidate) && !isInside(candidate, buildDirectory))
            return QDir::cleanPath(candidate);
    }
    // No candidate qualified, so the build-tree executable is kept.
    return runningExecutable;
}

QString forThisProcess() {
    return choose(QCoreApplication::applicationFilePath(), QStringLiteral(SORVANE_BUILD_DIRECTORY),
                  {QStringLiteral(SORVANE_INSTALLED_EXECUTABLE),
                   QStandardPaths::findExecutable(QStringLiteral("sorvane"))});
}

} // namespace AutostartExecutable
