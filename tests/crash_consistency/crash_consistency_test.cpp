// Kills a helper process (SIGKILL) part-way through switching a mod's version, through
// enabling and disabling several mods and through installing a newer version of a mod from an
// archive (staging, move into place, pruning the oldest version to the trash), and checks after every kill that no mod file was lost,
// that the game's enabled_mods.json and every store file still parse, that at most the mod in
// progress is between its old and new state, and that a rescan plus the next run of the same
// operation ends in the state an uninterrupted run reaches.
//
// Kill points: every boundary (before and after) of each file change the operation makes below
// the test's folder, where the helper stops itself and waits to be killed, plus a fixed sweep of
// delays after the operation starts. The helper runs in a process group of its own, and the
// whole group is killed, so no 7-Zip it started outlives it and keeps writing.

#include "support/crash_helper_process.h"
#include "support/test_support.h"
#include "utils/files/file_helpers.h"
#include "utils/json.h"

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QMap>
#include <QProcess>
#include <QProcessEnvironment>
#include <QSet>
#include <QThread>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <optional>
#include <thread>

#include <signal.h>
#include <unistd.h>

namespace {

// Delay-sweep kill points per operation (in addition to one per file-change boundary).
constexpr int kDelaySweepPoints = 50;
// Kill points run side by side.
constexpr int kParallelRuns = 3;

const QStringList markerNames{QStringLiteral("mod_info.json"), QStringLiteral("mod_info.json.disabled"),
                              QStringLiteral("mod_info.json.disabled-by-Halyx"),
                              QStringLiteral("mod_info.json.disabled-by-ZULI")};

QByteArray descriptor(const QString& id, const QString& version) {
    return (QStringLiteral("{\n  # by hand\n  \"id\": \"") + id + QStringLiteral("\",\n  \"name\": \"") + id +
            QStringLiteral("\",\n  \"version\": \"") + version +
            QStringLiteral("\",\n  \"gameVersion\": \"0.98a-RC8\",\n}\n"))
        .toUtf8();
}

void write(const QString& file, const QByteArray& content) {
    QDir().mkpath(QFileInfo(file).absolutePath());
    QFile out(file);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(content);
}

struct VariantSpec {
    QString folder;
    QString id;
    QString version;
    QString marker;
};

// A small game folder: mods with one and with two variants, some enabled, each with a few files.
void buildTemplate(const QString& root) {
    const QString mods = root + QStringLiteral("/Starsector/mods");
    const QList<VariantSpec> variants{
        {QStringLiteral("alpha-1.0"), QStringLiteral("alpha"), QStringLiteral("1.0"), QStringLiteral("mod_info.json")},
        {QStringLiteral("alpha-2.0"), QStringLiteral("alpha"), QStringLiteral("2.0"),
         QStringLiteral("mod_info.json.disabled")},
        {QStringLiteral("beta-1.0"), QStringLiteral("beta"), QStringLiteral("1.0"), QStringLiteral("mod_info.json")},
        {QStringLiteral("beta-1.5"), QStringLiteral("beta"), QStringLiteral("1.5"),
         QStringLiteral("mod_info.json.disabled-by-Halyx")},
        {QStringLiteral("gamma"), QStringLiteral("gamma"), QStringLiteral("3.1"), QStringLiteral("mod_info.json")},
        {QStringLiteral("delta-1"), QStringLiteral("delta"), QStringLiteral("1"), QStringLiteral("mod_info.json")},
        {QStringLiteral("delta-2"), QStringLiteral("delta"), QStringLiteral("2"), QStringLiteral("mod_info.json")},
        {QStringLiteral("eps"), QStringLiteral("eps"), QStringLiteral("0.5"), QStringLiteral("mod_info.json")},
    };
    for (const VariantSpec& variant : variants) {
        const QString folder = mods + QLatin1Char('/') + variant.folder;
        write(folder + QLatin1Char('/') + variant.marker, descriptor(variant.id, variant.version));
        write(folder + QStringLiteral("/data/config/settings.json"), "{\"v\": \"" + variant.version.toUtf8() + "\"}");
        write(folder + QStringLiteral("/jars/") + variant.id + QStringLiteral(".jar"),
              QByteArray(3000, char('a' + variant.folder.size() % 20)));
    }
    write(mods + QStringLiteral("/enabled_mods.json"), "{\"enabledMods\": [\"alpha\", \"beta\", \"gamma\"]}");
    QDir().mkpath(root + QStringLiteral("/config"));
}

// The newer version of "delta" the install operation installs, as a real 7-Zip archive.
void packNewerDelta(const QString& folder, const QString& archive) {
    const QString mod = folder + QStringLiteral("/delta-3");
    write(mod + QStringLiteral("/mod_info.json"), descriptor(QStringLiteral("delta"), QStringLiteral("3")));
    write(mod + QStringLiteral("/data/config/settings.json"), "{\"v\": \"3\"}");
    for (int i = 0; i < 6; ++i) {
        write(mod + QStringLiteral("/graphics/part%1.bin").arg(i), QByteArray(20000 + i, char('k' + i)));
    }
    write(mod + QStringLiteral("/jars/delta.jar"), QByteArray(3000, 'z'));
    QProcess process;
    process.setWorkingDirectory(folder);
    process.start(QStringLiteral("/usr/bin/7zz"), {QStringLiteral("a"), QStringLiteral("-tzip"), QStringLiteral("-bd"),
                                                   QStringLiteral("--"), archive, QStringLiteral("delta-3")});
    ASSERT_TRUE(process.waitForFinished(60000));
    ASSERT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
}

// Per variant folder: its files (marker under one name) and which marker name it has.
struct VariantFiles {
    QMap<QString, QByteArray> files;
    QMap<QString, QByteArray> markers;
    bool operator==(const VariantFiles&) const = default;
};

VariantFiles readFolder(const QString& base) {
    VariantFiles variant;
    QDirIterator it(base, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString file = it.next();
        const QString relative = QDir(base).relativeFilePath(file);
        if (markerNames.contains(relative)) {
            variant.markers.insert(relative, readAllBytes(file));
        } else {
            variant.files.insert(relative, readAllBytes(file));
        }
    }
    return variant;
}

struct ModsState {
    QMap<QString, VariantFiles> folders;
    QStringList enabledIds;
    QString problem;
};

std::optional<Json> parseStrict(const QString& file) {
    try {
        return Json::parse(readAllBytes(file).toStdString());
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

ModsState readState(const QString& root) {
    ModsState state;
    const QString mods = root + QStringLiteral("/Starsector/mods");
    for (const QString& folder : QDir(mods).entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden)) {
        state.folders[folder] = readFolder(mods + QLatin1Char('/') + folder);
    }
    const QString enabled = mods + QStringLiteral("/enabled_mods.json");
    const std::optional<Json> json = parseStrict(enabled);
    if (!json || !json->is_object() || !json->contains("enabledMods") || !(*json)["enabledMods"].is_array()) {
        state.problem += QStringLiteral("enabled_mods.json does not parse: ") + QString::fromUtf8(readAllBytes(enabled)) +
                         QLatin1Char('\n');
    } else {
        for (const Json& id : (*json)["enabledMods"]) state.enabledIds << QString::fromStdString(id.get<std::string>());
    }
    QDirIterator stores(root + QStringLiteral("/config"), {QStringLiteral("*.json")}, QDir::Files | QDir::Hidden,
                        QDirIterator::Subdirectories);
    while (stores.hasNext()) {
        const QString file = stores.next();
        if (!parseStrict(file)) state.problem += QStringLiteral("store file does not parse: ") + file + QLatin1Char('\n');
    }
    return state;
}

// The part of the state that says what the game loads for one mod: each variant's marker name
// and whether the id is listed.
QString modState(const ModsState& state, const QString& modId, const QStringList& folders) {
    QString text = state.enabledIds.contains(modId) ? QStringLiteral("listed") : QStringLiteral("unlisted");
    for (const QString& folder : folders) {
        text += QLatin1Char(' ') + folder + QLatin1Char('=') + state.folders.value(folder).markers.keys().join(QLatin1Char('+'));
    }
    return text;
}

struct Operation {
    QString name;
    QStringList args;
    // Mod id -> its variant folders.
    QMap<QString, QStringList> mods;
    // The mods the operation changes (the only ones that may be in between).
    QStringList changed;
    // For an install: the folder the new version gets, and the folders it may prune to the trash.
    QString newFolder = {};
    QStringList prunable = {};
};

const QString stagingPrefix = QStringLiteral(".halyx-staging-");
const QString archivePlaceholder = QStringLiteral("@archive");

using RunResult = CrashHelperRun;

RunResult runHelper(const QString& root, const QStringList& args, std::optional<long> stopAt = std::nullopt,
                    std::optional<int> delayMicros = std::nullopt) {
    return runCrashHelper(QStringLiteral(HALYX_CRASH_HELPER), root, args, stopAt, delayMicros);
}

class CrashConsistencyTest : public ::testing::TestWithParam<Operation> {
protected:
    QTemporaryDir temp;
    QString templateRoot;
    QString archive;

    void SetUp() override {
        ASSERT_TRUE(temp.isValid());
        templateRoot = temp.path() + QStringLiteral("/template");
        buildTemplate(templateRoot);
        archive = temp.path() + QStringLiteral("/delta-3.zip");
        packNewerDelta(temp.path() + QStringLiteral("/archive-src"), archive);
        // A first run creates the settings and stores, so the runs under test start from a used
        // configuration like a player's.
        const QString warm = temp.path() + QStringLiteral("/warm");
        copyTree(templateRoot, warm);
        const RunResult first = runHelper(warm, {QStringLiteral("toggle"), QString(), QString()});
        ASSERT_TRUE(first.finished) << first.output.toStdString();
        QDir(templateRoot + QStringLiteral("/config")).removeRecursively();
        copyTree(warm + QStringLiteral("/config"), templateRoot + QStringLiteral("/config"));
    }

    QString freshCopy(const QString& name) {
        const QString root = temp.path() + QLatin1Char('/') + name;
        copyTree(templateRoot, root);
        return root;
    }
};

// What is wrong with `now` (empty when fine), given the state before and after an uninterrupted
// run; `root` is the run's folder (its trash lies in it).
QString check(const Operation& op, const ModsState& before, const ModsState& after, const ModsState& now,
              const QString& root) {
    QString problems = now.problem;
    // The new version, when there, is whole.
    const bool newVersionComplete = !op.newFolder.isEmpty() && now.folders.contains(op.newFolder) &&
                                    now.folders.value(op.newFolder) == after.folders.value(op.newFolder);
    for (auto it = before.folders.begin(); it != before.folders.end(); ++it) {
        if (!now.folders.contains(it.key())) {
            // Pruned: allowed only whole, into the trash, once the new version is in place.
            const QString trashed = root + QStringLiteral("/share/Trash/files/") + it.key();
            if (!op.prunable.contains(it.key())) {
                problems += QStringLiteral("variant folder gone: ") + it.key() + QLatin1Char('\n');
            } else if (!newVersionComplete) {
                problems += QStringLiteral("pruned before the new version was complete: ") + it.key() + QLatin1Char('\n');
            } else if (!(readFolder(trashed) == it.value())) {
                problems += QStringLiteral("pruned folder not whole in the trash: ") + it.key() + QLatin1Char('\n');
            }
            continue;
        }
        const VariantFiles& was = it.value();
        const VariantFiles& is = now.folders.value(it.key());
        if (is.files != was.files) problems += QStringLiteral("files changed in ") + it.key() + QLatin1Char('\n');
        if (is.markers.size() != 1 || is.markers.first() != was.markers.first()) {
            problems += QStringLiteral("marker of ") + it.key() + QStringLiteral(" is not one intact file: ") +
                        is.markers.keys().join(QLatin1Char(',')) + QLatin1Char('\n');
        }
    }
    for (const QString& folder : now.folders.keys()) {
        if (before.folders.contains(folder) || folder.startsWith(stagingPrefix)) continue;
        if (folder == op.newFolder) {
            if (!newVersionComplete) problems += QStringLiteral("new version not complete: ") + folder + QLatin1Char('\n');
            continue;
        }
        problems += QStringLiteral("stray folder: ") + folder + QLatin1Char('\n');
    }
    QStringList between;
    for (auto it = op.mods.begin(); it != op.mods.end(); ++it) {
        const QString state = modState(now, it.key(), it.value());
        if (state != modState(before, it.key(), it.value()) && state != modState(after, it.key(), it.value())) {
            between << it.key() + QStringLiteral(" (") + state + QLatin1Char(')');
            if (!op.changed.contains(it.key())) problems += QStringLiteral("untouched mod changed: ") + it.key() + QLatin1Char('\n');
        }
    }
    if (between.size() > 1) problems += QStringLiteral("more than one mod in between: ") + between.join(QStringLiteral(", ")) + QLatin1Char('\n');
    return problems;
}

TEST_P(CrashConsistencyTest, killedAnywhereLosesNothingAndTheNextRunRepairs) {
    Operation op = GetParam();
    op.args.replaceInStrings(archivePlaceholder, archive);
    const ModsState before = readState(templateRoot);
    ASSERT_TRUE(before.problem.isEmpty()) << before.problem.toStdString();

    // An uninterrupted run: the state every interrupted one must reach after its repair.
    const QString cleanRoot = freshCopy(QStringLiteral("clean"));
    QElapsedTimer timer;
    timer.start();
    const RunResult clean = runHelper(cleanRoot, op.args);
    const qint64 cleanMillis = timer.elapsed();
    ASSERT_TRUE(clean.finished) << clean.output.toStdString();
    ASSERT_GT(clean.events, 0);
    const ModsState after = readState(cleanRoot);
    ASSERT_TRUE(after.problem.isEmpty()) << after.problem.toStdString();
    ASSERT_EQ(after.folders.contains(op.newFolder), !op.newFolder.isEmpty());
    for (const QString& folder : op.prunable) ASSERT_FALSE(after.folders.contains(folder)) << folder.toStdString();
    for (const QString& mod : op.changed) {
        ASSERT_NE(modState(before, mod, op.mods[mod]), modState(after, mod, op.mods[mod])) << mod.toStdString();
    }

    struct Point {
        std::optional<long> stopAt;
        std::optional<int> delayMicros;
    };
    QList<Point> points;
    for (long boundary = 0; boundary < 2L * clean.events; ++boundary) points.append({boundary, std::nullopt});
    // The operation itself takes a fraction of the helper's run; spread the sweep over that run.
    const int sweepSpan = int(std::max<qint64>(cleanMillis, 50) * 1000);
    for (int i = 0; i < kDelaySweepPoints; ++i) points.append({std::nullopt, sweepSpan * i / kDelaySweepPoints / 4});

    std::atomic<int> nextPoint{0};
    std::atomic<int> pausedKills{0};
    std::atomic<int> stagingLeftovers{0};
    std::mutex failuresLock;
    QStringList failures;
    auto worker = [&] {
        for (int index = nextPoint++; index < points.size(); index = nextPoint++) {
            const Point& point = points[index];
            const QString root = temp.path() + QStringLiteral("/point") + QString::number(index);
            copyTree(templateRoot, root);
            const RunResult killed = runHelper(root, op.args, point.stopAt, point.delayMicros);
            if (killed.paused) ++pausedKills;
            QString problems;
            const ModsState interrupted = readState(root);
            problems += check(op, before, after, interrupted, root);
            int leftBehind = 0;
            for (const QString& folder : interrupted.folders.keys()) leftBehind += folder.startsWith(stagingPrefix) ? 1 : 0;
            stagingLeftovers += leftBehind;
            const RunResult repair = runHelper(root, op.args);
            if (!repair.finished) problems += QStringLiteral("the next run failed: ") + repair.output + QLatin1Char('\n');
            const ModsState repaired = readState(root);
            problems += repaired.problem;
            // The same folders as after an uninterrupted run: the next run has moved the staging
            // folders a killed install left to the trash, none deleted.
            QStringList repairedFolders;
            for (const QString& folder : repaired.folders.keys()) {
                if (folder.startsWith(stagingPrefix)) {
                    problems += QStringLiteral("staging folder left after the next run: ") + folder + QLatin1Char('\n');
                } else {
                    repairedFolders << folder;
                }
            }
            const QStringList trashedStaging =
                QDir(root + QStringLiteral("/share/Trash/files"))
                    .entryList({stagingPrefix + u'*'}, QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot);
            if (trashedStaging.size() != leftBehind) {
                problems += QStringLiteral("%1 staging folders left behind, %2 in the trash\n")
                                .arg(leftBehind)
                                .arg(trashedStaging.size());
            }
            if (repairedFolders != after.folders.keys()) {
                problems += QStringLiteral("folders after the next run: ") + repairedFolders.join(QLatin1Char(',')) +
                            QStringLiteral(" instead of ") + after.folders.keys().join(QLatin1Char(',')) + QLatin1Char('\n');
            }
            for (const QString& folder : after.folders.keys()) {
                if (!(repaired.folders.value(folder) == after.folders.value(folder))) {
                    problems += QStringLiteral("files differ after the next run: ") + folder + QLatin1Char('\n');
                }
            }
            for (auto it = op.mods.begin(); it != op.mods.end(); ++it) {
                const QString is = modState(repaired, it.key(), it.value());
                const QString expected = modState(after, it.key(), it.value());
                if (is != expected) {
                    problems += QStringLiteral("not repaired: ") + is + QStringLiteral(" instead of ") + expected + QLatin1Char('\n');
                }
            }
            if (!problems.isEmpty()) {
                const std::lock_guard lock(failuresLock);
                failures << (point.stopAt ? QStringLiteral("boundary ") + QString::number(*point.stopAt)
                                          : QStringLiteral("delay ") + QString::number(*point.delayMicros) + QStringLiteral(" us")) +
                                QStringLiteral(":\n") + problems;
            } else {
                QDir(root).removeRecursively();
            }
        }
    };
    std::vector<std::thread> threads;
    for (int i = 0; i < kParallelRuns; ++i) threads.emplace_back(worker);
    for (std::thread& thread : threads) thread.join();

    EXPECT_TRUE(failures.isEmpty()) << failures.join(QLatin1Char('\n')).toStdString();
    // Background writes may shift a few boundaries between runs; most must still be hit.
    EXPECT_GE(pausedKills.load(), clean.events);
    RecordProperty("killPoints", int(points.size()));
    std::printf("%s: %lld kill points (%d file changes, %d staging folders left behind)\n", qPrintable(op.name),
                qlonglong(points.size()), clean.events, stagingLeftovers.load());
}

const QMap<QString, QStringList> allMods{
    {QStringLiteral("alpha"), {QStringLiteral("alpha-1.0"), QStringLiteral("alpha-2.0")}},
    {QStringLiteral("beta"), {QStringLiteral("beta-1.0"), QStringLiteral("beta-1.5")}},
    {QStringLiteral("gamma"), {QStringLiteral("gamma")}},
    {QStringLiteral("delta"), {QStringLiteral("delta-1"), QStringLiteral("delta-2")}},
    {QStringLiteral("eps"), {QStringLiteral("eps")}},
};

INSTANTIATE_TEST_SUITE_P(
    Operations, CrashConsistencyTest,
    ::testing::Values(
        Operation{QStringLiteral("switch"), {QStringLiteral("switch"), QStringLiteral("alpha"), QStringLiteral("2.0")},
                  allMods, {QStringLiteral("alpha")}},
        Operation{QStringLiteral("toggle"),
                  {QStringLiteral("toggle"), QStringLiteral("beta,gamma"), QStringLiteral("delta,eps")},
                  allMods,
                  {QStringLiteral("beta"), QStringLiteral("gamma"), QStringLiteral("delta"), QStringLiteral("eps")}},
        // delta 3 beside delta 1 and 2, keeping two versions: delta-1 goes to the trash.
        Operation{QStringLiteral("install"),
                  {QStringLiteral("install"), archivePlaceholder, QStringLiteral("2")},
                  [] {
                      QMap<QString, QStringList> mods = allMods;
                      mods[QStringLiteral("delta")] << QStringLiteral("delta-3");
                      return mods;
                  }(),
                  {QStringLiteral("delta")},
                  QStringLiteral("delta-3"),
                  {QStringLiteral("delta-1")}}),
    [](const ::testing::TestParamInfo<Operation>& info) { return info.param.name.toStdString(); });

}  // namespace
