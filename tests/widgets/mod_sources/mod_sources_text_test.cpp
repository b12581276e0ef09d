/*
 * Checks the texts that tell which mods an item's data comes from: menu entries for its data
 * files, and the source lines with their suffixes, tooltips and HTML. The functions take plain
 * lists and return plain values, so the tests compare whole results and need no widgets. English
 * is set in each test because the expected strings are the translated ones.
 */
#include "widgets/mod_sources/mod_sources_text.h"

#include "support/test_support.h"

#include <gtest/gtest.h>

namespace {

ModDataFile modSourcesFile(const QString& source, const QString& file, bool winner) {
    return ModDataFile{source, std::nullopt, file, winner};
}

// Takes winner before base, while ModSourceChange is filled with base first. Mind the order when
// adding calls, since two swapped bools still compile.
ModSourceChange modSourcesChange(const QString& source, bool winner, bool base, QStringList areas = {}) {
    return ModSourceChange{source, base, winner, std::move(areas)};
}

}  // namespace

TEST(ModSourcesText, MenuForOneFileHasNoSubmenuAndSeveralFilesAreCountedAndNoted) {
    ScopedAppLanguage english(QLocale::English);
    const auto one = modDataFileMenu({modSourcesFile(QStringLiteral("Vanilla"), QStringLiteral("/g/a.wpn"), true)},
                                     QStringLiteral("Open .wpn file"));
    // One file leaves the label without a count and the submenu empty, so the entry itself opens
    // the file.
    EXPECT_EQ(one, (ModDataFileMenu{QStringLiteral("Open .wpn file"), QStringLiteral("/g/a.wpn"), {}}));

    const QList<ModDataFile> three{modSourcesFile(QStringLiteral("Mod A"), QStringLiteral("/a.csv"), true),
                                   modSourcesFile(QStringLiteral("Mod B"), QStringLiteral("/b.csv"), false),
                                   modSourcesFile(QStringLiteral("Vanilla"), QStringLiteral("/v.csv"), false)};
    // Three files add "(3)" to the label. The entry still opens a file of its own, here /a.csv,
    // which is both the first in the list and the winner.
    const auto menu = modDataFileMenu(three, QStringLiteral("Open weapon_data.csv"), ModDataFileNotes::oneWins());
    EXPECT_EQ(menu.label, QStringLiteral("Open weapon_data.csv (3)"));
    EXPECT_EQ(menu.file, QStringLiteral("/a.csv"));
    EXPECT_EQ(menu.submenu,
              (QList<ModDataFileEntry>{{QStringLiteral("Mod A (in use)"), QStringLiteral("/a.csv"), true},
                                       {QStringLiteral("Mod B (overridden)"), QStringLiteral("/b.csv"), false},
                                       {QStringLiteral("Vanilla (overridden)"), QStringLiteral("/v.csv"), false}}));
    // The same three files with the other set of notes: the losing files are described as also
    // applied instead of overridden, since their values are merged in.
    EXPECT_EQ(modDataFileEntries(three, ModDataFileNotes::merged()).at(1).label, QStringLiteral("Mod B (also applied)"));
    EXPECT_EQ(modDataFileEntries(three, ModDataFileNotes::merged()).at(0).label,
              QStringLiteral("Mod A (used for most values)"));
    EXPECT_EQ(modDataFileButtonTooltip(three, QStringLiteral("Open .ship file")),
              QStringLiteral("Open .ship file (stats affected by 3 files)"));
}

