#pragma once

// The heading of a viewer page's toolbar: how many items the page has and, while filters hide
// some, how many are shown ("1204 Ships (56 shown)"). The languages put count and noun in
// different orders, so the whole heading comes from the message set.

#include "l10n/app_localizations.h"

#include <QString>

// `title` is the page's noun in the set's language ("Ships"). The shown part appears only when
// `shownCount` differs from `totalCount`.
QString viewerHeadingText(const AppLocalizations& texts, const QString& title, int totalCount, int shownCount);
