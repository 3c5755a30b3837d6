/*
 * Dispatches on the first argument. With none, the tray application runs; otherwise a plain
 * QCoreApplication is built and the argument picks help, version, scan, watch or a control
 * command. Anything else is an unknown command with exit status 2.
 */
#include "App/ControlCommand.h"
#include "App/SorvaneApp.h"
#include "CommandLine/ScanCommand.h"
#include "CommandLine/WatchCommand.h"
#include "Utilities/LineEscaping.h"
#include "Utilities/Log.h"

#include <QApplication>
#include <QTextStream>
#include <QTimer>

namespace {

const QString usage =
    QStringLiteral("Usage: sorvane [COMMAND]\n"
                   "Watches the screen for QR codes from the system tray.\n"
                   "\n"
                   "Commands:\n"
                   "  (none)                         start the application\n"
                   "  scan [--json] [--full-resolution] FILE...\n"
                   "                                 print the QR codes found in image files\n"
                   "                                 (a FILE of - is read from standard input)\n"
                   "  watch [--json]                 print the QR codes that appear on the screen\n"
                   "  toggle | start | stop | pause  control the running application (toggle as the\n"
                   "                                 hot key does)\n"
                   "  preferences                    open the running application's preferences\n"
                   "  quit                           end the running application\n"
                   "  --help                         show this help\n"
                   "  --version                      show the version\n");

int runCommandLine(int argc, char** argv, const QString& command, const QStringList& rest) {
    // A QCoreApplication, not a QApplication, so the command-line commands need no display.
    QCoreApplication application(argc, argv);
    QTextStream out(stdout);
    QTextStream err(stderr);
    if (command == QLatin1String("--help") || command == QLatin1String("-h")) {
        out << usage;
        return 0;
    }
    if (command == QLatin1String("--version")) {
        out << "sorvane " << SORVANE_VERSION << "\n";
        return 0;
    }
    if (command == QLatin1String("scan")) {
        // Taken from argv from index 2 on, the same arguments as rest but left as bytes.
        QList<QByteArray> arguments; // as given: file names need not be valid UTF-8
        for (int i = 2; i < argc; ++i)
            arguments << QByteArray(argv[i]);
        return ScanCommand::run(arguments);
    }
    if (command == QLatin1String("watch"))
        return WatchCommand::run(rest);
    if (ControlCommand::isCommand(command))
        return ControlCommand::run(command, rest);
    // The command is escaped so that any control characters in it print as text.
    err << "sorvane: unknown command " << LineEscaping::escaped(command) << "\n" << usage;
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    Log::installMessageHandler();
    // The names are set before either application object is built, so settings agree between the
    // tray application and the command-line commands.
    QCoreApplication::setOrganizationName(QStringLiteral("Sorvane"));
    QCoreApplication::setApplicationName(QStringLiteral("Sorvane"));
    QCoreApplication::setApplicationVersion(QStringLiteral(SORVANE_VERSION));
    // argc is 1 when the program is started with no arguments, which starts the tray application.
    if (argc < 2)
        return SorvaneApp::run(argc, argv);
    QStringList rest;
    // Everything after the command, decoded from the locale's encoding.
    for (int i = 2; i < argc; ++i)
        rest << QString::fromLocal8Bit(argv[i]);
    return runCommandLine(argc, argv, QString::fromLocal8Bit(argv[1]), rest);
}
