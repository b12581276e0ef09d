#pragma once

// The audit page: every enable and disable of a mod variant, newest first, bursts of changes
// made together separated by a black line. The mod profiles page shows it as a side panel.

#include "utils/state/provider_container.h"

#include <QWidget>

class QVBoxLayout;

class AuditPage final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AuditPage)

public:
    AuditPage(ProviderContainer& container, QWidget* parent);

private:
    void rebuild();

    ProviderContainer& container_;
    QVBoxLayout* rows_ = nullptr;
};
