// Performs one mod operation on a prepared folder so that a test can kill it part-way.
//
//   halyx_crash_helper <root> switch <mod id> <version>
//   halyx_crash_helper <root> toggle <ids to disable, comma-separated> <ids to enable, comma-separated>
//   halyx_crash_helper <root> install <archive> <versions to keep>
//   halyx_crash_helper <root> profile <profile id> [<profile id active before>]
//
// install scans the archive, picks the folder name as the settings say and installs its first
// mod with keepLastNVersions set to <versions to keep>; a version of the same id and version
// already installed is replaced, as the batch installer does.
//
// <root> holds "config" (the settings and stores) and "Starsector/mods". The helper loads the
// state, prints "READY", performs the operation, waits for the stores' writes and prints
// "EVENTS <n>" (the file changes below <root> it made) and "DONE".
//
// profile activates the stored profile (the settings naming the other one active first).
//
// With HALYX_CRASH_STOP_AT=<k> it stops at the k-th boundary of those file changes (boundary 2i
// lies before change i, 2i+1 after it), prints "PAUSED" and waits to be killed. With
// HALYX_CRASH_STOP_AFTER_OPEN=<text>:<n> it stops the same way right after the n-th (from 1)
// file opened for writing whose path contains <text> (a temporary file, say) was created. File changes are
// observed by wrapping the C library's calls in this executable only; the code under test is
// unchanged.

#include "halyx/settings/app_settings_notifier.h"
#include "halyx/state/mod_state.h"
#include "halyx/state/enabled_mods_notifier.h"
#include "halyx/state/mod_list.h"
#include "halyx/settings/settings.h"
#include "compression/archive_by_signature.h"
#include "mod_manager/audit_log.h"
#include "mod_manager/install/batch_installation.h"
#include "mod_manager/install/batch_pre_scanner.h"
#include "mod_manager/install/mod_installer.h"
#include "mod_manager/install/staging_folders.h"
#include "mod_manager/mod_manager_notifier.h"
#include "mod_profiles/mod_profile_manager.h"
#include "support/test_support.h"
#include "utils/constants.h"
#include "utils/logging/logging_setup.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QThread>

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::atomic<bool> armed{false};
std::atomic<long> boundaries{0};
std::atomic<bool> stopped{false};
long stopAt = -1;
std::string stopAfterOpenOf;
std::atomic<long> stopAfterOpenCount{0};
std::string rootPrefix;

bool underRoot(const char* path) {
    return path && !rootPrefix.empty() && std::strncmp(path, rootPrefix.c_str(), rootPrefix.size()) == 0;
}

void say(const char* text) {
    const ssize_t written = ::write(STDOUT_FILENO, text, std::strlen(text));
    (void)written;
}

// One boundary of a file change; blocks for good once the stop point is reached (every thread
// that changes a file after it blocks too, so nothing moves until the kill).
void boundary() {
    if (stopped.load()) {
        for (;;) ::pause();
    }
    const long index = boundaries.fetch_add(1);
    if (index == stopAt) {
        stopped.store(true);
        say("PAUSED\n");
        for (;;) ::pause();
    }
}

// After a write-open of a path the stop point names: stop there for good.
void afterOpen(const char* path) {
    if (stopAfterOpenOf.empty() || !armed.load() || path == nullptr) return;
    if (std::strstr(path, stopAfterOpenOf.c_str()) == nullptr) return;
    if (--stopAfterOpenCount != 0) return;
    stopped.store(true);
    say("PAUSED\n");
    for (;;) ::pause();
}

template <class F>
F next(const char* name) {
    return reinterpret_cast<F>(::dlsym(RTLD_NEXT, name));
}

template <class Call>
int observed(bool relevant, Call call) {
    relevant = relevant && armed.load();
    if (relevant) boundary();
    const int result = call();
    if (relevant) boundary();
    return result;
}

bool writes(int flags) { return (flags & (O_WRONLY | O_RDWR | O_CREAT | O_TRUNC)) != 0; }

}  // namespace

