#include "CommandLine/WatchCommand.h"

#include "CommandLine/CodeLineFormatter.h"
#include "Coordinators/DetectionCoordinator.h"
#include "Platform/DisplayReachability.h"
#include "Platform/SessionPlatformServices.h"
#include "Services/Dedup/CooldownTracker.h"
#include "Services/Detection/QRDetectionService.h"
#include "Services/ScreenCapture/ScreenCaptureManager.h"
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
constexpr double cooldownSeconds = 10.0;

const QString usage = QStringLiteral("Usage: sorvane watch [--json]\n"
                                     "Watches the screen and prints every new QR code, one line per code,\n"
                                     "until interrupted (SIGINT or SIGTERM) or until the capture ends.\n"
                                     "  --json  one JSON object per code\n");

int signalPipe[2] = {-1, -1};

void forwardSignal(int) {
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = write(signalPipe[1], &byte, 1);
}

// Passes start and stop through to the capture and keeps what the command prints (the coordinator only
// logs it): the error of a failed start, and why the capture ended by itself.
class CaptureOutcomeKeeper : public FrameProducing {
public:
    explicit CaptureOutcomeKeeper(std::shared_ptr<FrameProducing> capture)
        : m_capture(std::move(capture)) {
        m_capture->onFrame = [this](const Frame& frame) {
            if (onFrame)
                onFrame(frame);
        };
        m_capture->onEnded = [this](const QString& reason) {
            {
                std::lock_guard lock(m_lock);
                m_endReason = reason;
            }
            if (onEnded)
                onEnded(reason);
        };
    }

    std::optional<Error> start() override {
        std::optional<Error> error = m_capture->start();
        std::lock_guard lock(m_lock);
        m_lastError = error;
        return error;
    }

    void stop() override { m_capture->stop(); }
    NativeAreaReader* nativeReader() override { return m_capture->nativeReader(); }

    std::optional<Error> lastStartError() const {
        std::lock_guard lock(m_lock);
        return m_lastError;
    }

    QString endReason() const {
        std::lock_guard lock(m_lock);
        return m_endReason;
    }

private:
    const std::shared_ptr<FrameProducing> m_capture;
    mutable std::mutex m_lock;
    std::optional<Error> m_lastError;
    QString m_endReason;
};

// SIGINT and SIGTERM become `handler` calls on the main thread.
std::unique_ptr<QSocketNotifier> onTerminationSignals(std::function<void()> handler) {
    if (pipe2(signalPipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return nullptr;
    auto notifier = std::make_unique<QSocketNotifier>(signalPipe[0], QSocketNotifier::Read);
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

    auto capture = std::make_shared<ScreenCaptureManager>(CaptureConfiguration::standard(),
                                                          makeSessionPlatformServices().displayStreams);
    auto source = std::make_shared<CaptureOutcomeKeeper>(capture);
    auto tasks = std::make_shared<SerialQueue>(QStringLiteral("io.sorvane.coordinator.tasks"));
    auto coordinator =
        DetectionCoordinator::create(source, std::make_shared<QRDetectionService>(),
                                     std::make_shared<CooldownTracker>(cooldownSeconds), tasks);

    coordinator->onNewCode = [&out, json](const DetectedCode& code) {
        out << (json ? CodeLineFormatter::json(code) : CodeLineFormatter::plain(code)) << "\n";
        out.flush();
    };
    const auto signalNotifier = onTerminationSignals([&] {
        coordinator->stop(); // carried out once a start still in flight has finished
        tasks->submit([] { MainQueue::post([] { QCoreApplication::exit(0); }); });
    });

    const auto fail = [&err](const QString& reason) {
        err << "sorvane watch: " << reason << "\n";
        err.flush();
        QCoreApplication::exit(1);
    };
    // The X server gone, the monitor gone, the desktop's "stop sharing": nothing more will be seen.
    coordinator->onCaptureEnded = [&] {
        fail(source->endReason());
    };

    coordinator->start();
    // Runs after the start task; its post reaches the main thread after the start's state change.
    tasks->submit([&] {
        MainQueue::post([&] {
            if (const std::optional<Error> error = source->lastStartError())
                fail(error->localizedDescription);
        });
    });
    return QCoreApplication::exec();
}

} // namespace WatchCommand
