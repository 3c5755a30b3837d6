#include "Utilities/DelayedWorkItem.h"

#include <cmath>

DelayedWorkItem::DelayedWorkItem(std::function<void()> block)
    : m_block(std::move(block)) {
    m_timer.setSingleShot(true);
    m_timer.setTimerType(Qt::PreciseTimer);
    QObject::connect(&m_timer, &QTimer::timeout, [this] {
        // The block may destroy this item (a controller dropping its panel): keep a copy for the call.
        const std::function<void()> block = m_block;
        block();
    });
}

void DelayedWorkItem::schedule(double seconds) {
    m_timer.start(std::chrono::milliseconds(std::llround(seconds * 1000)));
}

void DelayedWorkItem::cancel() {
    m_timer.stop();
}

bool DelayedWorkItem::isPending() const {
    return m_timer.isActive();
}