extern "C" {

int rename(const char* from, const char* to) noexcept {
    static auto real = next<int (*)(const char*, const char*)>("rename");
    return observed(underRoot(from) || underRoot(to), [&] { return real(from, to); });
}
int renameat(int fromDir, const char* from, int toDir, const char* to) noexcept {
    static auto real = next<int (*)(int, const char*, int, const char*)>("renameat");
    return observed(underRoot(from) || underRoot(to), [&] { return real(fromDir, from, toDir, to); });
}
int renameat2(int fromDir, const char* from, int toDir, const char* to, unsigned int flags) noexcept {
    static auto real = next<int (*)(int, const char*, int, const char*, unsigned int)>("renameat2");
    return observed(underRoot(from) || underRoot(to), [&] { return real(fromDir, from, toDir, to, flags); });
}
int link(const char* from, const char* to) noexcept {
    static auto real = next<int (*)(const char*, const char*)>("link");
    return observed(underRoot(to), [&] { return real(from, to); });
}
int linkat(int fromDir, const char* from, int toDir, const char* to, int flags) noexcept {
    static auto real = next<int (*)(int, const char*, int, const char*, int)>("linkat");
    return observed(underRoot(to), [&] { return real(fromDir, from, toDir, to, flags); });
}
int unlink(const char* path) noexcept {
    static auto real = next<int (*)(const char*)>("unlink");
    return observed(underRoot(path), [&] { return real(path); });
}
int unlinkat(int dir, const char* path, int flags) noexcept {
    static auto real = next<int (*)(int, const char*, int)>("unlinkat");
    return observed(underRoot(path), [&] { return real(dir, path, flags); });
}
int rmdir(const char* path) noexcept {
    static auto real = next<int (*)(const char*)>("rmdir");
    return observed(underRoot(path), [&] { return real(path); });
}
int mkdir(const char* path, mode_t mode) noexcept {
    static auto real = next<int (*)(const char*, mode_t)>("mkdir");
    return observed(underRoot(path), [&] { return real(path, mode); });
}
int open(const char* path, int flags, ...) {
    static auto real = next<int (*)(const char*, int, ...)>("open");
    mode_t mode = 0;
    if (flags & (O_CREAT | O_TMPFILE)) {
        va_list args;
        va_start(args, flags);
        mode = va_arg(args, mode_t);
        va_end(args);
    }
    const int fd = observed(underRoot(path) && writes(flags), [&] { return real(path, flags, mode); });
    if (fd >= 0 && underRoot(path) && writes(flags)) afterOpen(path);
    return fd;
}
int open64(const char* path, int flags, ...) {
    static auto real = next<int (*)(const char*, int, ...)>("open64");
    mode_t mode = 0;
    if (flags & (O_CREAT | O_TMPFILE)) {
        va_list args;
        va_start(args, flags);
        mode = va_arg(args, mode_t);
        va_end(args);
    }
    const int fd = observed(underRoot(path) && writes(flags), [&] { return real(path, flags, mode); });
    if (fd >= 0 && underRoot(path) && writes(flags)) afterOpen(path);
    return fd;
}

}  // extern "C"

