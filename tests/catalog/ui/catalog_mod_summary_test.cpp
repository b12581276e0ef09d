/*
 * Checks how the summary of a catalog mod changes between the card preview and the full view.
 * Tests fill in a small mod, pass it to show() with a configuration and look up the resulting
 * parts by object name. Each show() replaces the widget before it, so pointers taken from the
 * earlier one must not be used afterwards. Addresses that get opened are recorded by the fake
 * platform.
 */
#include "catalog/ui/catalog_mod_summary.h"

#include "catalog/catalog_samples_fixture.h"

#include "support/test_support.h"
#include "utils/platform/fake_platform.h"
#include "widgets/tooltip/text_halyx.h"

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

namespace {

class CatalogModSummaryTest : public CatalogSamplesFixture {
protected:
    // Dialogs are top-level windows and may outlive the summary, so they are deleted here before a
    // later test can find them.
    void TearDown() override {
        shown.reset();
        for (QWidget* top : QApplication::topLevelWidgets())
            if (auto* dialog = qobject_cast<QDialog*>(top)) delete dialog;
        CatalogSamplesFixture::TearDown();
    }
    // A mod with a name and nothing else, so a section that appears comes from a field the test
    // has set.
    CatalogMod mod() {
        CatalogMod value;
        value.entry.name = QStringLiteral("Alpha");
        value.name = QStringLiteral("Alpha");
        return value;
    }
    CatalogModSummary* show(const CatalogMod& value, ModSummaryConfig config) {
        // The new widget is built first and the old one is destroyed by the assignment.
        shown = std::make_unique<CatalogModSummary>(*container, value, config);
        shown->resize(600, 800);
        shown->show();
        return shown.get();
    }
    // Finds a part by object name, a QLabel unless another type is given. Null means that the part
    // was not built, which tests also use to check for absence.
    template <typename T = QLabel>
    T* named(const char* name) {
        return shown->findChild<T*>(QString::fromLatin1(name));
    }

    FakePlatformScope platform;
    std::unique_ptr<CatalogModSummary> shown;
};

}  // namespace

TEST_F(CatalogModSummaryTest, LicensesAreCutByPreset) {
    const QString l250(250, QLatin1Char('a'));
    const QString l301(301, QLatin1Char('b'));
    // The preview cuts at 200 characters and the full view at 300, with an ellipsis after the cut.
    // So 250 characters are cut in the preview and whole in the full view, while 301 is one too
    // many there. The button appears only for the cut in the full view.
    const struct {
        QString license;
        ModSummaryConfig config;
        QString text;
        bool readFull;
    } cases[] = {
        {l250, ModSummaryConfig::cardPreview(), QString(200, QLatin1Char('a')) + QStringLiteral("…"), false},
        {l250, ModSummaryConfig::full(), l250, false},
        {l301, ModSummaryConfig::full(), QString(300, QLatin1Char('b')) + QStringLiteral("…"), true},
    };
    for (const auto& c : cases) {
        CatalogMod value = mod();
        value.license = c.license;
        show(value, c.config);
        ASSERT_NE(named("licenseText"), nullptr);
        EXPECT_EQ(named("licenseText")->text(), c.text);
        EXPECT_EQ(named<QToolButton>("readFullLicense") != nullptr, c.readFull);
    }
    // "Read full license" shows the whole text under the mod's name.
    QTest::mouseClick(named<QToolButton>("readFullLicense"), Qt::LeftButton);
    QDialog* dialog = nullptr;
    ASSERT_TRUE(runUntil([&] {
        for (QWidget* top : QApplication::topLevelWidgets())
            if (auto* candidate = qobject_cast<QDialog*>(top); candidate && candidate->isVisible()) dialog = candidate;
        return dialog != nullptr;
    }));
    // The heading may stand in the window title or in a label, so both are gathered before the
    // search.
    QStringList texts{dialog->windowTitle()};
    for (QLabel* label : dialog->findChildren<QLabel*>()) texts << label->text();
    EXPECT_TRUE(texts.join(QLatin1Char('\n')).contains(QLatin1String("License: Alpha")))
        << texts.join(QLatin1Char('|')).left(400).toStdString();
    EXPECT_TRUE(texts.join(QLatin1Char('\n')).contains(l301));
}

