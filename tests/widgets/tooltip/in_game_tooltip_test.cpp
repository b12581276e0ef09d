/*
 * Checks the building blocks of game-style tooltips: stat rows and notes, the grid that draws
 * them, descriptions with placeholders, and titles and section bands. Entries are made by small
 * helper functions, grouped into tables separated by notes, and then turned into widgets. The
 * tests find those widgets by object name and compare their text, colours and sizes. A theme
 * generated from one fixed seed colour stands behind the widget tests, so no app settings are
 * needed.
 */
#include "widgets/tooltip/in_game_tooltip.h"

#include "l10n/app_localizations.h"
#include "widgets/tooltip/text_halyx.h"

#include <QApplication>
#include <QGridLayout>
#include <QLabel>

#include <gtest/gtest.h>

namespace {

// A part of a grouped grid, written short: "table N" or "note <text>".
QString inGameTooltipPartText(const TooltipStatPart& part) {
    // A part holds either a table or a single entry, so whatever is not a table is read as an
    // entry; std::get would throw for another type.
    if (const auto* table = std::get_if<TooltipStatTable>(&part)) {
        return QStringLiteral("table %1").arg(table->size());
    }
    return QStringLiteral("note ") + std::get<TooltipStatEntry>(part).value;
}

HalyxThemeData inGameTooltipTheme() {
    HalyxThemeData theme;
    theme.colorScheme = HalyxColorScheme::fromSeed(QColor(0x2A, 0x6F, 0xDB), Brightness::dark);
    theme.textTheme = HalyxTextTheme::material();
    return theme;
}

}  // namespace

TEST(InGameTooltipTest, NotesSplitTheRowsIntoTables) {
    const TooltipStatEntry hull = tooltipRow(QStringLiteral("Hull"), QStringLiteral("8000"));
    const TooltipStatEntry armor = tooltipRow(QStringLiteral("Armor"), QStringLiteral("1500"));
    const TooltipStatEntry flux = tooltipRow(QStringLiteral("Flux"), QStringLiteral("600"));
    const TooltipStatEntry note = tooltipNote(QStringLiteral("after skills"));
    // Built in a lambda so that the entry can be const. It is a note that also has a label, and
    // the label is what makes the grouping treat it as a row.
    const TooltipStatEntry labelledNote = [] {
        TooltipStatEntry entry = tooltipNote(QStringLiteral("x"));
        entry.label = QStringLiteral("counts as a row");
        return entry;
    }();
    struct Case {
        const char* name;
        QList<TooltipStatEntry> entries;
        QStringList parts;
    };
    // Each case lists entries and the parts expected from them. Three rows, a note and two rows
    // give "table 3", the note and "table 2". A note closes the table before it, yet an empty
    // table is never made, so a note that comes first or follows another note stands alone.
    const std::vector<Case> cases{
        {"three rows, a note and two rows", {hull, armor, flux, note, hull, armor},
         {"table 3", "note after skills", "table 2"}},
        {"a note first gives no empty table", {note, hull}, {"note after skills", "table 1"}},
        {"a note last", {hull, note}, {"table 1", "note after skills"}},
        {"two notes in a row", {note, note}, {"note after skills", "note after skills"}},
        {"a spacer stays in its table", {hull, tooltipSpacer(), armor}, {"table 3"}},
        {"a note with a label is a row", {hull, labelledNote, armor}, {"table 3"}},
        {"nothing", {}, {}},
    };
    for (const Case& c : cases) {
        QStringList parts;
        for (const TooltipStatPart& part : groupTooltipStats(c.entries)) parts << inGameTooltipPartText(part);
        // The case name is printed on failure, because the loop gives all cases the same line.
        EXPECT_EQ(parts, c.parts) << c.name;
    }
}

TEST(InGameTooltipTest, RowsNotesAndTheSpacerAreMadeAsDescribed) {
    const TooltipStatEntry row = tooltipRow(QStringLiteral("Speed"), QStringLiteral("90"), QColor(Qt::red), 2);
    EXPECT_EQ(row.label, QStringLiteral("Speed"));
    EXPECT_EQ(row.color, QColor(Qt::red));
    EXPECT_EQ(row.indentLevel, 2);
    // A plain row has none of the three flags set; the grouping and the grid tell the kinds of
    // entry apart by them.
    EXPECT_FALSE(row.isNote || row.isSpacer || row.rightAlign);
    const TooltipStatEntry note = tooltipNote(QStringLiteral("in combat"), true);
    // The second argument is the right alignment. The label must stay empty, or the note would be
    // grouped as a row.
    EXPECT_TRUE(note.isNote && note.rightAlign && note.label.isEmpty());
    EXPECT_EQ(note.value, QStringLiteral("in combat"));
    const TooltipStatEntry spacer = tooltipSpacer();
    EXPECT_TRUE(spacer.isSpacer && spacer.label.isEmpty() && spacer.value.isEmpty());
}

