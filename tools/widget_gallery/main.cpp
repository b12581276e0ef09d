// halyx_widget_gallery [--theme <id>] [--language en|zh] [--open-menu] [--show-tooltip]
//                      [--dialog delete|force|force-one|changelog|debug]
// Every shared control in one window, in the theme of that id (the fallback theme without one).

#include "gallery_sections.h"

#include "l10n/app_localizations.h"
#include "themes/theme_conversion.h"
#include "themes/theme_loading.h"
#include "utils/state/provider_container.h"
#include "widgets/theme_applier.h"

#include <QApplication>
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

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    prepareGamePathsSection();
    QCommandLineParser parser;
    const QCommandLineOption themeOption(QStringLiteral("theme"), QStringLiteral("Theme id."), QStringLiteral("id"));
    const QCommandLineOption menuOption(QStringLiteral("open-menu"), QStringLiteral("Open the menu and a submenu."));
    const QCommandLineOption tooltipOption(QStringLiteral("show-tooltip"), QStringLiteral("Show a tooltip."));
    const QCommandLineOption languageOption(QStringLiteral("language"), QStringLiteral("en or zh."), QStringLiteral("code"));
    const QCommandLineOption dialogOption(QStringLiteral("dialog"),
                                          QStringLiteral("Show one dialog alone: delete, force, force-one, changelog or debug."),
                                          QStringLiteral("name"));
    parser.addOptions({themeOption, menuOption, tooltipOption, languageOption, dialogOption});
    parser.process(app);
    SyncAppLocalizationsDelegate::load(QLocale(parser.value(languageOption) == QLatin1String("zh") ? QLocale::Chinese
                                                                                                   : QLocale::English));

    const ThemeMap themes = loadBuiltInThemes();
    applyThemeToApplication(convertToThemeData(themeOrFallback(themes, parser.value(themeOption))));

    ProviderContainer container;
    GalleryOptions options;
    options.container = &container;
    options.openMenu = parser.isSet(menuOption);
    options.showTooltip = parser.isSet(tooltipOption);

    if (parser.isSet(dialogOption)) {
        QWidget window;
        window.setWindowTitle(QStringLiteral("Halyx widget gallery"));
        window.resize(1100, 1000);
        window.show();
        if (!showGalleryDialog(parser.value(dialogOption), container, &window)) parser.showHelp(2);
        return app.exec();
    }

    QWidget window;
    window.setWindowTitle(QStringLiteral("Halyx widget gallery"));
    auto* outer = new QVBoxLayout(&window);
    auto* scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    outer->addWidget(scroll);
    auto* content = new QWidget;
    auto* grid = new QGridLayout(content);
    const std::pair<const char*, QWidget* (*)(const GalleryOptions&)> sections[] = {
        {"Menus", buildMenuSection},       {"Tooltips", buildTooltipSection}, {"Controls", buildControlSection},
        {"Layout and editing", buildLayoutSection}, {"Game paths", buildGamePathsSection},
        {"Icons", buildIconSection},
    };
    int index = 0;
    for (const auto& [title, build] : sections) {
        auto* box = new QGroupBox(QString::fromLatin1(title));
        auto* boxLayout = new QVBoxLayout(box);
        boxLayout->addWidget(build(options));
        // The last section, alone on its row, takes the whole width.
        const bool alone = index == static_cast<int>(std::size(sections)) - 1 && index % 2 == 0;
        grid->addWidget(box, index / 2, index % 2, 1, alone ? 2 : 1);
        ++index;
    }
    scroll->setWidget(content);
    // As large as the content wants, within the screen: scrolled only on a small screen.
    const QSize wanted = content->sizeHint() + QSize(40, 40);
    const QSize room = QGuiApplication::primaryScreen()->availableSize();
    window.resize(std::min(wanted.width(), room.width()), std::min(wanted.height(), room.height()));
    window.show();
    return app.exec();
}
