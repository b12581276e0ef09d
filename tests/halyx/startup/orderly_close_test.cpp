/*
 * Runs runOrderlyClose against a real settings folder and checks what is on disk and in the log
 * afterwards. The provider container supplies the settings and the installation flag, while
 * RecordingHooks answers the question to the user and notes the window and process steps. Together
 * the tests fix the order: ask if an installation runs, flush pending writes, give up the own
 * lock, hide the window and end the process last.
 */
#include "halyx/settings/app_settings_notifier.h"
#include "halyx/startup/orderly_close.h"
#include "halyx/settings/settings_test_support.h"
#include "halyx/startup/single_instance.h"
#include "utils/store/generic_settings_manager.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

// A store whose quiet time is far longer than any test: only a flush writes it.
class NotesStore final : public GenericAsyncSettingsManager<QString> {
public:
    QString fileName() const override { return QStringLiteral("notes.json"); }
    std::chrono::milliseconds debounceDuration() const override { return 1h; }
    Json toMap(const QString& value) const override { return Json{{"note", toStd(value)}}; }
    QString fromMap(const Json& map) const override { return fromStd(map.at("note").get<std::string>()); }
};

// Notes the hook calls in one list, so a test can compare their order as well as their presence.
// exitProcess() merely adds an entry; the test process goes on and can look at the files
// afterwards.
class RecordingHooks final : public OrderlyCloseHooks {
public:
    bool confirm = true;
    QStringList calls;
    QCoro::Task<bool> confirmCloseWhileInstalling() override {
        calls << QStringLiteral("ask");
        co_return bool(confirm);
    }
    void hideWindow() override { calls << QStringLiteral("hide"); }
    void exitProcess() override { calls << QStringLiteral("exit"); }
};

class OrderlyCloseTest : public SettingsFolderTest {
protected:
    QString config(const QString& name) const { return QDir(configFolder()).filePath(name); }
    // Parses the file itself instead of asking the container, so a change that is still waiting in
    // memory does not count as stored. Default settings come back if the file cannot be opened.
    Settings storedSettings() const {
        QFile file(settingsFile());
        if (!file.open(QIODevice::ReadOnly)) return {};
        return Settings::fromJson(Json::parse(file.readAll().toStdString()));
    }
    QString read(const QString& file) const {
        QFile f(file);
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }

    ProviderContainer container;
    RecordingHooks hooks;
};

TEST_F(OrderlyCloseTest, NothingPendingIsLostAndTheProcessEndsLast) {
    NotesStore notes;
    waitForTask(notes.read(QStringLiteral("first")));
    auto pendingNote = notes.scheduleWrite(QStringLiteral("written only by the close"));
    // A settings change still inside its write delay.
    auto pendingSettings = container.notifier(appSettings).update([](const Settings& s) {
        return s.copyWith([](Settings& c) { c.windowWidth = 1234; });
    });
    // Taking the lock first gives the close a running.lock with this process's id to delete.
    ASSERT_TRUE(SingleInstanceManager::acquireLockOrForward(std::nullopt) == LockAcquisition::freshStart);

    EXPECT_TRUE(waitForTask(runOrderlyClose(container, hooks)));

    EXPECT_EQ(storedSettings().windowWidth, 1234.0);
    EXPECT_TRUE(read(config(QStringLiteral("notes.json"))).contains(QStringLiteral("written only by the close")));
    EXPECT_FALSE(QFile::exists(config(QStringLiteral("running.lock"))));
    // No "ask" entry: without a running installation the user is not questioned.
    EXPECT_EQ(hooks.calls, (QStringList{QStringLiteral("hide"), QStringLiteral("exit")}));
    EXPECT_EQ(countLogLines(QStringLiteral("Window position flushed to disk on close.")), 1);
    EXPECT_EQ(countLogLines(QStringLiteral("running.lock deleted on clean exit.")), 1);
    // The callers of the two changes hear that their writes are done.
    waitForTask(std::move(pendingNote));
    waitForTask(std::move(pendingSettings));
}

TEST_F(OrderlyCloseTest, ALockOfAnotherProcessIsLeftAlone) {
    // The file holds an id other than this process's, so the close must leave both the file and
    // its text alone and still reach the exit.
    writeFile(QStringLiteral("config/running.lock"), "999999");
    EXPECT_TRUE(waitForTask(runOrderlyClose(container, hooks)));
    EXPECT_EQ(read(config(QStringLiteral("running.lock"))), QStringLiteral("999999"));
    EXPECT_EQ(hooks.calls.last(), QStringLiteral("exit"));
}

TEST_F(OrderlyCloseTest, WhileAnInstallationRunsTheUserDecides) {
    container.read(appSettings);
    container.notifier(installationInProgress).set(true);
    hooks.confirm = false;
    // A refusal returns false before anything has happened: no flush is logged, the window is not
    // hidden, and the same container can be closed again below.
    EXPECT_FALSE(waitForTask(runOrderlyClose(container, hooks)));
    EXPECT_EQ(hooks.calls, QStringList{QStringLiteral("ask")});
    EXPECT_EQ(countLogLines(QStringLiteral("Window position flushed to disk on close.")), 0);

    hooks.confirm = true;
    // Emptied so that the second list shows the second attempt by itself.
    hooks.calls.clear();
    EXPECT_TRUE(waitForTask(runOrderlyClose(container, hooks)));
    EXPECT_EQ(hooks.calls, (QStringList{QStringLiteral("ask"), QStringLiteral("hide"), QStringLiteral("exit")}));
}

TEST_F(OrderlyCloseTest, AFailingSettingsWriteStillEndsTheProcess) {
    container.read(appSettings);
    // The settings file's place is taken by a folder: the write fails.
    QFile::remove(settingsFile());
    // mkpath cannot create a folder where a file of that name stands, which is why the file is
    // removed first.
    QDir().mkpath(settingsFile());
    // The result is still true and both hooks run: a failed write is logged and does not hold up
    // the close.
    EXPECT_TRUE(waitForTask(runOrderlyClose(container, hooks)));
    EXPECT_EQ(countLogLines(QStringLiteral("Error saving window position on close: ")), 1);
    EXPECT_EQ(hooks.calls, (QStringList{QStringLiteral("hide"), QStringLiteral("exit")}));
}

}  // namespace