TEST(InGameTooltipTest, TheGridDrawsTwoTablesAroundTheNoteWithGoldValues) {
    const HalyxThemeData theme = inGameTooltipTheme();
    // Three rows, a note and two rows. The note contains tags to show that they stay text, and the
    // final 160 is the width of the value column.
    std::unique_ptr<QWidget> grid(tooltipStatsGrid(
        theme,
        {tooltipRow(QStringLiteral("Hull"), QStringLiteral("8000")), tooltipRow(QStringLiteral("Armor"), QStringLiteral("1500")),
         tooltipRow(QStringLiteral("Flux"), QStringLiteral("600"), QColor(Qt::green)),
         tooltipNote(QStringLiteral("<b>after</b> skills")), tooltipRow(QStringLiteral("Speed"), QStringLiteral("90")),
         tooltipRow(QStringLiteral("A label far too long for its narrow column"), QStringLiteral("1"))},
        160));
    // With 260 in all and 160 taken by the values, at most 100 remain for the labels, so the long
    // one cannot fit.
    grid->resize(260, grid->sizeHint().height());
    grid->show();
    const QList<QWidget*> tables = grid->findChildren<QWidget*>(QStringLiteral("tooltipStatsTable"));
    ASSERT_EQ(tables.size(), 2);
    // Rows are counted per table: Hull, Armor and Flux in the first, Speed and the long label in
    // the second.
    EXPECT_EQ(static_cast<QGridLayout*>(tables[0]->layout())->rowCount(), 3);
    EXPECT_EQ(static_cast<QGridLayout*>(tables[1]->layout())->rowCount(), 2);
    auto* note = grid->findChild<QLabel*>(QStringLiteral("tooltipStatNote"));
    ASSERT_NE(note, nullptr);
    EXPECT_EQ(note->textFormat(), Qt::PlainText);
    EXPECT_TRUE(note->font().italic());
    EXPECT_GT(note->y(), tables[0]->y());
    EXPECT_LT(note->y(), tables[1]->y());

    const QList<TextHalyx*> values = grid->findChildren<TextHalyx*>(QStringLiteral("tooltipStatValue"));
    // The values come in row order across both tables, so index 0 is Hull and index 2 is Flux.
    ASSERT_EQ(values.size(), 5);
    EXPECT_EQ(values[0]->textColor(), tooltipValueGold);
    // A colour given with the row wins over the default gold.
    EXPECT_EQ(values[2]->textColor(), QColor(Qt::green));
    EXPECT_EQ(values[0]->width(), 160) << "the fixed value column";

    // The long label is cut and shows whole in a tooltip.
    TextHalyx* longLabel = grid->findChildren<TextHalyx*>(QStringLiteral("tooltipStatLabel")).last();
    ASSERT_TRUE([&] {
        // The overflow check is put off to the event loop, so events must run before its result
        // can be read. The limit of 100 passes turns a check that never ends into a failure
        // instead of a hang.
        for (int i = 0; i < 100 && longLabel->isOverflowCheckPending(); ++i) QApplication::processEvents();
        return !longLabel->isOverflowCheckPending();
    }());
    EXPECT_TRUE(longLabel->isOverflowing());
}

