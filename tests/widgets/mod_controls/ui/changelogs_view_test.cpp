/*
 * Shows a changelog view for one mod and feeds it entries through the provider it listens to. The
 * view spins until an entry for its mod arrives, then offers one chip per version found in the
 * text. The fixture owns both the view and the container, and show() has to come before any check
 * on the view.
 */
#include "widgets/mod_controls/ui/changelogs_view.h"

#include "changelogs/mod_changelogs.h"
#include "mod_manager/version_checker_notifier.h"
#include "halyx/settings/settings_test_support.h"

#include <QPushButton>

#include <gtest/gtest.h>

namespace {

class ChangelogsViewTest : public SettingsFolderTest {
protected:
    // The order matters: the view uses the container, so it goes first, and the event loop runs
    // briefly before the container is retired. After that the `container` reference must not be
    // used.
    void TearDown() override {
        delete view;
        runFor(std::chrono::milliseconds(50));
        retireDrained(std::move(owned));
        SettingsFolderTest::TearDown();
    }
    Changelogs* show(bool chips) {
        ModVariant variant;
        variant.modInfo.id = QStringLiteral("alpha");
        view = new Changelogs(container, Mod(QStringLiteral("alpha"), true, {variant}), chips);
        view->resize(500, 500);
        view->show();
        return view;
    }
    void publish(const QString& text) {
        // Once the inputs have settled, no rebuild replaces the entry published below.
        ASSERT_TRUE(runUntil([&] {
            return container.read(versionCheckResultsProvider).hasData() &&
                   container.read(changelogsProvider).hasData() && !container.read(changelogsProvider).isLoading();
        }));
        runFor(std::chrono::milliseconds(100));
        QMap<QString, ModChangelog> map;
        // The key has to be the id given to the mod in show(), as the view looks for the entry of
        // its own mod.
        map.insert(QStringLiteral("alpha"),
                   ModChangelogsManager::processChangelog(text, QStringLiteral("http://127.0.0.1/c"),
                                                          QStringLiteral("alpha"), QStringLiteral("alpha-1")));
        container.notifier(changelogsProvider).setData(map);
        runFor(std::chrono::milliseconds(20));
    }

    // Declared before the reference below, which is bound to the object this pointer holds.
    std::unique_ptr<ProviderContainer> owned = std::make_unique<ProviderContainer>();
    ProviderContainer& container = *owned;
    Changelogs* view = nullptr;
};

TEST_F(ChangelogsViewTest, SpinsUntilTheEntryArrivesThenChipsSelectAVersion) {
    show(true);
    EXPECT_TRUE(view->isLoading());
    EXPECT_TRUE(view->chips().isEmpty());

    publish(QStringLiteral("Version 2.0\n- faster\nVersion 1.0\n- first"));
    EXPECT_FALSE(view->isLoading());
    ASSERT_EQ(view->chips().size(), 2);
    // With no chip selected, the text of all versions is shown, including the older one.
    EXPECT_TRUE(view->shownText().contains(QStringLiteral("- first")));

    // Chips follow the order of the text, so index 1 is version 1.0.
    view->chips()[1]->click();
    EXPECT_EQ(view->selectedVersion(), QStringLiteral("1.0"));
    EXPECT_FALSE(view->shownText().contains(QStringLiteral("- faster")));
    EXPECT_TRUE(view->shownText().contains(QStringLiteral("- first")));
    // A second click on the selected chip clears the selection and brings the full text back.
    view->chips()[1]->click();
    EXPECT_EQ(view->selectedVersion(), std::nullopt);
    EXPECT_TRUE(view->shownText().contains(QStringLiteral("- faster")));
}

TEST_F(ChangelogsViewTest, TextWithoutVersionsHasNoChips) {
    show(true);
    publish(QStringLiteral("just some notes\nand more"));
    EXPECT_TRUE(view->chips().isEmpty());
    EXPECT_TRUE(view->shownText().contains(QStringLiteral("just some notes")));
}

}  // namespace
