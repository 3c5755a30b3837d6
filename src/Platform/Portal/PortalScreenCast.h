#pragma once

#include "Utilities/Error.h"

#include <QDBusUnixFileDescriptor>
#include <QSize>
#include <QString>
#include <functional>
#include <memory>
#include <mutex>
#include <variant>

class QObject;
class QThread;

// A screen-cast session of the desktop portal (org.freedesktop.portal.ScreenCast): one monitor, no cursor,
// kept permission (persist mode 2, resumed from a restore token). The D-Bus work runs on a thread of its
// own with its own event loop, so `open()` may block any other thread, the main thread included, and the
// session's Closed signal is noticed while nobody waits.
class PortalScreenCast {
public:
    struct Stream {
        QDBusUnixFileDescriptor pipeWireRemote; // a connection to PipeWire that sees only this stream
        quint32 nodeId = 0;
        QSize size;           // as the portal reports it (logical pixels); empty when it does not
        QString restoreToken; // use it once, for the next session; empty when the portal gave none
    };
    using Outcome = std::variant<Stream, Error>;

    static constexpr int defaultTimeoutMs = 120000; // long enough for a person to answer the dialog

    explicit PortalScreenCast(int timeoutMs = defaultTimeoutMs);
    ~PortalScreenCast();
    PortalScreenCast(const PortalScreenCast&) = delete;
    PortalScreenCast& operator=(const PortalScreenCast&) = delete;

    // Runs CreateSession, SelectSources, Start and OpenPipeWireRemote, waiting for each answer. A refused or
    // cancelled dialog, a missing portal or one that does not answer in time gives an error and no session.
    // `parentWindow` is the portal's window identifier ("x11:1e00007", "wayland:HANDLE") or empty.
    Outcome open(const QString& restoreToken = {}, const QString& parentWindow = {});
    // A new PipeWire connection to the session that open() started and that is still open: the same
    // monitor, no dialog. An error when there is no such session any more.
    Outcome resume();
    // Closes the session; harmless without one. The closed callback is not called for it.
    void close();

    // `onClosed` runs when the desktop closes the session (the user stopped sharing, the portal went away):
    // on the portal's thread, at most once per session. Replaces the one set before.
    void setOnClosed(std::function<void()> onClosed);

private:
    class Session;

    // Runs `work` on the portal's thread and waits for its result.
    template <typename Work> auto runOnThread(Work work) -> decltype(work());

    std::unique_ptr<QThread> m_thread;
    std::unique_ptr<QObject> m_context; // lives on m_thread: the target of the work posted there
    Session* m_session = nullptr;       // lives on m_thread
    std::mutex m_mutex;                 // one open() or close() at a time
};
