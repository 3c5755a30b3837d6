#pragma once

#include <QProcess>
#include <QString>

// A fake portal (tests/tools/FakePortal.cpp) on this desktop's bus, gone when the object is. `mode`:
// "--refuse" turns every request down, "--silent" takes every request and never answers (the dialog stays
// open as long as it likes), "--grant-without-token" grants the desktop's real screen cast without a
// restore token.
class FakePortalProcess {
public:
    explicit FakePortalProcess(const QString& mode);
    ~FakePortalProcess();
    FakePortalProcess(const FakePortalProcess&) = delete;
    FakePortalProcess& operator=(const FakePortalProcess&) = delete;

    bool waitUntilOnTheBus();
    // How many screen-cast sessions were asked for: one dialog each.
    int dialogs();
    // Closes every session, as the desktop does when the user stops sharing.
    static bool closeSessions();

private:
    QProcess m_process;
    QString m_output;
};
