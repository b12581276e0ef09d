/*
 * Asks for the active language on every call, so a font already handed out keeps its slant.
 */
#include "widgets/controls/hint_font.h"

#include "l10n/app_localizations.h"

bool hintsInItalics() { return !AppLocalizationsSync::instance().isChinese(); }

QFont hintFont(QFont font) {
    if (hintsInItalics()) font.setItalic(true);
    return font;
}
