/*
 * Each test gets a game folder on disk and a fresh container of providers over it. SetUp writes
 * the files but leaves gameDir unset, so a test can still add a saved list or a slow file before
 * configureGame sets the chain going. From gameDir the folder providers follow, from these the
 * scanned variants and the enabled mods file, and from those two the mods, their enabled variants
 * and their compatibility. The helpers that wait turn the event loop until the notifiers have
 * caught up, while the current ones read what is there now.
 */
#pragma once

// A Linux-layout game folder with the four real fixture mods and a few small hand-made
// variants, and the mod state's providers wired over it as the application wires them.

#include "halyx/state/enabled_mods_notifier.h"
#include "halyx/state/mod_list.h"
#include "halyx/state/mod_variants_notifier.h"
#include "models/models_test_support.h"
#include "support/test_support.h"
#include "utils/constants.h"
#include "utils/game/game_folder_paths.h"
#include "utils/state/provider_container.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QPointer>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <memory>
#include <optional>


// The value is taken by copy, so it lives in the coroutine's own frame and no caller has to keep
// it alive.
inline QCoro::Task<std::optional<QString>> readyText(std::optional<QString> value) { co_return value; }
inline QCoro::Task<QStringList> readyIds(QStringList value) { co_return value; }

// The four real mods, copied once for the whole test program; each test's mods folder links
// their files (hard links: tests never write into a fixture mod's files, only add or remove
// whole folders). The copy goes when the program ends: each test runs as a program of its own,
// and copies left behind filled the disk.
inline const QString& fixtureModsCopy() {
    static const std::unique_ptr<QTemporaryDir> copy = [] {
        auto dir = std::make_unique<QTemporaryDir>();
        for (const char* mod : {"LazyLib", "MagicLib", "Nexerelin", "VIC"}) {
            copyTree(fixturePath(QStringLiteral("mods/") + QLatin1String(mod)), dir->filePath(QLatin1String(mod)));
        }
        return dir;
    }();
    // QTemporaryDir::path() returns by value, so the string needs a static of its own for the
    // returned reference to stay valid.
    static const QString path = copy->path();
    return path;
}

inline void linkTree(const QString& from, const QString& to) {
    QDir().mkpath(to);
    // AllEntries leaves hidden files out, so Hidden is asked for as well.
    QDirIterator it(from, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDirIterator::Subdirectories);
    const QDir source(from);
    while (it.hasNext()) {
        const QString entry = it.next();
        // The path below the source is kept: from/data/x.csv becomes to/data/x.csv.
        const QString target = to + QLatin1Char('/') + source.relativeFilePath(entry);
        if (it.fileInfo().isDir()) {
            QDir().mkpath(target);
        } else if (::link(QFile::encodeName(entry).constData(), QFile::encodeName(target).constData()) != 0) {
            // A hard link cannot cross file systems; where linking fails the file is copied
            // instead.
            QFile::copy(entry, target);
        }
    }
}

// Mods as the hand-made variants declare them.
inline QByteArray descriptor(const char* id, const char* version, const char* gameVersion,
                             const char* dependencies = "[]") {
    // The # line and the comma before the closing brace are not strict JSON, so a reader of these
    // descriptors must accept both. The id serves as the name too, and nothing is escaped: the
    // arguments must not hold quotes, and dependencies must be a whole JSON array.
    return QByteArray("{\n  # written by hand\n  \"id\": \"") + id + "\",\n  \"name\": \"" + id +
           "\",\n  \"version\": \"" + version + "\",\n  \"gameVersion\": \"" + gameVersion +
           "\",\n  \"dependencies\": " + dependencies + ",\n}\n";
}

