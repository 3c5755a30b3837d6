#pragma once

#include <QWidget>

// A small window that names the application, its version and what it does. Not modal; Escape and Ctrl+W
// close it.
class AboutWindow : public QWidget {
public:
    static const QString title;
    static const QString summary;

    AboutWindow();
};
