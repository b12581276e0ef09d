/*
 * Runs the audit page against a log file in the config folder and checks what its child widgets
 * show. The first test writes the log, then builds the page and waits for the rows to appear.
 * Widgets are found by object name, so renaming one in the page breaks these lookups. A page is a
 * local of its test, so it is gone before TearDown retires the container it was given.
 */
#include "mod_manager/ui/audit_page.h"

#include "halyx/app_state.h"
#include "halyx/settings/settings_test_support.h"

#include <QApplication>
#include <QFile>
#include <QFrame>
#include <QLabel>

#include <gtest/gtest.h>

namespace {

class AuditPageTest : public SettingsFolderTest {
protected:
    std::unique_ptr<ProviderContainer> container = std::make_unique<ProviderContainer>();
    void TearDown() override {
        // A store write may still be running (a missing log is written out as empty).
        ProviderContainer::retire(std::move(container));
        // Runs on for 20 ms so that such a write can finish before the base fixture is torn down.
        runFor(std::chrono::milliseconds(20));
        SettingsFolderTest::TearDown();
    }
};

TEST_F(AuditPageTest, ShowsTheLogNewestFirstWithALineAfterEachBurst) {
    // QFile does not create missing folders.
    QDir().mkpath(configFolder());
    QFile file(configFolder() + QStringLiteral("/mod_audit_log.json"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(R"({"auditLog": [
      {"zuliId": "old-1.0", "timestamp": "2026-03-01T10:00:00.000", "action": "delete", "reason": "gone"},
      {"zuliId": "m-1.0", "timestamp": "2026-03-01T10:00:05.000", "action": "disable", "reason": "switched"},
      {"zuliId": "m-2.0", "timestamp": "2026-03-01T10:00:05.400", "action": "enable", "reason": "switched"}
    ]})");
    file.close();

    AuditPage page(*container, nullptr);
    page.resize(350, 600);
    page.show();
    ASSERT_TRUE(runUntil([&] { return page.findChildren<QWidget*>(QStringLiteral("auditRow")).size() == 3; }));

    QStringList titles;
    QStringList icons;
    for (QWidget* row : page.findChildren<QWidget*>(QStringLiteral("auditRow"))) {
        titles << row->findChild<QLabel*>(QStringLiteral("auditTitle"))->text();
        const auto* action = row->findChild<QLabel*>(QStringLiteral("auditAction"));
        icons << action->property("iconName").toString();
        EXPECT_FALSE(action->pixmap().isNull()) << icons.last().toStdString();
    }
    EXPECT_EQ(titles, (QStringList{"m-2.0", "m-1.0", "old-1.0"}));
    EXPECT_EQ(icons, (QStringList{"check", "close", "assets/images/icon-trash.svg"}));
    // The two entries 400 ms apart form one burst and the one about five seconds earlier another,
    // so three rows get two lines.
    EXPECT_EQ(page.findChildren<QFrame*>(QStringLiteral("auditGroupSeparator")).size(), 2);
    const QString details =
        page.findChildren<QWidget*>(QStringLiteral("auditRow")).last()->findChild<QLabel*>(QStringLiteral("auditDetails"))->text();
    EXPECT_TRUE(details.startsWith(QStringLiteral("Deleted "))) << details.toStdString();
    EXPECT_TRUE(details.endsWith(QStringLiteral("\nReason: gone"))) << details.toStdString();
    EXPECT_EQ(page.findChild<QLabel*>(QStringLiteral("auditHeading"))->text(), QStringLiteral("Mod Audit Log"));
}

TEST_F(AuditPageTest, ScalesFontsThatTheThemeSizesInPixels) {
    const QFont before = QApplication::font();
    QFont pixels = before;
    // A font sized in pixels reports a point size of -1, so scaling has to go by pixels: 20
    // becomes 24 for the heading.
    pixels.setPixelSize(20);
    QApplication::setFont(pixels);
    AuditPage page(*container, nullptr);
    // Restored at once so that later tests keep the usual font; the heading must hold a size of
    // its own to survive this.
    QApplication::setFont(before);
    EXPECT_EQ(page.findChild<QLabel*>(QStringLiteral("auditHeading"))->font().pixelSize(), 24);
}

}  // namespace
