// Shows the popup or the heads-up notice until it is killed, for looking at them and taking screenshots. The
// panels go through the window platform the application would choose.
//   sorvane-panel-demo [--dark] popup PAYLOAD
//   sorvane-panel-demo [--dark] notice MESSAGE SYMBOL     (shown again every second)
#include "Actions/CodeActionRegistry.h"
#include "Actions/URLActionHandler.h"
#include "Actions/XdgOpenLauncher.h"
#include "Utilities/SessionKind.h"
#include "Views/HUD/HUDController.h"
#include "Views/Popup/PopupWindowController.h"

#include <QApplication>
#include <QPalette>
#include <QStyle>
#include <QStyleFactory>
#include <QTextStream>
#include <QTimer>
#include <functional>

namespace {

// Starts from the Fusion style's standard palette and recolours the window, base, text, button and
// highlight roles dark; every role not set here keeps Fusion's value.
QPalette darkPalette() {
    QPalette palette = QStyleFactory::create(QStringLiteral("Fusion"))->standardPalette();
    palette.setColor(QPalette::Window, QColor(0x2b, 0x2b, 0x2e));
    palette.setColor(QPalette::WindowText, QColor(0xf2, 0xf2, 0xf2));
    palette.setColor(QPalette::Base, QColor(0x1e, 0x1e, 0x20));
    palette.setColor(QPalette::Text, QColor(0xf2, 0xf2, 0xf2));
    palette.setColor(QPalette::Button, QColor(0x3a, 0x3a, 0x3e));
    palette.setColor(QPalette::ButtonText, QColor(0xf2, 0xf2, 0xf2));
    palette.setColor(QPalette::Highlight, QColor(0x0a, 0x84, 0xff));
    palette.setColor(QPalette::HighlightedText, Qt::white);
    return palette;
}

} // namespace

int main(int argc, char** argv) {
    // Called before the QApplication is built, because Qt picks its platform plugin when that
    // object is constructed.
    Session::chooseWindowPlatform();
    QApplication application(argc, argv);
    // The program name is dropped and a leading --dark is taken off first, so the command's words
    // are counted from zero: "--dark popup X" leaves {"popup", "X"}.
    QStringList arguments = QApplication::arguments().mid(1);
    if (arguments.value(0) == QLatin1String("--dark")) {
        QApplication::setPalette(darkPalette());
        arguments.removeFirst();
    }
    // The popup's registry holds only the URL handler, which opens addresses through xdg-open; the
    // popup and the HUD are both built whichever panel is asked for.
    const auto popup = PopupWindowController::create(
        std::make_shared<CodeActionRegistry>(std::vector<std::shared_ptr<CodeActionHandler>>{
            std::make_shared<URLActionHandler>(std::make_shared<XdgOpenLauncher>())}));
    const auto hud = HUDController::create();
    std::function<void()> showAgain;
    // popup needs exactly one payload and notice exactly two words; any other shape prints the
    // usage and exits with 2.
    if (arguments.value(0) == QLatin1String("popup") && arguments.size() == 2) {
        const QString payload = arguments.at(1);
        // The payload is copied into the lambda and the popup is taken by reference; the
        // controller lives in main until exec returns, so each tick presents a fresh code
        // classified from the same text.
        showAgain = [&popup, payload] {
            popup->present(DetectedCode(payload, CodeType::classify(payload), {}, 0));
        };
    } else if (arguments.value(0) == QLatin1String("notice") && arguments.size() == 3) {
        // Everything is captured by reference; arguments and hud outlive the event loop, which is
        // the only place the lambda runs.
        showAgain = [&] {
            hud->show(arguments.at(1), arguments.at(2));
        };
    } else {
        QTextStream(stderr) << "usage: sorvane-panel-demo [--dark] popup PAYLOAD | notice MESSAGE SYMBOL\n";
        return 2;
    }
    // Showing the panel again every second brings a notice back after it has hidden itself, so it
    // stays on screen for screenshots.
    QTimer repeat;
    QObject::connect(&repeat, &QTimer::timeout, showAgain);
    repeat.start(1000);
    // A zero-delay shot shows the panel as soon as the loop starts instead of waiting a full
    // second for the first tick.
    QTimer::singleShot(0, showAgain);
    return QApplication::exec();
}
