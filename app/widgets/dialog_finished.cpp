#include "widgets/dialog_finished.h"

#include "utils/state/completer.h"

#include <QObject>

QCoro::Task<std::optional<int>> dialogFinished(QDialog* dialog) {
    Completer<std::optional<int>> outcome;
    // The connections go with the dialog; destroyed comes after a finished it emitted, and a
    // completed completer ignores it.
    QObject::connect(dialog, &QDialog::finished, [outcome](int result) mutable { outcome.complete(result); });
    QObject::connect(dialog, &QObject::destroyed, [outcome]() mutable { outcome.complete(std::nullopt); });
    auto waiting = outcome.future();
    const std::optional<int> result = co_await waiting;
    co_return result;
}
