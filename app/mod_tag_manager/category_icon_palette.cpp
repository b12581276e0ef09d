/*
 * Builds the icon choices from two fixed tables: file names that are expanded to asset paths, and
 * Material code points. The Material list is made once and shared, while the combined list is
 * assembled anew from both.
 */
#include "mod_tag_manager/category_icon_palette.h"

#include <array>

namespace {

// The size is written out and must follow the list: one name too many does not compile, and one
// too few leaves a null pointer at the end that the loop below would still visit.
constexpr std::array<const char*, 101> svgIconNames = {
        "account-box-outline", "admin-shield-half", "admin-shield", "archive-create", "archive", "arrow-down",
        "arrow-split-vertical", "arrow-up", "bookshelf", "broom", "bullhorn-variant", "check", "clone",
        "collapse", "console", "copy", "dead", "death-star", "debug", "dice", "direct-install",
        "discord-white", "donate", "done", "drag-horizontal", "edit", "exclamation", "expand", "experimental",
        "export-horiz", "file-debug", "file-history", "file-settings", "folder-game", "folder-mods",
        "folder-multiple", "folder-open", "folder-saves", "folder", "github", "group", "help-circled", "help",
        "hide", "hullmod", "ice-cream", "image", "import-horiz", "incognito-circle", "info", "log",
        "maximize", "menu-down", "more-horz", "new-folder", "new-update-search", "new-update", "nexus",
        "not-upcoming", "onslaught", "open-folder", "open-in-app", "open-in-new", "package-check", "patreon",
        "plus", "podium-bronze", "podium-gold", "podium-silver", "power", "refresh", "remove", "repair",
        "save", "search", "settings", "show", "shredder", "skip", "space-invaders", "spider-web", "stable",
        "swap-upgrade", "swap", "tag", "target", "test-radioactive", "text-box-edit", "text", "tips",
        "toolbox", "traffic-cone", "trash", "update-badge", "utility-mod", "view-carousel", "vram-impact",
        "warning", "web", "weight", "yawn"};

}  // namespace

const QList<CategoryIcon>& categoryMaterialIcons() {
    // A function-local static runs the lambda on the first call only, so later calls return a
    // reference to the same list.
    static const QList<CategoryIcon> icons = [] {
        QList<CategoryIcon> made;
        // Two of the values lie above 0xFFFF and need a surrogate pair in UTF-16, so a code point
        // does not always fit one QChar.
        for (const qint64 codePoint : {0xE5F9, 0xE596, 0xE116, 0xE46B, 0xF079C, 0xF055D, 0xE55A, 0xE25B, 0xE148, 0xE250,
                                       0xE0B7, 0xE3E7}) {
            made.append(CategoryIcon::material(codePoint));
        }
        return made;
    }();
    return icons;
}

QList<CategoryIcon> allCategoryIcons() {
    QList<CategoryIcon> icons;
    // Room for 101 + 12 = 113 icons, so the appends below do not reallocate.
    icons.reserve(static_cast<qsizetype>(svgIconNames.size()) + categoryMaterialIcons().size());
    for (const char* name : svgIconNames) {
        // The name becomes part of the path: "copy" gives "assets/images/icon-copy.svg".
        icons.append(CategoryIcon::svg(QStringLiteral("assets/images/icon-") + QLatin1String(name) +
                                       QStringLiteral(".svg")));
    }
    icons.append(categoryMaterialIcons());
    return icons;
}
