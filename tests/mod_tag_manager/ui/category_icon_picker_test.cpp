/*
 * Drives the icon picker dialog without showing it: text goes into the search field, and the
 * filtered tiles, the models behind the two views and the answer callback are read back. One query
 * filters the SVG tiles and the Material tiles alike, and the views' models follow the filtered
 * lists row for row. The remaining tests cover the display names, the mark on the current icon,
 * and the difference between answering "no icon" and giving no answer.
 */
#include "mod_tag_manager/ui/category_icon_picker.h"

#include "mod_tag_manager/category_icon_palette.h"
#include "models/mod.h"
#include "support/test_support.h"

#include <QAbstractItemModel>
#include <QHash>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>

#include <gtest/gtest.h>

#include <memory>

namespace {

// Keeps the order of the tiles, so comparing the result with a list checks their order as well as
// their names.
QStringList pickerTooltips(const QList<CategoryIconTileModel::Tile>& tiles) {
    QStringList names;
    for (const CategoryIconTileModel::Tile& tile : tiles) names.append(tile.tooltip);
    return names;
}

// Builds a dialog for a fixed mod. By default it has no current icon and an empty callback, which
// is enough for tests that never choose anything.
std::unique_ptr<CategoryIconPickerDialog> picker(std::optional<CategoryIcon> current = std::nullopt,
                                                 CategoryIconPickerDialog::Chosen chosen = {}) {
    return std::make_unique<CategoryIconPickerDialog>(std::move(current), Mod(QStringLiteral("lazylib"), false, {}),
                                                      std::move(chosen));
}

TEST(CategoryIconPicker, SvgDisplayNamesDropThePathThePrefixAndTheEnding) {
    EXPECT_EQ(svgIconDisplayName(QStringLiteral("assets/images/icon-account-box-outline.svg")), "account box outline");
    EXPECT_EQ(svgIconDisplayName(QStringLiteral("icon-death-star.svg")), "death star");
    // Only the first "icon-" goes.
    EXPECT_EQ(svgIconDisplayName(QStringLiteral("a/b/icon-icon-x.svg")), "icon x");
}

TEST(CategoryIconPicker, SearchIsALowerCaseTrimmedSubstringOfTheNamesWithBlanksForUnderscores) {
    ScopedAppLanguage english{QLocale::English};
    auto dialog = picker();
    // The number of SVG icons offered without a query. Adding or removing one means changing it
    // here and at the end of this test.
    ASSERT_EQ(dialog->filteredSvgIcons().size(), 101);
    ASSERT_EQ(dialog->filteredMaterialIcons().size(), allMaterialIconEntries().size());
    ASSERT_GT(allMaterialIconEntries().size(), 1000);

    dialog->searchField()->setText(QStringLiteral("Arrow "));
    EXPECT_EQ(dialog->searchQuery(), "arrow");
    EXPECT_EQ(pickerTooltips(dialog->filteredSvgIcons()),
              (QStringList{"arrow down", "arrow split vertical", "arrow up"}));
    QStringList expected;
    for (const MaterialIconEntry& entry : allMaterialIconEntries()) {
        // Matching the raw name is enough here because "arrow" holds neither a blank nor an
        // underscore. The expected text still needs the replacement, since tiles show "arrow back"
        // for arrow_back.
        if (entry.name.contains(QStringLiteral("arrow"))) expected.append(QString(entry.name).replace('_', ' '));
    }
    EXPECT_FALSE(expected.isEmpty());
    EXPECT_EQ(pickerTooltips(dialog->filteredMaterialIcons()), expected);
    EXPECT_EQ(dialog->materialView()->model()->rowCount(), expected.size());

    // A further blank trims to the same query: nothing is rebuilt.
    const int rebuilds = dialog->rebuilds();
    // The field's text really changes here, so its change signal fires. The rebuild count shows
    // that the dialog compares the trimmed query and not the typed text.
    dialog->searchField()->setText(QStringLiteral("Arrow  "));
    EXPECT_EQ(dialog->rebuilds(), rebuilds);

    // Names are searched in their displayed form, so an underscore typed by the user matches
    // nothing while a blank does.
    dialog->searchField()->setText(QStringLiteral("arrow_back"));
    EXPECT_TRUE(dialog->filteredMaterialIcons().isEmpty());
    dialog->searchField()->setText(QStringLiteral("arrow back"));
    EXPECT_TRUE(pickerTooltips(dialog->filteredMaterialIcons()).contains("arrow back"));

    dialog->searchField()->setText(QStringLiteral("zzzz no such icon"));
    EXPECT_TRUE(dialog->filteredSvgIcons().isEmpty());
    EXPECT_TRUE(dialog->filteredMaterialIcons().isEmpty());

    dialog->searchField()->clear();
    EXPECT_EQ(dialog->filteredSvgIcons().size(), 101);
    EXPECT_EQ(dialog->filteredMaterialIcons().size(), allMaterialIconEntries().size());
}

TEST(CategoryIconPicker, EveryNameOfTheCurrentGlyphIsMarked) {
    // A glyph the catalogue lists under two names.
    QHash<char32_t, QStringList> names;
    // Names are gathered in catalogue order, which is also the row order of the unfiltered view,
    // so the two lists can be compared directly at the end.
    for (const MaterialIconEntry& entry : allMaterialIconEntries()) names[entry.codePoint].append(entry.name);
    char32_t shared = 0;
    // QHash has no fixed iteration order, so the glyph picked may differ between runs. Any glyph
    // with exactly two names will do, and 0 stands for none found.
    for (auto it = names.begin(); it != names.end(); ++it) {
        if (it.value().size() == 2) {
            shared = it.key();
            break;
        }
    }
    ASSERT_NE(shared, 0U);
    auto dialog = picker(CategoryIcon::material(shared));
    QAbstractItemModel* model = dialog->materialView()->model();
    QStringList marked;
    // No search is set, so a row of the model and the same index of filteredMaterialIcons() mean
    // the same tile.
    for (int row = 0; row < model->rowCount(); ++row) {
        if (model->index(row, 0).data(CategoryIconTileModel::currentRole).toBool())
            marked.append(dialog->filteredMaterialIcons()[row].tooltip);
    }
    QStringList expected = names.value(shared);
    for (QString& name : expected) name.replace('_', ' ');
    EXPECT_EQ(marked, expected);
    QAbstractItemModel* svgModel = dialog->svgView()->model();
    // A current Material icon must leave the SVG tiles unmarked.
    for (int row = 0; row < svgModel->rowCount(); ++row) {
        EXPECT_FALSE(svgModel->index(row, 0).data(CategoryIconTileModel::currentRole).toBool());
    }
}

TEST(CategoryIconPicker, ATileOrNoIconAnswersOnceAndADismissalNotAtAll) {
    ScopedAppLanguage english{QLocale::English};
    // Declared before the dialogs because the callback they hold refers to this list, which must
    // outlive them.
    QList<std::optional<CategoryIcon>> answers;
    const auto record = [&](std::optional<CategoryIcon> icon) { answers.append(icon); };

    auto tile = picker(std::nullopt, record);
    // Narrows the view to a single tile, so that row 0 is known to be the death star icon.
    tile->searchField()->setText(QStringLiteral("death star"));
    ASSERT_EQ(tile->svgView()->model()->rowCount(), 1);
    // Emitting the signal directly needs no laid-out or visible view, unlike a simulated mouse
    // click.
    emit tile->svgView()->clicked(tile->svgView()->model()->index(0, 0));
    ASSERT_EQ(answers.size(), 1);
    EXPECT_EQ(answers[0], CategoryIcon::svg(QStringLiteral("assets/images/icon-death-star.svg")));

    auto none = picker(CategoryIcon::svg(QStringLiteral("assets/images/icon-death-star.svg")), record);
    QPushButton* noIcon = none->findChild<QPushButton*>(QStringLiteral("noIcon"));
    ASSERT_TRUE(noIcon);
    EXPECT_EQ(noIcon->text(), "No Icon");
    noIcon->click();
    ASSERT_EQ(answers.size(), 2);
    // "No Icon" is an answer whose value is empty. The dismissal below adds no answer at all, so a
    // caller can tell "remove the icon" from "leave it as it is".
    EXPECT_FALSE(answers[1]);

    auto dismissed = picker(std::nullopt, record);
    dismissed->reject();
    EXPECT_EQ(answers.size(), 2);
}

}  // namespace
