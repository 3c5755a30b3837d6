#include "Utilities/SerialQueue.h"

#include <condition_variable>
#include <deque>
#include <future>
#include <mutex>
#include <pthread.h>

struct SerialQueue::State {
    std::mutex mutex;
    std::condition_variable wakeUp;
    std::deque<std::function<void()>> blocks;
    bool closing = false;

    void run(const QByteArray& threadName) {
        pthread_setname_np(pthread_self(), threadName.constData());
        for (;;) {
            std::function<void()> block;
            {
                std::unique_lock lock(mutex);
                wakeUp.wait(lock, [this] { return closing || !blocks.empty(); });
                if (closing)
                    return;
                block = std::move(blocks.front());
                blocks.pop_front();
            }
            block();
        }
    }
};

namespace {

// Linux keeps 15 bytes of a thread's name: keep the end of the label, which tells queues apart.
QByteArray threadName(const QString& label) {
    return label.toUtf8().right(15);
}

} // namespace

SerialQueue::SerialQueue(QString label)
    : m_label(std::move(label))
    , m_state(std::make_shared<State>())
    , m_worker([state = m_state, name = threadName(m_label)] { state->run(name); }) {}

SerialQueue::~SerialQueue() {
    std::deque<std::function<void()>> dropped; // destroyed outside the lock: they may own anything
    {
        std::lock_guard lock(m_state->mutex);
        m_state->closing = true;
        dropped.swap(m_state->blocks);
    }
    m_state->wakeUp.notify_one();
    if (isCurrentThread())
        m_worker.detach();
    else
        m_worker.join();
}

void SerialQueue::submit(std::function<void()> block) {
    // Once the lock is released the block may run and destroy this queue: touch only our own reference.
    const std::shared_ptr<State> state = m_state;
    {
        std::lock_guard lock(state->mutex);
        state->blocks.push_back(std::move(block));
    }
    state->wakeUp.notify_one();
}

void SerialQueue::drain() {
    std::promise<void> done;
    submit([&done] { done.set_value(); });
    done.get_future().wait();
}