TEST_F(CatalogModSummaryTest, RecentUpdatesByPreset) {
    CatalogMod value = mod();
    ForumLlmChangelogEntries entries;
    // Seven entries from 1.7 down to 1.1, each a heading line followed by one line of text.
    for (int i = 7; i >= 1; --i)
        entries.append({QStringLiteral("1.%1").arg(i), QStringLiteral("## 1.%1 (2024-0%1-01)\nFixed %1").arg(i)});
    value.changelog = ForumLlmChangelog{entries, QStringLiteral("https://example.com/changes")};
    show(value, ModSummaryConfig::full());
    // Seven entries go in and five are listed; the number in the title counts those listed.
    EXPECT_TRUE(shown->sectionTitles().contains(QStringLiteral("Recent updates (5)")));
    QList<QWidget*> items = shown->findChildren<QWidget*>(QStringLiteral("changelogEntry"));
    ASSERT_EQ(items.size(), 5);
    int open = 0;
    // The last label of an entry is taken as its body. One visible body means that the other four
    // entries are folded.
    for (QWidget* item : items) open += item->findChildren<QLabel*>().last()->isVisible() ? 1 : 0;
    EXPECT_EQ(open, 1);

    // The card preview shows one entry, cleaned, and never the count.
    show(value, ModSummaryConfig::cardPreview());
    EXPECT_TRUE(shown->sectionTitles().contains(QStringLiteral("Recent updates")));
    const QList<QLabel*> bodies = shown->findChildren<QLabel*>(QStringLiteral("changelogBody"));
    ASSERT_EQ(bodies.size(), 1);
    // The first entry is used, and its heading "## 1.7 (2024-07-01)" is stripped, which leaves
    // "Fixed 7".
    EXPECT_EQ(bodies.first()->text(), QStringLiteral("Fixed 7"));

    // Only a link: the header with nothing under it in the preview.
    value.changelog = ForumLlmChangelog{std::nullopt, QStringLiteral("https://example.com/changes")};
    show(value, ModSummaryConfig::cardPreview());
    EXPECT_EQ(shown->sectionTitles(), QStringList{QStringLiteral("Recent updates")});
    EXPECT_TRUE(shown->findChildren<QLabel*>(QStringLiteral("changelogBody")).isEmpty());
}

TEST_F(CatalogModSummaryTest, HeaderAloneWithoutSectionsAndNotesNameTheirPlace) {
    CatalogMod value = mod();
    value.createdAt = QDateTime(QDate(2024, 3, 1), QTime(12, 0));
    // Equal times mean the post was not edited, so the line has no "Edited" part.
    value.editedAt = value.createdAt;
    show(value, ModSummaryConfig::full());
    EXPECT_TRUE(shown->sectionTitles().isEmpty());
    EXPECT_EQ(shown->findChild<QWidget*>(QStringLiteral("summaryDivider")), nullptr);
    ASSERT_NE(named("datesLine"), nullptr);
    EXPECT_TRUE(named("datesLine")->text().startsWith(QLatin1String("Posted ")));
    EXPECT_FALSE(named("datesLine")->text().contains(QLatin1String("Edited")));

    // The note follows the sources: with the index among them it names the mod catalog, with Nexus
    // Mods alone it names that site.
    const struct {
        QList<ModSource> sources;
        const char* note;
    } cases[] = {
        {{ModSource::Index, ModSource::Discord}, "Summary from the mod catalog."},
        {{ModSource::NexusMods}, "Summary from Nexus Mods."},
    };
    for (const auto& c : cases) {
        CatalogMod withSummary = mod();
        withSummary.catalogSummary = QStringLiteral("A fine mod.");
        withSummary.entry.sources = c.sources;
        show(withSummary, ModSummaryConfig::cardPreview());
        ASSERT_NE(named("summaryNote"), nullptr);
        EXPECT_EQ(named("summaryNote")->text(), QString::fromUtf8(c.note));
        EXPECT_NE(shown->findChild<QWidget*>(QStringLiteral("summaryDivider")), nullptr);
    }
}

TEST_F(CatalogModSummaryTest, TheAuthorOpensTheirForumProfileOnlyInTheFullView) {
    CatalogMod value = mod();
    value.authors = QStringLiteral("Some One");
    value.authorPostCount = 1234;
    show(value, ModSummaryConfig::cardPreview());
    QTest::mouseClick(named("authorChip"), Qt::LeftButton);
    // Nothing is expected to happen, so there is no condition to wait for. One pass over the
    // pending events gives an unwanted opening the chance to show.
    QCoreApplication::processEvents();
    EXPECT_TRUE(platform->opened.isEmpty());
    show(value, ModSummaryConfig::full());
    EXPECT_TRUE(named("authorChip")->toolTip().contains(QLatin1String("1,234 posts")));
    QTest::mouseClick(named("authorChip"), Qt::LeftButton);
    ASSERT_TRUE(runUntil([&] { return !platform->opened.isEmpty(); }));
    // The space in the name must arrive as %20. Only the end is compared, which leaves the host
    // open.
    EXPECT_TRUE(platform->opened.first().endsWith(QLatin1String("/forum/index.php?action=profile;user=Some%20One")))
        << platform->opened.first().toStdString();
}
