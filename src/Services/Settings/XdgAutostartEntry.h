#pragma once

#include "Services/Settings/LoginItemService.h"

#include <QString>

// Launch at login through an XDG autostart entry, AUTOSTART_DIR/io.sorvane.Sorvane.desktop, that starts the
// given executable. Enabled exactly when that entry exists and is not hidden (Hidden=true).
class XdgAutostartEntry : public LoginItemService {
public:
    XdgAutostartEntry(QString autostartDirectory, QString executable);

    // $XDG_CONFIG_HOME/autostart (~/.config/autostart when unset)
    static QString standardDirectory();

    std::optional<Error> registerItem() override;
    std::optional<Error> unregisterItem() override;
    Status status() const override;

    // An enabled entry that starts another program than this one (say a build tree's, since deleted) is
    // written anew; a hidden or missing entry is left alone.
    std::optional<Error> correctStaleEntry();

    QString entryPath() const;

    // The executable as one argument of an Exec line: quoted and escaped as desktop entries require.
    static QString execArgument(const QString& executable);

    static constexpr int errorCannotWrite = 1;
    static constexpr int errorCannotRemove = 2;

private:
    QByteArray entryText() const;

    QString m_directory;
    QString m_executable;
};
