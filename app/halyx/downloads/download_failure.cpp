/*
 * Turns the exception that ended a download run into a sentence in the active language. An error
 * that wraps failed attempts is opened first and judged by the last attempt's own error; any other
 * is judged as it is. Sorting works by rethrowing the stored exception and catching it by type, so
 * a type without a handler gives no text.
 */
#include "halyx/downloads/download_failure.h"

#include "l10n/app_localizations.h"
#include "utils/net/http_client.h"
#include "utils/number_utils.h"
#include "utils/store/atomic_write.h"

namespace {

// Whole seconds print without a fraction and others as a decimal: 30000 ms gives "30", 1500 ms
// gives "1.5".
QString secondsText(std::chrono::milliseconds duration) {
    if (duration.count() % 1000 == 0) return QString::number(duration.count() / 1000);
    return QString::number(static_cast<double>(duration.count()) / 1000.0);
}

// The reason for one attempt's own error; none for an error of another kind.
std::optional<QString> causeReason(const std::exception_ptr& error, const QString& address,
                                   std::chrono::milliseconds idleTimeout) {
    try {
        std::rethrow_exception(error);
    } catch (const HttpRedirectLoopException&) {
        return appText("downloads.error.redirectLoop"_msg).arg(HalyxHttpClient::maxRedirects).arg(addressForLog(address));
    } catch (const HttpTimeoutException&) {
        return appText("downloads.error.stalled"_msg).arg(secondsText(idleTimeout));
    } catch (const HttpIncompleteBodyException& cut) {
        return appText("downloads.error.bodyCutOff"_msg).arg(bytesAsReadable(cut.received()), bytesAsReadable(cut.expected()));
    } catch (const DiskFullException& full) {
        return appText("downloads.error.diskFull"_msg).arg(full.folder());
    } catch (...) {
        return std::nullopt;
    }
}

}  // namespace

std::optional<QString> downloadFailureReason(const std::exception_ptr& error, const QString& address,
                                             std::chrono::milliseconds idleTimeout) {
    if (!error) return std::nullopt;
    try {
        std::rethrow_exception(error);
    } catch (const HttpAttemptsFailedException& failed) {
        const std::exception_ptr last = failed.lastAttemptError();
        if (!last) return std::nullopt;
        if (auto reason = causeReason(last, address, idleTimeout)) return reason;
        // The last attempt's error has no sentence of its own here, so the message carries the
        // attempt count and that error's logged text instead.
        return appText("downloads.error.attemptsFailed"_msg).arg(failed.attempts()).arg(LoggedError(last).text());
    } catch (...) {
        return causeReason(error, address, idleTimeout);
    }
}
