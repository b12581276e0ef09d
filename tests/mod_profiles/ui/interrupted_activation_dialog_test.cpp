// A profile activation killed (SIGKILL, a real helper process) at several points of its run,
// then a start on the same folders: where the mods are a mix, the user is asked, and each
// answer, clicked in the real dialog, ends with exactly one profile's mods on disk, no journal
// and no temporary file of ours in the mods folder.

#include "mod_profiles/ui/interrupted_activation_dialog.h"

#include "halyx/settings/app_settings_notifier.h"
#include "halyx/state/enabled_mods_notifier.h"
#include "halyx/state/mod_state.h"
#include "mod_profiles/mod_profile_manager.h"
#include "mod_profiles/profile_activation_journal.h"
#include "support/crash_helper_process.h"
#include "support/test_support.h"
#include "utils/constants.h"
#include "utils/files/file_helpers.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace {

// Both ids go into the stored profiles and into the helper's arguments, and the final check of the
// active profile compares against them.
const QString interruptedTargetId = QStringLiteral("5e0d7a52-0000-4000-8000-00000000a002");
const QString interruptedBeforeId = QStringLiteral("5e0d7a52-0000-4000-8000-00000000a001");

// The last entry ends in a comma, which strict JSON forbids, so these files are readable just to a
// lenient parser.
QByteArray interruptedModInfo(const QString& id, const QString& version) {
    return (QStringLiteral("{\n  \"id\": \"") + id + QStringLiteral("\",\n  \"name\": \"") + id +
            QStringLiteral("\",\n  \"version\": \"") + version + QStringLiteral("\",\n  \"gameVersion\": \"0.98a-RC8\",\n}\n"))
        .toUtf8();
}

// ASSERT works in a void function and leaves just that function, so a failed open marks the test
// as failed while the caller runs on. The file is flushed and closed when it goes out of scope.
void writeInterruptedFile(const QString& file, const QByteArray& content) {
    QDir().mkpath(QFileInfo(file).absolutePath());
    QFile out(file);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(content);
}

// The variant id is computed from the same id and version that the mod's folder declares, so the
// entry in the profile points at the variant found on disk.
Json interruptedEntry(const QString& id, const QString& version) {
    Json json = Json::object();
    json["modId"] = toStd(id);
    json["modName"] = toStd(id);
    json["zuliVariantId"] = toStd(createZuliId(id, Version::parse(version)));
    json["version"] = toStd(version);
    return json;
}

Json interruptedProfile(const QString& id, const QString& name, qint64 sortOrder, const Json& entries) {
    Json json = Json::object();
    json["id"] = toStd(id);
    json["name"] = toStd(name);
    json["description"] = "";
    json["sortOrder"] = sortOrder;
    json["enabledModVariants"] = entries;
    json["dateCreated"] = "2026-01-02T03:04:05.000Z";
    json["dateModified"] = "2026-01-02T03:04:05.000Z";
    return json;
}

// What the game loads, as the disk says: the listed ids and each folder's marker names; plus
// what must not be left: our temporary files in the mods folder and the journal.
struct InterruptedDiskState {
    QStringList enabledIds;
    // Folder name to sorted marker files. The enabled variant of a mod has mod_info.json, while
    // swap-2.0 starts out with mod_info.json.disabled.
    QMap<QString, QStringList> markers;
    QStringList temporaries;
    bool journal = false;

    // Leaves out the temporaries and the journal, so that a killed run can be matched against the
    // clean states by its mods alone.
    bool sameMods(const InterruptedDiskState& other) const {
        return enabledIds == other.enabledIds && markers == other.markers;
    }
    // Used in failure messages, where two states printed one above the other show which mod
    // differs.
    std::string describe() const {
        QString text = QStringLiteral("enabled: ") + enabledIds.join(QLatin1Char(',')) + QStringLiteral("; markers:");
        for (auto it = markers.begin(); it != markers.end(); ++it) {
            text += QLatin1Char(' ') + it.key() + QLatin1Char('=') + it.value().join(QLatin1Char('+'));
        }
        text += QStringLiteral("; temporaries: ") + temporaries.join(QLatin1Char(','));
        return text.toStdString();
    }
};

