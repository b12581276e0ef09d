#include "utils/logging.h"

// Placeholder until the loggers exist: nothing is configured, so every entry is dropped.

StackTrace StackTrace::current(int) { return {}; }

LoggedError::LoggedError(const std::exception& error) : text_(QString::fromUtf8(error.what())) {
    if (const auto* own = dynamic_cast<const HalyxException*>(&error)) {
        stack_ = own->stackTrace();
    }
}

LoggedError::LoggedError(const std::exception_ptr& error) {
    if (!error) return;
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        *this = LoggedError(e);
    } catch (...) {
        text_ = QStringLiteral("unknown error");
    }
}

HalyxException::HalyxException(QString message)
    : message_(std::move(message)), utf8_(message_.toUtf8()), stack_(StackTrace::current(1)) {}

void Fimber::v(const std::function<QString()>&, const LoggedError&, const std::optional<StackTrace>&) {}
void Fimber::d(const QString&, const LoggedError&, const std::optional<StackTrace>&) {}
void Fimber::i(const QString&, const LoggedError&, const std::optional<StackTrace>&) {}
void Fimber::w(const QString&, const LoggedError&, const std::optional<StackTrace>&) {}
void Fimber::e(const QString&, const LoggedError&, const std::optional<StackTrace>&) {}
