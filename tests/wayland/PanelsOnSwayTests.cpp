// The popup on a Wayland session with XWayland (tools/headless-wayland --xwayland): a focused Wayland
// terminal (foot) keeps every key typed into it while a popup shows, the popup sits at the top-right of the
// output, and no key opens an address. sorvane-panel-demo shows the real popup as Sorvane shows it, through
// the window platform the application chooses, with and without QT_QPA_PLATFORM=wayland in its environment.
#include "support/EventLoop.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

constexpr int popupInset = 16;

QByteArray output(const QString& program, const QStringList& arguments) {
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(15000) || process.exitCode() != 0)
        return {};
    return process.readAllStandardOutput().trimmed();
}

bool wtype(const QStringList& arguments) {
    QProcess process;
    process.start(QStringLiteral("wtype"), arguments);
    return process.waitForFinished(15000) && process.exitCode() == 0;
}

// The output as sway shows it, XWayland's windows included.
QImage screenshot(const QString& file) {
    QProcess::execute(QStringLiteral("grim"), {file});
    return QImage(file);
}

// Whether most pixels of `area` differ between the two screenshots.
bool changed(const QImage& before, const QImage& after, const QRect& area) {
    int differing = 0;
    const QRect inside = area & before.rect() & after.rect();
    for (int y = inside.top(); y <= inside.bottom(); ++y)
        for (int x = inside.left(); x <= inside.right(); ++x)
            differing += qAbs(qGray(before.pixel(x, y)) - qGray(after.pixel(x, y))) > 24 ? 1 : 0;
    return !inside.isEmpty() && differing * 2 > inside.width() * inside.height();
}

// The shown popup's place on XWayland's screen, if one is shown.
std::optional<QRect> popupOnXWayland() {
    const QByteArray window =
        output(QStringLiteral("xdotool"), {QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                                           QStringLiteral("--name"), QStringLiteral("^QR Bulundu$")})
            .split('\n')
            .value(0);
    if (window.isEmpty())
        return std::nullopt;
    const QString info = QString::fromUtf8(
        output(QStringLiteral("xwininfo"), {QStringLiteral("-id"), QString::fromLatin1(window)}));
    auto field = [&](const char* name) {
        return QRegularExpression(QLatin1String(name) + QStringLiteral(":\\s+(-?\\d+)"))
            .match(info)
            .captured(1)
            .toInt();
    };
    if (info.isEmpty())
        return std::nullopt;
    return QRect(field("Absolute upper-left X"), field("Absolute upper-left Y"), field("Width"),
                 field("Height"));
}

// Whether sway's tree holds a focused window named `name`.
bool focusedInTree(const QJsonObject& node, const QString& name) {
    if (node.value(QLatin1String("name")).toString() == name && node.value(QLatin1String("focused")).toBool())
        return true;
    for (const char* children : {"nodes", "floating_nodes"})
        for (const QJsonValue child : node.value(QLatin1String(children)).toArray())
            if (focusedInTree(child.toObject(), name))
                return true;
    return false;
}

// A foot terminal that writes every line typed into it to a file.
class Terminal {
public:
    explicit Terminal(const QString& file)
        : m_file(file) {
        m_process.start(QStringLiteral("foot"),
                        {QStringLiteral("--title"), QStringLiteral("typing-target"), QStringLiteral("sh"),
                         QStringLiteral("-c"), QStringLiteral("cat > \"$0\""), file});
    }
    ~Terminal() {
        m_process.kill();
        m_process.waitForFinished();
    }

    // Whether sway shows the terminal focused, within 20 s.
    bool waitUntilFocused() {
        return processEventsUntil(
            [] {
                const QByteArray tree =
                    output(QStringLiteral("swaymsg"), {QStringLiteral("-t"), QStringLiteral("get_tree")});
                return focusedInTree(QJsonDocument::fromJson(tree).object(), QStringLiteral("typing-target"));
            },
            20000);
    }

    // Types `line` and Return on the seat's keyboard; whether the terminal passed the line on.
    bool typeLine(const QString& line) {
        return wtype({QStringLiteral("-d"), QStringLiteral("20"), line}) &&
               wtype({QStringLiteral("-k"), QStringLiteral("Return")}) &&
               processEventsUntil([&] { return typed().endsWith(line + QLatin1Char('\n')); }, 10000);
    }

    QString typed() const {
        QFile file(m_file);
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }

private:
    QString m_file;
    QProcess m_process;
};

// A virtual keyboard on sway's seat for as long as the object lives. The headless desktop has none, and one
// that comes and goes with each wtype run would lose the first keys while the terminal sets it up.
class SeatKeyboard {
public:
    SeatKeyboard() {
        m_process.start(QStringLiteral("wtype"), {QStringLiteral("-s"), QStringLiteral("600000")});
        m_process.waitForStarted();
        processEventsFor(500);
    }
    ~SeatKeyboard() {
        m_process.kill();
        m_process.waitForFinished();
    }

private:
    QProcess m_process;
};

