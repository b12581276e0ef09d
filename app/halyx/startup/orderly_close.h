#pragma once

// Closing the window: nothing the user did may be lost. The settings are written at once,
// every store's pending write and the log's buffer reach the disk, the window goes, the
// single-instance lock is given back, and only then the process ends.

#include "utils/state/provider_container.h"

#include <qcoro/qcorotask.h>

// True while an installation runs; the installer sets it. Closing then asks first.
extern const StateProvider<bool> installationInProgress;

// The parts of the close that touch the window and the process.
class OrderlyCloseHooks {
public:
    virtual ~OrderlyCloseHooks() = default;
    // Asked only while an installation runs; false keeps the window open.
    virtual QCoro::Task<bool> confirmCloseWhileInstalling() = 0;
    virtual void hideWindow() = 0;
    virtual void exitProcess() = 0;
};

// Runs the close. Completes with false when the user kept the window open (nothing else
// happened), true once exitProcess has been called.
QCoro::Task<bool> runOrderlyClose(ProviderContainer& container, OrderlyCloseHooks& hooks);