class ModStateFixture : public TempFolderTest {
protected:
    // The config folder is moved into the test's own folder before a provider runs, so the saved
    // mod list is read and written there. Of the mods written below, a scan lists seven: the four
    // fixture mods, both Zetas and Yuzu.
    void SetUp() override {
        TempFolderTest::SetUp();
        Constants::resetConfigDataFolderPathForTests();
        Constants::setConfigDataFolderPath(path(QStringLiteral("config")));
        gameFolderPath = path(QStringLiteral("game"));
        modsFolderPath = generateModsFolderPath(gameFolderPath);
        for (const char* mod : {"LazyLib", "MagicLib", "Nexerelin", "VIC"}) {
            linkTree(fixtureModsCopy() + QLatin1Char('/') + QLatin1String(mod), modPath(QLatin1String(mod)));
        }
        // Two folders share the id zeta, one version each. The descriptor of 2.0 has a disabled
        // name: it is still scanned, but with hasNonBrickedModInfo false, and so is Yuzu's.
        writeMod(QStringLiteral("Zeta-1.0/mod_info.json"),
                 descriptor("zeta", "1.0.0", "0.98a-RC5", R"([{"id": "lw_lazylib", "version": "3.0"}])"));
        writeMod(QStringLiteral("Zeta-2.0/mod_info.json.disabled"),
                 descriptor("zeta", "2.0.0", "0.98a", R"([{"id": "nexerelin", "version": "0.13"}])"));
        writeMod(QStringLiteral("Yuzu/mod_info.json.disabled-by-ZULI"),
                 descriptor("yuzu", "0.5", "0.97a", R"([{"id": "MagicLib", "version": "2.0"}])"));
        // The text breaks off after the version's colon, so this folder gives no variant.
        writeMod(QStringLiteral("Broken/mod_info.json"), "{ \"id\": \"broken\", \"version\": ");
        // The descriptor lies one level too deep: Wrapper has none of its own, and Inner is not
        // looked for.
        writeMod(QStringLiteral("Wrapper/Inner/mod_info.json"), descriptor("inner", "1.0", "0.98a"));
        // Beyond the comment, the unquoted missing_mod and the last comma test lenient reading.
        // missing_mod has no folder here, yuzu is enabled although its descriptor is disabled, and
        // the ids nexerelin and vic are left out.
        writeMod(QStringLiteral("enabled_mods.json"),
                 "{\n  # the game's launcher writes no comments, but people do\n  \"enabledMods\": [\n"
                 "    \"lw_lazylib\", \"MagicLib\", \"zeta\", \"yuzu\", missing_mod,\n  ]\n}\n");
    }
    // This ends the container held now and needs one to be there: a test that swaps containers
    // must flush and retire the earlier one itself. The config path is reset last, after the work
    // that may still write below it.
    void TearDown() override {
        // Detached work of the notifiers (cache writes, polls) ends before the folder goes.
        waitForTask(container->nodeFor(modVariants).notifierObject().cache().flush());
        runFor(std::chrono::milliseconds(20));
        retireDrained(std::move(container));
        Constants::resetConfigDataFolderPathForTests();
    }

    QString modPath(const QString& relative) const { return modsFolderPath + QLatin1Char('/') + relative; }
    // The folder is spelled out here while modPath uses modsFolderPath, so both must name
    // game/mods. The returned path is that of the written file.
    QString writeMod(const QString& relative, const QByteArray& content) const {
        return writeFile(QStringLiteral("game/mods/") + relative, content);
    }

    // Call this after preparing files that the first scan should meet, and again for each new
    // container, whose gameDir starts unset.
    void configureGame() { container->notifier(gameDir).set(gameFolderPath); }

    // The installed variants once the first scan has finished.
    QList<ModVariant> scannedVariants() {
        // A value alone does not show that the scan ended, since the saved list may be showing:
        // hasLoaded is false until then. Without a game folder it stays false, so configureGame
        // comes first.
        auto& notifier = container->notifier(modVariants);
        EXPECT_TRUE(runUntil([&] { return notifier.hasLoaded() && !notifier.isReloading(); }));
        return *container->read(modVariants).valueOrNull();
    }
    // Does not wait: the list may be the saved one or one from before a reload, and is empty while
    // there is no value.
    QList<ModVariant> currentVariants() {
        const auto& value = container->read(modVariants);
        return value.hasValue() ? *value.valueOrNull() : QList<ModVariant>();
    }
    // Keeps the list's order and its duplicates, so tests can check where a reloaded folder lands
    // and that it is there once.
    QStringList currentFolderNames() {
        QStringList names;
        for (const ModVariant& variant : currentVariants()) names.append(QFileInfo(variant.modFolder).fileName());
        return names;
    }
    // The enabled ids once the file's content replaced the first (empty) value.
    QStringList loadedEnabledIds() {
        // A file that enables nothing would never end this wait.
        EXPECT_TRUE(runUntil([&] {
            const auto& value = container->read(enabledModsFile);
            return value.hasData() && !value.valueOrNull()->enabledMods.isEmpty();
        }));
        return waitForTask(container->future(enabledModIds));
    }

    QString gameFolderPath;
    QString modsFolderPath;
    LogRecorder log;
    // Read when the notifier is made, so a test must change it before enabledModsFile is first
    // used.
    std::chrono::milliseconds pollInterval{100};

