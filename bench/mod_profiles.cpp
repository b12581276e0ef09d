// The mod profiles:
//  - activating a profile that swaps 150 mods to their other version and disables 150 more, in
//    a generated mods folder of 300 mods with 2 versions each (one full reload in all), against
//    the same changeActiveModVariant calls made alone plus one full scan;
//  - comparing 50 save cards of 300 entries with 1,000 installed mods, as the profiles page does
//    when the mods change (goal: under 50 ms for all of them).
#include "halyx/settings/app_settings_notifier.h"
#include "halyx/settings/settings_file_manager.h"
#include "halyx/state/mod_list.h"
#include "halyx/state/mod_state.h"
#include "mod_manager/mod_manager_notifier.h"
#include "mod_profiles/mod_profile_manager.h"
#include "utils/constants.h"
#include "utils/game/game_folder_paths.h"
#include "utils/state/provider_container.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <qcoro/qcorotask.h>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

// Also the number of enabled variants the setup waits for, and half of it splits the swapped mods
// from the disabled ones. The 150s in the benchmark names follow from 300.
constexpr int generatedMods = 300;

void writeFile(const QString& path, const QByteArray& content) {
    QDir().mkpath(path.section(QLatin1Char('/'), 0, -2));
    QFile file(path);
    if (file.open(QIODevice::WriteOnly)) file.write(content);
}

// The # line and the comma before the closing brace are not strict JSON, so these files need the
// lenient reader. descriptor(7, 2) gives id mod7 at version 2.0.
QByteArray descriptor(int mod, int major) {
    return "{\n  # generated\n  \"id\": \"mod" + QByteArray::number(mod) + "\",\n  \"name\": \"Mod " +
           QByteArray::number(mod) + "\",\n  \"version\": \"" + QByteArray::number(major) +
           ".0\",\n  \"gameVersion\": \"0.98a-RC8\",\n  \"dependencies\": [],\n}\n";
}

