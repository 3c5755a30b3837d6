#pragma once

#include <QTimer>
#include <functional>

// A block that runs once on the main thread after a delay on the monotonic clock, unless cancelled first.
// Owned by the object whose work it does, so it cannot outlive that object.
class DelayedWorkItem {
public:
    explicit DelayedWorkItem(std::function<void()> block);

    // Arms the item for `seconds` from now; an item already armed is re-armed.
    void schedule(double seconds);
    // Keeps a pending item from running; harmless when it has run or was never armed.
    void cancel();
    bool isPending() const;

private:
    std::function<void()> m_block;
    QTimer m_timer;
};
