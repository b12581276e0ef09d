#pragma once

#include "mod_manager/force_game_version.h"
#include "models/mod.h"
#include "models/mod_variant.h"
#include "utils/state/provider_container.h"

#include <QDialog>
#include <QList>
#include <QPointer>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

class QDialogButtonBox;
class QLabel;
class QPushButton;

// Asks before a mod's mod_info.json is rewritten to name the installed game's version, for one
// variant or for the mods of a list that need it. Rebuilt while open when the game starts or
// stops, since a running game leaves nothing to force.
class ForceGameVersionWarningDialog final : public QDialog {
    Q_OBJECT

public:
    // Exactly one of `variant` and `mods` is given.
    ForceGameVersionWarningDialog(ProviderContainer& container, std::optional<ModVariant> variant,
                                  std::optional<QList<Mod>> mods, QWidget* parent = nullptr);

    const QList<ModVariant>& targets() const { return targets_; }
    const std::optional<QString>& gameVersion() const { return gameVersion_; }
    const ForceGameVersionPrompt& prompt() const { return prompt_; }

    QLabel* titleLabel() const { return title_; }
    QLabel* bodyLabel() const { return body_; }
    // Null when nothing can be forced.
    QPushButton* forceButton() const { return force_; }
    QPushButton* cancelButton() const { return cancel_; }

private:
    void rebuild();

    ProviderContainer& container_;
    std::optional<ModVariant> variant_;
    std::optional<QList<Mod>> mods_;
    std::optional<QString> gameVersion_;
    QList<ModVariant> targets_;
    ForceGameVersionPrompt prompt_;
    QLabel* title_ = nullptr;
    QLabel* body_ = nullptr;
    QDialogButtonBox* buttons_ = nullptr;
    QPushButton* force_ = nullptr;
    QPushButton* cancel_ = nullptr;
};

// Asks over `context`'s window (unless the settings turned the warning off), then forces the
// targets, reloads the mod list and awaits `afterForcing`. A failure is shown as an error
// notice in that window and not thrown. Completes when all of that has ended.
QCoro::Task<> showForceGameVersionWarningDialog(ProviderContainer& container, QPointer<QObject> context,
                                                std::optional<ModVariant> variant, std::optional<QList<Mod>> mods,
                                                std::function<QCoro::Task<>()> afterForcing = {},
                                                bool refreshModlistAfter = true);

// Lets the mod manager ask through this dialog before switching to a variant made for another
// game version.
void installForceGameVersionWarningDialog(ProviderContainer& container);