TEST(ModSourcesText, LinesForAnItemAlonePickTheValueAndDropTheLabelForVanilla) {
    ScopedAppLanguage english(QLocale::English);
    // Without any source data the line falls back to the name passed in, and the weapon file label
    // is not used.
    EXPECT_EQ(mergeModSourcesLines(nullptr, QStringLiteral("Mod A"), QStringLiteral("Weapon file")),
              (QList<MergedSourcesLine>{{QStringLiteral("Mod"), QStringLiteral("Mod A"), {}, {}}}));

    ItemModSources vanilla;
    // With no stats row there is no stats source to show, so the single line comes from the change
    // list.
    vanilla.hasStatsRow = false;
    vanilla.changes = {modSourcesChange(QStringLiteral("Vanilla"), true, true)};
    EXPECT_EQ(mergeModSourcesLines(&vanilla, QStringLiteral("Vanilla"), QStringLiteral("Ship file")),
              (QList<MergedSourcesLine>{{std::nullopt, QStringLiteral("Vanilla"), {}, {}}}));
    EXPECT_EQ(mergedSourcesLineHtml({std::nullopt, QStringLiteral("Vanilla"), {}, {}}, QStringLiteral("#fff")),
              QStringLiteral("<b>Vanilla</b>"));

    ItemModSources fromMod;
    fromMod.statsSource = QStringLiteral("Mod <A>");
    // The fallback name "x" must not appear, because statsSource is set.
    EXPECT_EQ(mergeModSourcesLines(&fromMod, QStringLiteral("x"), QStringLiteral("Ship file")),
              (QList<MergedSourcesLine>{{QStringLiteral("Mod"), QStringLiteral("Mod <A>"), {}, {}}}));
    // Mod names are free text, so the HTML form must escape them. The line above keeps the name
    // raw, and the escaping happens when the HTML is made.
    EXPECT_EQ(mergedSourcesLineHtml({QStringLiteral("Mod"), QStringLiteral("Mod <A>"), {}, {}}, QStringLiteral("#fff")),
              QStringLiteral("Mod: <b>Mod &lt;A&gt;</b>"));
}

TEST(ModSourcesText, StatsFromOneModAndFileFromAnotherShowBothLinesWithSuffixes) {
    ScopedAppLanguage english(QLocale::English);
    ItemModSources sources;
    sources.statsSource = QStringLiteral("Mod A");
    // The stats come from Mod A but the file's winner is Mod B, so one line cannot name both and
    // each gets its own label.
    sources.changes = {modSourcesChange(QStringLiteral("Mod B"), true, false, {QStringLiteral("hull")})};
    auto lines = mergeModSourcesLines(&sources, QStringLiteral("Mod A"), QStringLiteral("Ship file"));
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(lines[0], (MergedSourcesLine{QStringLiteral("Stats"), QStringLiteral("Mod A"), {}, {}}));
    EXPECT_EQ(lines[1], (MergedSourcesLine{QStringLiteral("Ship file"), QStringLiteral("Mod B"), {}, {}}));

    sources.ignoredStatsSources = {QStringLiteral("Mod C"), QStringLiteral("Mod D")};
    // Eight areas, more than the tooltip lists: a1 to a5 appear, followed by an ellipsis.
    sources.changes.append(modSourcesChange(QStringLiteral("Mod E"), false, false,
                                            {QStringLiteral("a1"), QStringLiteral("a2"), QStringLiteral("a3"),
                                             QStringLiteral("a4"), QStringLiteral("a5"), QStringLiteral("a6"),
                                             QStringLiteral("a7"), QStringLiteral("a8")}));
    // The base is listed in the tooltip but not counted in the suffix. Of Mod B, Mod E and
    // Vanilla, Mod B is the winner named in the line, which leaves Mod E as the one other mod.
    sources.changes.append(modSourcesChange(QStringLiteral("Vanilla"), false, true));
    lines = mergeModSourcesLines(&sources, QStringLiteral("Mod A"), QStringLiteral("Ship file"));
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(lines[0].suffix, QStringLiteral("(+2 ignored)"));
    EXPECT_EQ(lines[0].suffixTooltip,
              QStringLiteral("Only Mod A's stats are used.\nOverridden (no effect): Mod C, Mod D"));
    EXPECT_EQ(lines[1].suffix, QStringLiteral("(+1 other mod)"));
    EXPECT_EQ(lines[1].suffixTooltip, QStringLiteral("Ship file: what each mod changes\n\n"
                                                     "Mod B  (used for most)\n  hull\n\n"
                                                     "Mod E\n  a1 · a2 · a3 · a4 · a5 · …\n\n"
                                                     "Vanilla  (base)"));

    // Mod E and Mod F now make two, which switches the suffix to its plural form.
    sources.changes.append(modSourcesChange(QStringLiteral("Mod F"), false, false));
    lines = mergeModSourcesLines(&sources, QStringLiteral("Mod A"), QStringLiteral("Ship file"));
    EXPECT_EQ(lines[1].suffix, QStringLiteral("(+2 other mods)"));
    // The colour passed in goes to the suffix, and the dotted underline marks it as the part that
    // has a tooltip.
    EXPECT_TRUE(mergedSourcesLineHtml(lines[1], QStringLiteral("#123456"))
                    .endsWith(QStringLiteral("color:#123456; text-decoration: underline dotted;\">(+2 other mods)</span>")));
}
