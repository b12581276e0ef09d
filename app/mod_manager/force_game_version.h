#pragma once

// What forcing a game version touches and says, and the forcing itself, apart from the dialog
// that asks: a mod's mod_info.json is rewritten to name the installed game's version.

#include "models/mod.h"
#include "models/mod_variant.h"
#include "utils/state/provider_container.h"

#include <QList>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

// A piece of the warning's text; the bold ones are what the user is asked.
struct ForceTextRun {
    QString text;
    bool bold = false;
    bool operator==(const ForceTextRun&) const = default;
};

struct ForceGameVersionPrompt {
    QString title;
    QList<ForceTextRun> body;
    // False when the game's version is unknown: only the error shows, nothing can be forced.
    bool canForce = false;
    bool operator==(const ForceGameVersionPrompt&) const = default;
};

// The variants a force of `mods` rewrites, in list order: each mod's first enabled variant,
// else its highest version, when its declared game version is not the game's.
QList<ModVariant> forceGameVersionTargets(const QList<Mod>& mods, const std::optional<QString>& gameVersion,
                                          bool isGameRunning);

// The title and text of the warning over `targets`.
ForceGameVersionPrompt forceGameVersionPrompt(const QList<ModVariant>& targets,
                                              const std::optional<QString>& gameVersion);

// The text as rich text: inserted names and versions escaped, line breaks kept.
QString forceTextToHtml(const QList<ForceTextRun>& runs);

// Forces each target in order, reloads every variant, then awaits `afterForcing`. A failure
// stops at its target: the later ones stay as they are and `afterForcing` does not run, but
// the variants are still reloaded so the list shows what was already forced; then the
// failure is thrown.
QCoro::Task<> forceGameVersions(ProviderContainer& container, QList<ModVariant> targets, QString gameVersion,
                                std::function<QCoro::Task<>()> afterForcing, bool reloadModList = true);

// The game's version and whether it runs, as the dialog reads them.
std::optional<QString> forceGameVersionCurrent(ProviderContainer& container);
bool forceGameVersionGameRunning(ProviderContainer& container);
