#pragma once

#include <QString>
#include <optional>

// Keeps the screen-cast portal's restore token, with which the next session resumes the permission the user
// gave without asking again. One file of its own, readable by the user alone: `$XDG_STATE_HOME/sorvane/`
// (~/.local/state/sorvane/ by default). Every write replaces the file at once (written beside it, then
// renamed), so a reader on another thread sees the old token or the new one, never a part.
class RestoreTokenStore {
public:
    // The store under the user's state folder.
    RestoreTokenStore();
    explicit RestoreTokenStore(QString filePath);

    std::optional<QString> load() const;
    // Stores `token`; an empty token removes the stored one. False when the file could not be written.
    bool save(const QString& token) const;

    const QString& filePath() const { return m_filePath; }

    static QString defaultFilePath();

private:
    QString m_filePath;
};
