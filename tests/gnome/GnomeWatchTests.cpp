// Watching through GNOME's ScreenCast portal with the screen cast granted ahead of time: a code that an
// Xwayland window shows brings one popup at the top-right of the work area, on screen in the shell's own
// screenshot, and the window keeps the focus; also when that window is full screen.
// Set SORVANE_SCREENSHOTS to a folder to keep the screenshots.
#include "GnomeDesktop.h"
#include "Platform/Portal/RestoreTokenStore.h"
#include "ScreenImages.h"
#include "support/ControlObject.h"
#include "support/EventLoop.h"
#include "support/QStringPrinting.h"
#include "support/QrImages.h"
#include "support/SorvaneProcess.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <iostream>

namespace {

constexpr int popupInset = 16;
const QString popupTitle = QStringLiteral("QR Bulundu");

// An image viewer (feh, an X11 client) showing `image`, closed when the object goes.
class Viewer {
public:
    Viewer(const QString& image, const QString& title, bool fullScreen) {
        QStringList arguments{QStringLiteral("--title"), title};
        if (fullScreen)
            arguments << QStringLiteral("--fullscreen");
        m_process.start(QStringLiteral("feh"), arguments << image);
    }
    ~Viewer() {
        m_process.kill();
        m_process.waitForFinished();
    }

private:
    QProcess m_process;
};

struct Case {
    const char* name;
    bool fullScreen;
};

class GnomeWatch : public ::testing::TestWithParam<Case> {};

TEST_P(GnomeWatch, ACodeOnScreenBringsOnePopupAtTheTopRightAndTheFocusStays) {
    const Case& test = GetParam();
    QFile::remove(RestoreTokenStore::defaultFilePath());
    ASSERT_TRUE(GnomeDesktop::grantScreenCast(RestoreTokenStore::defaultFilePath()));
    QTemporaryDir folder;
    const QString image = folder.filePath(QStringLiteral("code.png"));
    const QString payload = QStringLiteral("https://sorvane.example/gnome/") + QLatin1String(test.name);
    ASSERT_TRUE(makeQrImage(payload, {.moduleSize = 8}).save(image));
    const QString title = QStringLiteral("code ") + QLatin1String(test.name);

    SorvaneProcess app;
    ASSERT_TRUE(ControlObject::waitForState(QStringLiteral("stopped"))) << qPrintable(app.log());
    Viewer viewer(image, title, test.fullScreen);
    ASSERT_TRUE(GnomeDesktop::waitForFocusedWindow(title));
    processEventsFor(500); // the shell's animations of a new window
    const QImage before = GnomeDesktop::screenshot();
    ASSERT_FALSE(before.isNull());

    ASSERT_TRUE(ControlObject::call(QStringLiteral("Start")));
    ASSERT_TRUE(app.waitForLog(QStringLiteral("Popup gösterildi"))) << qPrintable(app.log());
    QList<QRect> popups;
    ASSERT_TRUE(processEventsUntil([&] { return !(popups = GnomeDesktop::xWindows(popupTitle)).isEmpty(); }));
    processEventsFor(300);
    const QImage after = GnomeDesktop::screenshot();
    GnomeDesktop::keep(after, QStringLiteral("gnome-popup-") + QLatin1String(test.name));

    EXPECT_EQ(GnomeDesktop::xWindows(popupTitle).size(), 1);
    const QRect area = GnomeDesktop::workArea();
    const QRect popup = popups.value(0);
    std::cout << "popup " << popup.width() << "x" << popup.height() << " at " << popup.x() << "," << popup.y()
              << ", work area top " << area.top() << "\n";
    EXPECT_EQ(popup.right(), area.right() - popupInset);
    EXPECT_EQ(popup.top(), area.top() + popupInset);
    // The screenshot shows it there: what changed in the right third of the screen is the popup.
    const QSize screen = GnomeDesktop::screenSize();
    const QRect rightThird(screen.width() * 2 / 3, area.top(), screen.width() / 3,
                           screen.height() - area.top());
    const ScreenChange change = changeBetween(before, after, rightThird);
    EXPECT_LE((change.bounds.topLeft() - popup.topLeft()).manhattanLength(), 4)
        << "changed at " << change.bounds.x() << "," << change.bounds.y();
    EXPECT_LE((change.bounds.bottomRight() - popup.bottomRight()).manhattanLength(), 4);
    EXPECT_GT(change.pixels, popup.width() * popup.height() / 2);

    EXPECT_EQ(GnomeDesktop::focusedWindow(), title);
    EXPECT_EQ(app.log().count(QStringLiteral("Popup gösterildi")), 1);
}

INSTANTIATE_TEST_SUITE_P(Windows, GnomeWatch,
                         ::testing::Values(Case{"window", false}, Case{"fullscreen", true}),
                         [](const ::testing::TestParamInfo<Case>& info) { return info.param.name; });

} // namespace
