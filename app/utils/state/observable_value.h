#pragma once

// A value that tells its listeners of every change. For state that a record carries itself
// and a few readers follow closely (a download's status and progress), where a provider per
// record would be too heavy. Lives on the UI thread.

#include <QtGlobal>

#include <functional>
#include <memory>
#include <utility>
#include <vector>

template <class T>
class ObservableValue {
public:
    using Listener = std::function<void(const T& value)>;

    // Ends its listening when destroyed or closed; safe after the value itself went.
    class Subscription {
    public:
        Subscription() = default;
        Subscription(std::weak_ptr<std::vector<std::pair<int, Listener>>> listeners, int id)
            : listeners_(std::move(listeners)), id_(id) {}
        ~Subscription() { close(); }
        Subscription(Subscription&& other) noexcept
            : listeners_(std::move(other.listeners_)), id_(std::exchange(other.id_, 0)) {}
        Subscription& operator=(Subscription&& other) noexcept {
            if (this != &other) {
                close();
                listeners_ = std::move(other.listeners_);
                id_ = std::exchange(other.id_, 0);
            }
            return *this;
        }
        Subscription(const Subscription&) = delete;
        Subscription& operator=(const Subscription&) = delete;

        void close() {
            if (id_ == 0) return;
            if (const auto listeners = listeners_.lock()) {
                for (auto& entry : *listeners)
                    if (entry.first == id_) entry.second = nullptr;
            }
            id_ = 0;
        }

    private:
        std::weak_ptr<std::vector<std::pair<int, Listener>>> listeners_;
        int id_ = 0;
    };

    explicit ObservableValue(T initial = T()) : value_(std::move(initial)) {}
    Q_DISABLE_COPY_MOVE(ObservableValue)

    const T& value() const { return value_; }

    // Tells the listeners when the value differs from the current one.
    void set(T value) {
        if (value == value_) return;
        value_ = std::move(value);
        notify();
    }

    [[nodiscard]] Subscription listen(Listener listener) {
        const int id = ++lastId_;
        // Closed listeners are dropped here, never while a change is being told.
        if (*notifying_ == 0) std::erase_if(*listeners_, [](const auto& entry) { return !entry.second; });
        listeners_->emplace_back(id, std::move(listener));
        return Subscription(listeners_, id);
    }

private:
    void notify() {
        // A listener may add or close listeners, or drop the last owner of this value.
        const auto listeners = listeners_;
        const auto notifying = notifying_;
        ++*notifying;
        const T current = value_;
        const size_t count = listeners->size();
        for (size_t i = 0; i < count && i < listeners->size(); ++i) {
            const Listener listener = (*listeners)[i].second;
            if (listener) listener(current);
        }
        --*notifying;
    }

    T value_;
    std::shared_ptr<std::vector<std::pair<int, Listener>>> listeners_ =
        std::make_shared<std::vector<std::pair<int, Listener>>>();
    std::shared_ptr<int> notifying_ = std::make_shared<int>(0);
    int lastId_ = 0;
};
