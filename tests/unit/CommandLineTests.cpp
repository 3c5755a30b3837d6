// `sorvane` and `sorvane watch` run where there is no display, and the help.
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <set>

namespace {

struct Outcome {
    bool exitedNormally = false;
    int exitCode = -1;
    QString out;
    QString err;
};

// Runs the program named at build time by SORVANE_EXECUTABLE with exactly the given environment
// and waits up to 30 seconds; a timeout fails the test through EXPECT but still returns what was
// read, and both streams are decoded as UTF-8.
Outcome sorvane(const QStringList& arguments, const QProcessEnvironment& environment) {
    QProcess process;
    process.setProcessEnvironment(environment);
    process.start(QStringLiteral(SORVANE_EXECUTABLE), arguments);
    EXPECT_TRUE(process.waitForFinished(30000));
    return {process.exitStatus() == QProcess::NormalExit, process.exitCode(),
            QString::fromUtf8(process.readAllStandardOutput()),
            QString::fromUtf8(process.readAllStandardError())};
}

// The column at which the description of a line in the list of commands starts, or -1 for a command too
// long to have its description on the same line.
int descriptionColumn(const QString& line) {
    // Indentation of the line: the index of its first non-space character.
    const qsizetype firstText = line.indexOf(QRegularExpression(QStringLiteral("\\S")));
    // Deeper than a command's two-space indent, the line holds only wrapped description text.
    if (firstText > 2)
        return int(firstText); // a description continued on a line of its own
    // Otherwise the description starts after the first run of two or more spaces that follows
    // text: in the line "  watch    Watch the screen" the match starts at index 11, which is
    // returned; single spaces alone give -1.
    const QRegularExpressionMatch gap = QRegularExpression(QStringLiteral("\\S {2,}(\\S)")).match(line);
    return gap.hasMatch() ? int(gap.capturedStart(1)) : -1;
}

TEST(CommandLineTest, HelpListsTheCommandsWithTheirDescriptionsInOneColumn) {
    const Outcome help = sorvane({QStringLiteral("--help")}, QProcessEnvironment::systemEnvironment());
    EXPECT_EQ(help.exitCode, 0);
    // Blank lines are dropped so spacing or a trailing newline cannot fail the indentation check.
    const QStringList lines = help.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    const qsizetype commands = lines.indexOf(QStringLiteral("Commands:"));
    ASSERT_GE(commands, 0) << qPrintable(help.out);
    std::set<int> columns;
    for (const QString& line : lines.mid(commands + 1)) {
        EXPECT_TRUE(line.startsWith(QLatin1String("  "))) << qPrintable(line);
        EXPECT_LE(line.size(), 80) << qPrintable(line);
        if (const int column = descriptionColumn(line); column >= 0)
            columns.insert(column);
    }
    // Every line that has a description on it must place it at the same column.
    EXPECT_EQ(columns.size(), 1u) << qPrintable(help.out);
}

// Qt would end the application with an abort (status 134) and its advice to reinstall it.
TEST(CommandLineTest, WithoutADisplayServerTheApplicationAndWatchSaySoInOneLineAndExitWithOne) {
    QTemporaryDir runtime;
    struct Case {
        const char* name;
        QStringList arguments;
        std::vector<std::pair<QString, QString>> set;
        QString expected;
    };
    const std::vector<Case> cases{
        {"no display named", {}, {}, QStringLiteral("sorvane: ekran açılamadı (DISPLAY=)\n")},
        {"no X server at the display",
         {},
         {{"DISPLAY", ":987"}},
         QStringLiteral("sorvane: ekran açılamadı (DISPLAY=:987)\n")},
        {"a Wayland session without its compositor",
         {},
         {{"XDG_SESSION_TYPE", "wayland"}, {"WAYLAND_DISPLAY", "wayland-987"}, {"DISPLAY", ":987"}},
         QStringLiteral("sorvane: ekran açılamadı (WAYLAND_DISPLAY=wayland-987, DISPLAY=:987)\n")},
        {"watch without a display",
         {QStringLiteral("watch")},
         {},
         QStringLiteral("sorvane watch: ekran açılamadı (DISPLAY=)\n")},
    };
    for (const Case& c : cases) {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // The display variables of the session running the tests are removed, so each case sees
        // only the ones it sets; QT_QPA_PLATFORM goes too so no platform is forced.
        for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "XDG_SESSION_TYPE", "QT_QPA_PLATFORM"})
            environment.remove(QString::fromLatin1(name));
        // Both point at the temporary directory, keeping runtime and configuration files of the
        // run out of the user's own.
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), runtime.path());
        for (const auto& [name, value] : c.set)
            environment.insert(name, value);
        const Outcome run = sorvane(c.arguments, environment);
        EXPECT_TRUE(run.exitedNormally) << c.name;
        EXPECT_EQ(run.exitCode, 1) << c.name;
        // The message is one exact line, naming WAYLAND_DISPLAY before DISPLAY in a Wayland
        // session and an empty value when DISPLAY is unset.
        EXPECT_EQ(run.err, c.expected) << c.name;
    }
}

} // namespace
