/*
 * Builds the menu entries that open a mod's folders and its web page. Their actions run later,
 * when the host widget may be gone, so they capture values and a QPointer that is tested before a
 * snack bar is shown. Whether a folder exists is looked up at the click, while the page is settled
 * when the entry is built.
 */
#include "widgets/mod_controls/ui/mod_link_menu_items.h"

#include "mod_manager/mod_menu_rules.h"
#include "utils/platform/platform.h"
#include "widgets/controls/control_theme.h"
#include "widgets/controls/snack_bar.h"
#include "widgets/icons/halyx_icons.h"

#include <QFileInfo>

namespace {

constexpr int linkMenuIconSize = 18;
constexpr double linkUnavailableOpacity = 0.5;

QIcon linkMenuIcon(const QPointer<QWidget>& host, const char* name) {
    return halyxIcon(QString::fromLatin1(name), controlThemeData(host.data()).iconColor, linkMenuIconSize);
}

}  // namespace

void openLocalPathOrExplain(QPointer<QWidget> host, const QString& path, MessageId missing) {
    const auto url = existingLocalFileUrl(path);
    if (!url) {
        // Without a host the missing path is passed over silently; nothing is opened in either
        // case.
        if (host) {
            showSnackBar(host, appText(missing), SnackBarType::warn);
        }
        return;
    }
    Platform::instance().openWithDefaultHandler(url->toString());
}

std::shared_ptr<MenuItem> buildOpenSingleFolderMenuItem(const QString& folder, QPointer<QWidget> host,
                                                        std::optional<QString> label,
                                                        std::optional<QString> secondFolder) {
    return std::make_shared<MenuItem>(
        label.value_or(appText("modMenus.openFolder"_msg)),
        [host, folder, secondFolder] {
            openLocalPathOrExplain(host, folder, "modMenus.folderMissing"_msg);
            // Compared as absolute paths, so a relative and an absolute spelling of one folder
            // open it once. Symbolic links are not resolved: a link and its target count as two.
            if (secondFolder && QFileInfo(*secondFolder).absoluteFilePath() != QFileInfo(folder).absoluteFilePath()) {
                openLocalPathOrExplain(host, *secondFolder, "modMenus.folderMissing"_msg);
            }
        },
        linkMenuIcon(host, "assets/images/icon-folder.svg"));
}

std::shared_ptr<MenuItem> buildMenuItemOpenForumPage(const ModVariant& variant, QPointer<QWidget> host) {
    const ForumPageTarget target = forumPageTarget(variant);
    const bool available = target.kind != ForumPageTarget::Kind::none;
    const QString label =
        target.kind == ForumPageTarget::Kind::forumThread ? appText("modMenus.openForumPage"_msg)
        : target.kind == ForumPageTarget::Kind::nexusPage
            ? appText("modMenus.openNexusPage"_msg)
            : appText("modMenus.unavailableSuffix"_msg).arg(appText("modMenus.openForumPage"_msg));
    auto entry = std::make_shared<MenuItem>(
        label,
        [host, target, available] {
            // Only a web address reaches the system's default handler.
            if (available && isWebAddress(target.url)) {
                Platform::instance().openWithDefaultHandler(target.url);
            } else if (!available && host) {
                showSnackBar(host, appText("modMenus.noForumThread"_msg));
            }
        },
        linkMenuIcon(host, "open-in-new"));
    // An entry without a page is dimmed but not disabled, so a click can still explain why.
    entry->iconOpacity = available ? 1.0 : linkUnavailableOpacity;
    return entry;
}
