/*
 * Implements `sorvane watch`. It accepts only --json and rejects any positional argument, and on
 * X11 it checks first that the display can be reached. It then builds a WatchPipeline from the
 * session's display streams and wires the coordinator's callbacks to print codes, report failures
 * and exit. SIGINT and SIGTERM reach the main thread through a pipe. Finally it starts the
 * coordinator and runs the event loop until a handler calls exit.
 */
#include "CommandLine/WatchCommand.h"

#include "CommandLine/CodeLineFormatter.h"
#include "Coordinators/DetectionCoordinator.h"
#include "Coordinators/WatchPipeline.h"
#include "Platform/DisplayReachability.h"
#include "Platform/SessionPlatformServices.h"
#include "Utilities/LineEscaping.h"
#include "Utilities/MainQueue.h"
#include "Utilities/SerialQueue.h"
#include "Utilities/SessionKind.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QSocketNotifier>
#include <QTextStream>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace WatchCommand {
namespace {

constexpr int usageError = 2;

const QString usage = QStringLiteral("Usage: sorvane watch [--json]\n"
                                     "Watches the screen and prints every new QR code, one line per code,\n"
                                     "until interrupted (SIGINT or SIGTERM) or until the capture ends.\n"
                                     "  --json  one JSON object per code\n");

// Global because a signal handler cannot capture anything: the handler writes to end 1, and the
// notifier watches end 0.
int signalPipe[2] = {-1, -1};

// Uses only write(). If the pipe is full, the write fails without blocking, but a byte is already
// pending, so the notifier still wakes.
void forwardSignal(int) {
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = write(signalPipe[1], &byte, 1);
}

// SIGINT and SIGTERM become `handler` calls on the main thread.
std::unique_ptr<QSocketNotifier> onTerminationSignals(std::function<void()> handler) {
    // If the pipe cannot be made, no handlers are installed and the signals keep their default
    // action.
    if (pipe2(signalPipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return nullptr;
    auto notifier = std::make_unique<QSocketNotifier>(signalPipe[0], QSocketNotifier::Read);
    // Draining every pending byte means a burst of signals gives one handler call. A signal that
    // arrives after the drain calls the handler again.
    QObject::connect(notifier.get(), &QSocketNotifier::activated, [handler = std::move(handler)] {
        char bytes[16];
        while (read(signalPipe[0], bytes, sizeof bytes) > 0) {
        }
        handler();
    });
    struct sigaction action = {};
    action.sa_handler = forwardSignal;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
    return notifier;
}

} // namespace

int run(const QStringList& arguments) {
    QTextStream out(stdout);
    QTextStream err(stderr);
    QCommandLineParser parser;
    const QCommandLineOption jsonOption(QStringLiteral("json"));
    parser.addOption(jsonOption);
    // Parsing can succeed with a positional argument left over, and then errorText is empty; that
    // is why "unexpected argument" is the fallback message.
    if (!parser.parse(QStringList{QStringLiteral("sorvane watch")} + arguments) ||
        !parser.positionalArguments().isEmpty()) {
        err << "sorvane watch: "
            << (parser.errorText().isEmpty() ? QStringLiteral("unexpected argument")
                                             : LineEscaping::escaped(parser.errorText()))
            << "\n"
            << usage;
        return usageError;
    }
    const bool json = parser.isSet(jsonOption);
    if (Session::current() == SessionKind::x11) {
        if (const std::optional<QString> problem = DisplayReachability::x11Problem()) {
            err << "sorvane watch: " << *problem << "\n";
            return 1;
        }
    }

    // coordinator and tasks are references into pipeline, which lives until run returns, past the
    // event loop.
    const WatchPipeline pipeline = WatchPipeline::create(makeSessionPlatformServices().displayStreams);
    DetectionCoordinator& coordinator = *pipeline.coordinator;
    SerialQueue& tasks = *pipeline.tasks;

    coordinator.onNewCode = [&out, json](const DetectedCode& code) {
        out << (json ? CodeLineFormatter::json(code) : CodeLineFormatter::plain(code)) << "\n";
        out.flush();
    };
    const auto signalNotifier = onTerminationSignals([&] {
        coordinator.stop(); // carried out once a start still in flight has finished
        // The exit goes behind whatever the serial queue already holds, then is posted to the main
        // thread rather than called from the queue's thread.
        tasks.submit([] { MainQueue::post([] { QCoreApplication::exit(0); }); });
    });

    // QCoreApplication::exit only makes exec return 1 once control is back in the event loop.
    const auto fail = [&err](const QString& reason) {
        err << "sorvane watch: " << reason << "\n";
        err.flush();
        QCoreApplication::exit(1);
    };
    coordinator.onStartFailed = [&](const Error& error) {
        fail(error.localizedDescription);
    };
    // The X server gone, the monitor gone, the desktop's "stop sharing": nothing more will be seen.
    coordinator.onCaptureEnded = fail;

    // start returns at once, and its outcomes are posted to the main thread, so they are handled
    // once exec runs.
    coordinator.start();
    // Returns the code given to exit: 0 after a signal, 1 from fail.
    return QCoreApplication::exec();
}

} // namespace WatchCommand
