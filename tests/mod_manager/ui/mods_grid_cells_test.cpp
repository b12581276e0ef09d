/*
 * Checks what the mods grid puts in its cells, without a grid: the tests take the maps from
 * modsGridTextCells() and call a column's painter or widget builder directly. A painter that
 * returns a cell means no widget is needed for that mod; an empty result means the builder under
 * the same key supplies one. The version line is also tested by itself, by asking which parts it
 * shows in a given width.
 */
#include "mod_manager/ui/mods_grid_cells.h"

#include "support/test_support.h"
#include "widgets/mod_controls/ui/mod_pictures.h"

#include <QDir>
#include <QFontMetrics>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Adds nothing between the parts, so the ", " and the ellipsis the tests look for have to come
// from the line's own parts.
QString joined(const QList<ModVersionCellPart>& parts) {
    QString text;
    for (const ModVersionCellPart& part : parts) text += part.version;
    return text;
}

// Collects only the parts flagged as enabled. A separator or ellipsis carrying that flag by
// mistake would make the result differ from the bare version.
QString strong(const QList<ModVersionCellPart>& parts) {
    QString text;
    for (const ModVersionCellPart& part : parts) {
        if (part.isEnabled) text += part.version;
    }
    return text;
}

TEST(ModVersionLineTest, TheEnabledVersionComesWholeAndTheLineIsCutAsAWhole) {
    const QList<ModVersionCellPart> firstEnabled{{"4.12.3", true}, {"1.10.7", false}, {"5.20.1", false}};
    const QList<ModVersionCellPart> middleEnabled{{"1.2", false}, {"1.3", true}, {"1.2", false}};
    const QString ellipsis(QChar(0x2026));
    struct Case {
        const char* what;
        QList<ModVersionCellPart> parts;
        QString roomFor;  // the room is this text's width
        // Only the start is compared, since how many characters fit after it depends on the font.
        QString shownStart;
        bool cut;
    };
    // In the second case the room is as wide as "4.12.3, 1.10", so the text starts with "4.12.3, "
    // and ends in an ellipsis. In the fourth, "1.3" and an ellipsis fill the room, so the "1.2, "
    // before it is left out.
    const std::vector<Case> cases{
        {"room for all", firstEnabled, "4.12.3, 1.10.7, 5.20.1", "4.12.3, 1.10.7, 5.20.1", false},
        {"room past the enabled one", firstEnabled, "4.12.3, 1.10", "4.12.3, ", true},
        {"less room than the enabled one", firstEnabled, "4.1", "4.12.3", true},
        {"no room for what comes before it", middleEnabled, "1.3" + ellipsis, "1.3", true},
        {"room for what comes before it", middleEnabled, "1.2, 1.3, 1", "1.2, 1.3", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ModVersionLine line(c.parts);
        const QFontMetrics metrics = line.fontMetrics();
        // Measured with the line's own font, so the cases hold whatever font the machine has.
        const int room = metrics.horizontalAdvance(c.roomFor);
        const QList<ModVersionCellPart> shown = line.shownParts(room);
        const QString text = joined(shown);
        EXPECT_TRUE(text.startsWith(c.shownStart)) << text.toStdString();
        EXPECT_EQ(text.endsWith(ellipsis), c.cut) << text.toStdString();
        // The enabled version at full strength, whole; separators and the rest dimmed.
        EXPECT_EQ(strong(shown), c.parts[c.parts[0].isEnabled ? 0 : 1].version);
        // Within the room, but where the enabled version alone is wider.
        if (c.shownStart != QStringLiteral("4.12.3") || !c.cut) {
            // Skipped for one case only, "less room than the enabled one": the room is that of
            // "4.1", yet "4.12.3" is still shown whole.
            EXPECT_LE(metrics.horizontalAdvance(text), room);
        }
    }
}

TEST(ModVersionLineTest, TheGridsVersionCellOfSeveralVersionsShowsTheEnabledOneInANarrowColumn) {
    ModVariant enabled;
    enabled.modInfo.id = QStringLiteral("multi");
    enabled.modInfo.version = Version::parse(QStringLiteral("4.12.3"));
    enabled.modFolder = QStringLiteral("/mods/Multi 4");
    enabled.hasNonBrickedModInfo = true;
    ModVariant older = enabled;
    older.modInfo.version = Version::parse(QStringLiteral("1.10.7"));
    older.modFolder = QStringLiteral("/mods/Multi 1");
    // All three variants start as copies, and this flag is what sets the disabled ones apart;
    // findFirstEnabled() below confirms it.
    older.hasNonBrickedModInfo = false;
    ModVariant newer = older;
    newer.modInfo.version = Version::parse(QStringLiteral("5.20.1"));
    newer.modFolder = QStringLiteral("/mods/Multi 5");
    // The enabled variant stands second, so a cell that simply followed the list order would start
    // with 1.10.7 and fail.
    const Mod mod(QStringLiteral("multi"), true, {older, enabled, newer});
    ASSERT_EQ(mod.findFirstEnabled()->modFolder, enabled.modFolder);

    const ModsGridCellBuilders builders = modsGridTextCells({});
    QWidget window;
    QWidget* cell = builders.cells.value(QStringLiteral("version"))(mod, CellBuilderModifiers{});
    // The window takes ownership of the cell and deletes it when the test ends.
    cell->setParent(&window);
    auto* line = dynamic_cast<ModVersionLine*>(cell);
    ASSERT_NE(line, nullptr);
    // Wide enough for the enabled version and the first character of the next, so the text has to
    // be cut.
    cell->resize(cell->fontMetrics().horizontalAdvance(QStringLiteral("4.12.3, 1")), 20);
    EXPECT_TRUE(line->shownText().startsWith(QStringLiteral("4.12.3"))) << line->shownText().toStdString();
    EXPECT_TRUE(line->shownText().endsWith(QChar(0x2026))) << line->shownText().toStdString();
    // The accessible name keeps the whole list even while the shown text is cut.
    EXPECT_EQ(line->accessibleName(), QStringLiteral("4.12.3, 1.10.7, 5.20.1"));
}

TEST(ModsGridTextCellsTest, PlainTextCellsArePaintedAndOnlyAForcedGameVersionKeepsAWidgetForItsTooltip) {
    ModVariant variant;
    variant.modInfo.id = QStringLiteral("painted");
    variant.modInfo.author = QStringLiteral("First\nSecond");
    variant.modInfo.gameVersion = QStringLiteral("0.95a");
    variant.modFolder = QStringLiteral("/mods/Painted");
    variant.hasNonBrickedModInfo = true;
    ModVariant forced = variant;
    // The original game version is the only difference between the two variants, so it alone
    // decides between a painted cell and a widget.
    forced.modInfo.originalGameVersion = QStringLiteral("0.9a");

    ModsGridTextCellInputs inputs;
    inputs.gameVersion = QStringLiteral("0.97a");
    inputs.loadOrder = {{QStringLiteral("painted"), 7}};
    const ModsGridCellBuilders builders = modsGridTextCells(inputs);
    const auto paint = [&builders](const char* key, const Mod& mod) {
        return builders.painters.value(QString::fromLatin1(key))(mod, CellBuilderModifiers{});
    };
    const Mod plain(QStringLiteral("painted"), true, {variant});
    const Mod withForced(QStringLiteral("painted"), true, {forced});

    const std::optional<OxleGridPaintedCell> author = paint("author", plain);
    ASSERT_TRUE(author.has_value());
    EXPECT_EQ(author->text, modAuthorCellText(plain));
    EXPECT_FALSE(author->color.has_value()) << "the row's own text colour, so colourful rows recolour it";
    EXPECT_DOUBLE_EQ(author->opacity, 0.8);
    const std::optional<OxleGridPaintedCell> order = paint("loadOrder", plain);
    ASSERT_TRUE(order.has_value());
    // The expected text comes from loadOrderText(), so this checks that the cell agrees with that
    // helper, not how the number is written.
    EXPECT_EQ(order->text, loadOrderText(inputs.loadOrder, QStringLiteral("painted")));
    EXPECT_DOUBLE_EQ(order->opacity, 1.0);
    // The inputs hold no dates, so only the presence and the opacity of these cells are checked.
    for (const char* date : {"firstSeen", "lastEnabled", "lastUpdated"}) {
        SCOPED_TRACE(date);
        const std::optional<OxleGridPaintedCell> cell = paint(date, plain);
        ASSERT_TRUE(cell.has_value());
        EXPECT_DOUBLE_EQ(cell->opacity, 0.8);
    }

    // Not the game's version: painted in the mismatch colour.
    const std::optional<OxleGridPaintedCell> game = paint("gameVersion", plain);
    ASSERT_TRUE(game.has_value());
    EXPECT_EQ(game->text, QStringLiteral("0.95a"));
    EXPECT_TRUE(game->color.has_value());
    // Forced: no painted cell; the built one names the original version in its tooltip.
    EXPECT_FALSE(paint("gameVersion", withForced).has_value());
    QWidget window;
    QWidget* built = builders.cells.value(QStringLiteral("gameVersion"))(withForced, CellBuilderModifiers{});
    built->setParent(&window);
    EXPECT_EQ(built->toolTip(), modGameVersionCell(withForced, inputs.gameVersion).tooltip.value_or(QString()));
    // If both tooltips were missing, the comparison above would still pass because of value_or(),
    // so the text must also be non-empty.
    EXPECT_FALSE(built->toolTip().isEmpty());
    // These five columns have no widget builder at all, so there is nothing to turn to if their
    // painters gave no cell.
    for (const char* key : {"author", "loadOrder", "firstSeen", "lastEnabled", "lastUpdated"}) {
        EXPECT_FALSE(builders.cells.contains(QString::fromLatin1(key))) << key;
    }
}

}  // namespace

