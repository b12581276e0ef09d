/*
 * Checks how a faction's spawn weight becomes bar segments, a label and tooltips, and how a mod
 * slice's colour is drawn from an icon file. The summaries are made by hand, so no mods have to be
 * read. The bars and the colour provider use the container held by the fixture, which is drained
 * after the test. Tooltips are checked by sending a help event to the bar and reading the
 * application-wide QToolTip, so a bar has to be sized and shown before it is hovered.
 */
#include "faction_viewer/ui/vanilla_share_bar.h"

#include "halyx/settings/settings_test_support.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHelpEvent>
#include <QImage>
#include <QToolTip>

#include <gtest/gtest.h>

namespace {

// The total is not derived from the sources, so a test can leave them apart: a total of 10 with 5
// from the core reads as 50%.
FactionSpawnSummary barSummary(double total, QMap<QString, double> bySource, double unattributed = 0) {
    FactionSpawnSummary summary;
    summary.total = total;
    summary.bySource = std::move(bySource);
    summary.unattributed = unattributed;
    return summary;
}

class VanillaShareBarTest : public SettingsFolderTest {
protected:
    // The tooltip belongs to the whole application and would outlive the bar that showed it. The
    // container is retired before the base class takes down the settings folder.
    void TearDown() override {
        QToolTip::hideText();
        retireDrained(std::move(container));
        SettingsFolderTest::TearDown();
    }
    // Hovers the bar at x and gives the tooltip shown.
    static QString hover(VanillaShareBar& bar, int x) {
        // The height comes from the middle of the drawn bar, so x alone decides which segment is
        // hit.
        const QPoint at(x, bar.barRect().center().y());
        QHelpEvent help(QEvent::ToolTip, at, bar.mapToGlobal(at));
        // sendEvent delivers before it returns, so the tooltip can be read on the next line.
        QApplication::sendEvent(&bar, &help);
        return QToolTip::isVisible() ? QToolTip::text() : QString();
    }

    std::unique_ptr<ProviderContainer> container = std::make_unique<ProviderContainer>();
};

}  // namespace

TEST_F(VanillaShareBarTest, SlicesTheWeightByTheCoreAndEachModWithTheirTooltips) {
    const QColor colour = QColor::fromHslF(0.1f, 0.8f, 0.5f);
    VanillaShareBar bar(
        *container,
        barSummary(10, {{QStringLiteral("Vanilla"), 6}, {QStringLiteral("<b>A</b>"), 3}, {QStringLiteral("B"), 1}}), 8,
        colour, QStringLiteral("Pirates"), true);
    // With a total of 10 the weights 6, 3 and 1 share 300 pixels, so x = 100 falls in the first
    // slice, 200 in the second and 290 in the third.
    bar.resize(303, bar.sizeHint().height());
    bar.show();
    ASSERT_TRUE(runUntil([&] { return bar.isVisible(); }));
    ASSERT_NE(bar.label(), nullptr);
    EXPECT_EQ(bar.label()->text(), QStringLiteral("Vanilla: 60%"));
    EXPECT_TRUE(bar.label()->toolTip().contains(QStringLiteral("The rest comes from 2 mods.")));
    ASSERT_EQ(bar.segments().size(), 3);
    // 300 of the 303 pixels after two hairline gaps: 180, 90 and 30 wide.
    EXPECT_EQ(bar.segmentAt(100), 0);
    EXPECT_EQ(bar.segmentAt(200), 1);
    EXPECT_EQ(bar.segmentAt(290), 2);
    // The faction colour has a lightness of 0.5. The first mod's slice is lighter than that and
    // the second's darker, which keeps the neighbours apart.
    EXPECT_NEAR(bar.segmentColor(1).lightnessF(), 0.66, 0.01);
    EXPECT_NEAR(bar.segmentColor(2).lightnessF(), 0.28, 0.01);

    EXPECT_EQ(hover(bar, 50), QStringLiteral("<p>Vanilla: 60% of Pirates's spawn weight</p>"));
    // A mod's name reads as written, never as markup.
    EXPECT_EQ(hover(bar, 200), QStringLiteral("<p>&lt;b&gt;A&lt;/b&gt;: 30% of Pirates's spawn weight</p>"));
    EXPECT_TRUE(hover(bar, 290).contains(QStringLiteral("B: 10%")));
}

