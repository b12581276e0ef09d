/*
 * Drives the game settings card against a real settings.json in a test folder and compares the
 * file with what the controls show. The fixture writes the file, points the app settings at the
 * game folder, waits for the settings to be read and only then builds the card. Changes go in
 * through clicks, drags and key presses, and the results are polled because writes finish later on
 * the event loop. The failure tests share one helper that tries three controls in turn and expects
 * both file and card to be as they were.
 */
#include "dashboard/ui/change_settings_widget.h"

#include "dashboard/game_settings.h"
#include "halyx/settings/app_settings_notifier.h"
#include "halyx/settings/settings.h"
#include "halyx/settings/settings_test_support.h"
#include "utils/files/file_helpers.h"
#include "widgets/controls/snack_bar.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QSlider>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QTest>
#include <QToolButton>
#include <QToolTip>

#include <functional>

#include <gtest/gtest.h>

namespace {

// The event is delivered directly, so the widget has handled it by the time this returns. `button`
// is the one that caused the event and `held` those still down afterwards: a release names the
// left button but holds none, and a move is the other way round.
void sendCardMouse(QWidget* widget, QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons held) {
    const QPointF point(at);
    QMouseEvent event(type, point, widget->mapToGlobal(point), button, held, Qt::NoModifier);
    QApplication::sendEvent(widget, &event);
}

// The thumb taken with the left button, dragged past the slider's right end and let go.
void dragCardSliderToTheEnd(QSlider* slider) {
    // QSlider::initStyleOption is protected, so the option is filled in here by hand. The style
    // works out the handle's place from the range and position, and a wrong value would put the
    // press beside the thumb.
    QStyleOptionSlider option;
    option.initFrom(slider);
    option.orientation = slider->orientation();
    option.minimum = slider->minimum();
    option.maximum = slider->maximum();
    option.sliderPosition = slider->sliderPosition();
    option.sliderValue = slider->value();
    option.singleStep = slider->singleStep();
    option.pageStep = slider->pageStep();
    option.tickPosition = slider->tickPosition();
    option.tickInterval = slider->tickInterval();
    option.subControls = QStyle::SC_SliderGroove | QStyle::SC_SliderHandle;
    const QPoint thumb =
        slider->style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, slider).center();
    // With a slider 200 wide this is x = 250, far enough out for the position to stop at the
    // maximum. The height stays that of the thumb.
    const QPoint beyond(slider->width() + 50, thumb.y());
    sendCardMouse(slider, QEvent::MouseButtonPress, thumb, Qt::LeftButton, Qt::LeftButton);
    sendCardMouse(slider, QEvent::MouseMove, beyond, Qt::NoButton, Qt::LeftButton);
    sendCardMouse(slider, QEvent::MouseButtonRelease, beyond, Qt::LeftButton, Qt::NoButton);
}

// A button counts a click only when the release follows a press and lands inside it, hence both
// events at the same point.
void clickCardButton(QWidget* button) {
    const QPoint centre = button->rect().center();
    sendCardMouse(button, QEvent::MouseButtonPress, centre, Qt::LeftButton, Qt::LeftButton);
    sendCardMouse(button, QEvent::MouseButtonRelease, centre, Qt::LeftButton, Qt::NoButton);
}

// A check box goes down on the press of Space and toggles on the release, so both are needed.
void pressCardSpace(QWidget* widget) {
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
    QApplication::sendEvent(widget, &press);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
    QApplication::sendEvent(widget, &release);
}

// The bytes are compared undecoded, so this also works for a file that is not valid UTF-8. A file
// that cannot be opened gives an empty array.
QByteArray cardFileBytes(const QString& file) {
    QFile in(file);
    if (!in.open(QIODevice::ReadOnly)) return {};
    return in.readAll();
}

// Holds one provider container and at most one card per test. A test either calls showCard or sets
// `card` itself, and TearDown deletes it in both cases.
class GameSettingsCardTest : public SettingsFolderTest {
protected:
    void TearDown() override {
        // The card was built on the container, so it goes first. The event loop then runs for a
        // moment to let pending work finish before the container is handed over, and `container`
        // must not be used after that.
        delete card;
        runFor(std::chrono::milliseconds(50));
        retireDrained(std::move(owned));
        SettingsFolderTest::TearDown();
    }
    // Waits for the settings to be read before making the card, so the card has the file's values
    // to show from the start and tests can check them without polling.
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
    // A file that yields no text reads as an empty string, so waitForFile just keeps polling in
    // that case.
    QString fileText() { return readStrictUtf8(file).value_or(QString()); }
    void waitForFile(const QString& expected) {
        EXPECT_TRUE(runUntil([&] { return fileText() == expected; })) << fileText().toStdString();
    }

