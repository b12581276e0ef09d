// Reading what 1,000 mod folders say about themselves: descriptor, version_files.csv and the
// version-checker file, one folder after another as the mods-folder scan does.
#include "models/mod_folder_reader.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <qcoro/qcorotask.h>

#include <benchmark/benchmark.h>

namespace {

// A multiple of four, so that taking the four mods in turn copies each one equally often.
constexpr int modCount = 1000;

// An unreadable fixture gives empty bytes, which writeFile then stores as an empty file; the setup
// goes on either way.
QByteArray readFixture(const QString& relative) {
    QFile file(QStringLiteral(HALYX_FIXTURES_DIR "/mods/") + relative);
    if (!file.open(QIODevice::ReadOnly)) return {};
    return file.readAll();
}

// section(0, -2) drops the last path part, so /a/b/mod_info.json makes the folder /a/b first;
// QFile does not create missing folders itself.
void writeFile(const QString& path, const QByteArray& content) {
    QDir().mkpath(path.section(QLatin1Char('/'), 0, -2));
    QFile file(path);
    if (file.open(QIODevice::WriteOnly)) file.write(content);
}

// The four real mods, each copied 250 times (descriptor and version files only).
void buildModsFolder(const QString& root) {
    const struct {
        const char* folder;
        const char* versionFile;
    } mods[] = {{"VIC", "vic_version.version"},
                {"Nexerelin", "nexerelin.version"},
                {"MagicLib", "magiclib.version"},
                {"LazyLib", "lazylib.version"}};
    for (int i = 0; i < modCount; ++i) {
        const auto& mod = mods[i % 4];
        const QString source = QString::fromUtf8(mod.folder);
        // The index keeps the copies apart: i = 5 picks mods[1] and gives the folder Nexerelin5.
        const QString target = root + QLatin1Char('/') + source + QString::number(i);
        writeFile(target + QStringLiteral("/mod_info.json"), readFixture(source + QStringLiteral("/mod_info.json")));
        writeFile(target + QStringLiteral("/data/config/version/version_files.csv"),
                  readFixture(source + QStringLiteral("/data/config/version/version_files.csv")));
        const QString versionFile = QString::fromUtf8(mod.versionFile);
        writeFile(target + QLatin1Char('/') + versionFile, readFixture(source + QLatin1Char('/') + versionFile));
    }
}

// Takes the list by value: the coroutine frame then owns it, and it stays valid while the task is
// suspended at co_await.
QCoro::Task<int> readAll(QStringList folders) {
    int read = 0;
    for (const QString& folder : folders) {
        // Awaited inside the loop, so the next folder starts only once this descriptor is done. A
        // folder without a readable descriptor is not counted.
        const std::optional<ModInfo> info = co_await getModInfo(folder);
        if (!info) continue;
        // A version file is optional: a mod without one still counts as read.
        if (const std::optional<QString> versionFile = getVersionFile(folder)) {
            benchmark::DoNotOptimize(getVersionCheckerInfo(*versionFile));
        }
        ++read;
    }
    co_return read;
}

void BM_ReadModFolders(benchmark::State& state) {
    QTemporaryDir root;
    // Runs before the timed loop, so copying is not measured, though it is repeated whenever the
    // library calls this function again with another iteration count.
    buildModsFolder(root.path());
    QStringList folders;
    // Without NoDotAndDotDot the root itself and its parent would be listed as mod folders.
    for (const QString& name : QDir(root.path()).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        folders.append(root.path() + QLatin1Char('/') + name);
    }
    int read = 0;
    // read is overwritten by each pass, not summed, which is why the item total below multiplies
    // it by the iterations.
    for (auto _ : state) read = QCoro::waitFor(readAll(folders));
    state.counters["mods"] = read;
    state.SetItemsProcessed(state.iterations() * read);
}
BENCHMARK(BM_ReadModFolders)->Unit(benchmark::kMillisecond);

}  // namespace

#include "core_benchmark_main.h"
