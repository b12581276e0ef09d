#pragma once

// A game folder of the test's own with the application's state chain over it, and small
// hand-made mods and real 7-Zip archives of them.

#include "halyx/settings/app_settings_notifier.h"
#include "halyx/state/game_folder_chain.h"
#include "halyx/state/mod_state.h"
#include "halyx/settings/settings_test_support.h"
#include "mod_manager/install/batch_installation.h"
#include "support/archive_test_support.h"
#include "support/test_support.h"
#include "utils/state/provider_container.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>

#include <gtest/gtest.h>

inline void PrintTo(const QStringList& texts, std::ostream* out) {
    *out << '[' << texts.join(QStringLiteral(", ")).toStdString() << ']';
}

inline const QString sevenZipProgram = QStringLiteral(HALYX_SEVEN_ZIP_HINT);

inline QByteArray modInfoJson(const QString& id, const QString& version, const QString& name = {},
                              const QString& description = {}) {
    return QStringLiteral(
               "{\n  # hand-made\n  \"id\": \"%1\",\n  \"name\": \"%2\",\n  \"version\": \"%3\",\n"
               "  \"gameVersion\": \"0.98a-RC8\",\n  \"description\": \"%4\",\n}\n")
        .arg(id, name.isEmpty() ? id : name, version, description)
        .toUtf8();
}

// Runs 7-Zip in `folder`, packing `items` (relative) into `archive`; `type` like "zip" or "7z".
inline void packArchive(const QString& folder, const QString& archive, const QStringList& items,
                        const QString& type = QStringLiteral("zip")) {
    QProcess process;
    process.setWorkingDirectory(folder);
    QStringList arguments{QStringLiteral("a"), QStringLiteral("-t") + type, QStringLiteral("-bd"), QStringLiteral("--"),
                          archive};
    arguments << items;
    process.start(sevenZipProgram, arguments);
    ASSERT_TRUE(process.waitForFinished(60000));
    ASSERT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
}

// Writes a zip whose entry names are kept byte for byte as given (7-Zip would change some), as
// a zip tool on Linux writes them: stored, made on Unix, without the UTF-8 flag. Each entry is
// (name bytes, content).
inline void writeRawZip(const QString& archive, const QList<std::pair<QByteArray, QByteArray>>& entries) {
    const QString script = QStringLiteral(
        "import sys, struct, zlib\n"
        "args = [bytes.fromhex(a) for a in sys.argv[2:]]\n"
        "out = open(sys.argv[1], 'wb'); central = b''\n"
        "for name, data in zip(args[0::2], args[1::2]):\n"
        "    crc = zlib.crc32(data) & 0xffffffff; offset = out.tell()\n"
        "    out.write(struct.pack('<IHHHHHIIIHH', 0x04034b50, 20, 0, 0, 0, 0, crc, len(data), len(data), len(name), "
        "0) + name + data)\n"
        "    central += struct.pack('<IHHHHHHIIIHHHHHII', 0x02014b50, 0x0314, 20, 0, 0, 0, 0, crc, len(data), "
        "len(data),\n"
        "                           len(name), 0, 0, 0, 0, 0o100644 << 16, offset) + name\n"
        "start = out.tell(); out.write(central); count = len(args) // 2\n"
        "out.write(struct.pack('<IHHHHIIH', 0x06054b50, 0, 0, count, count, len(central), start, 0))\n");
    QStringList arguments{QStringLiteral("-c"), script, archive};
    for (const auto& [name, content] : entries) {
        arguments << QString::fromLatin1(name.toHex()) << QString::fromLatin1(content.toHex());
    }
    QProcess python;
    python.start(QStringLiteral("python3"), arguments);
    ASSERT_TRUE(python.waitForFinished(60000));
    ASSERT_EQ(python.exitCode(), 0) << python.readAllStandardError().toStdString();
}

class InstallFixture : public SettingsFolderTest {
protected:
    void SetUp() override {
        SettingsFolderTest::SetUp();
        gameFolder = path(QStringLiteral("Starsector"));
        modsFolder = gameFolder + QStringLiteral("/mods");
        QDir().mkpath(modsFolder);
        writeFile(QStringLiteral("Starsector/mods/enabled_mods.json"), R"({"enabledMods": []})");
        // A trash of the test's own, so that what a test moved there can be seen.
        previousDataHome = qgetenv("XDG_DATA_HOME");
        qputenv("XDG_DATA_HOME", QFile::encodeName(path(QStringLiteral("share"))));
        trashFolder = path(QStringLiteral("share/Trash/files"));
        waitForTask(container.notifier(appSettings).update([this](const Settings& settings) {
            Settings changed = settings;
            changed.gameDir = gameFolder;
            return changed;
        }));
    }
    void TearDown() override {
        // Work still running on the container (a cache write a reload started) ends before it
        // goes; a folder change the test caused starts no reload after this.
        container.notifier(ModState::modVariants).shouldAutomaticallyReloadOnFilesChanged = false;
        runFor(std::chrono::milliseconds(20));
        retireDrained(std::move(ownedContainer));
        qputenv("XDG_DATA_HOME", previousDataHome);
        SettingsFolderTest::TearDown();
    }

