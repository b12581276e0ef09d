#pragma once

#include "models/result.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

// One way to tell whether the game is running. A Result decides (isSuccess: running); none
// leaves the decision to the next detector of the chain. Detectors report their own failures
// and then answer none.
class ProcessDetector {
public:
    virtual ~ProcessDetector() = default;
    virtual QString name() const = 0;
    virtual QCoro::Task<std::optional<Result>> isStarsectorRunning() = 0;
};
