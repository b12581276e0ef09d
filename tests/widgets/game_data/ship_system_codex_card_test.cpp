/*
 * Checks the ship system card by building its content and searching the texts of its labels and
 * cells. Two tests use a system parsed from the VIC fixture, once in English and once in Chinese,
 * and one uses a hand-made phase cloak with an icon file of its own. Each builds a fresh card, so
 * the tests share helpers but no state.
 */
#include "widgets/game_data/ship_system_codex_card.h"

#include "ship_systems_manager/ship_systems_manager.h"
#include "support/test_support.h"
#include "widgets/game_data/game_data_card_test_support.h"

#include <QImage>
#include <QLabel>

#include <gtest/gtest.h>

#include <memory>

namespace {

class ShipSystemCodexCardTest : public TempFolderTest {
protected:
    // VIC's system of that id, read from the fixture as the list reads it (no other source).
    static ShipSystem vicSystem(const QString& id) {
        // The id and name are filled in by hand, since no mod list is loaded here. The card's
        // "Mod: VIC" line depends on this variant.
        ModVariant vic;
        vic.modInfo.id = QStringLiteral("vic");
        vic.modInfo.name = QStringLiteral("VIC");
        const QString folder = fixturePath(QStringLiteral("mods/VIC"));
        ParseRecorder recorder(folder);
        // Looping over a member of the returned temporary is fine: the range reference keeps the
        // whole result alive until the loop ends. The match is returned as a copy.
        for (const ShipSystem& system : parseShipSystemsCsv(folder, vic, QStringLiteral("VIC"), {}, recorder).systems) {
            if (system.id == id) return system;
        }
        // Records the failure without leaving the function, which still has to return a system.
        // The nearly empty one below then lets the caller run on.
        ADD_FAILURE() << "no ship system " << id.toStdString();
        return ShipSystem::fromMap(Json::parse(R"({"id": "missing"})"));
    }
    // As a class member, this is found before any free function of the same name inside the tests.
    // Labels come first and cells after them, so the order is not that of the screen, and callers
    // should only ask whether a text is present.
    static QStringList gameDataCardTexts(const QWidget& widget) {
        QStringList texts;
        for (const QLabel* label : widget.findChildren<QLabel*>()) texts.append(label->text());
        for (const TextHalyx* cell : widget.findChildren<TextHalyx*>()) texts.append(cell->text());
        return texts;
    }
};

}  // namespace

TEST_F(ShipSystemCodexCardTest, ShowsTheFiguresOfARealSystemAndItsDescription) {
    const ShipSystem lunge = vicSystem(QStringLiteral("vic_quantumlunge"));
    const DescriptionEntry description{lunge.id, QStringLiteral("Jumps through space."),
                                       QStringLiteral("A short line."), std::nullopt};
    const std::unique_ptr<QWidget> card(buildShipSystemContent(gameDataCardTestTheme(), lunge, description));
    const QStringList texts = gameDataCardTexts(*card);
    // Matches a whole text, not a part of one: "45" needs a cell that reads exactly "45".
    const auto has = [&](const char* text) { return texts.contains(QString::fromUtf8(text)); };
    EXPECT_TRUE(has("Quantum Lunge")) << texts.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(has("A short line."));
    EXPECT_TRUE(has("System data"));
    EXPECT_TRUE(has("Flux per use") && has("1000"));
    EXPECT_TRUE(has("Flux per second") && has("2000"));
    EXPECT_TRUE(has("Cooldown") && has("45"));
    EXPECT_TRUE(has("Type") && has("Toggle"));
    EXPECT_FALSE(has("Phase cloak"));
    EXPECT_TRUE(has("Mod: VIC"));
    EXPECT_TRUE(has("Description"));
    // Joined first because this looks for a part of a text, so the description may sit inside a
    // longer one.
    EXPECT_TRUE(texts.join(QLatin1Char('\n')).contains(QStringLiteral("Jumps through space.")));
    // Its icon lies only in the game core, which this parse did not search: an empty box.
    const auto* sprite = card->findChild<QLabel*>(QStringLiteral("gameDataSprite"));
    ASSERT_NE(sprite, nullptr);
    EXPECT_EQ(sprite->size(), QSize(0, 0));
}

// Each field left out should remove its part of the card: no name shows the id as the title, a
// false toggle drops the Type row, no mod drops the mod line and an empty text drops the
// Description header.
TEST_F(ShipSystemCodexCardTest, PhaseCloakIconAndMissingDescription) {
    QImage icon(20, 20, QImage::Format_ARGB32);
    icon.fill(Qt::magenta);
    const QString iconPath = path(QStringLiteral("cloak.png"));
    ASSERT_TRUE(icon.save(iconPath));
    ShipSystem cloak = ShipSystem::fromMap(Json::parse(R"({"id": "cloak", "isPhaseCloak": true, "toggle": false})"));
    // Set directly on the system, so the icon needs no search through game folders.
    cloak.icon = iconPath;
    cloak.setModVariant(std::nullopt);
    const DescriptionEntry empty{cloak.id, QString(), std::nullopt, std::nullopt};
    const std::unique_ptr<QWidget> card(buildShipSystemContent(gameDataCardTestTheme(), cloak, empty));
    const QStringList texts = gameDataCardTexts(*card);
    EXPECT_TRUE(texts.contains(QStringLiteral("cloak")));
    EXPECT_TRUE(texts.contains(QStringLiteral("Phase cloak")) && texts.contains(QStringLiteral("Yes")));
    EXPECT_FALSE(texts.contains(QStringLiteral("Type")));
    EXPECT_FALSE(texts.contains(QStringLiteral("Description")));
    for (const QString& text : texts) EXPECT_FALSE(text.startsWith(QStringLiteral("Mod: "))) << text.toStdString();
    const auto* sprite = card->findChild<QLabel*>(QStringLiteral("gameDataSprite"));
    ASSERT_NE(sprite, nullptr);
    // Decoded off the UI thread.
    ASSERT_TRUE(runUntil([&] { return !sprite->pixmap().isNull(); }));
    // The picture keeps its own 20 × 20 size and is not scaled up.
    EXPECT_EQ(sprite->pixmap().size(), QSize(20, 20));
}

TEST_F(ShipSystemCodexCardTest, ChineseKeepsTheDescriptionHeaderInEnglish) {
    // Has to come before the card is built, because the card's texts are read only once, right
    // after building.
    const ScopedAppLanguage chinese(QLocale::Chinese);
    const DescriptionEntry description{QStringLiteral("vic_quantumlunge"), QStringLiteral("text"), std::nullopt,
                                       std::nullopt};
    const std::unique_ptr<QWidget> card(
        buildShipSystemContent(gameDataCardTestTheme(), vicSystem(QStringLiteral("vic_quantumlunge")), description));
    const QStringList texts = gameDataCardTexts(*card);
    EXPECT_TRUE(texts.contains(QStringLiteral("系统数据"))) << texts.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(texts.contains(QStringLiteral("切换")));
    // The Chinese form uses a full-width colon with no space, so the English "Mod: VIC" would not
    // match.
    EXPECT_TRUE(texts.contains(QStringLiteral("Mod：VIC")));
    EXPECT_TRUE(texts.contains(QStringLiteral("Description")));
}