// A scratch folder with a stand-in for the desktop's URL opener that records what it is given, and the panel
// demo showing a popup with that opener on its PATH.
class PopupNextToATerminal {
public:
    PopupNextToATerminal() {
        QFile opener(m_scratch.filePath(QStringLiteral("xdg-open")));
        if (opener.open(QIODevice::WriteOnly))
            opener.write(QStringLiteral("#!/bin/sh\necho \"$@\" >> \"%1\"\n").arg(openedFile()).toUtf8());
        opener.close();
        opener.setPermissions(opener.permissions() | QFileDevice::ExeOwner);
    }
    ~PopupNextToATerminal() {
        m_demo.kill();
        m_demo.waitForFinished();
    }

    QString path(const QString& name) const { return m_scratch.filePath(name); }
    bool addressOpened() const { return QFile::exists(openedFile()); }
    QString demoOutput() { return QString::fromUtf8(m_demo.readAll()); }

    // Starts the demo with QT_QPA_PLATFORM set to `userPlatform`, or unset when it is empty.
    void showPopup(const QString& userPlatform) {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("PATH"),
                           m_scratch.path() + QLatin1Char(':') + environment.value(QStringLiteral("PATH")));
        environment.remove(QStringLiteral("QT_QPA_PLATFORM"));
        if (!userPlatform.isEmpty())
            environment.insert(QStringLiteral("QT_QPA_PLATFORM"), userPlatform);
        m_demo.setProcessEnvironment(environment);
        m_demo.setProcessChannelMode(QProcess::MergedChannels);
        m_demo.start(QStringLiteral(SORVANE_PANEL_DEMO),
                     {QStringLiteral("popup"), QStringLiteral("https://example.org/sway")});
    }

private:
    QString openedFile() const { return m_scratch.filePath(QStringLiteral("opened")); }

    QTemporaryDir m_scratch;
    QProcess m_demo;
};

class PanelsOnSway : public ::testing::TestWithParam<const char*> {};

TEST_P(PanelsOnSway, PopupSitsAtTheTopRightAndTheFocusedTerminalKeepsEveryKey) {
    PopupNextToATerminal scene;
    SeatKeyboard keyboard;
    Terminal terminal(scene.path(QStringLiteral("typed")));
    ASSERT_TRUE(terminal.waitUntilFocused());
    ASSERT_TRUE(terminal.typeLine(QStringLiteral("before"))) << "the terminal has no keyboard";
    const QImage before = screenshot(scene.path(QStringLiteral("before.png")));
    ASSERT_FALSE(before.isNull());

    scene.showPopup(QLatin1String(GetParam()));
    std::optional<QRect> popup;
    ASSERT_TRUE(processEventsUntil([&] { return (popup = popupOnXWayland()).has_value(); }, 20000))
        << "no popup on XWayland: " << scene.demoOutput().toStdString();
    EXPECT_EQ(popup->x() + popup->width(), before.width() - popupInset);
    EXPECT_EQ(popup->y(), popupInset);
    EXPECT_TRUE(processEventsUntil(
        [&] { return changed(before, screenshot(scene.path(QStringLiteral("popup.png"))), *popup); }, 10000))
        << "the popup is not on the output";

    // Return among the keys: had the popup the keyboard, it would open the address.
    EXPECT_TRUE(terminal.typeLine(QStringLiteral("while the popup shows")));
    EXPECT_TRUE(popupOnXWayland().has_value());
    EXPECT_TRUE(terminal.typeLine(QStringLiteral("make")));
    processEventsFor(1000);
    EXPECT_EQ(terminal.typed(), QStringLiteral("before\nwhile the popup shows\nmake\n"));
    EXPECT_FALSE(scene.addressOpened()) << "an address was opened";
}

INSTANTIATE_TEST_SUITE_P(UserPlatform, PanelsOnSway, ::testing::Values("", "wayland"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             return std::string(*info.param ? "QtWaylandChosen" : "NothingChosen");
                         });

} // namespace

namespace {

// Without XWayland the popup is a Wayland window of its own, and sway gives it the keyboard: Return and
// Escape meant for the terminal reach it, and must do nothing.
TEST(PanelsOnSwayWithoutXWayland, APopupThatGotTheKeyboardWithoutAClickActsOnNoKey) {
    PopupNextToATerminal scene;
    SeatKeyboard keyboard;
    Terminal terminal(scene.path(QStringLiteral("typed")));
    ASSERT_TRUE(terminal.waitUntilFocused());
    ASSERT_TRUE(terminal.typeLine(QStringLiteral("before")));

    scene.showPopup(QString());
    ASSERT_TRUE(processEventsUntil(
        [] {
            const QByteArray tree =
                output(QStringLiteral("swaymsg"), {QStringLiteral("-t"), QStringLiteral("get_tree")});
            return focusedInTree(QJsonDocument::fromJson(tree).object(), QStringLiteral("QR Bulundu"));
        },
        20000))
        << "the popup did not get the keyboard: " << scene.demoOutput().toStdString();
    for (const char* key : {"Return", "KP_Enter", "space", "Escape"})
        wtype({QStringLiteral("-k"), QLatin1String(key)});
    processEventsFor(1500);
    EXPECT_FALSE(scene.addressOpened()) << "a key opened the address";
    EXPECT_EQ(terminal.typed(), QStringLiteral("before\n"));
}

} // namespace
