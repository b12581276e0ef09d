#pragma once

#include <QList>

#include <exception>

// The outcome of a check that either succeeds or fails with what went wrong.
class Result {
public:
    static Result unmitigatedSuccess() { return Result(true, {}); }
    // A failure; the list may be empty.
    static Result unmitigatedFailure(QList<std::exception_ptr> exceptions) {
        return Result(false, std::move(exceptions));
    }

    bool isSuccess() const { return isSuccess_; }
    // Empty for a success.
    const QList<std::exception_ptr>& exceptions() const { return exceptions_; }

private:
    Result(bool isSuccess, QList<std::exception_ptr> exceptions)
        : isSuccess_(isSuccess), exceptions_(std::move(exceptions)) {}

    bool isSuccess_;
    QList<std::exception_ptr> exceptions_;
};
