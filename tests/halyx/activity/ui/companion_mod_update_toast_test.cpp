/*
 * Checks when a toast offers an update of the companion mod and how pressing its button ends that
 * toast. The tests put a mod_info.json with a chosen version among the mods, start the container
 * and look through the window's toast displayer for toasts of the right type. For the update
 * itself the provider is given a manager that waits 100 ms and then returns or throws, which
 * leaves time to look at the busy toast. That manager has to be in place before the button is
 * pressed.
 */
#include "halyx/activity/ui/companion_mod_update_toast.h"

#include "companion_mod/companion_mod_manager.h"
#include "halyx/state/mod_state.h"
#include "mod_manager/mod_manager_test_support.h"
#include "support/test_support.h"
#include "widgets/toast_displayer.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <qcoro/qcorotimer.h>

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

// Sets the companion mod up after a short while, or fails then.
class SlowCompanionModManager final : public CompanionModManager {
public:
    explicit SlowCompanionModManager(bool fails) : fails_(fails) {}
    QCoro::Task<> fullySetUpCompanionMod(ProviderContainer&) override {
        ++calls;
        // The timer lives in the coroutine's frame, so it outlasts the suspension; meanwhile the
        // event loop runs and the toast stays busy.
        QTimer timer;
        timer.setSingleShot(true);
        timer.start(100ms);
        co_await timer;
        if (fails_) throw HalyxException(QStringLiteral("The mods folder cannot be written."));
    }
    int calls = 0;

private:
    bool fails_;
};

QByteArray companionInfo(const char* version) {
    return QByteArray(R"({"id": "oxle_halyx_companion", "name": "Halyx Companion", "version": ")") + version +
           R"(", "gameVersion": "0.98a"})";
}

class CompanionModToastTest : public ModManagerFixture {
protected:
    void TearDown() override {
        // The window is a member and outlives TearDown, so its displayer is deleted by hand before
        // the base fixture tears down.
        delete ToastDisplayer::of(&window);
        ModManagerFixture::TearDown();
    }
    QList<CompanionModUpdateToast*> shownToasts() {
        QList<CompanionModUpdateToast*> shown;
        for (QWidget* toast : ToastDisplayer::of(&window)->toasts()) {
            if (auto* companion = qobject_cast<CompanionModUpdateToast*>(toast)) shown << companion;
        }
        return shown;
    }

    QWidget window;
};

TEST_F(CompanionModToastTest, AnOutdatedEnabledCompanionIsOfferedOnceAndUpdateEndsTheToastEitherWay) {
    addVariant(QStringLiteral("Companion"), QStringLiteral("mod_info.json"), companionInfo("1.0.3"));
    writeEnabledMods({QStringLiteral("oxle_halyx_companion")});
    start();
    window.resize(900, 700);
    window.show();
    offerCompanionModUpdates(*container, &window);
    ASSERT_TRUE(runUntil([&] { return shownToasts().size() == 1; }));
    CompanionModUpdateToast* toast = shownToasts().first();
    EXPECT_EQ(toast->findChild<QLabel*>(QStringLiteral("title"))->text(), QStringLiteral("Update Halyx Companion Mod"));
    EXPECT_EQ(toast->findChild<QLabel*>(QStringLiteral("versions"))->text(), QStringLiteral("1.0.3 \u2192 1.0.4"));
    // A new list of mods offers nothing again in this run.
    addVariant(QStringLiteral("Other"), QStringLiteral("mod_info.json"),
               R"({"id": "other", "name": "Other", "version": "1.0", "gameVersion": "0.98a"})");
    waitForTask(container->notifier(ModState::modVariants).reloadModVariants());
    ASSERT_TRUE(runUntil([&] { return container->read(ModState::mods).size() == 2; }));
    // That no second toast comes cannot be waited for, so a late one gets 50 ms to show up before
    // the count.
    runFor(50ms);
    EXPECT_EQ(shownToasts().size(), 1);

    for (const bool fails : {false, true}) {
        SCOPED_TRACE(fails ? "failing" : "working");
        auto manager = std::make_shared<SlowCompanionModManager>(fails);
        container->notifier(companionModManagerProvider).set(manager);
        // The working round ends the offered toast and no second one is offered in this run, so
        // the failing round builds and shows its own.
        CompanionModUpdateToast* shown = fails ? new CompanionModUpdateToast(*container, Version::parse(QStringLiteral("1.0.3")))
                                               : toast;
        if (fails) ToastDisplayer::of(&window)->showToast(shown);
        // The toast may be deleted or merely leave the displayer's list; the guarded pointer turns
        // null in the first case, so the wait below does not touch a dead object.
        QPointer<CompanionModUpdateToast> alive(shown);
        auto* update = shown->findChild<QPushButton*>(QStringLiteral("update"));
        ASSERT_NE(update, nullptr);
        QTest::mouseClick(update, Qt::LeftButton);
        EXPECT_TRUE(shown->isUpdating());
        // The button gives way to a spinner while the companion mod is set up.
        EXPECT_FALSE(update->isVisibleTo(shown));
        EXPECT_TRUE(shown->findChild<QWidget*>(QStringLiteral("updating"))->isVisibleTo(shown));
        ASSERT_TRUE(runUntil([&] { return !alive || !ToastDisplayer::of(&window)->toasts().contains(alive.data()); }, 5s));
        // Each round has its own manager, so one press must mean one call, also when the setup
        // throws.
        EXPECT_EQ(manager->calls, 1);
    }
}

TEST_F(CompanionModToastTest, TheCompanionThisBuildCarriesIsNotOffered) {
    addVariant(QStringLiteral("Current"), QStringLiteral("mod_info.json"), companionInfo("1.0.4"));
    writeEnabledMods({QStringLiteral("oxle_halyx_companion")});
    start();
    window.show();
    offerCompanionModUpdates(*container, &window);
    runFor(100ms);
    EXPECT_TRUE(shownToasts().isEmpty());
}

}  // namespace
