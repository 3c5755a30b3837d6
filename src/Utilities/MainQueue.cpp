#include "Utilities/MainQueue.h"

#include <QCoreApplication>
#include <QMetaObject>

namespace MainQueue {

void post(std::function<void()> block) {
    // Queued calls to one receiver are delivered in posting order by the receiver's (the main) thread.
    QMetaObject::invokeMethod(QCoreApplication::instance(), std::move(block), Qt::QueuedConnection);
}

} // namespace MainQueue