    // Empty as long as there is no host, no notice or no label in it, which lets callers poll this
    // until a message appears.
    QString snackText() const {
        SnackBarHost* host = SnackBarHost::of(card);
        auto* label = host && host->notice() ? host->notice()->findChild<QLabel*>() : nullptr;
        return label ? label->text() : QString();
    }

    // The card shows fps 144 and vsync off from a file that can no longer be written. Each
    // control's change fails: the file stays as it is, the snack bar gives `reason`, and the
    // control shows the file's value again.
    void expectEveryChangeToFailWith(const QString& reason) {
        // Contents and permissions are taken once, before the first change, so a later comparison
        // also catches damage left by an earlier control.
        const QByteArray before = cardFileBytes(file);
        const QFileDevice::Permissions mode = QFile::permissions(file);
        struct Change {
            const char* control;
            std::function<void()> make;
        };
        // A failure may come back before the event that made the change returns, so the
        // control's move is seen as it happens rather than looked at afterwards.
        const Change changes[] = {
            {"slider",
             [this] {
                 // Once set, the flag stays set, even if the slider has jumped back to 144 before
                 // the drag returns. The connection refers to this local, so it is cut before the
                 // function ends.
                 bool moved = false;
                 const auto watch = QObject::connect(card->slider(), &QSlider::valueChanged, [&](int value) {
                     moved = moved || value == card->slider()->maximum();
                 });
                 dragCardSliderToTheEnd(card->slider());
                 QObject::disconnect(watch);
                 EXPECT_TRUE(moved);
             }},
            {"reset button", [this] { clickCardButton(card->resetButton()); }},
            {"vsync box",
             [this] {
                 bool checked = false;
                 const auto watch = QObject::connect(card->vsyncBox(), &QCheckBox::toggled,
                                                     [&](bool on) { checked = checked || on; });
                 pressCardSpace(card->vsyncBox());
                 QObject::disconnect(watch);
                 EXPECT_TRUE(checked);
             }},
        };
        for (const Change& change : changes) {
            SCOPED_TRACE(change.control);
            // A message left by the previous control would end the wait below at once and be taken
            // for this control's failure.
            if (SnackBarHost* host = SnackBarHost::of(card)) host->dismiss();
            change.make();
            ASSERT_TRUE(runUntil([&] { return !snackText().isEmpty(); })) << "no snack bar";
            EXPECT_TRUE(snackText().startsWith(QStringLiteral("Couldn't change settings.json: "))) << snackText().toStdString();
            EXPECT_TRUE(snackText().contains(reason)) << snackText().toStdString();
            EXPECT_EQ(card->sliderFps(), 144);
            EXPECT_EQ(card->fpsLabel()->text(), QStringLiteral("144"));
            // The slider's own value is a position and not an fps number, so it is converted
            // before it is compared.
            EXPECT_EQ(ChangeSettingsWidget::fpsAtPosition(card->slider()->value()), 144);
            EXPECT_FALSE(card->vsyncBox()->isChecked());
            EXPECT_EQ(cardFileBytes(file), before);
            EXPECT_EQ(QFile::permissions(file), mode);
            EXPECT_FALSE(QFile::exists(file + QStringLiteral(".bak")));
        }
    }

    // Held by pointer so that TearDown can pass the container on. The reference below is
    // initialised from it, so this member has to stay declared first.
    std::unique_ptr<ProviderContainer> owned = std::make_unique<ProviderContainer>();
    ProviderContainer& container = *owned;
    QString file;
    ChangeSettingsWidget* card = nullptr;
};

