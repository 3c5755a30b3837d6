#pragma once

#include <QString>
#include <QStringList>

// Records every log message while it exists, as "Category: text" ("Detection: Vision perform hatası: …").
class LogCapture {
public:
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    QStringList lines() const;
    bool contains(const QString& text) const; // any line containing the text
    void clear();
};
