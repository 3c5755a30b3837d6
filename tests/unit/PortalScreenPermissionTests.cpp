/*
 * Checks which desktop settings page PortalScreenPermission offers, and how RestoreTokenStore
 * keeps a single token in its file.
 */
#include "Platform/Portal/PortalScreenPermission.h"
#include "Platform/Portal/RestoreTokenStore.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

using Command = PortalScreenPermission::Command;

TEST(PortalScreenPermissionTest, SettingsPageOnlyWhereTheDesktopHasOne) {
    const Command gnome{QStringLiteral("gnome-control-center"), {QStringLiteral("privacy")}};
    const Command plasma{QStringLiteral("systemsettings"), {QStringLiteral("kcm_app-permissions")}};
    // The desktop also matches as an entry of a colon-separated list, as in the second line.
    EXPECT_EQ(PortalScreenPermission::settingsCommand(QStringLiteral("GNOME"), 0), gnome);
    EXPECT_EQ(PortalScreenPermission::settingsCommand(QStringLiteral("ubuntu:GNOME"), 0), gnome);
    // KDE gets a page only at version 6; version 5, other desktops and an empty name get nullopt.
    EXPECT_EQ(PortalScreenPermission::settingsCommand(QStringLiteral("KDE"), 6), plasma);
    EXPECT_EQ(PortalScreenPermission::settingsCommand(QStringLiteral("KDE"), 5), std::nullopt);
    EXPECT_EQ(PortalScreenPermission::settingsCommand(QStringLiteral("sway"), 0), std::nullopt);
    EXPECT_EQ(PortalScreenPermission::settingsCommand(QString(), 0), std::nullopt);
}

TEST(RestoreTokenStoreTest, KeepsTheLatestTokenInAPrivateFile) {
    QTemporaryDir folder;
    // The two folders under the temporary directory do not exist yet, so the first save has to
    // create them.
    RestoreTokenStore store(folder.filePath(QStringLiteral("state/sorvane/token")));
    EXPECT_EQ(store.load(), std::nullopt);
    ASSERT_TRUE(store.save(QStringLiteral("first")));
    ASSERT_TRUE(store.save(QStringLiteral("second")));
    EXPECT_EQ(store.load(), QStringLiteral("second"));
    struct stat status {};
    ASSERT_EQ(::stat(QFile::encodeName(store.filePath()).constData(), &status), 0);
    // Only the owner may read or write the token file.
    EXPECT_EQ(status.st_mode & 0777, 0600u);
    // After two saves one file remains: the second save replaced the first and left nothing else
    // behind.
    EXPECT_EQ(QDir(folder.filePath(QStringLiteral("state/sorvane"))).entryList(QDir::Files).size(), 1);
    // Saving an empty token succeeds, and loading then reports no token.
    ASSERT_TRUE(store.save(QString()));
    EXPECT_EQ(store.load(), std::nullopt);
}

} // namespace
