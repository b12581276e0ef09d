// The gallery's dialogs, each shown alone over an empty window (--dialog <name>), with sample
// mods and a sample changelog served from 127.0.0.1.

#include "gallery_sections.h"

#include "halyx/changelog/changelog_notifier.h"
#include "halyx/changelog/ui/changelog_dialog.h"
#include "halyx/links/ui/deep_link_confirmation_dialog.h"
#include "halyx/settings/app_settings_notifier.h"
#include "halyx/settings/settings.h"
#include "l10n/app_localizations.h"
#include "mod_manager/ui/debug_info_view.h"
#include "mod_manager/ui/force_game_version_warning_dialog.h"
#include "mod_tag_manager/category_icon_palette.h"
#include "mod_tag_manager/category_manager.h"
#include "mod_tag_manager/ui/category_management_popup.h"
#include "utils/state/provider_container.h"

#include <QDialog>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QWidget>

namespace {

// Served for requests whose text lacks "/releases". Each top-level heading is one version, newest
// first, and 1.7.0, the version passed to the changelog dialog below, sits in the middle, so there
// is a newer and an older section around it.
const QByteArray sampleChangelog =
    "# 1.7.1\n\n- The changelog opens at the version you run.\n- Forcing a game version asks first.\n\n"
    "# 1.7.0\n\n## Added\n\n- **Debug info** for every installed version of a mod.\n- Version chips that jump to a "
    "section.\n\n## Fixed\n\n- A failed force no longer hides the error. See [the forum](https://example.org).\n\n"
    "# 1.6.0\n\n- First release with the mods page.\n";

// Makes a variant in memory only; nothing is created on disk. The folder is put together from name
// and version, so "LazyLib" with "2.8b" gives /home/player/Starsector/mods/LazyLib-2.8b.
ModVariant previewVariant(const QString& id, const QString& name, const QString& version, const QString& gameVersion) {
    ModVariant variant;
    variant.modInfo.id = id;
    variant.modInfo.name = name;
    variant.modInfo.version = Version::parse(version);
    variant.modInfo.gameVersion = gameVersion;
    variant.modFolder = QStringLiteral("/home/player/Starsector/mods/") + name + QLatin1Char('-') + version;
    return variant;
}

}  // namespace

