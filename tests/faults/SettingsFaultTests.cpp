// The settings store against a broken disk, end to end: real files, and the store in a process of its own
// (tests/tools/SettingsProbe.cpp) that is started, given unusable locations, and killed mid-write.
#include "Services/Settings/AppSettings.h"
#include "support/ChildProcess.h"
#include "support/FakeLoginItems.h"
#include "support/Files.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <csignal>
#include <gtest/gtest.h>
#include <map>
#include <random>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

// Declared here so that posix_spawn in flipAndKill hands the probe the test process's own
// environment.
extern char** environ;

namespace {

using Values = std::map<QString, QString>;

// JSON of the combo stored in savedFile. It must match the toggleHotKey value in that file byte
// for byte, or the comparisons with `saved` fail.
const QString savedCombo = QString::fromUtf8(KeyCombo{96, 0, QStringLiteral("F5")}.toJson());
const QString defaultCombo = QString::fromUtf8(KeyCombo::defaultToggle().toJson());
// What a reader reports when no setting can be read. The unusable locations must give exactly this
// map.
const Values defaults = {{QStringLiteral("hotKeyEnabled"), QStringLiteral("true")},
                         {QStringLiteral("autoStartWatching"), QStringLiteral("false")},
                         {QStringLiteral("toggleHotKey"), defaultCombo}};
// The values savedFile holds, in the same text form that valuesOf and parseLines produce, so whole
// maps compare with ==.
const Values saved = {{QStringLiteral("hotKeyEnabled"), QStringLiteral("false")},
                      {QStringLiteral("autoStartWatching"), QStringLiteral("true")},
                      {QStringLiteral("toggleHotKey"), savedCombo}};
// Raw INI text with the keys in sorted order and the combo as an escaped @ByteArray of its JSON.
// The truncation test cuts this exact byte string at every length.
const QByteArray savedFile = "[General]\nautoStartWatching=true\nhotKeyEnabled=false\n"
                             "toggleHotKey=\"@ByteArray({\\\"keyCode\\\":96,\\\"carbonModifiers\\\":0,"
                             "\\\"keyLabel\\\":\\\"F5\\\"})\"\n";

// Renders each setting as text: the bools as "true" or "false" and the combo as its JSON.
// In-process results then compare directly with `defaults`, `saved` and the probe's parsed output.
Values valuesOf(const AppSettings& settings) {
    return {{QStringLiteral("hotKeyEnabled"), settings.hotKeyEnabled.get() ? "true" : "false"},
            {QStringLiteral("autoStartWatching"), settings.autoStartWatching.get() ? "true" : "false"},
            {QStringLiteral("toggleHotKey"), QString::fromUtf8(settings.toggleHotKey.get().toJson())}};
}

// Splits the probe's output at the first '=' only, so a JSON value keeps any later '='. Lines
// without '=', or starting with one, are skipped, and a repeated key keeps its last value. For
// example, "hotKeyEnabled=true" gives {hotKeyEnabled: "true"}.
Values parseLines(const QByteArray& output) {
    Values values;
    for (const QByteArray& line : output.split('\n')) {
        const qsizetype equals = line.indexOf('=');
        if (equals > 0)
            values[QString::fromUtf8(line.left(equals))] = QString::fromUtf8(line.mid(equals + 1));
    }
    return values;
}

// The probe, with $XDG_CONFIG_HOME set for it (and optionally a file-size limit, which makes every write
// fail the way a full disk does).
ProcessResult probe(const QString& configHome, const QStringList& arguments, int fileSizeLimit = 0) {
    // Set in the test's own environment so that the child inherits it.
    qputenv("XDG_CONFIG_HOME", configHome.toLocal8Bit());
    QStringList command = arguments;
    QString program = QStringLiteral(SORVANE_SETTINGS_PROBE);
    // With a limit, the command becomes `prlimit --fsize=N probe args…`. The probe path is
    // prepended first and the flag second, so the flag ends up before it. For example, a limit of
    // 16 gives "--fsize=16 <probe> set - hotKeyEnabled true".
    if (fileSizeLimit > 0) {
        command.prepend(program);
        command.prepend(QStringLiteral("--fsize=%1").arg(fileSizeLimit));
        program = QStringLiteral("prlimit");
    }
    ProcessResult result = runProcess(program, command);
    // Removed again so the variable does not reach later in-process AppSettings objects or tests.
    qunsetenv("XDG_CONFIG_HOME");
    return result;
}

// One named broken layout. `prepare` builds it inside a fresh temporary folder and returns the
// config home to hand to the probe.
struct UnusableLocation {
    const char* name;
    // Prepares the config home (a fresh folder) and gives $XDG_CONFIG_HOME.
    std::function<QString(const QString& home)> prepare;
};

TEST(SettingsFaultTest, UnusableLocationsStartWithDefaultsReportWhatIsNotSavedAndStayAsTheyWere) {
    const std::vector<UnusableLocation> cases = {
        {"the settings file is a folder",
         [](const QString& home) {
             // Sorvane.conf is made a folder with an entry inside, so it is a non-empty folder
             // rather than a file.
             QDir().mkpath(home + QStringLiteral("/Sorvane/Sorvane.conf/inside"));
             return home;
         }},
        {"the settings folder is a file",
         [](const QString& home) {
             // A regular file sits where the Sorvane folder would be created.
             EXPECT_TRUE(writeFile(home + QStringLiteral("/Sorvane"), "not a folder"));
             return home;
         }},
        {"$XDG_CONFIG_HOME is a file",
         [](const QString& home) {
             // The config home itself is a file, so every path beneath it is unusable.
             EXPECT_TRUE(writeFile(home + QStringLiteral("/config"), "not a folder"));
             return home + QStringLiteral("/config");
         }},
        {"$XDG_CONFIG_HOME cannot be created",
         [](const QString&) {
             // A path under /proc, where no folder can be made. Nothing is created in the
             // temporary folder, so the snapshot stays empty.
             return QStringLiteral("/proc/sorvane-test");
         }},
    };
    for (const UnusableLocation& location : cases) {
        SCOPED_TRACE(location.name);
        QTemporaryDir folder;
        // Called after SCOPED_TRACE, so a failing EXPECT inside `prepare` is reported with the
        // case's name.
        const QString configHome = location.prepare(folder.path());
        // Lists every entry under the temporary folder, hidden ones included, with its contents
        // hex-encoded, then sorts the list so iteration order does not matter. Equal snapshots
        // before and after mean nothing was created, removed or rewritten.
        const auto snapshot = [&] {
            QStringList entries;
            QDirIterator it(folder.path(), QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden,
                            QDirIterator::Subdirectories);
            while (it.hasNext()) {
                const QString path = it.next();
                entries << path + QLatin1Char(' ') + QString::fromUtf8(readFile(path).toHex());
            }
            entries.sort();
            return entries;
        };
        const QStringList before = snapshot();

        // Reading must succeed with exit code 0 and report the defaults, even though nothing can
        // be read.
        const ProcessResult read = probe(configHome, {QStringLiteral("read"), QStringLiteral("-")});
        EXPECT_EQ(read.exitCode, 0) << read.standardError.constData();
        EXPECT_EQ(parseLines(read.standardOutput), defaults);

        const ProcessResult set =
            probe(configHome, {QStringLiteral("set"), QStringLiteral("-"),
                               QStringLiteral("autoStartWatching"), QStringLiteral("true")});
        // Exit code 3 is the probe's result for an assignment that was not saved. The key name
        // must appear on standard output and in the logged error line.
        EXPECT_EQ(set.exitCode, 3) << set.standardOutput.constData();
        EXPECT_TRUE(set.standardOutput.startsWith("not saved: autoStartWatching → "))
            << set.standardOutput.constData();
        EXPECT_TRUE(set.standardError.contains("[App] error: Ayar kaydedilemedi: autoStartWatching → "))
            << set.standardError.constData();
        EXPECT_EQ(snapshot(), before);
    }
}

// A 16-byte file-size limit makes the rewrite of savedFile fail. The old file must stay byte for
// byte as written, and a new read must still give `saved`. hotKeyEnabled is set to true, which
// differs from the saved false, so a write is actually attempted.
TEST(SettingsFaultTest, AFullDiskKeepsTheSavedFileWhole) {
    QTemporaryDir home;
    const QString path = home.filePath(QStringLiteral("Sorvane/Sorvane.conf"));
    ASSERT_TRUE(writeFile(path, savedFile));

    const ProcessResult set = probe(
        home.path(),
        {QStringLiteral("set"), QStringLiteral("-"), QStringLiteral("hotKeyEnabled"), QStringLiteral("true")},
        /*fileSizeLimit=*/16);
    EXPECT_EQ(set.exitCode, 3) << set.standardOutput.constData() << set.standardError.constData();
    EXPECT_TRUE(set.standardError.contains("Ayar kaydedilemedi: hotKeyEnabled → "))
        << set.standardError.constData();
    EXPECT_EQ(readFile(path), savedFile);

    const ProcessResult read = probe(home.path(), {QStringLiteral("read"), QStringLiteral("-")});
    EXPECT_EQ(parseLines(read.standardOutput), saved);
}

// A file cut off at every length: each setting reads as saved or as its default, reading changes nothing,
// and a later assignment keeps every setting that could still be read.
TEST(SettingsFaultTest, ATruncatedFileGivesSavedOrDefaultValuesAndLosesNothingReadable) {
    // Lengths run from 0 (an empty file) to the full size (the whole file). Each cut goes to its
    // own file, so no state carries over from one length to the next.
    QTemporaryDir home;
    for (qsizetype length = 0; length <= savedFile.size(); ++length) {
        SCOPED_TRACE(length);
        const QString path = home.filePath(QStringLiteral("cut-%1.conf").arg(length));
        const QByteArray cut = savedFile.left(length);
        ASSERT_TRUE(writeFile(path, cut));
        Values read;
        {
            const AppSettings settings(path, std::make_shared<FakeLoginItems>());
            read = valuesOf(settings);
        }
        // A cut can break a value mid-way. Each key may then be either its saved value or its
        // default, but never anything else.
        for (const auto& [key, value] : read)
            EXPECT_TRUE(value == saved.at(key) || value == defaults.at(key))
                << key.toStdString() << "=" << value.toStdString();
        EXPECT_EQ(readFile(path), cut);

        {
            // Flipping autoStartWatching forces a write, and that write must report no error. The
            // reopened file must still hold the hotKeyEnabled and toggleHotKey values read before,
            // whether they were saved or default. autoStartWatching is not checked because it was
            // just changed.
            AppSettings settings(path, std::make_shared<FakeLoginItems>());
            settings.isRecordingShortcut.set(true);
            settings.autoStartWatching.set(!settings.autoStartWatching.get());
            EXPECT_FALSE(settings.lastWriteError());
        }
        const AppSettings reopened(path, std::make_shared<FakeLoginItems>());
        EXPECT_EQ(reopened.hotKeyEnabled.get(),
                  read[QStringLiteral("hotKeyEnabled")] == QLatin1String("true"));
        EXPECT_EQ(QString::fromUtf8(reopened.toggleHotKey.get().toJson()),
                  read[QStringLiteral("toggleHotKey")]);
    }
    // The half-way cut in a process of its own, as the application reads it at launch.
    ASSERT_TRUE(writeFile(home.filePath(QStringLiteral("Sorvane/Sorvane.conf")),
                          savedFile.left(savedFile.size() / 2)));
    // The probe reads the half-cut Sorvane/Sorvane.conf under its config home. It must exit with 0
    // and print all three keys.
    const ProcessResult read = probe(home.path(), {QStringLiteral("read"), QStringLiteral("-")});
    EXPECT_EQ(read.exitCode, 0);
    EXPECT_EQ(parseLines(read.standardOutput).size(), 3u);
}

// The probe's `flip` sequence: after `steps` assignments, starting from `initial`.
Values flipState(const Values& initial, long steps) {
    // Step s assigns key s % 3 the value (s / 3) % 2 == 0, or combos[0] or combos[1] for the combo
    // key. Each key is reassigned every third step, so only the last three steps matter. For
    // example, steps=5 runs steps 3 to 5: hotKeyEnabled=false, autoStartWatching=false,
    // toggleHotKey=savedCombo. steps=0 returns `initial` unchanged.
    static const QString keys[3] = {QStringLiteral("hotKeyEnabled"), QStringLiteral("autoStartWatching"),
                                    QStringLiteral("toggleHotKey")};
    static const QString combos[2] = {
        QString::fromUtf8(KeyCombo{40, KeyCombo::optionKey, QStringLiteral("K")}.toJson()), savedCombo};
    Values state = initial;
    for (long step = std::max(1L, steps - 2); step <= steps; ++step) {
        const bool value = (step / 3) % 2 == 0;
        const int key = int(step % 3);
        state[keys[key]] = key == 2 ? combos[value ? 0 : 1] : QString::fromLatin1(value ? "true" : "false");
    }
    return state;
}

// Starts `settings-probe flip FILE`, waits for it to be ready, kills it with SIGKILL after `delay`, and
// gives the number of the last assignment it reported as finished.
long flipAndKill(const QString& path, std::chrono::microseconds delay) {
    // The child's standard output is joined to the pipe's write end, and the read end is closed in
    // the child.
    int out[2];
    EXPECT_EQ(pipe(out), 0);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    QByteArray program = SORVANE_SETTINGS_PROBE, command = "flip", file = path.toLocal8Bit();
    char* argv[] = {program.data(), command.data(), file.data(), nullptr};
    pid_t pid = -1;
    EXPECT_EQ(posix_spawn(&pid, argv[0], &actions, nullptr, argv, environ), 0);
    posix_spawn_file_actions_destroy(&actions);
    // The parent drops its write end, so `read` returns 0 once the child is gone instead of
    // blocking forever.
    close(out[1]);
    QByteArray output;
    char buffer[4096];
    // Reading stops at "ready" or at end of file, so a probe that dies early does not hang the
    // test.
    while (!output.contains("ready\n")) {
        const ssize_t count = read(out[0], buffer, sizeof buffer);
        if (count <= 0)
            break;
        output.append(buffer, count);
    }
    std::this_thread::sleep_for(delay);
    kill(pid, SIGKILL);
    int status = 0;
    waitpid(pid, &status, 0);
    // Lines the child wrote before the kill are still in the pipe after it is reaped. They are
    // drained here so the last reported step is known.
    for (ssize_t count; (count = read(out[0], buffer, sizeof buffer)) > 0;)
        output.append(buffer, count);
    close(out[0]);
    // Confirms the probe was ended by this SIGKILL and did not exit on its own.
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
    const QList<QByteArray> lines = output.trimmed().split('\n');
    // If nothing followed "ready", no assignment finished. An empty output splits to one empty
    // line, which also gives 0.
    return lines.last() == "ready" ? 0 : lines.last().toLong();
}

// What the file holds, read through a copy so that no cached parse of the real file is involved; every
// key must be present with a readable value.
Values valuesOnDisk(const QString& path, const QString& copyPath) {
    // QFile::copy does not overwrite an existing file, so the previous round's copy is removed
    // first.
    QFile::remove(copyPath);
    EXPECT_TRUE(QFile::copy(path, copyPath));
    QSettings raw(copyPath, QSettings::IniFormat);
    EXPECT_EQ(raw.status(), QSettings::NoError);
    for (const char* key : {"hotKeyEnabled", "autoStartWatching"}) {
        const QString text = raw.value(QLatin1String(key)).toString();
        EXPECT_TRUE(text == QLatin1String("true") || text == QLatin1String("false"))
            << key << "=" << text.toStdString();
    }
    EXPECT_TRUE(KeyCombo::fromJson(raw.value(QStringLiteral("toggleHotKey")).toByteArray()));
    const AppSettings settings(copyPath, std::make_shared<FakeLoginItems>());
    return valuesOf(settings);
}

// Over 200 rounds, a fresh probe flips values until it is killed after a random 0–80 ms. The file
// must match the state after the last reported step, or after one more step whose write finished
// before it could be reported. The state read back then seeds the next round.
TEST(SettingsFaultTest, KilledWhileWritingLeavesTheOldOrTheNewValueOfEveryKey) {
    QTemporaryDir home;
    const QString path = home.filePath(QStringLiteral("Sorvane/Sorvane.conf"));
    const QString copyPath = home.filePath(QStringLiteral("copy.conf"));
    ASSERT_TRUE(writeFile(path, savedFile));
    // A fixed seed makes the kill delays repeat from run to run.
    std::mt19937 random(20240611);
    std::uniform_int_distribution<int> delayMicroseconds(0, 80000);
    Values state = saved;
    long totalSteps = 0;
    for (int round = 0; round < 200; ++round) {
        SCOPED_TRACE(round);
        const long steps = flipAndKill(path, std::chrono::microseconds(delayMicroseconds(random)));
        totalSteps += steps;
        const Values onDisk = valuesOnDisk(path, copyPath);
        const Values done = flipState(state, steps), next = flipState(state, steps + 1);
        ASSERT_TRUE(onDisk == done || onDisk == next) << "after step " << steps;
        state = onDisk;
    }
    // Files left beside Sorvane.conf, hidden ones included, are only printed, not asserted.
    QStringList left = QDir(QFileInfo(path).path()).entryList(QDir::Files | QDir::Hidden);
    left.removeAll(QStringLiteral("Sorvane.conf"));
    std::printf("%ld assignments in 200 killed processes; left next to the file: %s\n", totalSteps,
                qPrintable(left.join(QStringLiteral(", "))));
}

} // namespace
