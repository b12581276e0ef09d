#pragma once

#include <exception>
#include <optional>
#include <stdexcept>
#include <utility>

// Equality that also serves types without operator==: those always count as changed.
template <class T>
bool providerValuesEqual(const T& a, const T& b) {
    if constexpr (requires { { a == b } -> std::convertible_to<bool>; }) {
        return a == b;
    } else {
        return false;
    }
}

// The state of an asynchronous computation: loading, data or error. A value that is
// being recomputed keeps its previous data, so a page can show it while it waits.
template <class T>
class AsyncValue {
public:
    enum class State { loading, data, error };

    AsyncValue() = default;  // loading, with no previous data

    static AsyncValue loading(std::optional<T> previous = std::nullopt) {
        AsyncValue result;
        result.value_ = std::move(previous);
        return result;
    }
    static AsyncValue data(T value) {
        AsyncValue result;
        result.state_ = State::data;
        result.value_ = std::move(value);
        return result;
    }
    static AsyncValue error(std::exception_ptr error, std::optional<T> previous = std::nullopt) {
        AsyncValue result;
        result.state_ = State::error;
        result.error_ = std::move(error);
        result.value_ = std::move(previous);
        return result;
    }

    State state() const { return state_; }
    bool isLoading() const { return state_ == State::loading; }
    bool hasData() const { return state_ == State::data; }
    bool hasError() const { return state_ == State::error; }
    // The current data, or the previous data while loading or after an error.
    bool hasValue() const { return value_.has_value(); }
    const T* valueOrNull() const { return value_ ? &*value_ : nullptr; }
    const std::optional<T>& optionalValue() const { return value_; }
    std::exception_ptr errorPointer() const { return error_; }

    // The data; rethrows the error, and throws when there is neither data nor error yet.
    const T& requireValue() const {
        if (state_ == State::error) std::rethrow_exception(error_);
        if (state_ != State::data) throw std::logic_error("The value is still loading.");
        return *value_;
    }

    bool operator==(const AsyncValue& other) const {
        if (state_ != other.state_ || error_ != other.error_) return false;
        if (value_.has_value() != other.value_.has_value()) return false;
        return !value_ || providerValuesEqual(*value_, *other.value_);
    }

private:
    State state_ = State::loading;
    std::optional<T> value_;
    std::exception_ptr error_;
};
