#pragma once

#include <QDialog>

#include <qcoro/qcorotask.h>

#include <optional>

// Waits until the dialog finishes and gives its result code; none when the dialog is destroyed
// without finishing (its parent went). Awaiting the finished signal alone would stay suspended
// for good then.
QCoro::Task<std::optional<int>> dialogFinished(QDialog* dialog);