    // A mod folder in the mods folder; `disabled` stores its descriptor under the disabled name.
    QString installMod(const QString& folder, const QString& id, const QString& version, bool disabled = false) {
        const QString name = disabled ? QStringLiteral("mod_info.json.disabled") : QStringLiteral("mod_info.json");
        writeFile(QStringLiteral("Starsector/mods/") + folder + u'/' + name, modInfoJson(id, version));
        writeFile(QStringLiteral("Starsector/mods/") + folder + QStringLiteral("/data/readme.txt"),
                  (id + u' ' + version).toUtf8());
        return modsFolder + u'/' + folder;
    }
    // A mod folder somewhere outside the mods folder, for packing or installing.
    QString stageMod(const QString& relativeFolder, const QString& id, const QString& version,
                     const QString& name = {}) {
        writeFile(relativeFolder + QStringLiteral("/mod_info.json"), modInfoJson(id, version, name));
        writeFile(relativeFolder + QStringLiteral("/data/readme.txt"), (id + u' ' + version).toUtf8());
        return path(relativeFolder);
    }
    void enableInGame(const QStringList& ids) {
        enabledIds = ids;
        writeFile(QStringLiteral("Starsector/mods/enabled_mods.json"),
                  QStringLiteral(R"({"enabledMods": ["%1"]})").arg(ids.join(QStringLiteral("\", \""))).toUtf8());
    }
    void changeSettings(const std::function<void(Settings&)>& change) {
        waitForTask(container.notifier(appSettings).update([&](const Settings& settings) {
            Settings changed = settings;
            change(changed);
            return changed;
        }));
    }
    // The state once the mods folder has been read (again) and enabled_mods.json is known.
    QList<Mod> loadMods() {
        waitForTask(container.notifier(ModState::modVariants).reloadModVariantsFromFolders(std::nullopt));
        waitForTask(container.notifier(ModState::enabledModsFile).future());
        container.notifier(ModState::enabledModsFile).refreshEnabledMods();
        EXPECT_TRUE(runUntil([&] {
            const auto& ids = container.read(ModState::enabledModIds);
            return ids.hasData() && *ids.valueOrNull() == enabledIds;
        }));
        return container.read(ModState::mods);
    }
    QStringList modsFolderEntries() const {
        QStringList entries = QDir(modsFolder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
        entries.removeAll(QStringLiteral("enabled_mods.json"));
        entries.sort();
        return entries;
    }
    QStringList trashedNames() const {
        QStringList names = QDir(trashFolder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
        names.sort();
        return names;
    }
    // A zip of the mod whose listing and mod_info.json are sound but one file's data is damaged,
    // so 7-Zip fails (CRC error) partway through installing it.
    QString corruptArchive(const QString& id, const QString& version) {
        const QString folder = QStringLiteral("corrupt-src/") + id;
        stageMod(folder, id, version);
        const QByteArray marker = QByteArray("DAMAGE-ME-").repeated(50);
        writeFile(folder + QStringLiteral("/data/big.bin"), marker);
        const QString archive = path(id + QStringLiteral("-corrupt.zip"));
        QProcess process;
        process.setWorkingDirectory(path(QStringLiteral("corrupt-src")));
        process.start(sevenZipProgram, {QStringLiteral("a"), QStringLiteral("-tzip"), QStringLiteral("-mx0"),
                                        QStringLiteral("--"), archive, id});
        process.waitForFinished(60000);
        QFile file(archive);
        EXPECT_TRUE(file.open(QIODevice::ReadWrite));
        QByteArray bytes = file.readAll();
        const qsizetype at = bytes.indexOf(marker);
        EXPECT_GE(at, 0);
        bytes[at + 100] = 'X';
        file.seek(0);
        file.write(bytes);
        file.close();
        return archive;
    }
    bool hasFile(const QString& relative) const { return QFileInfo::exists(modsFolder + u'/' + relative); }

    // Given up as the application gives it up (TearDown), before the folders go.
    std::unique_ptr<ProviderContainer> ownedContainer = std::make_unique<ProviderContainer>();
    ProviderContainer& container = *ownedContainer;
    QString gameFolder;
    QString modsFolder;
    QString trashFolder;
    QByteArray previousDataHome;
    // What enabled_mods.json lists.
    QStringList enabledIds;
};
