/*
 * Checks AutostartExecutable::choose, which picks the program path to start automatically from the
 * running program, the build directory and a list of candidate paths. The fixture lays out a file
 * tree in a temporary directory: owner-executable scripts for a build-tree binary, an installed
 * copy, one in a user bin directory and one in a sibling build directory, plus a non-executable
 * file and a path never created. One table-driven test then checks which path wins in each
 * situation.
 */
#include "Services/Settings/AutostartExecutable.h"
#include "support/Files.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

class AutostartExecutableTest : public ::testing::Test {
protected:
    // Declared before the path fields because members are built in declaration order and every
    // initializer below calls path(), which needs this directory to exist.
    QTemporaryDir root;
    QString build = path("src/sorvane/build");
    QString built = path("src/sorvane/build/src/sorvane");
    QString installed = path("usr/local/bin/sorvane");
    QString onPath = path("home/me/.local/bin/sorvane");
    QString notExecutable = path("opt/bin/sorvane");
    // Never created, so it stands for a candidate that does not exist.
    QString missing = path("usr/bin/sorvane");
    // Its path begins with the text of build but lies in another directory; the second case
    // expects it not to count as inside the build tree.
    QString siblingBuild = path("src/sorvane/build-asan/src/sorvane");

    void SetUp() override {
        for (const QString& program : {built, installed, onPath, siblingBuild})
            ASSERT_TRUE(makeProgram(program, true));
        ASSERT_TRUE(makeProgram(notExecutable, false));
    }

    QString path(const char* relative) const { return root.filePath(QString::fromLatin1(relative)); }

    static bool makeProgram(const QString& file, bool executable) {
        // Owner read and write only, so the executable flag alone separates a program from
        // notExecutable.
        const QFile::Permissions read = QFile::ReadOwner | QFile::WriteOwner;
        return writeFile(file, "#!/bin/sh\n") &&
               QFile::setPermissions(file, executable ? read | QFile::ExeOwner : read);
    }
};

TEST_F(AutostartExecutableTest, BuildTreeRunsNameTheInstalledProgramAndInstalledOnesThemselves) {
    struct Case {
        const char* what;
        QString running;
        QStringList candidates;
        QString expected;
    };
    // A program running outside the build tree gets itself back; one inside it gets the first
    // candidate that exists, is executable and lies outside the tree, with empty strings skipped,
    // else itself.
    const std::vector<Case> cases = {
        {"an installed copy names itself", installed, {onPath}, installed},
        {"a build tree beside ours is not ours", siblingBuild, {installed}, siblingBuild},
        {"the build tree's run names the install location", built, {installed, onPath}, installed},
        {"or sorvane on PATH when that is empty", built, {missing, onPath}, onPath},
        {"skipping what is not a program", built, {notExecutable, QString(), onPath}, onPath},
        {"never another program inside the build tree", built, {built}, built},
        {"and itself when nothing is installed", built, {missing, notExecutable}, built},
    };
    for (const Case& c : cases)
        EXPECT_EQ(AutostartExecutable::choose(c.running, build, c.candidates), c.expected) << c.what;
}

} // namespace
