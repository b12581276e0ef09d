#pragma once

// The toast that tells the user, once per run, that Halyx's own files could not be written
// (ConfigWriteFailures): the folder and the reason. It stays until it is closed.

#include "utils/store/config_write_failures.h"

#include <QFrame>

class ProviderContainer;

class ConfigWriteFailureToast final : public QFrame {
    Q_OBJECT

public:
    ConfigWriteFailureToast(ProviderContainer& container, const ConfigWriteFailure& failure, QWidget* parent = nullptr);
    Q_DISABLE_COPY_MOVE(ConfigWriteFailureToast)
};

// For as long as `host` lives: the run's first failed write of Halyx's own files, also one
// made before this call, shows as the toast in `host`'s window after the current event.
void showConfigWriteFailures(ProviderContainer& container, QWidget* host);
