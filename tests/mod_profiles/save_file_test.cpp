/*
 * Lays out save folders with a descriptor.xml in a temporary game folder and checks what the
 * reader makes of them, from one descriptor up to the provider that follows the settings. Reading
 * one save resolves the references in enabledMods against the definitions in allModsEverEnabled;
 * reading all saves picks the folders by name and logs those that fail without giving up the rest.
 * The log is part of the contract, so several tests count its lines. The provider test needs the
 * game folder set in the settings before a save can appear.
 */
#include "mod_profiles/save_file.h"

#include "halyx/settings/app_settings_notifier.h"
#include "halyx/settings/settings_test_support.h"

#include <QDir>

#include <gtest/gtest.h>

namespace {

// A descriptor as the game writes it, cut to what the save reader reads: two mods defined in
// allModsEverEnabled (one without a version string), and enabledMods referring to them and
// to a number nobody defines.
const char* const fullDescriptor = R"(<?xml version="1.0" encoding="UTF-8"?>
<SaveGameData z="1">
  <characterName>Ada &lt;Vance&gt;</characterName>
  <characterLevel>12</characterLevel>
  <portraitName>graphics/portraits/ada.png</portraitName>
  <saveFileVersion>1.5</saveFileVersion>
  <saveDate>2024-03-01 10:20:30.4567 UTC</saveDate>
  <gameDate z="2"><timestamp>5130720000000</timestamp></gameDate>
  <allModsEverEnabled z="3">
    <EnabledModData z="4"><spec z="5"><id>alpha</id><name>Alpha Ships</name>
      <versionInfo z="6"><major>1</major><minor>2</minor><patch>3</patch><string>1.2.3a</string></versionInfo></spec></EnabledModData>
    <EnabledModData z="7"><spec z="8"><id>beta</id><name>Beta</name>
      <versionInfo z="9"><major>0</major><minor>9</minor><patch>1</patch></versionInfo></spec></EnabledModData>
    <EnabledModData z="10"><spec z="not-a-number"><id>gamma</id></spec></EnabledModData>
  </allModsEverEnabled>
  <enabledMods z="11">
    <EnabledModData z="12"><spec ref="8"/></EnabledModData>
    <EnabledModData z="13"><spec ref="99"/></EnabledModData>
    <EnabledModData z="14"><spec ref="5"/></EnabledModData>
    <EnabledModData z="15"><spec z="16"><id>inline</id></spec></EnabledModData>
  </enabledMods>
</SaveGameData>
)";

// saves() gives the absolute folder handed to the reader, while addSave writes relative to the
// temporary root. Both spell out game/saves and must stay in step, or the reader would look where
// nothing was written.
class SaveFileTest : public SettingsFolderTest {
protected:
    QString saves() const { return path(QStringLiteral("game/saves")); }
    void addSave(const QString& folder, const QByteArray& descriptor) {
        writeFile(QStringLiteral("game/saves/") + folder + QStringLiteral("/descriptor.xml"), descriptor);
    }
};

