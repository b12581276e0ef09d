// halyx_widget_gallery [--theme <id>] [--language en|zh] [--open-menu] [--show-tooltip]
//                      [--dialog delete|force|force-one|changelog|debug|categories|precheck|vmparams|install-link]
//                      [--grid] [--audit] [--toasts] [--launch] [--activity] [--mods-page author|category|...]
//                      [--side-panel] [--settings-page] [--settings-debug top|end] [--filters]
//                      [--blueprint <mod folder>,<hull id>] [--weapon-dialog <mod folder>,<weapon id>]
//                      [--portraits-page viewer|replacer,<fixture mods folder>] [--save-png <file>]
//                      [--hullmods-page <mods folder> [--hullmod-dialog]] [--weapons-page <mods folder>]
//                      [--shot <png file> [--shot-delay <ms>]] [--ship-card <game folder>,<hull id>]
//                      [--factions-page <mods folder>,gallery|grid|spawn|profile]
//                      [--ships-page <mods folder> [--ship-dialog]] [--live-theme <id>]
// Every shared control in one window, in the theme of that id (the fallback theme without one).

#include "gallery_sections.h"

#include "halyx/settings/app_settings_notifier.h"
#include "halyx/settings/settings.h"
#include "halyx/settings/ui/settings_page.h"
#include "l10n/app_localizations.h"
#include "themes/theme_conversion.h"
#include "themes/theme_loading.h"
#include "themes/theme_manager.h"
#include "ui/page_parts.h"
#include "utils/state/provider_container.h"
#include "widgets/controls/theme_applier.h"
#include "widgets/plain_text_guard.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QTimer>
#include <QCommandLineParser>
#include <QDialog>
#include <QGridLayout>
#include <QGuiApplication>
#include <QGroupBox>
#include <QScreen>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>
#include <memory>