// The whole text of the file is compared each time, so these steps also show that a change to one
// value leaves the other value and the spacing alone.
TEST_F(GameSettingsCardTest, TheSliderWritesOnReleaseAndResetWrites60) {
    showCard(R"({"fps": 144, "vsync": false})");
    EXPECT_EQ(card->sliderFps(), 144);
    EXPECT_EQ(card->fpsLabel()->text(), QStringLiteral("144"));
    EXPECT_EQ(ChangeSettingsWidget::fpsAtPosition(card->slider()->value()), 144);

    // Dragging without letting go writes nothing.
    card->slider()->setSliderDown(true);
    // The label follows the thumb at once, here to the slider's top value of 240, while the file
    // must still say 144.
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

// "True" with a capital is not a JSON boolean, so the vsync box is hidden, yet fps is still read
// from the same file. The label gives the real 500 although the slider can only stand at its end,
// and 10 likewise maps to the lowest position.
TEST_F(GameSettingsCardTest, MissingValuesShowNoticesAndOutOfRangeSitsAtTheEnd) {
    showCard(R"({"fps": 500, "vsync": True})");
    EXPECT_EQ(card->fpsLabel()->text(), QStringLiteral("500"));
    EXPECT_EQ(card->slider()->value(), card->slider()->maximum());
    EXPECT_TRUE(card->vsyncBox()->isHidden());
    EXPECT_EQ(ChangeSettingsWidget::positionOfFps(10), card->slider()->minimum());
}

TEST_F(GameSettingsCardTest, AChangeToAFileNoLongerUtf8IsUndoneWithItsReason) {
    showCard(R"({"fps": 144, "vsync": false})");
    // Another program rewrote the file since it was read.
    writeFile(QStringLiteral("game/data/config/settings.json"), "{\"fps\": 144, \"vsync\": false, \"name\": \"\xff\"}");
    // The byte 0xFF never occurs in UTF-8, so a strict read of the file fails. The fps and vsync
    // in it are unchanged, so the values the helper expects on the card still hold.
    expectEveryChangeToFailWith(QStringLiteral("Not readable as UTF-8 text"));
}

// showCard cannot be used here, since it would write the very file that has to be missing. The
// script only makes the game folder exist.
TEST_F(GameSettingsCardTest, AFolderWithoutTheFileSaysItIsMissingWithItsWholePath) {
    writeFile(QStringLiteral("game/starsector.sh"), "#!/bin/sh\n");
    waitForTask(container.notifier(appSettings).update([this](const Settings& settings) {
        Settings changed = settings;
        changed.gameDir = path(QStringLiteral("game"));
        return changed;
    }));
    ASSERT_TRUE(runUntil([this] { return container.read(gameSettingsProvider).hasError(); }));
    card = new ChangeSettingsWidget(container);
    card->resize(350, 300);
    card->show();
    auto* error = card->findChild<QLabel*>(QStringLiteral("gameSettingsError"));
    ASSERT_NE(error, nullptr);
    ASSERT_TRUE(runUntil([&] { return error->isVisible(); }));
    const QString settingsFile = QDir::toNativeSeparators(path(QStringLiteral("game/data/config/settings.json")));
    const QString whole = QStringLiteral("Error: the file ") + settingsFile + QStringLiteral(" is missing");
    // The label may cut its text and end it in an ellipsis. Without that last character, what is
    // left must be the beginning of the whole message.
    EXPECT_TRUE(whole.startsWith(error->text().chopped(1))) << error->text().toStdString();

    // Pointing at the cut line shows all of it.
    QTest::mouseMove(error, QPoint(10, error->height() / 2));
    QHelpEvent hover(QEvent::ToolTip, QPoint(10, error->height() / 2),
                     error->mapToGlobal(QPoint(10, error->height() / 2)));
    QApplication::sendEvent(error, &hover);
    EXPECT_TRUE(runUntil([&] { return QToolTip::isVisible(); }));
    EXPECT_EQ(QToolTip::text(), whole);
    QToolTip::hideText();
    // Showing the error must not create the missing file.
    EXPECT_FALSE(QFile::exists(settingsFile));
}

TEST_F(GameSettingsCardTest, AChangeToAReadOnlyFileIsUndoneWithItsReason) {
    // On Unix, root can write to a file whatever its mode says, and then the changes below would
    // succeed instead of failing.
    if (rerunWithoutPermissionOverrides()) return;
    showCard(R"({"fps": 144, "vsync": false})");
    // Done after showCard, because the file has to be written and read first. Only the write
    // permissions go, so the helper can still read the file to compare it.
    QFile::setPermissions(file, QFileDevice::ReadOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther);
    expectEveryChangeToFailWith(QStringLiteral("settings.json is read-only"));
}

}  // namespace
