#include "dashboard/ui/change_settings_widget.h"

#include "dashboard/game_settings.h"
#include "halyx/settings/app_settings_notifier.h"
#include "halyx/settings/settings.h"
#include "halyx/settings/settings_test_support.h"
#include "utils/files/file_helpers.h"

#include <QCheckBox>
#include <QLabel>
#include <QSlider>
#include <QToolButton>

#include <gtest/gtest.h>

namespace {

class GameSettingsCardTest : public SettingsFolderTest {
protected:
    void TearDown() override {
        delete card;
        runFor(std::chrono::milliseconds(50));
        retireDrained(std::move(owned));
        SettingsFolderTest::TearDown();
    }
    ChangeSettingsWidget* showCard(const QByteArray& content) {
        file = writeFile(QStringLiteral("game/data/config/settings.json"), content);
        waitForTask(container.notifier(appSettings).update([this](const Settings& settings) {
            Settings changed = settings;
            changed.gameDir = path(QStringLiteral("game"));
            return changed;
        }));
        (void)waitForTask(container.future(gameSettingsProvider));
        card = new ChangeSettingsWidget(container);
        card->resize(350, 300);
        card->show();
        return card;
    }
    QString fileText() { return readStrictUtf8(file).value_or(QString()); }
    void waitForFile(const QString& expected) {
        EXPECT_TRUE(runUntil([&] { return fileText() == expected; })) << fileText().toStdString();
    }

    std::unique_ptr<ProviderContainer> owned = std::make_unique<ProviderContainer>();
    ProviderContainer& container = *owned;
    QString file;
    ChangeSettingsWidget* card = nullptr;
};

TEST_F(GameSettingsCardTest, TheSliderWritesOnReleaseAndResetWrites60) {
    showCard(R"({"fps": 144, "vsync": false})");
    EXPECT_EQ(card->sliderFps(), 144);
    EXPECT_EQ(card->fpsLabel()->text(), QStringLiteral("144"));
    EXPECT_EQ(ChangeSettingsWidget::fpsAtPosition(card->slider()->value()), 144);

    // Dragging without letting go writes nothing.
    card->slider()->setSliderDown(true);
    card->slider()->setSliderPosition(card->slider()->maximum());
    EXPECT_EQ(card->fpsLabel()->text(), QStringLiteral("240"));
    runFor(std::chrono::milliseconds(50));
    EXPECT_EQ(fileText(), QStringLiteral(R"({"fps": 144, "vsync": false})"));
    card->slider()->setSliderDown(false);
    waitForFile(QStringLiteral(R"({"fps": 240, "vsync": false})"));

    card->resetButton()->click();
    waitForFile(QStringLiteral(R"({"fps": 60, "vsync": false})"));
    EXPECT_EQ(card->sliderFps(), 60);

    card->vsyncBox()->click();
    waitForFile(QStringLiteral(R"({"fps": 60, "vsync": true})"));
}

TEST_F(GameSettingsCardTest, MissingValuesShowNoticesAndOutOfRangeSitsAtTheEnd) {
    showCard(R"({"fps": 500, "vsync": True})");
    EXPECT_EQ(card->fpsLabel()->text(), QStringLiteral("500"));
    EXPECT_EQ(card->slider()->value(), card->slider()->maximum());
    EXPECT_TRUE(card->vsyncBox()->isHidden());
    EXPECT_EQ(ChangeSettingsWidget::positionOfFps(10), card->slider()->minimum());
}

}  // namespace