TEST_F(SaveFileTest, ADescriptorGivesCharacterDateAndTheReferencedModsInOrder) {
    addSave(QStringLiteral("save_ada_1"), fullDescriptor);
    const SaveFile save = SaveFileNotifier::readSave(saves() + QStringLiteral("/save_ada_1"));
    EXPECT_EQ(save.id, QStringLiteral("save_ada_1"));
    EXPECT_EQ(save.directory, saves() + QStringLiteral("/save_ada_1"));
    // Entities are plain text once read.
    EXPECT_EQ(save.characterName, QStringLiteral("Ada <Vance>"));
    // Level and timestamp are compared as numbers, so the descriptor's text must have been
    // converted by now.
    EXPECT_EQ(save.characterLevel, 12);
    EXPECT_EQ(save.portrait, QStringLiteral("graphics/portraits/ada.png"));
    EXPECT_EQ(save.saveFileVersion, QStringLiteral("1.5"));
    // " UTC" is UTC, whatever the local zone; four digits of the second's fraction are fine.
    EXPECT_EQ(save.saveDate, QDateTime(QDate(2024, 3, 1), QTime(10, 20, 30, 456), Qt::UTC));
    EXPECT_EQ(save.gameTimestamp, 5130720000000LL);
    // The four entries of enabledMods give two mods: ref 8 finds beta, ref 99 finds nothing and is
    // skipped, ref 5 finds alpha, and the inline spec has no ref and is left out. The order is
    // that of enabledMods, so beta comes first although alpha is defined first.
    ASSERT_EQ(save.mods.size(), 2);
    EXPECT_EQ(save.mods[0].id, QStringLiteral("beta"));
    // No "string": no raw text, the version's text is its parts.
    EXPECT_FALSE(save.mods[0].version.raw);
    EXPECT_EQ(save.mods[0].version.toString(), QStringLiteral("0.9.1"));
    EXPECT_EQ(save.mods[1].id, QStringLiteral("alpha"));
    EXPECT_EQ(save.mods[1].name, QStringLiteral("Alpha Ships"));
    // Where the descriptor has a version string, that text wins over the parts: 1.2.3a, not 1.2.3.
    EXPECT_EQ(save.mods[1].version.toString(), QStringLiteral("1.2.3a"));

    const ShallowModVariant shallow = save.mods[1].toShallowModVariant();
    // The variant id is built from the mod's id and version together, so it must equal what
    // createZuliId gives for the same pair.
    EXPECT_EQ(shallow.zuliVariantId, createZuliId(QStringLiteral("alpha"), save.mods[1].version));
    EXPECT_EQ(shallow.modName, QStringLiteral("Alpha Ships"));
}

TEST_F(SaveFileTest, ADescriptorWithoutTheRootGivesEveryDefault) {
    addSave(QStringLiteral("save_other"), "<?xml version=\"1.0\"?><SomethingElse><characterName>x</characterName></SomethingElse>");
    // Without a readable date the save gets the current time. The exact value cannot be known, so
    // the test takes the time before and after the reading and expects the date between them.
    const QDateTime before = QDateTime::currentDateTime();
    const SaveFile save = SaveFileNotifier::readSave(saves() + QStringLiteral("/save_other"));
    EXPECT_EQ(save.characterName, QString());
    EXPECT_EQ(save.portrait, QString());
    EXPECT_EQ(save.saveFileVersion, QString());
    EXPECT_EQ(save.characterLevel, 0);
    EXPECT_EQ(save.gameTimestamp, 0);
    EXPECT_TRUE(save.mods.isEmpty());
    EXPECT_GE(save.saveDate, before);
    EXPECT_LE(save.saveDate, QDateTime::currentDateTime());
    // A missing date goes down the same logged path as a malformed one, and is logged once.
    EXPECT_EQ(countLogLines(QStringLiteral("Error parsing save date")), 1);
}

TEST_F(SaveFileTest, ElementsNestedDeepInsideASaveAreReadAsTheirTextOnly) {
    // Deep enough to exhaust the stack when the whole element tree is kept.
    const int depth = 200000;
    QByteArray descriptor = "<SaveGameData><characterName>Ada ";
    // The nested elements hold one word between them, so the name must be "Ada " followed by
    // "Vance", with no trace of the 200000 tags.
    descriptor += QByteArray("<b>").repeated(depth) + "Vance" + QByteArray("</b>").repeated(depth);
    descriptor += "</characterName><characterLevel>7</characterLevel><allModsEverEnabled>"
                  "<EnabledModData><spec z=\"5\"><id>alpha</id><versionInfo><major>1</major><minor>2</minor>"
                  "<patch>3</patch></versionInfo></spec></EnabledModData></allModsEverEnabled>"
                  "<enabledMods><EnabledModData><spec ref=\"5\"/></EnabledModData></enabledMods></SaveGameData>";
    addSave(QStringLiteral("save_deep_1"), descriptor);

    const SaveFile save = SaveFileNotifier::readSave(saves() + QStringLiteral("/save_deep_1"));
    EXPECT_EQ(save.characterName, QStringLiteral("Ada Vance"));
    // The level and the mods stand after the deep element, so these checks also prove that the
    // reader came out of the nesting at the right place and went on.
    EXPECT_EQ(save.characterLevel, 7);
    ASSERT_EQ(save.mods.size(), 1);
    EXPECT_EQ(save.mods[0].id, QStringLiteral("alpha"));
    EXPECT_EQ(save.mods[0].version.toString(), QStringLiteral("1.2.3"));
}

