/*
 * Runs the notifier against a real enabled_mods.json and compares two views of it: the file on
 * disk, parsed afresh by fileIds(), and the value the container holds, given by currentIds().
 * Changes through enableMod and disableMod go from the notifier to the file, while editFromOutside
 * writes the file directly and reaches the container through the poll. A test that needs a special
 * starting file prepares it before configureGame(), because nothing is loaded until a mods folder
 * is known. Loads, writes and polls end asynchronously, so the tests wait with waitForTask or
 * runUntil before they compare.
 */
#include "halyx/state/enabled_mods_notifier.h"

#include "mod_state_test_support.h"

#include "starsector_json/starsector_json_reader.h"
#include "utils/files/file_system_exception.h"

#include <QFileInfo>

using namespace std::chrono_literals;

namespace {

class EnabledModsNotifierTest : public ModStateFixture {
protected:
    EnabledModsNotifier& notifier() { return container->notifier(enabledModsFile); }
    QString enabledModsPath() const { return modPath(QStringLiteral("enabled_mods.json")); }
    // A file that cannot be opened gives empty text, so a missing file shows up as a failed
    // comparison.
    QByteArray fileText() const {
        QFile file(enabledModsPath());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    // Parses the disk copy with the notifier's own static reader and bypasses the container, so a
    // stale container value cannot hide what was written.
    QStringList fileIds() const { return EnabledModsNotifier::readEnabledModsFile(enabledModsPath()).enabledMods; }
    // An empty list can also mean that the container has no value yet, so tests that care about
    // errors ask for hasError() or hasData() as well.
    QStringList currentIds() {
        const auto& value = container->read(enabledModsFile);
        return value.hasValue() ? value.valueOrNull()->enabledMods : QStringList();
    }
    // Another program's edit, with a modification time the poll sees as newer.
    void editFromOutside(const QByteArray& text) {
        // Two writes within one tick of the file system's clock could carry the same time, and the
        // second would then go unnoticed.
        QThread::msleep(20);
        writeMod(QStringLiteral("enabled_mods.json"), text);
    }

    // Must match the ids in the starting file, order included, since QStringList compares element
    // by element.
    const QStringList inFile = {QStringLiteral("lw_lazylib"), QStringLiteral("MagicLib"), QStringLiteral("zeta"),
                                QStringLiteral("yuzu"), QStringLiteral("missing_mod")};
};

}  // namespace

TEST_F(EnabledModsNotifierTest, AMissingFileIsCreatedEmpty) {
    QFile::remove(enabledModsPath());
    configureGame();
    EXPECT_TRUE(waitForTask(container->future(enabledModsFile)).enabledMods.isEmpty());
    // The empty value may be ready before the file is written, so the file is waited for
    // separately.
    ASSERT_TRUE(runUntil([&] { return QFileInfo::exists(enabledModsPath()); }));
    EXPECT_EQ(fileText(), QByteArray("{\"enabledMods\":[]}"));
    ASSERT_TRUE(runUntil([&] { return notifier().isPolling(); }));
    EXPECT_TRUE(currentIds().isEmpty());
    EXPECT_EQ(EnabledModsNotifier::defaultPollInterval, 1500ms);
}

TEST_F(EnabledModsNotifierTest, AnEditFromOutsideIsPickedUpByThePoll) {
    configureGame();
    EXPECT_EQ(loadedEnabledIds(), inFile);

    editFromOutside("{\"enabledMods\": [\"vic\", \"nexerelin\"]}");
    ASSERT_TRUE(runUntil([&] {
        // Waits on the derived id list, so the edit has to travel from the file through the
        // notifier to its dependents.
        return waitForTask(container->future(enabledModIds)) == QStringList{QStringLiteral("vic"), QStringLiteral("nexerelin")};
    }));

    // Removed and put back: seen again.
    QFile::remove(enabledModsPath());
    // The poll sees it gone; the file is made anew, empty.
    runUntil([&] { return currentIds().isEmpty(); });
    EXPECT_TRUE(currentIds().isEmpty());
    editFromOutside("{\"enabledMods\": [\"vic\"]}");
    ASSERT_TRUE(runUntil([&] { return currentIds() == QStringList{QStringLiteral("vic")}; }));
}

TEST_F(EnabledModsNotifierTest, EnablingAndDisablingRewriteTheFileAndKeepTheLaunchersEdits) {
    // The poll would not notice the launcher's edit before the change below.
    pollInterval = std::chrono::hours(1);
    configureGame();
    loadedEnabledIds();
    editFromOutside("{\"enabledMods\": [\"lw_lazylib\", \"nexerelin\"]}");

    // The change has to start from the file as it is now. The five ids loaded earlier are out of
    // date: two come from the edit and vic is appended, which makes three.
    waitForTask(notifier().enableMod(QStringLiteral("vic")));
    const QStringList expected = {QStringLiteral("lw_lazylib"), QStringLiteral("nexerelin"), QStringLiteral("vic")};
    EXPECT_EQ(fileIds(), expected);
    // With the poll an hour away, only enableMod itself can have brought the container up to date.
    EXPECT_EQ(currentIds(), expected);
    // A rewrite is indented by two spaces per level, unlike the compact text of a newly created
    // file.
    EXPECT_TRUE(fileText().startsWith("{\n  \"enabledMods\": [\n    \"lw_lazylib\",\n"));
    EXPECT_EQ(log.count(LogLevel::info, QStringLiteral("Enabled mod vic in enabled_mods.json. 3 now enabled.")), 1);
    EXPECT_EQ(log.count(LogLevel::debug, QStringLiteral("Writing enabled mods to enabled_mods.json: EnabledMods(enabledMods: {lw_lazylib, nexerelin, vic})")), 1);

    // Enabling twice and disabling what is not there change no ids.
    waitForTask(notifier().enableMod(QStringLiteral("vic")));
    waitForTask(notifier().disableMod(QStringLiteral("not_installed")));
    EXPECT_EQ(fileIds(), expected);

    waitForTask(notifier().disableMod(QStringLiteral("nexerelin")));
    EXPECT_EQ(fileIds(), (QStringList{QStringLiteral("lw_lazylib"), QStringLiteral("vic")}));
    EXPECT_EQ(log.count(LogLevel::info, QStringLiteral("Disabled mod nexerelin in enabled_mods.json. 2 now enabled.")), 1);
    // No temporary file is left beside it.
    EXPECT_EQ(QDir(modsFolderPath).entryList({QStringLiteral("enabled_mods.json*")}, QDir::Files),
              QStringList{QStringLiteral("enabled_mods.json")});
}

TEST_F(EnabledModsNotifierTest, AFileThatCannotBeParsedIsAnErrorStateUntilItIsFixed) {
    // Neither the array nor the object is closed, so parsing fails.
    writeMod(QStringLiteral("enabled_mods.json"), "{\"enabledMods\": [\"vic\"");
    configureGame();
    ASSERT_TRUE(runUntil([&] { return container->read(enabledModsFile).hasError(); }));
    EXPECT_EQ(log.count(LogLevel::error, QStringLiteral("Failed to read ") + enabledModsPath()), 1);

    editFromOutside("{\"enabledMods\": [\"vic\"]}");
    // No method of the notifier is called here: polling goes on after a failed read and finds the
    // corrected file.
    ASSERT_TRUE(runUntil([&] { return container->read(enabledModsFile).hasData(); }));
    EXPECT_EQ(currentIds(), QStringList{QStringLiteral("vic")});
}

TEST_F(EnabledModsNotifierTest, AFailedWriteReachesTheCallerAndChangesNothing) {
    configureGame();
    loadedEnabledIds();
    // Something that cannot be replaced by a file stands where the file was.
    QFile::remove(enabledModsPath());
    ASSERT_TRUE(QDir().mkpath(enabledModsPath() + QStringLiteral("/blocked")));

    EXPECT_THROW(waitForTask(notifier().enableMod(QStringLiteral("vic"))), FileSystemException);
    // The held ids change only once the write has succeeded, so vic is absent here.
    EXPECT_EQ(currentIds(), inFile);
    // The lock was released: the next operation runs.
    QDir(enabledModsPath()).removeRecursively();
    waitForTask(notifier().enableMod(QStringLiteral("vic")));
    // The file was gone before this call, so vic joins the five ids still held in memory and six
    // reach the disk.
    EXPECT_EQ(fileIds(), (QStringList(inFile) << QStringLiteral("vic")));
}

TEST_F(EnabledModsNotifierTest, WithoutAModsFolderNothingIsReadOrWritten) {
    // configureGame() is left out on purpose: the future must complete with an empty list instead
    // of waiting for a folder.
    EXPECT_TRUE(waitForTask(container->future(enabledModsFile)).enabledMods.isEmpty());
    waitForTask(notifier().enableMod(QStringLiteral("vic")));
    EXPECT_TRUE(currentIds().isEmpty());
    EXPECT_FALSE(notifier().isPolling());
}