TEST_F(VanillaShareBarTest, NoWeightAndWeightNotYetAttributed) {
    // A total of 0 gives no share to work out, so the label shows a dash and the bar has no
    // segments.
    VanillaShareBar empty(*container, barSummary(0, {}), 8, Qt::red, QStringLiteral("X"), true);
    EXPECT_EQ(empty.label()->text(), QStringLiteral("Vanilla: —"));
    EXPECT_EQ(empty.label()->toolTip(), QStringLiteral("This faction has no warships to spawn."));
    EXPECT_TRUE(empty.segments().isEmpty());

    // All 4 of the weight is unattributed, so one segment fills the bar and x = 50 of 100 must hit
    // it. The last argument, false, leaves out the label.
    VanillaShareBar reading(*container, barSummary(4, {}, 4), 6, Qt::red, QStringLiteral("X"), false);
    EXPECT_EQ(reading.label(), nullptr);
    ASSERT_EQ(reading.segments().size(), 1);
    reading.resize(100, reading.sizeHint().height());
    reading.show();
    ASSERT_TRUE(runUntil([&] { return reading.isVisible(); }));
    EXPECT_EQ(hover(reading, 50), QStringLiteral("<p>Still reading mods. This part isn't sorted yet.</p>"));

    // The language has to be in force before the bar is built, since its label is read straight
    // after.
    ScopedAppLanguage chinese(QLocale::Chinese);
    VanillaShareBar chineseBar(*container, barSummary(10, {{QStringLiteral("Vanilla"), 5}}), 8, Qt::red,
                               QStringLiteral("X"), true);
    EXPECT_EQ(chineseBar.label()->text(), QStringLiteral("原版：50%"));
}

TEST_F(VanillaShareBarTest, AModSliceTakesTheIconsColourNotItsGreyBackdrop) {
    // VIC's crest: orange stripes and a white letter on dark grey.
    const QString crest = path(QStringLiteral("vic/crest.png"));
    // QFile::copy doesn't create missing folders, so the target's folder is made first.
    ASSERT_TRUE(QDir().mkpath(QFileInfo(crest).absolutePath()));
    ASSERT_TRUE(QFile::copy(fixturePath(QStringLiteral("mods/VIC/graphics/factions/vic_crest.png")), crest));
    QImage grey(32, 32, QImage::Format_ARGB32);
    grey.fill(QColor(90, 90, 90));
    const QString greyIcon = path(QStringLiteral("grey.png"));
    ASSERT_TRUE(grey.save(greyIcon));

    const auto colourOf = [&](const QString& icon) -> std::optional<QColor> {
        const auto& provider = modIconColorProvider(icon);
        // The subscription lives until the lambda returns, so the provider is watched while
        // runUntil waits. A wait that runs out gives no colour, which the callers assert on.
        ProviderSubscription watching = container->listen(provider, [](const auto&) {});
        if (!runUntil([&] { return container->read(provider).hasValue(); })) return std::nullopt;
        return *container->read(provider).valueOrNull();
    };
    const std::optional<QColor> orange = colourOf(crest);
    ASSERT_TRUE(orange.has_value());
    EXPECT_GT(orange->hslSaturationF(), 0.5);
    // hslHueF runs from 0 to 1. Times 360 it is in degrees, and 24 to 48 is accepted as orange.
    EXPECT_NEAR(orange->hslHueF() * 360, 36, 12);
    // An icon of nothing but grey keeps its grey.
    const std::optional<QColor> kept = colourOf(greyIcon);
    ASSERT_TRUE(kept.has_value());
    EXPECT_LT(kept->hslSaturationF(), 0.1);
}
