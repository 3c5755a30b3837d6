#pragma once

#include <functional>
#include <map>
#include <memory>
#include <tuple>
#include <utility>
#include <vector>

// Ends a subscription when destroyed (or when cancel() is called).
class Subscription {
public:
    Subscription() = default;
    explicit Subscription(std::function<void()> cancel)
        : m_cancel(std::move(cancel)) {}
    Subscription(Subscription&& other) noexcept
        : m_cancel(std::exchange(other.m_cancel, nullptr)) {}
    Subscription& operator=(Subscription&& other) noexcept {
        if (this != &other) {
            cancel();
            m_cancel = std::exchange(other.m_cancel, nullptr);
        }
        return *this;
    }
    Subscription(const Subscription&) = delete;
    Subscription& operator=(const Subscription&) = delete;
    ~Subscription() { cancel(); }

    void cancel() {
        if (auto cancel = std::exchange(m_cancel, nullptr))
            cancel();
    }

private:
    std::function<void()> m_cancel;
};

// A value that tells its subscribers about every assignment. A subscriber receives the current value when
// it subscribes and then each assigned value, equal or not, synchronously and before the value is stored:
// a subscriber works with the value it is handed, not with a read-back.
template <typename T> class Observable {
public:
    using Observer = std::function<void(const T&)>;

    // Holds T{} until its owner's first assignment.
    Observable() = default;
    explicit Observable(T initial)
        : m_value(std::move(initial)) {}
    Observable(const Observable&) = delete;
    Observable& operator=(const Observable&) = delete;

    const T& get() const { return m_value; }

    void set(T value) {
        publish(value);
        m_value = std::move(value);
        if (m_afterStore)
            m_afterStore(m_value);
    }

    // Called after every assignment has been published and stored (the owner's write-through).
    void setAfterStore(std::function<void(const T&)> afterStore) { m_afterStore = std::move(afterStore); }

    [[nodiscard]] Subscription subscribe(Observer observer) {
        const int id = m_observers->next++;
        observer(m_value);
        m_observers->byId.emplace(id, std::move(observer));
        return Subscription([weak = std::weak_ptr<Observers>(m_observers), id] {
            if (const auto observers = weak.lock())
                observers->byId.erase(id);
        });
    }

private:
    struct Observers {
        std::map<int, Observer> byId;
        int next = 0;
    };

    // Observers may subscribe or cancel while being told; each one present at the start is told once.
    void publish(const T& value) {
        std::vector<int> ids;
        for (const auto& entry : m_observers->byId)
            ids.push_back(entry.first);
        for (const int id : ids) {
            const auto found = m_observers->byId.find(id);
            if (found != m_observers->byId.end()) {
                const Observer observer = found->second;
                observer(value);
            }
        }
    }

    T m_value{};
    std::function<void(const T&)> m_afterStore;
    std::shared_ptr<Observers> m_observers = std::make_shared<Observers>();
};

// Delivers the latest values of three observables together: once at once with their current values, then
// on every assignment to any of them.
template <typename A, typename B, typename C, typename Observer>
[[nodiscard]] std::vector<Subscription> combineLatest(Observable<A>& a, Observable<B>& b, Observable<C>& c,
                                                      Observer observer) {
    struct Latest {
        std::tuple<A, B, C> values;
        bool ready = false;
    };
    auto latest = std::make_shared<Latest>(Latest{{a.get(), b.get(), c.get()}});
    auto deliver = [latest, observer = std::move(observer)] {
        if (latest->ready)
            std::apply(observer, latest->values);
    };
    std::vector<Subscription> subscriptions;
    subscriptions.push_back(a.subscribe([latest, deliver](const A& value) {
        std::get<0>(latest->values) = value;
        deliver();
    }));
    subscriptions.push_back(b.subscribe([latest, deliver](const B& value) {
        std::get<1>(latest->values) = value;
        deliver();
    }));
    subscriptions.push_back(c.subscribe([latest, deliver](const C& value) {
        std::get<2>(latest->values) = value;
        deliver();
    }));
    latest->ready = true;
    deliver();
    return subscriptions;
}
