#pragma once

#include <QByteArray>
#include <QString>

// The file's whole content; empty when it cannot be read.
QByteArray readFile(const QString& path);

// Replaces the file's content with `bytes`, making its folder first; false when any step fails.
[[nodiscard]] bool writeFile(const QString& path, const QByteArray& bytes);
