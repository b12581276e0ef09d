#pragma once

// The offer to update the companion mod: shown once per run when the enabled companion mod is
// older than the version this build carries. "Update" sets the companion mod up again and the
// toast leaves when that ends.

#include "models/version.h"

#include <QFrame>

#include <qcoro/qcorotask.h>

class ProviderContainer;
class QPushButton;

class CompanionModUpdateToast final : public QFrame {
    Q_OBJECT

public:
    CompanionModUpdateToast(ProviderContainer& container, Version installedVersion, QWidget* parent = nullptr);
    Q_DISABLE_COPY_MOVE(CompanionModUpdateToast)

    bool isUpdating() const { return updating_; }

private:
    QCoro::Task<> runUpdate();

    ProviderContainer& container_;
    QPushButton* update_ = nullptr;
    QWidget* spinner_ = nullptr;
    bool updating_ = false;
};

// For as long as `host` lives: each new list of installed mods is checked, and the first time
// the enabled companion mod is older than this build's, the toast shows in `host`'s window
// after the current event.
void offerCompanionModUpdates(ProviderContainer& container, QWidget* host);