InterruptedDiskState readInterruptedDisk(const QString& root) {
    InterruptedDiskState state;
    const QString mods = root + QStringLiteral("/Starsector/mods");
    state.enabledIds = EnabledModsNotifier::readEnabledModsFile(mods + QStringLiteral("/enabled_mods.json")).enabledMods;
    // The order in enabled_mods.json depends on the order of the changes and is not under test, so
    // it is sorted away before comparing.
    state.enabledIds.sort();
    for (const QString& folder : QDir(mods).entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden)) {
        // The pattern takes in both the plain and the disabled marker, so a folder holding both,
        // or neither, would show up as a difference. Sorting by name makes the lists comparable.
        state.markers[folder] = QDir(mods + QLatin1Char('/') + folder)
                                    .entryList({QStringLiteral("mod_info.json*")}, QDir::Files | QDir::Hidden, QDir::Name);
    }
    // Hidden files must be listed, since the temporary file of enabled_mods.json has a name that
    // begins with a dot.
    for (const QString& file : QDir(mods).entryList(QDir::Files | QDir::Hidden | QDir::System)) {
        if (file.contains(QStringLiteral(".tmp"))) state.temporaries << file;
    }
    state.journal = QFileInfo::exists(profileActivationJournalFile(root + QStringLiteral("/config")));
    return state;
}

using InterruptedChoice = ModProfileManagerNotifier::InterruptedActivationChoice;

// SetUp builds one template folder and never runs anything on it. The test copies it for each run,
// so each activation starts from the same mods, list and profiles.
class InterruptedActivationTest : public ::testing::Test {
protected:
    QTemporaryDir temp;
    QString templateRoot;

    void SetUp() override {
        ASSERT_TRUE(temp.isValid());
        templateRoot = temp.path() + QStringLiteral("/template");
        const QString mods = templateRoot + QStringLiteral("/Starsector/mods");
        // m01..m05 and swap 1.0 enabled; the target profile: m04..m10 and swap 2.0.
        Json before = Json::array();
        Json target = Json::array();
        QStringList enabled;
        // The activation has work of several kinds to do: m01 to m03 go off, m04 and m05 stay on,
        // m06 to m10 come on, and swap changes its version.
        for (int i = 1; i <= 10; ++i) {
            const QString id = QStringLiteral("m%1").arg(i, 2, 10, QLatin1Char('0'));
            // All ten folders get the enabled marker, so m06 to m10 are off at the start just
            // because the list below leaves them out.
            writeInterruptedFile(mods + QLatin1Char('/') + id + QStringLiteral("/mod_info.json"), interruptedModInfo(id, QStringLiteral("1.0")));
            writeInterruptedFile(mods + QLatin1Char('/') + id + QStringLiteral("/data/config/settings.json"), "{}");
            if (i <= 5) {
                enabled << id;
                before.push_back(interruptedEntry(id, QStringLiteral("1.0")));
            }
            if (i >= 4) target.push_back(interruptedEntry(id, QStringLiteral("1.0")));
        }
        // Both swap folders declare the same id, and the list names ids, so it cannot tell one
        // version from the other. The marker's name alone decides which of the two is on.
        writeInterruptedFile(mods + QStringLiteral("/swap-1.0/mod_info.json"), interruptedModInfo(QStringLiteral("swap"), QStringLiteral("1.0")));
        writeInterruptedFile(mods + QStringLiteral("/swap-2.0/mod_info.json.disabled"),
                             interruptedModInfo(QStringLiteral("swap"), QStringLiteral("2.0")));
        enabled << QStringLiteral("swap");
        before.push_back(interruptedEntry(QStringLiteral("swap"), QStringLiteral("1.0")));
        target.push_back(interruptedEntry(QStringLiteral("swap"), QStringLiteral("2.0")));
        // The join puts the quotes between the ids, and the literals around it supply the first
        // and the last.
        writeInterruptedFile(mods + QStringLiteral("/enabled_mods.json"),
                             QByteArray("{\"enabledMods\": [\"") + enabled.join(QStringLiteral("\", \"")).toUtf8() + "\"]}");
        Json store = Json::object();
        // The target's name contains markup on purpose: the dialog has to show it as plain
        // characters.
        store["modProfiles"] = Json::array({interruptedProfile(interruptedBeforeId, QStringLiteral("Before"), 1, before),
                                            interruptedProfile(interruptedTargetId, QStringLiteral("Target <b>one</b>"), 2, target)});
        writeInterruptedFile(templateRoot + QStringLiteral("/config/halyx_mod_profiles-v2.json"),
                             QByteArray::fromStdString(store.dump(2)));
    }

    // The configuration folder is a static setting of the process, so it would otherwise carry
    // over into later tests.
    void TearDown() override { Constants::resetConfigDataFolderPathForTests(); }

    // Runs the activation in a separate process, so that stopping it leaves the files as a real
    // kill would. Without stopAt, and with nothing in the environment to stop it, the run goes to
    // its end.
    CrashHelperRun activate(const QString& root, std::optional<long> stopAt = std::nullopt,
                            const QProcessEnvironment& environment = {}) {
        return runCrashHelper(QStringLiteral(HALYX_CRASH_HELPER), root,
                              {QStringLiteral("profile"), interruptedTargetId, interruptedBeforeId}, stopAt, std::nullopt,
                              environment);
    }