namespace {

QList<Mod> currentMods(ProviderContainer& container) {
    const auto& variants = container.read(ModState::modVariants);
    const auto& enabled = container.read(ModState::enabledModsFile);
    return getModsFromVariants(variants.hasValue() ? *variants.valueOrNull() : QList<ModVariant>(),
                               enabled.hasValue() ? enabled.valueOrNull()->enabledMods : QStringList());
}

std::optional<Mod> modById(ProviderContainer& container, const QString& id) {
    for (const Mod& mod : currentMods(container)) {
        if (mod.id() == id) return mod;
    }
    return std::nullopt;
}

QCoro::Task<> install(ProviderContainer& container, QString archivePath, QString modsFolder) {
    auto archiveTask = container.future(archiveProvider);
    const std::shared_ptr<ArchiveInterface> archive = co_await archiveTask;
    const auto& variantsValue = container.read(ModState::modVariants);
    const QList<ModVariant> variants = variantsValue.hasValue() ? *variantsValue.valueOrNull() : QList<ModVariant>();
    auto entry = std::make_shared<BatchEntry>();
    entry->source = archivePath;
    BatchPreScanner scanner(archive, variants);
    auto scanning = scanner.scanArchive(entry);
    co_await scanning;
    if (entry->status != BatchEntryStatus::scanned || !entry->scanResult || entry->scanResult->mods.isEmpty()) {
        throw std::runtime_error("the archive did not scan");
    }
    const ExtractedModInfo mod = entry->scanResult->mods.first();
    std::optional<ModVariant> existing;
    QList<Mod> mods;
    for (const Mod& installed : currentMods(container)) {
        QList<ModVariant> kept;
        for (const ModVariant& variant : installed.modVariants()) {
            if (variant.zuliId() == mod.modInfo.zuliId()) {
                existing = variant;
            } else {
                kept.append(variant);
            }
        }
        mods.append(kept.size() == installed.modVariants().size() ? installed
                                                                  : installed.copyWith({.modVariants = kept}));
    }
    // As a batch does before it installs: what a killed run left goes to the trash.
    moveLeftoverStagingFoldersToTrash(modsFolder);
    ModInstaller installer(container);
    auto settingUp = installer.setUpNewHighestModVersionFolder(
        mod.modInfo, folderNameHint(mod), container.read(appSettings).folderNamingSetting, mods, modsFolder);
    const QString folderName = co_await settingUp;
    auto installing = installer.installMod(mod, mods, entry->scanResult->filePaths, entry->installSource, modsFolder,
                                           folderName, {}, {}, existing);
    const InstallModResult result = co_await installing;
    if (result.err) std::rethrow_exception(result.err);
}

QCoro::Task<> perform(ProviderContainer& container, QStringList args, QString modsFolder) {
    ModManagerNotifier& manager = container.notifier(modManager);
    if (args.value(0) == QLatin1String("switch")) {
        const std::optional<Mod> mod = modById(container, args.value(1));
        if (!mod) throw std::runtime_error("no such mod");
        for (const ModVariant& variant : mod->modVariants()) {
            if (variant.modInfo.version && variant.modInfo.version->toString() == args.value(2)) {
                auto switching = manager.changeActiveModVariant(*mod, variant);
                co_await switching;
                co_return;
            }
        }
        throw std::runtime_error("no such version");
    }
    if (args.value(0) == QLatin1String("toggle")) {
        QList<Mod> toDisable;
        QList<Mod> toEnable;
        for (const QString& id : args.value(1).split(QLatin1Char(','), Qt::SkipEmptyParts)) {
            if (auto mod = modById(container, id)) toDisable.append(*mod);
        }
        for (const QString& id : args.value(2).split(QLatin1Char(','), Qt::SkipEmptyParts)) {
            if (auto mod = modById(container, id)) toEnable.append(*mod);
        }
        auto disabling = manager.disableMultiple(toDisable);
        co_await disabling;
        auto enabling = manager.enableMultiple(toEnable);
        co_await enabling;
        co_return;
    }
    if (args.value(0) == QLatin1String("install")) {
        auto installing = install(container, args.value(1), modsFolder);
        co_await installing;
        co_return;
    }
    if (args.value(0) == QLatin1String("profile")) {
        auto& profiles = container.notifier(modProfilesProvider);
        auto activating = profiles.activateModProfile(args.value(1));
        co_await activating;
        auto writing = profiles.settingsManager().waitForPendingWrites();
        co_await writing;
        co_return;
    }
    throw std::runtime_error("unknown operation");
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    if (args.size() < 2) {
        std::fprintf(stderr, "usage: halyx_crash_helper <root> <operation> ...\n");
        return 2;
    }
    const QString root = QDir(args.takeFirst()).absolutePath();
    rootPrefix = QFile::encodeName(root + QLatin1Char('/')).toStdString();
    if (const char* stop = std::getenv("HALYX_CRASH_STOP_AT")) stopAt = std::atol(stop);
    if (const char* stop = std::getenv("HALYX_CRASH_STOP_AFTER_OPEN")) {
        const std::string text = stop;
        const std::size_t colon = text.rfind(':');
        stopAfterOpenOf = text.substr(0, colon);
        stopAfterOpenCount = colon == std::string::npos ? 1 : std::atol(text.c_str() + colon + 1);
    }

    try {
        Constants::setConfigDataFolderPath(root + QStringLiteral("/config"));
        LoggingTestHooks::setConsoleSink([](const QString&) {});
        waitForTask(modifyLoggingSettings(
            [](const LoggingSettings& settings) { return settings.copyWith({.consoleOnly = true}); }));
        ProviderContainer container;
        const QString game = root + QStringLiteral("/Starsector");
        waitForTask(container.notifier(appSettings).update([&](const Settings& settings) {
            Settings changed = settings;
            changed.gameDir = game;
            if (args.value(0) == QLatin1String("install")) changed.keepLastNVersions = args.value(2).toLongLong();
            if (args.value(0) == QLatin1String("profile") && !args.value(2).isEmpty()) {
                changed.activeModProfileId = args.value(2);
            }
            return changed;
        }));
        waitForTask(container.future(ModState::modVariants));
        QElapsedTimer waited;
        waited.start();
        while (waited.elapsed() < 10000) {
            auto& variants = container.notifier(ModState::modVariants);
            if (variants.hasLoaded() && !variants.isReloading() &&
                container.read(ModState::enabledModsFile).hasData()) {
                break;
            }
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            QThread::msleep(1);
        }
        waitForTask(container.future(modAudit));
        waitForTask(container.future(ModState::modsMetadata));
        if (args.value(0) == QLatin1String("profile")) waitForTask(container.future(modProfilesProvider));
        runFor(std::chrono::milliseconds(20));

        std::fflush(stdout);
        armed.store(true);
        say("READY\n");
        waitForTask(perform(container, args, game + QStringLiteral("/mods")));
        runFor(std::chrono::milliseconds(20));
        waitForTask(container.notifier(ModState::modVariants).cache().flush());
        waitForTask(container.notifier(modAudit).settingsManager().waitForPendingWrites());
        waitForTask(container.notifier(ModState::modsMetadata).settingsManager().waitForPendingWrites());
        armed.store(false);
        const std::string events = "EVENTS " + std::to_string(boundaries.load() / 2) + "\nDONE\n";
        say(events.c_str());
        // The state's teardown is not under test; leave at once.
        std::_Exit(0);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "failed: %s\n", error.what());
        std::_Exit(1);
    }
}
