#pragma once

// The button under a mods-grid row for one unmet dependency of the row's mod; what it says
// and does comes from missingDependencyAction.

#include "mod_manager/missing_dependency_action.h"
#include "models/mod.h"

#include <QWidget>

#include <qcoro/qcorotask.h>

class ProviderContainer;
class QPushButton;

class MissingDependencyButton final : public QWidget {
    Q_OBJECT

public:
    // `catalog`: the catalog's entries, none while it is not loaded.
    MissingDependencyButton(ProviderContainer& container, ModVariant rowVariant, ModDependencyCheckResult result,
                            QList<Mod> allMods, bool rowModEnabled,
                            std::optional<QList<ModRepoEntry>> catalog = std::nullopt, QWidget* parent = nullptr);
    Q_DISABLE_COPY_MOVE(MissingDependencyButton)

    const MissingDependencyAction& action() const { return action_; }
    // Null when the dependency needs no button here.
    QPushButton* button() const { return button_; }
    void press();

private:
    // The user is asked first: the dependency's catalog entry is a guess by name.
    QCoro::Task<> downloadAfterAsking();

    ProviderContainer& container_;
    QList<Mod> allMods_;
    MissingDependencyAction action_;
    QPushButton* button_ = nullptr;
};
