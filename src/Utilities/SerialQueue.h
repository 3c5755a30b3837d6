#pragma once

#include <QString>
#include <functional>
#include <memory>
#include <thread>

// A background thread that runs blocks one at a time, in the order in which they were submitted.
// Submitting never waits. Destroying the queue lets the running block finish and drops the rest; a queue
// destroyed by its own last block lets its thread end by itself.
class SerialQueue {
public:
    explicit SerialQueue(QString label);
    ~SerialQueue();
    SerialQueue(const SerialQueue&) = delete;
    SerialQueue& operator=(const SerialQueue&) = delete;

    void submit(std::function<void()> block);
    // Waits until every block submitted before this call has run. Never call it from the queue itself.
    void drain();

    const QString& label() const { return m_label; }
    bool isCurrentThread() const { return std::this_thread::get_id() == m_worker.get_id(); }

private:
    struct State;

    QString m_label;
    std::shared_ptr<State> m_state;
    std::thread m_worker;
};
