#pragma once

// The question a start asks when the last activation of a profile was cut off: finish it, or
// go back to the mods enabled before. What each answer does lives in the profiles' manager
// (ModProfileManagerNotifier::resolveInterruptedActivation).

#include "utils/state/provider_container.h"

#include <QPointer>
#include <QWidget>

#include <qcoro/qcorotask.h>

// Once the profiles are loaded: when an interrupted activation is on record, asks over
// `parent` (a modal dialog, "interruptedActivationDialog", buttons "finishInterruptedActivation"
// and "goBackFromInterruptedActivation") and carries out the answer; a dialog closed without an
// answer changes nothing (the next start asks again). Tells the user when the answer could not
// be carried out. Completes when all is done, at once when nothing was interrupted.
QCoro::Task<> offerToResolveInterruptedActivation(QPointer<QWidget> parent, QPointer<ProviderContainer> container);