    // A start on the folders of `root`: its own container, the mods read, then what the
    // application does once its window is up. Clicks `choice` when the dialog comes (and
    // fails when it does not); returns whether it came.
    bool restartAndAnswer(const QString& root, InterruptedChoice choice, std::optional<QString>* activeAfter) {
        // Each restart uses another root within the same process, so the path of the previous one
        // is cleared before the new one is set.
        Constants::resetConfigDataFolderPathForTests();
        Constants::setConfigDataFolderPath(root + QStringLiteral("/config"));
        auto container = std::make_unique<ProviderContainer>();
        // The copy's own game folder (the settings name the folder the helper ran on).
        waitForTask(container->notifier(appSettings).update([root](const Settings& settings) {
            Settings changed = settings;
            changed.gameDir = root + QStringLiteral("/Starsector");
            return changed;
        }));
        waitForTask(container->future(ModState::modVariants));
        // The offer is made after the variants and enabled_mods.json have both been loaded, as it
        // would be with a window that is already up.
        EXPECT_TRUE(runUntil([&] {
            auto& variants = container->notifier(ModState::modVariants);
            return variants.hasLoaded() && !variants.isReloading() && container->read(ModState::enabledModsFile).hasData();
        }));
        bool asked = false;
        {
            // The inner block destroys the window, and with it the dialogs it owns, before the
            // container is given up.
            QWidget window;
            window.resize(900, 600);
            window.show();
            bool ended = false;
            // The task and the flag are passed as parameters, not captured, because a coroutine
            // keeps its parameters in its own frame while captures live in the lambda object.
            const auto endedFlag = [](QCoro::Task<> task, bool* flag) -> QCoro::Task<> {
                co_await task;
                *flag = true;
            };
            auto asking = offerToResolveInterruptedActivation(&window, container.get());
            auto offering = endedFlag(std::move(asking), &ended);
            QMessageBox* box = nullptr;
            // Waits for whichever comes first: the offer ends without a question, or its dialog is
            // visible. The search is repeated on each pass because the dialog may not exist yet
            // when the waiting starts.
            EXPECT_TRUE(runUntil([&] {
                box = window.findChild<QMessageBox*>(QStringLiteral("interruptedActivationDialog"));
                return ended || (box != nullptr && box->isVisible());
            }));
            if (!ended && box != nullptr) {
                asked = true;
                // The profile's name as written, never as markup.
                EXPECT_TRUE(box->text().contains(QStringLiteral("Target <b>one</b>"))) << box->text().toStdString();
                EXPECT_EQ(box->textFormat(), Qt::PlainText);
                // The buttons are found by object name, so a change of their wording does not
                // break the test.
                auto* button = box->findChild<QPushButton*>(choice == InterruptedChoice::finish
                                                                ? QStringLiteral("finishInterruptedActivation")
                                                                : QStringLiteral("goBackFromInterruptedActivation"));
                EXPECT_NE(button, nullptr);
                if (button != nullptr) QTest::mouseClick(button, Qt::LeftButton);
            }
            // The click starts the real work of finishing or undoing, so the task gets up to 30
            // seconds to end before the results are looked at.
            waitForTask(std::move(offering), std::chrono::seconds(30));
            // The failure dialog would be a child of the same window, so its absence means the
            // answer was carried out without reporting an error.
            EXPECT_EQ(window.findChild<QMessageBox*>(QStringLiteral("interruptedActivationFailed")), nullptr);
        }
        *activeAfter = container->read(appSettings).activeModProfileId;
        // The caller reads the folders from disk right after this function, so the profile store's
        // pending writes must be through before the container is retired.
        waitForTask(container->notifier(modProfilesProvider).settingsManager().waitForPendingWrites());
        retireDrained(std::move(container));
        return asked;
    }
};

