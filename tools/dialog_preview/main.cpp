// halyx_dialog_preview --show force|force-one|changelog|debug [--theme <id>] [--language en|zh]
// One shared dialog over an empty window, with sample mods and a sample changelog served from
// 127.0.0.1. Its settings live in a temporary folder.

#include "halyx/changelog/changelog_notifier.h"
#include "halyx/changelog/ui/changelog_dialog.h"
#include "halyx/settings/app_settings_notifier.h"
#include "halyx/settings/settings.h"
#include "l10n/app_localizations.h"
#include "mod_manager/ui/debug_info_view.h"
#include "mod_manager/ui/force_game_version_warning_dialog.h"
#include "themes/theme_conversion.h"
#include "themes/theme_loading.h"
#include "utils/constants.h"
#include "utils/state/provider_container.h"
#include "widgets/theme_applier.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>

namespace {

// Three versions, newest first: 1.7.0, which main() gives to the changelog dialog, has a newer
// section above it and an older one below.
const QByteArray sampleChangelog =
    "# 1.7.1\n\n- The changelog opens at the version you run.\n- Forcing a game version asks first.\n\n"
    "# 1.7.0\n\n## Added\n\n- **Debug info** for every installed version of a mod.\n- Version chips that jump to a "
    "section.\n\n## Fixed\n\n- A failed force no longer hides the error. See [the forum](https://example.org).\n\n"
    "# 1.6.0\n\n- First release with the mods page.\n";

// The folder is only a text put together from name and version, such as "LazyLib-2.8b" at its end;
// nothing is created on disk.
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

// The order of the steps matters: language and theme are in place before a widget is built, the
// settings folder is redirected before the container exists, and the changelog source is set
// before a dialog can ask for it. The server answers from the event loop, so nothing is served
// until exec() runs.
int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QCommandLineParser parser;
    const QCommandLineOption showOption(QStringLiteral("show"), QStringLiteral("force, force-one, changelog or debug."),
                                        QStringLiteral("dialog"));
    const QCommandLineOption themeOption(QStringLiteral("theme"), QStringLiteral("Theme id."), QStringLiteral("id"));
    const QCommandLineOption languageOption(QStringLiteral("language"), QStringLiteral("en or zh."), QStringLiteral("code"));
    parser.addOptions({showOption, themeOption, languageOption});
    parser.process(app);
    // Anything but "zh", a missing option included, gives English.
    SyncAppLocalizationsDelegate::load(QLocale(parser.value(languageOption) == QLatin1String("zh") ? QLocale::Chinese
                                                                                                   : QLocale::English));
    const ThemeMap themes = loadBuiltInThemes();
    applyThemeToApplication(convertToThemeData(themeOrFallback(themes, parser.value(themeOption))));

    // Declared before the container and so destroyed after it: the folder is removed only once
    // nothing in the container can write to it.
    QTemporaryDir config;
    Constants::setConfigDataFolderPath(config.path());
    ProviderContainer container;
    // The current settings come in as const, so a changed copy is returned. The version differs
    // from those of both sample mods, 0.97a-RC11 and 0.95.1a, which gives the force dialog
    // something to warn about.
    container.notifier(appSettings).update([](const Settings& settings) {
        Settings changed = settings;
        changed.lastStarsectorVersion = QStringLiteral("0.98a-RC8");
        return changed;
    });

    QTcpServer server;
    // No port is given, so the system picks a free one; serverPort() is known only after this
    // call.
    server.listen(QHostAddress::LocalHost);
    QObject::connect(&server, &QTcpServer::newConnection, &server, [&server] {
        // Takes all the connections that are waiting; nextPendingConnection() returns null when
        // none is left.
        while (QTcpSocket* socket = server.nextPendingConnection()) {
            QObject::connect(socket, &QTcpSocket::readyRead, socket, [socket] {
                // The path alone decides the answer: "/releases" gets an empty JSON list, anything
                // else the sample changelog.
                const bool releases = socket->readAll().contains("/releases");
                const QByteArray body = releases ? QByteArray("[]") : sampleChangelog;
                // The length counts the bytes of the UTF-8 body, as HTTP asks.
                // disconnectFromHost() below sends what is still waiting to be written before it
                // closes, so the answer is not cut short.
                socket->write("HTTP/1.1 200 OK\r\nContent-Type: " +
                              QByteArray(releases ? "application/json" : "text/plain; charset=utf-8") +
                              "\r\nConnection: close\r\nContent-Length: " + QByteArray::number(body.size()) + "\r\n\r\n" + body);
                socket->disconnectFromHost();
            });
        }
    });
    const QString base = QStringLiteral("http://127.0.0.1:%1/").arg(server.serverPort());
    container.notifier(changelogSourceProvider).set({base + QStringLiteral("releases"), base + QStringLiteral("raw/")});

    // Declared after the container, so the window and the dialog it owns are destroyed while the
    // container they use still exists.
    QWidget window;
    window.setWindowTitle(QStringLiteral("Halyx dialog preview"));
    window.resize(1100, 1000);
    window.show();

    const ModVariant lazy = previewVariant(QStringLiteral("lw_lazylib"), QStringLiteral("LazyLib"), QStringLiteral("2.8b"),
                                           QStringLiteral("0.97a-RC11"));
    // The angle brackets show whether a dialog prints the name as it is: read as rich text,
    // "<Extra>" would vanish like a tag.
    const ModVariant portraits = previewVariant(QStringLiteral("portraits"), QStringLiteral("Portrait Pack <Extra>"),
                                                QStringLiteral("1.2"), QStringLiteral("0.95.1a"));
    const QString shown = parser.value(showOption);
    if (shown == QLatin1String("changelog")) {
        showHalyxChangelogDialog(container, &window, Version::parse(QStringLiteral("1.7.0")));
    } else if (shown == QLatin1String("debug")) {
        // A copy with another version number gives the mod two installed versions under one id.
        ModVariant older = lazy;
        older.modInfo.version = Version::parse(QStringLiteral("2.7"));
        showDebugViewDialog(container, &window, Mod(lazy.modInfo.id, true, {older, lazy}));
    } else {
        // Any other value, or none, ends up here and opens the form for a list of mods. Exactly
        // one of the two optionals is filled: the single variant for "force-one", the list of two
        // mods otherwise.
        const bool one = shown == QLatin1String("force-one");
        auto* dialog = new ForceGameVersionWarningDialog(
            container, one ? std::optional<ModVariant>(portraits) : std::nullopt,
            one ? std::nullopt
                : std::optional<QList<Mod>>(QList<Mod>{Mod(lazy.modInfo.id, true, {lazy}),
                                                       Mod(portraits.modInfo.id, true, {portraits})}),
            &window);
        // open() returns at once, unlike exec() of a dialog, so the program goes on to its own
        // event loop.
        dialog->open();
    }
    return app.exec();
}