// Runs the event loop in slices of at most 5 ms until the condition holds. There is no time limit,
// so pass only a condition that pending work will make true.
template <class Condition>
void pumpUntil(Condition condition) {
    while (!condition()) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

// Blocks the caller while waitFor keeps the event loop running, so the task can finish on this
// same thread. The task is moved in because it cannot be copied.
template <class T>
T await(QCoro::Task<T> task) {
    return QCoro::waitFor(std::move(task));
}
void await(QCoro::Task<> task) { QCoro::waitFor(std::move(task)); }

// The game folder (every mod at 1.0 enabled, 2.0 installed beside it), the application's state
// bound to it through the settings, and two profiles: the start (all at 1.0) and the target.
struct ActivationSetup {
    QTemporaryDir root;
    std::unique_ptr<ProviderContainer> container = std::make_unique<ProviderContainer>();
    // Ids of the two profiles, not the profiles themselves; both are filled at the end of the
    // constructor and used to activate or look up a profile later.
    QString start;
    QString target;

    ActivationSetup() {
        const QString game = root.filePath(QStringLiteral("game"));
        const QString mods = generateModsFolderPath(game);
        QByteArray enabled = "{\"enabledMods\": [";
        for (int mod = 0; mod < generatedMods; ++mod) {
            writeFile(mods + QStringLiteral("/mod%1-1.0/mod_info.json").arg(mod), descriptor(mod, 1));
            // The .disabled ending keeps version 2.0 installed but not active, so each mod starts
            // with one active descriptor out of two.
            writeFile(mods + QStringLiteral("/mod%1-2.0/mod_info.json.disabled").arg(mod), descriptor(mod, 2));
            // The separator goes before every entry but the first: mod 0 adds "mod0", mod 1 adds a
            // comma and then "mod1".
            enabled += (mod ? ", \"mod" : "\"mod") + QByteArray::number(mod) + "\"";
        }
        writeFile(mods + QStringLiteral("/enabled_mods.json"), enabled + "]}");
        // Has to come before the first notifier is asked for, so that the settings are not looked
        // up under another config folder.
        Constants::setConfigDataFolderPath(root.filePath(QStringLiteral("config")));
        await(container->notifier(appSettings).update([game](const Settings& settings) {
            Settings changed = settings;
            changed.gameDir = game;
            // Keeps dependency handling from adding changes of its own to the ones being measured.
            changed.autoEnableAndDisableDependencies = false;
            return changed;
        }));
        auto& variants = container->notifier(ModState::modVariants);
        // hasLoaded alone could be true for a list read before the game folder was set. The count
        // of 300 enabled variants shows that the generated folder is the one that was scanned.
        pumpUntil([&] {
            return variants.hasLoaded() && !variants.isReloading() &&
                   container->read(ModState::enabledModVariants).size() == generatedMods;
        });
        // The profiles must have loaded before createModProfile and activateModProfile are called
        // on their notifier.
        await(container->future(modProfilesProvider));
        auto& profiles = container->notifier(modProfilesProvider);
        QList<ShallowModVariant> all;
        QList<ShallowModVariant> half;
        for (const ModVariant& variant : container->read(ModState::enabledModVariants)) {
            all.append(ShallowModVariant::fromModVariant(variant));
        }
        for (const ModVariant& variant : *container->read(ModState::modVariants).valueOrNull()) {
            // mid(3) cuts off "mod": mod149 gives 149 and is kept at 2.0, mod150 gives 150 and is
            // not. Mods 150 to 299 are thus absent from the target profile, which is what makes
            // activating it disable them.
            const int number = variant.modInfo.id.mid(3).toInt();
            if (number < generatedMods / 2 && variant.modInfo.version->toString() == QStringLiteral("2.0")) {
                half.append(ShallowModVariant::fromModVariant(variant));
            }
        }
        // The new profile's id is taken from the end of the returned list, so this relies on
        // createModProfile appending.
        start = await(profiles.createModProfile(QStringLiteral("Start"), all)).modProfiles.last().id;
        target = await(profiles.createModProfile(QStringLiteral("Target"), half)).modProfiles.last().id;
        // Leaves the folder in the start state that both activation benchmarks expect on entry.
        await(profiles.activateModProfile(start));
    }
};

ActivationSetup& setup() {
    // Built on the first call and shared by both activation benchmarks. It is never deleted, so
    // the container is not torn down during static destruction, after the application object in
    // main is gone.
    static ActivationSetup* made = new ActivationSetup();
    return *made;
}

void BM_ActivateProfileSwapping150AndDisabling150(benchmark::State& state) {
    ActivationSetup& s = setup();
    auto& profiles = s.container->notifier(modProfilesProvider);
    for (auto _ : state) {
        await(profiles.activateModProfile(s.target));
        // Going back to the start is needed before the next iteration but must not be timed;
        // without it the second activation would find nothing to change.
        state.PauseTiming();
        await(profiles.activateModProfile(s.start));
        state.ResumeTiming();
    }
}
// Real time, because the work waits on files and the event loop, which the thread's CPU time would
// miss. The fixed count stops the library from choosing its own number of these slow rounds.
BENCHMARK(BM_ActivateProfileSwapping150AndDisabling150)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// The same 300 changes made directly, then one full scan.
void BM_SameChangesAloneAndOneFullScan(benchmark::State& state) {
    ActivationSetup& s = setup();
    ProviderContainer& container = *s.container;
    auto& profiles = container.notifier(modProfilesProvider);
    auto& manager = container.notifier(modManager);
    auto& variants = container.notifier(ModState::modVariants);
    for (auto _ : state) {
        state.PauseTiming();
        // No profile follows the changes made here.
        await(container.notifier(appSettings).update([](const Settings& settings) {
            Settings changed = settings;
            changed.activeModProfileId.reset();
            return changed;
        }));
        ModProfile target;
        // Only the id was kept at setup, so the profile is looked up again in the current state.
        for (const ModProfile& profile : container.read(modProfilesProvider).valueOrNull()->modProfiles) {
            if (profile.id == s.target) target = profile;
        }
        // Computed while the clock is paused and the mods are at the start state, so only applying
        // the changes is timed.
        const QList<ModChange> changes = ModProfileManagerNotifier::computeModProfileChanges(
            target, container.read(ModState::mods), *container.read(ModState::modVariants).valueOrNull(),
            container.read(ModState::enabledModVariants));
        state.ResumeTiming();
        // Off while the changes are made, so that the files they touch do not set off scans in
        // between; the single scan is the explicit reload after the loop, which is timed.
        variants.shouldAutomaticallyReloadOnFilesChanged = false;
        for (const ModChange& change : changes) {
            // A change without a toVariant disables the mod, passed on as nullopt. This target
            // hides the profile of the same name above.
            const std::optional<ModVariant> target =
                change.toVariant ? std::optional<ModVariant>(*change.toVariant) : std::nullopt;
            await(manager.changeActiveModVariant(*change.mod, target, false, false));
        }
        variants.shouldAutomaticallyReloadOnFilesChanged = true;
        await(variants.reloadModVariants());
        state.PauseTiming();
        // Back to the start: every mod at 1.0 again, through the profile.
        await(profiles.activateModProfile(s.start));
        state.ResumeTiming();
    }
}
BENCHMARK(BM_SameChangesAloneAndOneFullScan)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// 1,000 installed mods (every tenth with a second version), all enabled; 50 saves of 300
// entries each, some at versions that are not installed and some of mods that are not.
void BM_ChangesOf50SaveCardsAgainst1000Mods(benchmark::State& state) {
    QList<ModVariant> installed;
    QStringList ids;
    for (int mod = 0; mod < 1000; ++mod) {
        // Mods 0, 10, 20 and so on get 1.0 and 2.0, the rest only 1.0, which makes 1,100 variants
        // for 1,000 mods.
        for (int major = 1; major <= (mod % 10 == 0 ? 2 : 1); ++major) {
            ModVariant variant;
            variant.modInfo.id = QStringLiteral("mod%1").arg(mod);
            variant.modInfo.name = QStringLiteral("Mod %1").arg(mod);
            variant.modInfo.version = Version::parse(QStringLiteral("%1.0").arg(major));
            variant.modFolder = QStringLiteral("/mods/mod%1-%2").arg(mod).arg(major);
            variant.hasNonBrickedModInfo = major == 1;
            installed.append(variant);
        }
        ids.append(QStringLiteral("mod%1").arg(mod));
    }
    const QList<Mod> mods = getModsFromVariants(installed, ids);
    QList<ModProfile> saves;
    for (int save = 0; save < 50; ++save) {
        ModProfile profile;
        for (int entry = 0; entry < 300; ++entry) {
            // Numbers run from 0 to 1099 but only 0 to 999 are installed: save 10, entry 280 gives
            // 170 + 840 = 1010, a missing mod. As 3 and 1100 share no factor, the 300 entries of
            // one save are all different mods.
            const int mod = (save * 17 + entry * 3) % 1100;
            // Every fourth entry, 75 of the 300, asks for 1.5, which no mod has; the others ask
            // for 1.0.
            const Version version = Version::parse(QStringLiteral("1.%1").arg(entry % 4 == 0 ? 5 : 0));
            const QString id = QStringLiteral("mod%1").arg(mod);
            // The variant id is built from the same id and version as the entry, so the two cannot
            // disagree.
            profile.enabledModVariants.append(
                ShallowModVariant{.modId = id, .modName = id, .zuliVariantId = createZuliId(id, version), .version = version});
        }
        saves.append(profile);
    }
    for (auto _ : state) {
        qsizetype total = 0;
        for (const ModProfile& profile : saves) {
            // The installed list is passed both as all variants and as the enabled ones, so the
            // second versions count as enabled here too.
            total += ModProfileManagerNotifier::computeModProfileChanges(profile, mods, installed, installed).size();
        }
        benchmark::DoNotOptimize(total);
    }
}
// One iteration covers all 50 saves, so the reported time is for the whole page of cards, not for
// one.
BENCHMARK(BM_ChangesOf50SaveCardsAgainst1000Mods)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

#include "core_benchmark_main.h"