TEST(InGameTooltipTest, DescriptionsMarkPlaceholdersAndExplainThem) {
    const HalyxThemeData theme = inGameTooltipTheme();
    // The same options serve all three descriptions below and are changed in between, so the order
    // of the steps matters.
    DescriptionWithSubstitutionsOptions options;
    options.showPlaceholderNote = true;
    options.highlightColor = QColor(0x12, 0x34, 0x56);

    std::unique_ptr<QWidget> open(descriptionWithSubstitutions(theme, QStringLiteral("Raises speed by %s <i>."), options));
    auto* text = open->findChild<QLabel*>(QStringLiteral("descriptionText"));
    ASSERT_NE(text, nullptr);
    // The colour is written with its alpha first: 0x12, 0x34, 0x56 at full opacity becomes
    // #ff123456.
    EXPECT_TRUE(text->text().contains(QStringLiteral("#ff123456\">%s</span>"))) << "the placeholder in the highlight colour";
    EXPECT_TRUE(text->text().contains(QStringLiteral("&lt;i&gt;"))) << "the mod's text never becomes markup";
    auto* note = open->findChild<QLabel*>(QStringLiteral("placeholderNote"));
    ASSERT_NE(note, nullptr) << "a placeholder is left, so the note explains it";
    EXPECT_TRUE(note->text().contains(QStringLiteral("%s")));
    EXPECT_TRUE(note->font().italic());
    // The note is one pixel smaller than the theme's small body text.
    EXPECT_EQ(note->font().pixelSize(), theme.textTheme.style(TextStyleRole::bodySmall).pixelSize - 1);

    // A doubled percent sign stands for one literal "%", not for a placeholder. That is why no
    // note appears although the option asking for it is still on.
    std::unique_ptr<QWidget> percent(descriptionWithSubstitutions(theme, QStringLiteral("Up to 50%% more"), options));
    // The accessible name is compared because it holds the finished text without the markup of the
    // label.
    EXPECT_EQ(percent->findChild<QLabel*>(QStringLiteral("descriptionText"))->accessibleName(),
              QStringLiteral("Up to 50% more"));
    EXPECT_EQ(percent->findChild<QLabel*>(QStringLiteral("placeholderNote")), nullptr);

    // The values are split at the bar, trimmed and used in order: the first %s becomes "25%" and
    // the second "3".
    options.highlights = QStringLiteral("25% | 3");
    // Each line break is doubled, which puts an empty line between "Speed 25%" and "Range 3".
    options.doubleNewlines = true;
    std::unique_ptr<QWidget> filled(
        descriptionWithSubstitutions(theme, QStringLiteral("Speed %s\nRange %s"), options));
    EXPECT_EQ(filled->findChild<QLabel*>(QStringLiteral("descriptionText"))->accessibleName(),
              QStringLiteral("Speed 25%\n\nRange 3"));
    EXPECT_EQ(filled->findChild<QLabel*>(QStringLiteral("placeholderNote")), nullptr);
}

TEST(InGameTooltipTest, TitlesBandsAndDesignTypes) {
    const HalyxThemeData theme = inGameTooltipTheme();
    std::unique_ptr<QWidget> title(tooltipTitle(theme, QStringLiteral("<Onslaught>")));
    auto* titleLabel = qobject_cast<QLabel*>(title.get());
    ASSERT_NE(titleLabel, nullptr);
    // Plain text keeps the angle brackets of "<Onslaught>" visible; as rich text the name would be
    // taken for a tag.
    EXPECT_EQ(titleLabel->textFormat(), Qt::PlainText);
    EXPECT_EQ(titleLabel->palette().color(QPalette::WindowText), tooltipTitleBlue);
    EXPECT_EQ(titleLabel->font().weight(), QFont::Bold);

    std::unique_ptr<QWidget> withType(
        tooltipTitleWithDesignType(theme, QStringLiteral("Onslaught"), QStringLiteral("Low Tech"), true));
    QStringList texts;
    for (QLabel* label : withType->findChildren<QLabel*>()) texts << label->text();
    // The order matters: name, then the caption, then the design type.
    EXPECT_EQ(texts, (QStringList{QStringLiteral("Onslaught"), appText("inGameTooltip.designTypeLabel"_msg),
                                  QStringLiteral("Low Tech")}));
    std::unique_ptr<QWidget> withoutLabel(
        tooltipTitleWithDesignType(theme, QStringLiteral("Onslaught"), QStringLiteral("Low Tech"), false));
    // Turning the caption off removes just that label, so the name and the type remain.
    EXPECT_EQ(withoutLabel->findChildren<QLabel*>().size(), 2);
    // Without a type the caption goes too, even though the last argument asks for it.
    std::unique_ptr<QWidget> titleOnly(tooltipTitleWithDesignType(theme, QStringLiteral("Onslaught"), std::nullopt, true));
    EXPECT_EQ(titleOnly->findChildren<QLabel*>().size(), 1);

    std::unique_ptr<QWidget> row(tooltipDesignTypeRow(theme, QStringLiteral("Midline")));
    EXPECT_EQ(row->findChild<QLabel*>(QStringLiteral("tooltipDesignType"))->font().weight(), QFont::Bold);

    std::unique_ptr<QWidget> header(tooltipSectionHeader(theme, QStringLiteral("ARMAMENTS")));
    // The header is never shown, so it gets its size by hand; otherwise the image made from it
    // would not have the band's real height.
    header->resize(200, header->sizeHint().height());
    QImage band(header->size(), QImage::Format_ARGB32_Premultiplied);
    band.fill(Qt::transparent);
    header->render(&band, QPoint(), QRegion(), QWidget::DrawChildren);
    QColor expected = tooltipTitleBlue;
    expected.setAlphaF(0.1F);
    // A tenth of 255 is 25.5, so a difference of 1 is allowed for rounding.
    EXPECT_NEAR(qAlpha(band.pixel(2, 2)), expected.alpha(), 1) << "a faint title-blue band";
    std::unique_ptr<QWidget> hairline(tooltipHairline(theme));
    EXPECT_EQ(hairline->maximumHeight(), 1);
}