    // The chain as the registry binds it.
    StateProvider<std::optional<QString>> gameDir{QStringLiteral("gameDir"), std::nullopt};
    // A plain state stands in for reading the version from a game, so a test can set it.
    StateProvider<std::optional<QString>> gameVersion{QStringLiteral("gameVersion"), QStringLiteral("0.98a-RC8")};
    OptionalPathProvider gameFolder{QStringLiteral("gameFolder"),
                                    [this](Ref& ref) { return readyText(ref.watch(gameDir)); }};
    // No game folder gives no mods folder, instead of a path made from nothing.
    OptionalPathProvider modsFolder{QStringLiteral("modsFolder"), [this](Ref& ref) {
                                        const auto game = ref.watch(gameDir);
                                        return readyText(game ? std::optional<QString>(generateModsFolderPath(*game))
                                                              : std::nullopt);
                                    }};
    // In this layout the core folder is the game folder itself.
    OptionalPathProvider gameCoreFolder{QStringLiteral("gameCoreFolder"), [this](Ref& ref) {
                                            const auto game = ref.watch(gameDir);
                                            return readyText(game ? std::optional<QString>(generateGameCorePath(*game))
                                                                  : std::nullopt);
                                        }};
    OptionalTextProvider starsectorVersion{QStringLiteral("starsectorVersion"),
                                           [this](Ref& ref) { return readyText(ref.watch(gameVersion)); }};
    // The notifier gets the providers and not their values, so a new game folder rebuilds the
    // list.
    AsyncNotifierProvider<ModVariantsNotifier> modVariants{QStringLiteral("modVariants"), [this] {
                                                               return std::make_unique<ModVariantsNotifier>(
                                                                   ModVariantsNotifier::Inputs{gameFolder, modsFolder,
                                                                                               gameCoreFolder});
                                                           }};
    AsyncNotifierProvider<EnabledModsNotifier> enabledModsFile{QStringLiteral("enabledModsFile"), [this] {
                                                                   return std::make_unique<EnabledModsNotifier>(
                                                                       modsFolder, pollInterval);
                                                               }};
    AsyncProvider<QStringList> enabledModIds{QStringLiteral("enabledModIds"), [this](Ref& ref) {
                                                 const auto& content = ref.watch(enabledModsFile);
                                                 return readyIds(enabledModIdsOf(content.optionalValue()));
                                             }};

    // A changed variant (its descriptor renamed) keeps its zuliId, so the mods are news when
    // any field changed: a notifier that says so.
    class ModsNotifier final : public Notifier<QList<Mod>> {
    public:
        explicit ModsNotifier(ModStateFixture& fixture) : fixture_(fixture) {}
        // An input without a value counts as empty: the mods can appear before the enabled ids are
        // read, none of them enabled, and are built again when the ids arrive.
        QList<Mod> build(Ref& ref) override {
            const auto& variants = ref.watch(fixture_.modVariants);
            const auto& ids = ref.watch(fixture_.enabledModIds);
            return getModsFromVariants(variants.hasValue() ? *variants.valueOrNull() : QList<ModVariant>(),
                                       ids.hasValue() ? *ids.valueOrNull() : QStringList());
        }
        bool updateShouldNotify(const QList<Mod>& previous, const QList<Mod>& next) const {
            return !sameModsInEveryField(previous, next);
        }

    private:
        ModStateFixture& fixture_;
    };
    NotifierProvider<ModsNotifier> mods{QStringLiteral("mods"), [this] { return std::make_unique<ModsNotifier>(*this); }};
    Provider<QList<ModVariant>> enabledModVariants{
        QStringLiteral("enabledModVariants"), [this](Ref& ref) { return enabledModVariantsOf(ref.watch(mods)); }};
    Provider<QHash<QString, DependencyCheck>> modCompatibility{
        QStringLiteral("modCompatibility"), [this](Ref& ref) {
            // Watches the variants and the file directly and does not go through mods. The version
            // is empty in two ways, not loaded yet or loaded as unknown, and both are passed on as
            // nullopt.
            const auto& variants = ref.watch(modVariants);
            const auto& version = ref.watch(starsectorVersion);
            const auto& content = ref.watch(enabledModsFile);
            return computeModCompatibility(variants.hasValue() ? *variants.valueOrNull() : QList<ModVariant>(),
                                           content.optionalValue(),
                                           version.hasValue() ? *version.valueOrNull() : std::nullopt);
        }};

    // Declared after the providers, so it would be destroyed before them. A test can replace it to
    // play a second start over the same files.
    std::unique_ptr<ProviderContainer> container = std::make_unique<ProviderContainer>();
};
