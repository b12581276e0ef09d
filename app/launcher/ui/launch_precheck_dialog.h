#pragma once

// The entry of every launch: the precheck, its dialog when it finds problems (and the setting
// asks for it), else the launch itself.

#include "launcher/launch_precheck.h"

#include <QDialog>
#include <QList>

#include <qcoro/qcorotask.h>

class ProviderContainer;
class QWidget;

// One row per problem (its message, the mod's name and version, its fix button) in a list that
// scrolls, and below it "Launch anyway", always in view. A fix runs, then the dialog closes and
// nothing starts; "Launch anyway" launches and leaves the dialog open, its button disabled until
// the game has run and ended. A failed fix is logged and keeps the dialog open. Escape or a
// press beside it closes it.
QDialog* createLaunchPrecheckDialog(ProviderContainer& container, QWidget* context,
                                    const QList<LaunchPrecheckError>& problems);

// Checks the enabled mods; with problems and the precheck on, shows the dialog over
// `context`'s window; otherwise launches at once.
QCoro::Task<> launchGame(ProviderContainer& container, QWidget* context);
