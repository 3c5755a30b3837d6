#pragma once

#include <QObject>
#include <QStringList>
#include <QUrl>

// Stands in for the desktop's URL opener inside the test process: while it exists, addresses with the
// http and https schemes handed to QDesktopServices::openUrl are recorded instead of opened.
class UrlOpenRecorder : public QObject {
    Q_OBJECT
public:
    UrlOpenRecorder();
    ~UrlOpenRecorder() override;

    QList<QUrl> opened;

public slots:
    void open(const QUrl& url) { opened << url; }
};
