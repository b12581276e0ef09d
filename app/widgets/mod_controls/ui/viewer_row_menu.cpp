/*
 * Builds the context menu of a viewer row in a fixed order: copying the id, the caller's own
 * entries, then opening the mod's folder and its forum page. The last two appear only when the row
 * has a mod variant.
 */
#include "widgets/mod_controls/ui/viewer_row_menu.h"

#include "l10n/app_localizations.h"
#include "widgets/controls/control_theme.h"
#include "widgets/icons/halyx_icons.h"
#include "widgets/mod_controls/ui/mod_link_menu_items.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>

ContextMenu viewerRowMenu(const ViewerRowMenuParts& parts) {
    ContextMenu menu;
    const QColor iconColor = controlThemeData(parts.host.data()).iconColor;
    // The action runs after this function has returned, so it holds its own copy of the id, not a
    // reference to `parts`.
    menu.entries.append(std::make_shared<MenuItem>(
        appText("viewerPages.copyId"_msg), [id = parts.id] { QApplication::clipboard()->setText(id); },
        halyxIcon(QStringLiteral("assets/images/icon-copy.svg"), iconColor, 18)));
    menu.entries.append(parts.itemEntries);
    if (parts.modVariant) {
        menu.entries.append(buildOpenSingleFolderMenuItem(QDir(parts.modVariant->modFolder).absolutePath(), parts.host,
                                                          appText("viewerPages.openModFolder"_msg)));
        menu.entries.append(buildMenuItemOpenForumPage(*parts.modVariant, parts.host));
    }
    return menu;
}
