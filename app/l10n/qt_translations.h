#pragma once

#include "l10n/app_localizations.h"

// Qt's own texts (the standard buttons of message boxes, the file dialog) follow the active
// language: for Chinese the translation of Qt's base module is installed, for English it is
// removed again. Call on the user-interface thread; without an application object it does
// nothing. A missing translation file is logged and leaves Qt's texts in English.
void applyQtTranslations(AppLanguage language);
