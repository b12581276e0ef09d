#pragma once

// Exports of the installed mods: all of them as CSV text and a plain list on the clipboard. The
// shareable text the profiles page imports is copied through the same clipboard
// (mod_profiles/shared_mod_list.h).

#include "models/mod.h"
#include "utils/state/provider_container.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <chrono>
#include <functional>

// The columns of the CSV export, in this order, whatever the mods hold.
const QStringList& modCsvColumns();

// One header row, then one row per mod (its shown variant's mod_info.json values; an empty
// row for a mod without a variant). Fields separated by ",", quoted only where needed, a
// missing value empty, every row ended by CR LF. A cell that a spreadsheet would run as a
// formula (beginning "=", "+", "-" or "@") is prefixed with "'".
QString allModsAsCsv(const QList<Mod>& mods);

// "Mods (<count>)", then one "<name>  v<version>  [<id>]" line per mod ("null" for a missing
// name or version), joined with "\n".
QString modListAsText(const QList<Mod>& mods);

// Where the exports put their text and their notice. The shell fills its container's with its
// snack bar; an empty member falls back to the application clipboard (when the application
// has a GUI) and to a log line.
struct ModListExportHooks {
    std::function<void(const QString& text)> setClipboardText;
    std::function<void(QObject* context, const QString& message, std::chrono::milliseconds duration)> showMessage;
};
extern const StateProvider<ModListExportHooks> modListExportHooks;

// Puts `text` on the clipboard and shows `message` for 4 seconds; only a log line when there is
// no clipboard.
void copyTextToClipboard(ProviderContainer& container, const QString& text, const QString& message, QObject* context);

// Puts modListAsText on the clipboard and shows "Copied mod list to clipboard." for 4 seconds.
void copyModListToClipboardFromMods(ProviderContainer& container, const QList<Mod>& mods, QObject* context);