TEST_F(SaveFileTest, ASaveDateReadsAnyFractionAndRejectsOtherShapes) {
    // The fraction is read as a decimal, not as a count of milliseconds: .4 is 400 ms.
    EXPECT_EQ(parseSaveDate(QStringLiteral("2024-03-01 10:20:30.4 UTC")), QDateTime(QDate(2024, 3, 1), QTime(10, 20, 30, 400), Qt::UTC));
    // Digits past the third are cut, so .123456789 gives 123 ms, and a date without the " UTC"
    // suffix is still taken as UTC.
    EXPECT_EQ(parseSaveDate(QStringLiteral("2024-03-01 10:20:30.123456789")), QDateTime(QDate(2024, 3, 1), QTime(10, 20, 30, 123), Qt::UTC));
    EXPECT_FALSE(parseSaveDate(QStringLiteral("01/03/2024 10:20")));
    EXPECT_FALSE(parseSaveDate(QString()));
}

TEST_F(SaveFileTest, OnlyFoldersBeginningWithLowerCaseSaveAreRead) {
    addSave(QStringLiteral("save_a"), fullDescriptor);
    // This folder holds a valid descriptor, so nothing but the capital in its name can keep it out
    // of the result.
    addSave(QStringLiteral("Save_capital"), fullDescriptor);
    // A plain file whose name begins with save_ is passed over without a log line, because just
    // folders are candidates.
    writeFile(QStringLiteral("game/saves/save_file.xml"), fullDescriptor);
    QDir().mkpath(saves() + QStringLiteral("/save_empty"));
    addSave(QStringLiteral("save_broken"), "<SaveGameData><characterName>unclosed");
    // Lines logged during the setup must not enter the counts below.
    logLines.clear();
    const QList<SaveFile> all = waitForTask(SaveFileNotifier::readAllSaves(path(QStringLiteral("game")), saves()));
    ASSERT_EQ(all.size(), 1);
    EXPECT_EQ(all[0].id, QStringLiteral("save_a"));
    // The two failures are save_empty, which has no descriptor, and save_broken, whose XML ends
    // inside an element. Neither stops save_a from being read.
    EXPECT_EQ(countLogLines(QStringLiteral("Failed to read save folder ")), 2);

    // The saves folder still holds a readable save here, so the empty result comes from the
    // missing game folder alone.
    EXPECT_TRUE(waitForTask(SaveFileNotifier::readAllSaves(std::nullopt, saves())).isEmpty());
    EXPECT_EQ(countLogLines(QStringLiteral("Game folder not set")), 1);
    EXPECT_TRUE(waitForTask(SaveFileNotifier::readAllSaves(path(QStringLiteral("game")), path(QStringLiteral("nowhere")))).isEmpty());
    EXPECT_EQ(countLogLines(QStringLiteral("Save folder does not exist")), 1);
}

TEST_F(SaveFileTest, TheProviderFollowsTheGameFolder) {
    addSave(QStringLiteral("save_a"), fullDescriptor);
    ScopedContainer container;
    // No game folder configured: an empty list, not an error.
    EXPECT_TRUE(waitForTask((*container).future(saveFileProvider)).isEmpty());
    // The callback gets the settings as const, so it changes a copy and returns that as the new
    // value.
    waitForTask((*container).notifier(appSettings).update([this](const Settings& settings) {
        Settings changed = settings;
        changed.gameDir = path(QStringLiteral("game"));
        return changed;
    }));
    // The provider reads the saves again in the background after the settings change, so the test
    // polls. hasData() is checked first because valueOrNull() is dereferenced right after it.
    ASSERT_TRUE(waitUntil([&] {
        const auto& value = (*container).read(saveFileProvider);
        return value.hasData() && value.valueOrNull()->size() == 1;
    }));
}

}  // namespace