// Returns true once a dialog for the name has been started and false if no branch knows it. The
// three helpers are asked first, and the first to return true ends the search. The window becomes
// the parent of what is built here, and the container is kept by reference in timer callbacks, so
// it must outlive them.
bool showGalleryDialog(const QString& name, ProviderContainer& container, QWidget* window) {
    if (showLaunchDialog(name, container, window)) return true;
    if (showForumPostPreview(name, container, window)) return true;
    if (showCatalogSourcesPreview(name, container, window)) return true;
    if (name == QLatin1String("install-link")) {
        // A main mod from a version file, its three dependencies: one to install, one failed,
        // one already installed.
        auto entry = [](const QString& url, std::optional<QString> id, std::optional<QString> version) {
            // The source is decided by the end of the address alone: nex.version counts as a
            // version file, MagicLib-1.4.6.zip as a direct download.
            const QUrl parsed(url);
            return DeepLinkModEntry{parsed,
                                    url.endsWith(QLatin1String(".version")) ? DeepLinkModSource::versionFile
                                                                             : DeepLinkModSource::directDownload,
                                    std::move(id), std::move(version)};
        };
        ResolvedModEntry main{entry(QStringLiteral("https://raw.githubusercontent.com/someone/nexerelin/master/nex.version"),
                                    QStringLiteral("nexerelin"), std::nullopt),
                              QStringLiteral("Nexerelin"), QStringLiteral("0.11.2b"),
                              QUrl(QStringLiteral("https://github.com/someone/nexerelin/releases/download/v0.11.2b/Nexerelin.zip")),
                              false, std::nullopt};
        ResolvedModEntry magic{entry(QStringLiteral("https://example.com/files/MagicLib-1.4.6.zip"), QStringLiteral("MagicLib"),
                                     QStringLiteral("1.4.0")),
                               std::nullopt, QStringLiteral("1.4.0"), QUrl(QStringLiteral("https://example.com/files/MagicLib-1.4.6.zip")),
                               false, std::nullopt};
        // This is the one entry with an error text, which has 404 filled in. It has no id, name or
        // version, and its address ends in .version, so it counts as a version file.
        ResolvedModEntry failed{entry(QStringLiteral("https://example.org/graphicslib.version"), std::nullopt, std::nullopt),
                                std::nullopt, std::nullopt, QUrl(QStringLiteral("https://example.org/graphicslib.version")), false,
                                appText("links.error.fetchStatus"_msg).arg(404)};
        // The true flag is what sets this entry apart as already installed; the other three pass
        // false.
        ResolvedModEntry lazy{entry(QStringLiteral("https://example.com/files/LazyLib.zip"), QStringLiteral("lw_lazylib"),
                                    QStringLiteral("2.8")),
                              std::nullopt, QStringLiteral("2.8"), QUrl(QStringLiteral("https://example.com/files/LazyLib.zip")),
                              true, std::nullopt};
        // The main mod goes in the first list and its dependencies in the second, in the order
        // installed, failed, to install.
        auto data = std::make_shared<DeepLinkConfirmValue>(DeepLinkConfirmData{{main}, {lazy, failed, magic}});
        auto* dialog = new DeepLinkConfirmationDialog(data, &container, window);
        // open() shows the dialog modal to its window and returns at once, so the function can
        // report true while the dialog is still up.
        dialog->open();
        return true;
    }
    if (name == QLatin1String("delete")) {
        QDialog* dialog = buildDeleteModFoldersDialog();
        // The builder returns a dialog without a parent. setParent with the window alone would
        // clear the window flags and turn the dialog into a plain child widget, so its own flags
        // are passed back in. It also hides the widget, so open() has to come after.
        dialog->setParent(window, dialog->windowFlags());
        dialog->open();
        return true;
    }
    if (name == QLatin1String("categories")) {
        // The popup once the store has loaded, with a few categories given icons and one row's
        // icon picker open.
        CategoryManagementPopup* popup = showCategoryManagementPopup(window, container);
        QObject::connect(new QTimer(popup), &QTimer::timeout, popup, [popup, &container] {
            // Each tick does nothing until the store has a value. Once the picker is open its
            // category id is set, so later ticks stop here too and the icons aren't assigned
            // again.
            if (!container.read(categoryManagerProvider).valueOrNull() || popup->iconPickerCategoryId()) return;
            const QList<CategoryIcon> icons = allCategoryIcons();
            const QList<Category> categories = container.notifier(categoryManagerProvider).getAllCategories();
            for (int i = 0; i < 4 && i < categories.size(); ++i) {
                CategoryChanges changes;
                // Steps of seven spread the picks over the palette: rows 0 to 3 get icons 0, 7, 14
                // and 21. The palette must therefore hold at least 22 icons when there are four or
                // more categories.
                changes.icon = icons[i * 7];
                container.notifier(categoryManagerProvider).updateCategory(categories[i].id, changes);
            }
            // A toggle is enough to open the picker, because the check at the top of the callback
            // has made sure that none is open.
            popup->toggleIconPicker(categories[1].id);
        });
        popup->findChild<QTimer*>()->start(200);
        return true;
    }
    // Names not handled above go on from here. The game version is set before the dialogs below
    // are built, and it differs from both sample mods, which are made for 0.97a-RC11 and 0.95.1a.
    container.notifier(appSettings).update([](const Settings& settings) {
        Settings changed = settings;
        changed.lastStarsectorVersion = QStringLiteral("0.98a-RC8");
        return changed;
    });

    // Owned by the window, so the server keeps answering for as long as the window exists, well
    // after this function has returned.
    auto* server = new QTcpServer(window);
    // No port is given, so the system picks a free one, and several galleries can run side by
    // side.
    server->listen(QHostAddress::LocalHost);
    QObject::connect(server, &QTcpServer::newConnection, server, [server] {
        // One signal may stand for several waiting connections, so the queue is emptied until it
        // returns null.
        while (QTcpSocket* socket = server->nextPendingConnection()) {
            QObject::connect(socket, &QTcpSocket::readyRead, socket, [socket] {
                // Only the request text decides the answer. A request for /releases gets an empty
                // JSON list of two bytes, and one under /raw/ gets the sample changelog.
                const bool releases = socket->readAll().contains("/releases");
                const QByteArray body = releases ? QByteArray("[]") : sampleChangelog;
                // Content-Length is the size of the byte array, so it counts bytes and stays right
                // for text outside ASCII.
                socket->write("HTTP/1.1 200 OK\r\nContent-Type: " +
                              QByteArray(releases ? "application/json" : "text/plain; charset=utf-8") +
                              "\r\nConnection: close\r\nContent-Length: " + QByteArray::number(body.size()) +
                              "\r\n\r\n" + body);
                // Qt closes the socket only after the pending bytes are written, so the answer
                // isn't cut off.
                socket->disconnectFromHost();
            });
        }
    });
    // The port is known only after listen(), so the address can't be built earlier.
    const QString base = QStringLiteral("http://127.0.0.1:%1/").arg(server->serverPort());
    // The source has to point at the local server before the changelog dialog is opened below.
    container.notifier(changelogSourceProvider).set({base + QStringLiteral("releases"), base + QStringLiteral("raw/")});

    const ModVariant lazy = previewVariant(QStringLiteral("lw_lazylib"), QStringLiteral("LazyLib"), QStringLiteral("2.8b"),
                                           QStringLiteral("0.97a-RC11"));
    // The angle brackets belong to the name. A label that read it as rich text would not show it
    // as written.
    const ModVariant portraits = previewVariant(QStringLiteral("portraits"), QStringLiteral("Portrait Pack <Extra>"),
                                                QStringLiteral("1.2"), QStringLiteral("0.95.1a"));
    if (name == QLatin1String("changelog")) {
        showHalyxChangelogDialog(container, window, Version::parse(QStringLiteral("1.7.0")));
    } else if (name == QLatin1String("debug")) {
        // A copy that differs from the 2.8b variant only in its version, so that the mod has two
        // variants to show.
        ModVariant older = lazy;
        older.modInfo.version = Version::parse(QStringLiteral("2.7"));
        showDebugViewDialog(container, window, Mod(lazy.modInfo.id, true, {older, lazy}));
    } else if (name == QLatin1String("force") || name == QLatin1String("force-one")) {
        // Exactly one of the two optionals is filled: "force-one" passes the single variant,
        // "force" passes the list of two mods.
        const bool one = name == QLatin1String("force-one");
        auto* dialog = new ForceGameVersionWarningDialog(
            container, one ? std::optional<ModVariant>(portraits) : std::nullopt,
            one ? std::nullopt
                : std::optional<QList<Mod>>(QList<Mod>{Mod(lazy.modInfo.id, true, {lazy}),
                                                       Mod(portraits.modInfo.id, true, {portraits})}),
            window);
        dialog->open();
    } else {
        return false;
    }
    return true;
}