// Declares and parses the options, loads language and theme, then shows one view and returns the
// exit code of its event loop. When several view options are given, the order of the checks below
// decides, not the order on the command line: "--grid --toasts" shows the toasts. The whole
// gallery at the end comes up only when no check has returned before it.
int main(int argc, char** argv) {
    // Must come first: Qt allows no widget before the application object exists.
    QApplication app(argc, argv);
    installPlainTextGuard(app);
    // Runs ahead of the container, the settings update and every page below. Keep code that reads
    // or changes settings after it.
    prepareGamePathsSection();
    QCommandLineParser parser;
    // The third argument names a value and makes the option take one. Options without it are plain
    // switches, asked only with isSet. The objects stay in scope because they are also the keys
    // for isSet and value further down.
    const QCommandLineOption themeOption(QStringLiteral("theme"), QStringLiteral("Theme id."), QStringLiteral("id"));
    const QCommandLineOption menuOption(QStringLiteral("open-menu"), QStringLiteral("Open the menu and a submenu."));
    const QCommandLineOption tooltipOption(QStringLiteral("show-tooltip"), QStringLiteral("Show a tooltip."));
    const QCommandLineOption languageOption(QStringLiteral("language"), QStringLiteral("en or zh."), QStringLiteral("code"));
    // The name is checked by showGalleryDialog and not by the parser, so a wrong one is noticed
    // only after the window has been shown.
    const QCommandLineOption dialogOption(QStringLiteral("dialog"),
                                          QStringLiteral("Show one dialog alone: delete, force, force-one, changelog, debug, categories, "
                                                                         "precheck or vmparams."),
                                          QStringLiteral("name"));
    const QCommandLineOption gridOption(QStringLiteral("grid"),
                                        QStringLiteral("Show the data grid demo: 800 made-up ships, scrolled sideways, two rows checked."));
    const QCommandLineOption auditOption(QStringLiteral("audit"),
                                         QStringLiteral("Show the audit page alone over a made-up log."));
    const QCommandLineOption toastsOption(QStringLiteral("toasts"),
                                          QStringLiteral("Show the download toast in each of its states."));
    const QCommandLineOption launchOption(QStringLiteral("launch"),
                                          QStringLiteral("Show the launch controls and the RAM card over a made-up game."));
    const QCommandLineOption modsPageOption(QStringLiteral("mods-page"),
                                            QStringLiteral("Show the mods page over made-up mods, grouped by this key."),
                                            QStringLiteral("grouping"));
    const QCommandLineOption sidePanelOption(QStringLiteral("side-panel"),
                                             QStringLiteral("With --mods-page: open the side panel on a mod."));
    const QCommandLineOption activityOption(QStringLiteral("activity"),
                                            QStringLiteral("Show the pinned activity panel and the update toast."));
    const QCommandLineOption settingsPageOption(QStringLiteral("settings-page"),
                                                QStringLiteral("Show the settings page over the gallery's made-up game folder."));
    const QCommandLineOption settingsDebugOption(QStringLiteral("settings-debug"),
                                                 QStringLiteral("Show the settings page's debug section, at its top or end."),
                                                 QStringLiteral("part"));
    const QCommandLineOption filtersOption(
        QStringLiteral("filters"), QStringLiteral("Show the filters panel and the search bar over made-up ships."));
    const QCommandLineOption blueprintOption(QStringLiteral("blueprint"),
                                             QStringLiteral("A ship's blueprint: a mod folder and a hull id."),
                                             QStringLiteral("folder,hull"));
    // Each option has to be added before the parser's process call, or it is refused as unknown
    // when given. The order of adding does not matter for the parsing.
    parser.addOption(blueprintOption);
    const QCommandLineOption vramOption(
        QStringLiteral("vram-page"),
        QStringLiteral("The VRAM page after a scan: bar|pie|breakdown,<mods folder>[,<png>]."), QStringLiteral("view"));
    parser.addOption(vramOption);
    const QCommandLineOption weaponDialogOption(
        QStringLiteral("weapon-dialog"), QStringLiteral("A weapon's details dialog: a mod folder and a weapon id."),
        QStringLiteral("folder,weapon"));
    parser.addOption(weaponDialogOption);
    const QCommandLineOption portraitsOption(QStringLiteral("portraits-page"),
                                             QStringLiteral("The portraits page in a mode over copies of real mods."),
                                             QStringLiteral("mode,folder"));
    // Handed to the portraits page builder alone; the other pages use the shot option for their
    // picture.
    const QCommandLineOption savePngOption(QStringLiteral("save-png"),
                                           QStringLiteral("With --portraits-page: save the window there and quit."),
                                           QStringLiteral("file"));
    parser.addOptions({portraitsOption, savePngOption});
    // Read only in the dialog branch; with another view it has no effect.
    const QCommandLineOption grabOption(
        QStringLiteral("grab"), QStringLiteral("With --dialog forum-post: save the dialog's picture here, then quit."),
        QStringLiteral("file"));
    parser.addOption(grabOption);
    const QCommandLineOption hullmodsPageOption(
        QStringLiteral("hullmods-page"), QStringLiteral("The hull mods page over copies of the mods in a folder."),
        QStringLiteral("folder"));
    const QCommandLineOption hullmodDialogOption(QStringLiteral("hullmod-dialog"),
                                                 QStringLiteral("With --hullmods-page: open a hull mod's details."));
    const QCommandLineOption shotOption(QStringLiteral("shot"),
                                        QStringLiteral("Save the window (and any dialog over it) as a PNG, then quit."),
                                        QStringLiteral("file"));
    // The fourth argument is the default, so reading this option gives "3000" when it is not on
    // the command line.
    const QCommandLineOption shotDelayOption(QStringLiteral("shot-delay"),
                                             QStringLiteral("With --shot: how long to wait first, in ms."),
                                             QStringLiteral("ms"), QStringLiteral("3000"));
    const QCommandLineOption weaponsPageOption(QStringLiteral("weapons-page"),
                                               QStringLiteral("The weapons page over copies of the mods in a folder."),
                                               QStringLiteral("folder"));
    parser.addOptions({hullmodsPageOption, hullmodDialogOption, weaponsPageOption, shotOption, shotDelayOption});
    const QCommandLineOption shipCardOption(QStringLiteral("ship-card"),
                                            QStringLiteral("A ship's codex card: a game folder and a hull id."),
                                            QStringLiteral("folder,id"));
    parser.addOption(shipCardOption);
    const QCommandLineOption factionsPageOption(
        QStringLiteral("factions-page"),
        QStringLiteral("The factions page over copies of the mods in a folder, in one view."),
        QStringLiteral("folder,view"));
    parser.addOption(factionsPageOption);
    const QCommandLineOption shipsPageOption(QStringLiteral("ships-page"),
                                             QStringLiteral("The ships page over copies of the mods in a folder."),
                                             QStringLiteral("folder"));
    const QCommandLineOption shipDialogOption(QStringLiteral("ship-dialog"),
                                              QStringLiteral("With --ships-page: open a ship's details."));
    parser.addOptions({shipsPageOption, shipDialogOption});
    const QCommandLineOption liveThemeOption(
        QStringLiteral("live-theme"),
        QStringLiteral("With --shot: switch to this theme while the page shows, half-way through the delay."),
        QStringLiteral("id"));
    parser.addOption(liveThemeOption);
    // The last group to be added. A new option belongs above the process call that follows.
    parser.addOptions({filtersOption, themeOption, menuOption, tooltipOption, languageOption, dialogOption, gridOption,
                       auditOption, toastsOption, launchOption, modsPageOption, sidePanelOption, activityOption,
                       settingsPageOption, settingsDebugOption});
    // Ends the program with an error message by itself on an unknown option or a missing value, so
    // the code below sees only options that were declared.
    parser.process(app);
    // Loaded before the first page is built, since the sections read their texts while they build.
    // Only the exact code "zh" gives Chinese; no code, or another such as "fr", gives English.
    SyncAppLocalizationsDelegate::load(QLocale(parser.value(languageOption) == QLatin1String("zh") ? QLocale::Chinese
                                                                                                   : QLocale::English));

    // Without the theme option its value is empty, and themeOrFallback settles which theme is
    // used. The theme is applied before the pages are built because some read the palette at once,
    // as the menu section does to colour its icons.
    const ThemeMap themes = loadBuiltInThemes();
    applyThemeToApplication(convertToThemeData(themeOrFallback(themes, parser.value(themeOption))));

    // Declared ahead of the windows: locals are destroyed in reverse order, so the container
    // outlives each window and the widgets in it that hold a pointer to it.
    ProviderContainer container;
    // Widgets that read the theme from the container see the gallery's theme too (its settings
    // live in the gallery's temporary folder).
    const QString chosenTheme = themeOrFallback(themes, parser.value(themeOption)).id;
    // The function gets the current settings, changes a copy and returns that, leaving the other
    // settings as they were. The key stored is the id of the theme that was really chosen, not the
    // text from the command line.
    container.notifier(appSettings).update([chosenTheme](const Settings& settings) {
        Settings changed = settings;
        changed.themeKey = chosenTheme;
        return changed;
    });
    // What pages open of other features (menus, toasts, dialogs), as the shell gives them.
    provideFeatureParts(container);
    // Carries a pointer to the container, not a copy, so the options are good only while main
    // runs. The views below that are built from them share that one container.
    GalleryOptions options;
    options.container = &container;
    options.openMenu = parser.isSet(menuOption);
    options.showTooltip = parser.isSet(tooltipOption);

    // The window is shown first so that the dialog has a visible parent. The grab path must be set
    // before the dialog opens. For a name that is not known, showHelp prints the usage and ends
    // the process with code 2, so the event loop is never entered.
    if (parser.isSet(dialogOption)) {
        QWidget window;
        window.setWindowTitle(QStringLiteral("Halyx widget gallery"));
        window.resize(1100, 1000);
        window.show();
        setGalleryGrabPath(parser.value(grabOption));
        if (!showGalleryDialog(parser.value(dialogOption), container, &window)) parser.showHelp(2);
        return app.exec();
    }

    // The value is split at commas: "mods/a,lightgun" gives the folder "mods/a" and the id
    // "lightgun". QStringList::value gives an empty string for a part that is not there, where
    // at() would assert. The folder itself cannot contain a comma, since the rest of its path
    // would be taken for the id.
    if (parser.isSet(weaponDialogOption)) {
        const QStringList parts = parser.value(weaponDialogOption).split(QLatin1Char(','));
        QWidget window;
        window.setWindowTitle(QStringLiteral("Halyx widget gallery"));
        window.resize(760, 1000);
        window.show();
        if (!showWeaponDialogPreview(container, &window, parts.value(0), parts.value(1))) parser.showHelp(2);
        return app.exec();
    }

    // Like the branches around it, this one keeps its window on the stack. That works because exec
    // returns only when the event loop has ended, and the window is needed until then.
    if (parser.isSet(toastsOption)) {
        QWidget window;
        window.setWindowTitle(QStringLiteral("Halyx widget gallery"));
        window.resize(600, 980);
        window.show();
        showDownloadToastsPreview(container, &window);
        return app.exec();
    }

    if (parser.isSet(activityOption)) {
        QWidget window;
        window.setWindowTitle(QStringLiteral("Halyx widget gallery"));
        window.resize(1100, 960);
        window.show();
        showActivityPreview(container, &window);
        return app.exec();
    }

    // One page alone in a window of the given size, for its screenshot.
    const QString shotFile = parser.value(shotOption);
    // Text that is not a number becomes 0, and the picture is then taken as soon as the event loop
    // gets to it.
    const int shotDelay = parser.value(shotDelayOption).toInt();
    // The switch comes at half the delay: with 3000 ms the theme changes after 1500 ms, which
    // leaves as long again for the page to repaint before the picture. The timer also runs without
    // the shot option. It copies the next theme, a local of this block, but can refer to the
    // container, which lives as long as main.
    if (parser.isSet(liveThemeOption)) {
        // As the settings' theme list does: the theme manager switches and the running
        // application takes the new theme.
        followAppTheme(container, &app);
        const HalyxTheme next = themeOrFallback(themes, parser.value(liveThemeOption));
        QTimer::singleShot(shotDelay / 2, &app,
                           [&container, next] { container.notifier(AppState::themeData).switchThemes(next); });
    }
    // Runs a finished page in its own window and returns the exit code for main to pass on. The
    // layout makes the page a child of the window, so it is deleted with the window when the
    // lambda returns, after the event loop has ended. Only views shown through here react to the
    // shot option.
    const auto showAlone = [&app, &shotFile, shotDelay](QWidget* page, int width, int height) {
        QWidget window;
        window.setWindowTitle(QStringLiteral("Halyx widget gallery"));
        auto* layout = new QVBoxLayout(&window);
        layout->addWidget(page);
        window.resize(width, height);
        window.show();
        // The window is the timer's context: if it is closed and destroyed before the delay is
        // over, no picture is taken. The file name is copied into the inner lambda.
        if (!shotFile.isEmpty()) {
            // Offscreen there is no screen to capture: the window and its dialogs draw themselves.
            QTimer::singleShot(shotDelay, &window, [&window, &app, file = shotFile] {
                // The size is in logical pixels, so the picture comes out the same on a scaled
                // screen. A new QImage holds undefined pixels, hence the fill before anything is
                // drawn.
                QImage shot(window.size(), QImage::Format_ARGB32);
                shot.fill(window.palette().window().color());
                QPainter painter(&shot);
                // Draws the window with its child widgets but without its dialogs, which are
                // windows of their own and follow in the loop.
                window.render(&painter);
                // The search goes through all levels of children, so a dialog opened by a widget
                // deep in the page is found too, as long as its parents lead up to this window.
                for (QDialog* dialog : window.findChildren<QDialog*>()) {
                    if (!dialog->isVisible()) continue;
                    // Centres the dialog whatever its place on screen: 600 wide in a window of
                    // 1400, it starts at x = 400. A dialog larger than the window gets a negative
                    // offset and is cut on both sides.
                    const QPoint at((window.width() - dialog->width()) / 2, (window.height() - dialog->height()) / 2);
                    // Darkens all that is drawn so far, with black at 110 of 255, before the
                    // dialog goes on top. With two visible dialogs the first is darkened under the
                    // second.
                    painter.fillRect(QRect(QPoint(), window.size()), QColor(0, 0, 0, 110));
                    dialog->render(&painter, at);
                }
                // The painter has to let go of the image before it is saved. Quitting then ends
                // the exec call below, and with it the program.
                painter.end();
                shot.save(file);
                app.quit();
            });
        }
        return app.exec();
    };
    // The page is built as an argument, so it exists before its window does. The side panel switch
    // is read only here.
    if (parser.isSet(modsPageOption)) {
        return showAlone(buildModsPagePreview(options, parser.value(modsPageOption), parser.isSet(sidePanelOption)), 1560,
                         900);
    }
    if (parser.isSet(settingsPageOption)) return showAlone(new SettingsPage(container, 8), 1100, 980);
    // Gets the value unsplit and takes the application too, since it does not go through
    // showAlone. Its result is the exit code.
    if (parser.isSet(vramOption)) return runVramPagePreview(app, container, parser.value(vramOption));
    // Only the exact word "end" asks for the end of the section; any other value shows its top.
    if (parser.isSet(settingsDebugOption)) {
        return showAlone(buildSettingsDebugPreview(options, parser.value(settingsDebugOption) == QLatin1String("end")), 1100,
                         980);
    }
    if (parser.isSet(filtersOption)) return showAlone(buildFiltersPreview(options), 1000, 860);
    if (parser.isSet(auditOption)) return showAlone(buildAuditPagePreview(options), 370, 540);
    if (parser.isSet(gridOption)) return showAlone(buildGridSection(options), 1000, 640);
    if (parser.isSet(launchOption)) return showAlone(buildLaunchPreview(options), 760, 760);
    // The mode comes first here and the folder second, the reverse of the factions page below.
    if (parser.isSet(portraitsOption)) {
        const QStringList parts = parser.value(portraitsOption).split(QLatin1Char(','));
        return showAlone(
            buildPortraitsPagePreview(options, parts.value(0), parts.value(1), parser.value(savePngOption)), 1500, 900);
    }
    if (parser.isSet(hullmodsPageOption)) {
        return showAlone(
            buildHullmodsPagePreview(options, parser.value(hullmodsPageOption), parser.isSet(hullmodDialogOption)),
            1400, 860);
    }
    if (parser.isSet(weaponsPageOption)) {
        return showAlone(buildWeaponsPagePreview(options, parser.value(weaponsPageOption)), 1400, 860);
    }
    if (parser.isSet(shipCardOption)) {
        const QStringList parts = parser.value(shipCardOption).split(QLatin1Char(','));
        return showAlone(buildShipCardPreview(options, parts.value(0), parts.value(1)), 820, 720);
    }
    // Folder first, then the view. Without a comma the view is passed on as an empty string.
    if (parser.isSet(factionsPageOption)) {
        const QStringList parts = parser.value(factionsPageOption).split(QLatin1Char(','));
        return showAlone(buildFactionsPagePreview(options, parts.value(0), parts.value(1)), 1400, 900);
    }
    if (parser.isSet(shipsPageOption)) {
        return showAlone(buildShipsPagePreview(options, parser.value(shipsPageOption), parser.isSet(shipDialogOption)),
                         1400, 860);
    }
    if (parser.isSet(blueprintOption)) {
        const QStringList parts = parser.value(blueprintOption).split(QLatin1Char(','));
        return showAlone(buildBlueprintPreview(options, parts.value(0), parts.value(1)), 900, 520);
    }

    QWidget window;
    window.setWindowTitle(QStringLiteral("Halyx widget gallery"));
    auto* outer = new QVBoxLayout(&window);
    auto* scroll = new QScrollArea;
    // Lets the content grow with the window instead of staying at its size hint.
    scroll->setWidgetResizable(true);
    outer->addWidget(scroll);
    auto* content = new QWidget;
    auto* grid = new QGridLayout(content);
    // The order here is the order on screen. Each builder has the same signature, so a new section
    // needs only a line in this table, placed before the icons if it is to share a row.
    const std::pair<const char*, QWidget* (*)(const GalleryOptions&)> sections[] = {
        {"Menus", buildMenuSection},       {"Tooltips", buildTooltipSection}, {"Controls", buildControlSection},
        {"Layout and editing", buildLayoutSection}, {"Game paths", buildGamePathsSection},
        {"Update icons and pictures", buildUpdateIconSection}, {"Icons", buildIconSection},
    };
    // Two sections a row; the icons, a wide table, take a row of their own.
    int row = 0;
    // With this table, Menus and Tooltips fill row 0, Controls and Layout row 1, Game paths and
    // the update icons row 2, and Icons spans both columns of row 3.
    int column = 0;
    for (const auto& [title, build] : sections) {
        auto* box = new QGroupBox(QString::fromLatin1(title));
        auto* boxLayout = new QVBoxLayout(box);
        boxLayout->addWidget(build(options));
        const bool wide = build == buildIconSection;
        // If the row is already half full, the wide section moves to the next one, as it would
        // otherwise start in column 1 and reach past the second column. With an even number of
        // sections before it, this does not happen.
        if (wide && column != 0) {
            ++row;
            column = 0;
        }
        grid->addWidget(box, row, column, 1, wide ? 2 : 1);
        // A wide section counts as two columns, so the check below starts a new row after it just
        // as after a full pair.
        column = wide ? 2 : column + 1;
        if (column == 2) {
            ++row;
            column = 0;
        }
    }
    // Set once the grid is filled, so that the size hint read next covers all the sections.
    scroll->setWidget(content);
    // As large as the content wants, within the screen: scrolled only on a small screen.
    const QSize wanted = content->sizeHint() + QSize(40, 40);
    // The available size leaves out areas such as a task bar.
    const QSize room = QGuiApplication::primaryScreen()->availableSize();
    // Each side is limited on its own: content wanting 1500 by 2200 on a screen with 1920 by 1040
    // free gets a window of 1500 by 1040 and scrolls downwards only.
    window.resize(std::min(wanted.width(), room.width()), std::min(wanted.height(), room.height()));
    window.show();
    return app.exec();
}