TEST_F(InterruptedActivationTest, AKilledActivationIsFinishedOrUndoneAfterTheUserIsAsked) {
    // Read from disk with the same function as the later states, so that all comparisons are
    // between like and like.
    const InterruptedDiskState before = readInterruptedDisk(templateRoot);
    const QString cleanRoot = temp.path() + QStringLiteral("/clean");
    copyTree(templateRoot, cleanRoot);
    // A run that is not stopped has two uses: its result is the reference for "finish", and its
    // event count tells where the other runs can be stopped.
    const CrashHelperRun clean = activate(cleanRoot);
    ASSERT_TRUE(clean.finished) << clean.output.toStdString();
    const InterruptedDiskState after = readInterruptedDisk(cleanRoot);
    ASSERT_EQ(after.enabledIds, (QStringList{QStringLiteral("m04"), QStringLiteral("m05"), QStringLiteral("m06"),
                                             QStringLiteral("m07"), QStringLiteral("m08"), QStringLiteral("m09"),
                                             QStringLiteral("m10"), QStringLiteral("swap")}));
    // The marker has lost its .disabled suffix, which proves that the clean run really swapped the
    // versions. The list alone could not show this, because it holds "swap" before and after.
    ASSERT_EQ(after.markers.value(QStringLiteral("swap-2.0")), QStringList{QStringLiteral("mod_info.json")});
    ASSERT_FALSE(after.journal);
    ASSERT_TRUE(after.temporaries.isEmpty());

    struct KillPoint {
        QString name;
        std::optional<long> stopAt;
        QProcessEnvironment environment;
    };
    // Each event counts as two boundaries. With 40 events there would be 80, and the points below
    // would fall on 1, 3, 20, 30, 40, 50, 60 and 78.
    const long boundaries = 2L * clean.events;
    QList<KillPoint> points;
    // Five points in the middle, so that enough land in the mix even when a loaded machine
    // shifts the boundaries of a run a little.
    for (const long at : {1L, 3L, boundaries / 4, 3 * boundaries / 8, boundaries / 2, 5 * boundaries / 8,
                          3 * boundaries / 4, boundaries - 2}) {
        points.append({QStringLiteral("boundary %1 of %2").arg(at).arg(boundaries), at, {}});
    }
    // Right after the third write of enabled_mods.json has created its temporary file.
    QProcessEnvironment midWrite;
    midWrite.insert(QStringLiteral("HALYX_CRASH_STOP_AFTER_OPEN"), QStringLiteral("/.enabled_mods.json.tmp-:3"));
    // No boundary is given here, so the run is stopped by the environment setting alone.
    points.append({QStringLiteral("inside the third enabled_mods.json write"), std::nullopt, midWrite});

    // Counts the points that left a mix. At least three of the nine must do so, or the test would
    // pass without having tried the case it is for.
    int mixed = 0;
    for (qsizetype index = 0; index < points.size(); ++index) {
        const KillPoint& point = points[index];
        SCOPED_TRACE(point.name.toStdString());
        // The index keeps the folders apart, so no run sees what another one left behind.
        const QString killedRoot = temp.path() + QStringLiteral("/killed%1").arg(index);
        copyTree(templateRoot, killedRoot);
        const CrashHelperRun killed = activate(killedRoot, point.stopAt, point.environment);
        // Background writes may shift the last boundaries a little: a run that ended first is a
        // point after the activation.
        ASSERT_TRUE(killed.paused || killed.finished) << killed.output.toStdString();
        const InterruptedDiskState interrupted = readInterruptedDisk(killedRoot);
        // A mix is a state that equals neither reference. A kill before the first change or after
        // the last one leaves the mods whole, with or without a journal.
        const bool isMixed = !interrupted.sameMods(before) && !interrupted.sameMods(after);
        if (isMixed) ++mixed;
        if (isMixed) {
            // A mix without a journal could not be recognised at the next start, so the journal
            // has to be on disk before the first mod changes and stay until the last one has.
            EXPECT_TRUE(interrupted.journal) << interrupted.describe();
        }

        // Both answers are tried from the same interrupted state. Each gets its own copy, because
        // carrying out the first answer changes the mods and removes the journal.
        for (const InterruptedChoice choice : {InterruptedChoice::finish, InterruptedChoice::goBack}) {
            const bool finish = choice == InterruptedChoice::finish;
            SCOPED_TRACE(finish ? "finish" : "go back");
            const QString root = killedRoot + (finish ? QStringLiteral("-finish") : QStringLiteral("-back"));
            copyTree(killedRoot, root);
            std::optional<QString> active;
            const bool asked = restartAndAnswer(root, choice, &active);
            const InterruptedDiskState now = readInterruptedDisk(root);
            // The journal alone decides whether the user is asked, even if the mods happen to
            // match one profile already.
            EXPECT_EQ(asked, interrupted.journal) << interrupted.describe();
            if (interrupted.journal) {
                const InterruptedDiskState& expected = finish ? after : before;
                EXPECT_TRUE(now.sameMods(expected)) << now.describe() << "\ninstead of\n" << expected.describe();
                // The active profile must follow the answer too: finishing makes the target
                // active, and going back restores the one before it.
                EXPECT_EQ(active, finish ? interruptedTargetId : interruptedBeforeId);
            } else {
                // Without a journal no question comes, so the mods must already be whole, as one
                // profile or the other.
                EXPECT_TRUE(now.sameMods(before) || now.sameMods(after)) << now.describe();
            }
            EXPECT_FALSE(now.journal);
            // This holds also where no question was asked, so a temporary file left by the kill,
            // such as that of the third list write, has to be gone after any start.
            EXPECT_TRUE(now.temporaries.isEmpty()) << now.describe();
        }
    }
    // The points must reach the part of the run where the mods are a mix.
    EXPECT_GE(mixed, 3);
}

}  // namespace
