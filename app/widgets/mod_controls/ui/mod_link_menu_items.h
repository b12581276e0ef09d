#pragma once

// The menu entries that open a mod's places, its folder and its forum or Nexus page, which every
// page with rows from mods offers: the mods page, the viewers, the factions and portraits.

#include "l10n/app_localizations.h"
#include "models/mod_variant.h"
#include "widgets/context_menu/context_menu.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <memory>
#include <optional>

// The one-folder entry; a second folder is opened too when it differs. A vanished folder is
// explained in a snack bar over `host`.
std::shared_ptr<MenuItem> buildOpenSingleFolderMenuItem(const QString& folder, QPointer<QWidget> host,
                                                        std::optional<QString> label = std::nullopt,
                                                        std::optional<QString> secondFolder = std::nullopt);
// "Open Forum Page" (or the Nexus page) of the variant; listed as unavailable when it has neither.
std::shared_ptr<MenuItem> buildMenuItemOpenForumPage(const ModVariant& variant, QPointer<QWidget> host);

// Opens an existing local file or folder; a vanished one explains itself with `missing`.
void openLocalPathOrExplain(QPointer<QWidget> host, const QString& path, MessageId missing);
