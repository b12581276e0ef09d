/*
 * Lays out every defined icon in a grid, each beside its name, and keeps the pictures in step with
 * the theme. Each picture gets a function that redraws it, which is registered with the
 * container's theme, or with the application palette when there is no container.
 */
#include "gallery_sections.h"

#include "widgets/controls/toolbar_style.h"
#include "widgets/icons/halyx_icons.h"
#include "widgets/controls/theme_applier.h"

#include <QGridLayout>
#include <QLabel>
#include <QWidget>

// Every icon the program uses, each with its name, in the theme's icon colour.
QWidget* buildIconSection(const GalleryOptions& options) {
    auto* section = new QWidget;
    auto* grid = new QGridLayout(section);
    grid->setHorizontalSpacing(12);
    grid->setVerticalSpacing(6);
    constexpr int columns = 8;
    constexpr int iconSize = 24;
    static const QString assetFolder = QStringLiteral("assets/images/");
    int index = 0;
    for (const HalyxIconDefinition& definition : halyxIconDefinitions()) {
        auto* picture = new QLabel;
        picture->setFixedSize(iconSize, iconSize);
        auto* name = new QLabel(definition.name.startsWith(assetFolder) ? definition.name.mid(assetFolder.size())
                                                                         : definition.name);
        name->setTextFormat(Qt::PlainText);
        name->setToolTip(definition.name);
        QFont small = name->font();
        small.setPixelSize(11);
        name->setFont(small);
        // Captures by value, since it runs again on colour changes, long after this loop pass has
        // ended.
        auto apply = [picture, iconName = definition.name, container = options.container] {
            const QColor color = container ? toolbarColors(*container).icon : picture->palette().color(QPalette::ButtonText);
            picture->setPixmap(halyxIconPixmap(iconName, color, iconSize, picture->devicePixelRatioF()));
        };
        if (options.container) {
            followThemeColors(*options.container, picture, apply);
        } else {
            followAppPalette(picture, apply);
        }
        const int row = index / columns;
        // Each icon takes two grid columns: index 9 lands in row 1, with its picture in column 2
        // and its name in column 3.
        const int column = (index % columns) * 2;
        grid->addWidget(picture, row, column);
        grid->addWidget(name, row, column + 1);
        ++index;
    }
    // Columns 0 to 15 are in use, so the empty column 16 takes the spare width.
    grid->setColumnStretch(columns * 2, 1);
    return section;
}
