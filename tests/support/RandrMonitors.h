#pragma once

#include <QRect>
#include <QString>
#include <QStringList>

// The monitors of the test's X server as RandR 1.5 lists them, changed the way `xrandr --setmonitor` and
// `--delmonitor` change them (as docks and multi-head setups do). On the headless desktop (Xvfb) one output,
// "screen", shows the whole screen; a monitor given it takes the place of the monitor RandR makes for it.
// Each change fails the test when xrandr does; the monitors are put back as they were when the object goes.
class RandrMonitors {
public:
    static constexpr const char* output = "screen";

    RandrMonitors() = default;
    ~RandrMonitors();
    RandrMonitors(const RandrMonitors&) = delete;
    RandrMonitors& operator=(const RandrMonitors&) = delete;

    // Sets the monitor `name` at `area`, showing `shows` (an output, or "none").
    void set(const QString& name, const QRect& area, const QString& shows = QStringLiteral("none"));
    void remove(const QString& name);
    // Turns the output off: with no monitor set for another area, RandR then lists none.
    void turnOutputOff();

private:
    QStringList m_set;
    bool m_outputOff = false;
};