// A mod with neither icon gets both icon cells painted empty, so its row builds no widget for
// them; a mod with an icon file, or of a type that has a mark, gets the widget that shows it.
TEST(ModsGridTextCellsTest, IconCellsArePaintedEmptyForAModWithoutIconsAndBuiltWhereThereIsOne) {
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    // Makes a real folder for the variant, with an 8 by 8 icon.png on request, because the icon is
    // looked for on disk.
    const auto variantIn = [&root](const QString& id, bool withIconFile) {
        const QString folder = root.filePath(id);
        // EXPECT rather than ASSERT, since a fatal assertion returns without a value and this
        // lambda has to return a variant.
        EXPECT_TRUE(QDir().mkpath(folder));
        if (withIconFile) {
            QImage icon(8, 8, QImage::Format_ARGB32);
            icon.fill(Qt::red);
            EXPECT_TRUE(icon.save(folder + QStringLiteral("/icon.png")));
        }
        ModVariant variant;
        variant.modInfo.id = id;
        variant.modFolder = folder;
        variant.hasNonBrickedModInfo = true;
        return variant;
    };
    ModVariant utility = variantIn(QStringLiteral("iconcells-utility"), false);
    utility.modInfo.isUtility = true;
    const Mod plain(QStringLiteral("iconcells-plain"), true, {variantIn(QStringLiteral("iconcells-plain"), false)});
    const Mod withIcon(QStringLiteral("iconcells-icon"), true, {variantIn(QStringLiteral("iconcells-icon"), true)});
    const Mod typed(QStringLiteral("iconcells-utility"), true, {utility});

    const ModsGridCellBuilders builders = modsGridTextCells({});
    const auto paint = [&builders](const char* key, const Mod& mod) {
        return builders.painters.value(QString::fromLatin1(key))(mod, CellBuilderModifiers{});
    };
    // The keys are easy to mix up: "icons" is the column of the mod's icon file and builds a
    // ModIcon, while "modIcon" is the column of the type mark and builds a ModTypeIcon.
    for (const char* key : {"icons", "modIcon"}) {
        SCOPED_TRACE(key);
        const std::optional<OxleGridPaintedCell> empty = paint(key, plain);
        ASSERT_TRUE(empty.has_value());
        EXPECT_TRUE(empty->text.isEmpty());
    }
    EXPECT_TRUE(paint("modIcon", withIcon).has_value()) << "an icon file is no type mark";
    EXPECT_TRUE(paint("icons", typed).has_value()) << "a type mark is no icon file";

    QWidget window;
    EXPECT_FALSE(paint("icons", withIcon).has_value());
    // Here the window is handed over in the modifiers, so no setParent() call follows.
    auto* icon = dynamic_cast<ModIcon*>(
        builders.cells.value(QStringLiteral("icons"))(withIcon, CellBuilderModifiers{false, false, {}, &window}));
    ASSERT_NE(icon, nullptr);
    // A missing path becomes an empty string and fails the check instead of being dereferenced.
    EXPECT_TRUE(icon->path().value_or(QString()).endsWith(QStringLiteral("icon.png")));
    EXPECT_FALSE(paint("modIcon", typed).has_value());
    auto* mark = dynamic_cast<ModTypeIcon*>(
        builders.cells.value(QStringLiteral("modIcon"))(typed, CellBuilderModifiers{false, false, {}, &window}));
    ASSERT_NE(mark, nullptr);
    EXPECT_EQ(mark->size(), QSize(24, 24));
}
