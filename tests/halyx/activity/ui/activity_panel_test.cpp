#include "halyx/activity/ui/activity_panel.h"

#include "halyx/activity/activity_history.h"
#include "halyx/app_state.h"
#include "halyx/settings/settings_test_support.h"
#include "support/test_support.h"

#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QToolButton>

#include <gtest/gtest.h>

namespace {

ActivityHistoryEntry entryAt(const QString& name, const QDateTime& time, ActivityStatus status = ActivityStatus::completed) {
    ActivityHistoryEntry entry;
    entry.id = QStringLiteral("id-") + name;
    entry.modName = name;
    entry.sourceType = ActivitySourceType::download;
    entry.sourceDetail = QStringLiteral("https://example.invalid/") + name;
    entry.timestamp = time;
    entry.status = status;
    if (status == ActivityStatus::failed) entry.errorMessage = QStringLiteral("7-Zip failed");
    return entry;
}

class ActivityPanelTest : public SettingsFolderTest {
protected:
    void TearDown() override {
        panel.reset();
        retireDrained(std::move(owned));
        SettingsFolderTest::TearDown();
    }
    void record(const ActivityHistoryEntry& entry) {
        waitForTask(container.future(AppState::activityHistoryStore));
        waitForTask(container.notifier(AppState::activityHistoryStore).recordCompletion(entry));
    }
    void open() {
        panel = std::make_unique<ActivityPanel>(container, nullptr, [this] { return now; });
        panel->resize(360, 700);
        panel->show();
        waitForTask(container.future(AppState::activityHistoryStore));
        QCoreApplication::processEvents();
    }
    QStringList groupLabels() {
        QStringList labels;
        for (auto* header : panel->findChildren<QToolButton*>(QStringLiteral("groupHeader"))) {
            if (header->isVisible()) labels << header->text();
        }
        return labels;
    }
    QStringList tileNames() {
        QStringList names;
        for (auto* tile : panel->findChildren<CompletedActivityTile*>()) {
            if (tile->isVisible()) names << tile->entry().modName;
        }
        return names;
    }

    QDateTime now{QDate(2026, 4, 1), QTime(12, 0)};
    std::unique_ptr<ProviderContainer> owned = std::make_unique<ProviderContainer>();
    ProviderContainer& container = *owned;
    std::unique_ptr<ActivityPanel> panel;
};

TEST_F(ActivityPanelTest, WithoutAnythingOnlyNoActivityYetShows) {
    open();
    auto* empty = panel->findChild<QLabel*>(QStringLiteral("emptyText"));
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->text(), QStringLiteral("No activity yet"));
    EXPECT_EQ(panel->findChild<QPushButton*>(QStringLiteral("clearAll")), nullptr);
}

TEST_F(ActivityPanelTest, DayGroupsCollapseAndClearAllAsksFirst) {
    record(entryAt(QStringLiteral("old"), QDateTime(QDate(2025, 12, 25), QTime(10, 0))));
    record(entryAt(QStringLiteral("feb"), QDateTime(QDate(2026, 2, 7), QTime(10, 0))));
    record(entryAt(QStringLiteral("yesterday"), QDateTime(QDate(2026, 3, 31), QTime(23, 0))));
    record(entryAt(QStringLiteral("today"), QDateTime(QDate(2026, 4, 1), QTime(9, 0))));
    open();
    ASSERT_TRUE(runUntil([&] { return groupLabels().size() == 4; }));
    EXPECT_EQ(groupLabels(), (QStringList{"Today", "Yesterday", "Feb 7", "Dec 25, 2025"}));
    EXPECT_EQ(tileNames(), (QStringList{"today", "yesterday", "feb", "old"}));

    panel->findChildren<QToolButton*>(QStringLiteral("groupHeader")).first()->click();
    ASSERT_TRUE(runUntil([&] { return tileNames() == QStringList({"yesterday", "feb", "old"}); }));
    QList<bool> collapsed;
    for (auto* header : panel->findChildren<QToolButton*>(QStringLiteral("groupHeader"))) {
        if (header->isVisible()) collapsed << header->property("collapsed").toBool();
    }
    EXPECT_EQ(collapsed, (QList<bool>{true, false, false, false}));

    auto* clearAll = panel->findChild<QPushButton*>(QStringLiteral("clearAll"));
    ASSERT_NE(clearAll, nullptr);
    EXPECT_EQ(clearAll->toolTip(), QStringLiteral("Permanently clears history"));
    clearAll->click();
    auto* dialog = panel->findChild<QMessageBox*>(QStringLiteral("clearAllDialog"));
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Clear All Activity?"));
    dialog->reject();
    QCoreApplication::processEvents();
    EXPECT_EQ(waitForTask(container.future(AppState::activityHistoryStore)).entries.size(), 4);

    panel->findChild<QPushButton*>(QStringLiteral("clearAll"))->click();
    dialog = panel->findChild<QMessageBox*>(QStringLiteral("clearAllDialog"));
    ASSERT_NE(dialog, nullptr);
    panel->findChild<QPushButton*>(QStringLiteral("confirmClearAll"))->click();
    ASSERT_TRUE(runUntil([&] { return panel->findChild<QLabel*>(QStringLiteral("emptyText")) != nullptr; }));
    EXPECT_TRUE(waitForTask(container.future(AppState::activityHistoryStore)).entries.isEmpty());
}

TEST_F(ActivityPanelTest, FailedAndCancelledTilesAndTheTooltipsTile) {
    const ActivityHistoryEntry failed = entryAt(QStringLiteral("broken"), now, ActivityStatus::failed);
    const ActivityHistoryEntry cancelled = entryAt(QStringLiteral("stopped"), now, ActivityStatus::canceled);
    const ActivityHistoryEntry done = entryAt(QStringLiteral("done"), now);

    CompletedActivityTile failedTile(container, failed, true);
    EXPECT_EQ(failedTile.findChild<QToolButton*>(QStringLiteral("openFolder")), nullptr);
    EXPECT_EQ(failedTile.findChild<QPushButton*>(QStringLiteral("enable")), nullptr);
    ASSERT_NE(failedTile.findChild<QLabel*>(QStringLiteral("errorMessage")), nullptr);
    EXPECT_EQ(failedTile.findChild<QLabel*>(QStringLiteral("errorMessage"))->text(), QStringLiteral("7-Zip failed"));
    EXPECT_NE(failedTile.findChild<QToolButton*>(QStringLiteral("clear")), nullptr);

    CompletedActivityTile cancelledTile(container, cancelled, true);
    EXPECT_EQ(cancelledTile.sourceText(), QStringLiteral("Canceled"));

    CompletedActivityTile downloaded(container, done, true);
    EXPECT_EQ(downloaded.sourceText(), QStringLiteral("Downloaded from\nhttps://example.invalid/done"));

    CompletedActivityTile tooltip(container, done, false);
    EXPECT_TRUE(tooltip.findChildren<QAbstractButton*>().isEmpty());
}

}  // namespace
