#pragma once

#include <memory>
#include <mutex>
#include <optional>

// A value worked out on first use and kept; a copy starts without it, so a copy with changed
// fields never shows the values of the record it came from. Safe to read from several threads.
template <class T>
class LazyValue {
public:
    LazyValue() = default;
    LazyValue(const LazyValue&) : state_(std::make_unique<State>()) {}
    LazyValue& operator=(const LazyValue&) {
        state_ = std::make_unique<State>();
        return *this;
    }
    LazyValue(LazyValue&&) noexcept = default;
    LazyValue& operator=(LazyValue&&) noexcept = default;

    template <class Compute>
    const T& get(Compute&& compute) const {
        std::call_once(state_->once, [&] { state_->value.emplace(compute()); });
        return *state_->value;
    }

    // A kept value follows from the record's fields: it never makes two records differ.
    bool operator==(const LazyValue&) const { return true; }

private:
    struct State {
        std::once_flag once;
        std::optional<T> value;
    };
    std::unique_ptr<State> state_ = std::make_unique<State>();
};
