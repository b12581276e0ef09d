/*
 * Tests the card that shows and changes the game's RAM, and its file selection dialog, against
 * real files in a temporary game folder. A test writes its vmparams files first, then calls
 * showCard(), which points the settings at the folder, waits until the manager has read the files
 * and shows the card in a host widget. Clicks then go through the widgets to the manager and on to
 * the files or the settings. Those writes end later, so the tests wait for the file's text or the
 * manager's state and do not check right after a click.
 */
#include "vmparams/ui/change_ram_widget.h"

#include "halyx/settings/app_settings_notifier.h"
#include "halyx/settings/settings.h"
#include "halyx/settings/settings_test_support.h"
#include "utils/files/file_helpers.h"
#include "vmparams/vmparams_manager.h"
#include "widgets/controls/control_theme.h"

#include <QCheckBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>

#include <gtest/gtest.h>

namespace {

class RamCardTest : public SettingsFolderTest {
protected:
    // The event loop gets a little time for work still pending, then the container goes before the
    // base class takes down its own part.
    void TearDown() override {
        runFor(std::chrono::milliseconds(50));
        retireDrained(std::move(owned));
        SettingsFolderTest::TearDown();
    }
    QString gameFile(const QString& relative, const QByteArray& content) {
        return writeFile(QStringLiteral("game/") + relative, content);
    }
    // Points the settings at the game folder, then shows the card once the files are read.
    ChangeRamWidget* showCard() {
        // The update is given a function from the old settings to the new ones, so the fields
        // other than gameDir keep their values.
        waitForTask(container.notifier(appSettings).update([this](const Settings& settings) {
            Settings changed = settings;
            changed.gameDir = path(QStringLiteral("game"));
            return changed;
        }));
        (void)waitForTask(container.future(vmparamsManagerProvider));
        auto* card = new ChangeRamWidget(container, &host);
        host.resize(350, 700);
        // Qt reports a child as visible only when its ancestors are shown too, so the isVisible()
        // checks need the host on screen.
        host.show();
        runFor(std::chrono::milliseconds(20));  // the custom field is filled after the frame
        return card;
    }
    // The file must exist and be valid UTF-8, as the read result is dereferenced unchecked. Text
    // without an amount gives an empty string, which equals none of the expected numbers.
    QString ramOf(const QString& file) { return getRamAmountFromVmparamsInMb(*readStrictUtf8(file)).value_or(QString()); }
    QColor primary() { return controlThemeData(&host).colorScheme.primary; }
    QColor secondary() { return controlThemeData(&host).colorScheme.secondary; }

    std::unique_ptr<ProviderContainer> owned = std::make_unique<ProviderContainer>();
    ProviderContainer& container = *owned;
    QWidget host;
};

TEST_F(RamCardTest, APresetsValueFramesItsButtonInPrimary) {
    const QString vmparams = gameFile(QStringLiteral("vmparams"), "java.exe -Xms4g -Xmx4096m -Xss2048k\n");
    ChangeRamWidget* card = showCard();
    RamChanger* changer = card->changer();
    EXPECT_EQ(card->summary()->text(), QStringLiteral("Assigned: <b>4096 MB</b> in <b>1</b> files"));
    EXPECT_FALSE(card->warningIcon()->isVisible());
    // Labels are the megabytes divided by 1024: 4096 gives 4 and 1536 gives 1.5.
    EXPECT_EQ(changer->presetButton(4096)->text(), QStringLiteral("4 GB"));
    EXPECT_EQ(changer->presetButton(1536)->text(), QStringLiteral("1.5 GB"));
    EXPECT_EQ(changer->presetFrame(4096), primary());
    EXPECT_EQ(changer->presetFrame(2048), std::nullopt);
    // The custom field is filled just for an amount without a preset, so it stays empty at 4096.
    EXPECT_TRUE(changer->customField()->text().isEmpty());
    EXPECT_FALSE(changer->isCustomFramed());

    changer->presetButton(8192)->click();
    ASSERT_TRUE(waitUntil([&] { return ramOf(vmparams) == QStringLiteral("8192"); }));
    // Both heap options are rewritten in megabytes, -Xms4g included, while -Xss keeps its value.
    EXPECT_EQ(*readStrictUtf8(vmparams), QStringLiteral("java.exe -Xms8192m -Xmx8192m -Xss2048k\n"));
    // The frame follows the manager's state, which can change later than the file, so it needs a
    // wait of its own.
    ASSERT_TRUE(waitUntil([&] { return changer->presetFrame(8192).has_value(); }));
    EXPECT_EQ(changer->presetFrame(4096), std::nullopt);
}

TEST_F(RamCardTest, AValueNoPresetHasFramesTheCustomCardAndFillsTheField) {
    gameFile(QStringLiteral("vmparams"), "-Xmx5000m \n");
    // 5000 lies between the presets 4096 and 8192 and equals none, so the custom card takes the
    // frame.
    RamChanger* changer = showCard()->changer();
    for (int preset : ramPresetsInMb()) EXPECT_EQ(changer->presetFrame(preset), std::nullopt);
    EXPECT_TRUE(changer->isCustomFramed());
    EXPECT_EQ(changer->customField()->text(), QStringLiteral("5000"));
}

TEST_F(RamCardTest, TwoFilesThatDisagreeFrameBothInSecondaryAndNameTheirFiles) {
    gameFile(QStringLiteral("vmparams"), "-Xmx2048m \n");
    gameFile(QStringLiteral("starsector-core/fr.vmparams"), "-Xmx4096m \n");
    ChangeRamWidget* card = showCard();
    RamChanger* changer = card->changer();
    EXPECT_TRUE(card->warningIcon()->isVisible());
    EXPECT_TRUE(card->summary()->text().startsWith(QStringLiteral("<b>Warning</b>: Not all vmparams files")));
    // With one amount for the whole selection the frame is primary; secondary marks amounts that
    // differ between files.
    EXPECT_EQ(changer->presetFrame(2048), secondary());
    EXPECT_EQ(changer->presetFrame(4096), secondary());
    // The button's tooltip gives the path within the game folder, whereas the summary's tooltip
    // further down gives the bare file name.
    EXPECT_EQ(changer->presetButton(2048)->toolTip(), QStringLiteral("2048 MB set in vmparams"));
    EXPECT_EQ(changer->presetButton(4096)->toolTip(), QStringLiteral("4096 MB set in starsector-core/fr.vmparams"));
    EXPECT_FALSE(changer->isCustomFramed());
    EXPECT_EQ(card->summary()->toolTip(), QStringLiteral("vmparams files:\nvmparams\nfr.vmparams"));
}

TEST_F(RamCardTest, ACustomValueMustBeAPositiveNumber) {
    const QString vmparams = gameFile(QStringLiteral("vmparams"), "-Xmx2048m \n");
    RamChanger* changer = showCard()->changer();
    // Covers zero, a negative number, text that is no number and an empty field.
    for (const char* text : {"0", "-1", "lots", ""}) {
        changer->customField()->setText(QString::fromLatin1(text));
        changer->applyButton()->click();
    }
    // That nothing happens cannot be waited for, so a wrong write gets 300 ms in which to show
    // itself.
    runFor(std::chrono::milliseconds(300));
    EXPECT_EQ(*readStrictUtf8(vmparams), QStringLiteral("-Xmx2048m \n"));

    // The rejected entries leave the field usable: a valid number is still applied after them.
    changer->customField()->setText(QStringLiteral("3000"));
    changer->applyButton()->click();
    ASSERT_TRUE(waitUntil([&] { return ramOf(vmparams) == QStringLiteral("3000"); }));
}

TEST_F(RamCardTest, AReadOnlyFileReplacesTheControlsByAMessageNamingIt) {
    // A privileged process may write regardless of the file's mode, so the body runs only where
    // the helper returns false.
    if (rerunWithoutPermissionOverrides()) return;
    const QString vmparams = gameFile(QStringLiteral("vmparams"), "-Xmx2048m \n");
    // Set before the card is shown, since showCard() waits for the files to be read.
    QFile::setPermissions(vmparams, QFileDevice::ReadOwner);
    RamChanger* changer = showCard()->changer();
    EXPECT_FALSE(changer->isWritable());
    EXPECT_EQ(changer->notWritableFiles(), QStringList{vmparams});
    EXPECT_TRUE(changer->notWritableMessage()->isVisible());
    // The message gives the full path, unlike the preset tooltips.
    EXPECT_TRUE(changer->notWritableMessage()->text().startsWith(QStringLiteral("Cannot write to vmparams file:\n") + vmparams));
    EXPECT_FALSE(changer->presetButton(2048)->isVisible());
}

TEST_F(RamCardTest, TheFileDialogSavesItsSelectionAndNoFileMeansTheDefaultAgain) {
    const QString vmparams = gameFile(QStringLiteral("vmparams"), "-Xmx2048m \n");
    gameFile(QStringLiteral("starsector-core/fr.vmparams"), "-Xmx4096m \n");
    showCard();
    auto* dialog = new VmparamsFileSelectorDialog(container, &host);
    // Qt deletes the dialog once it closes, so the pointer is not used after the click on save.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->show();
    EXPECT_EQ(dialog->selectedPaths(), (QStringList{QStringLiteral("vmparams"), QStringLiteral("starsector-core/fr.vmparams")}));
    ASSERT_EQ(dialog->rows().size(), 2);
    for (QCheckBox* row : dialog->rows()) {
        EXPECT_TRUE(row->isChecked());
        EXPECT_TRUE(row->text().endsWith(QStringLiteral(" MB")));
    }
    // Only the core file, then none.
    for (QCheckBox* row : dialog->rows()) {
        // The row's text also carries the RAM, so the row is found by the path kept in its
        // property.
        if (row->property("vmparamsPath").toString() == QLatin1String("vmparams")) row->setChecked(false);
    }
    dialog->saveButton()->click();
    ASSERT_TRUE(waitUntil([&] {
        const auto* state = container.read(vmparamsManagerProvider).valueOrNull();
        return state && state->selectedVmparamsFiles.size() == 1;
    }));
    // The setting stores paths relative to the game folder, while the manager's state holds full
    // ones.
    EXPECT_EQ(container.read(appSettings).vmparamsFilePaths, QStringList{QStringLiteral("starsector-core/fr.vmparams")});

    auto* again = new VmparamsFileSelectorDialog(container, &host);
    again->setAttribute(Qt::WA_DeleteOnClose);
    again->show();
    // Saving with no row checked stores an empty list. That stands for the default selection and
    // not for no files, so the state goes from one file back to two.
    for (QCheckBox* row : again->rows()) row->setChecked(false);
    again->saveButton()->click();
    ASSERT_TRUE(waitUntil([&] {
        const auto* state = container.read(vmparamsManagerProvider).valueOrNull();
        return state && state->selectedVmparamsFiles.size() == 2;
    }));
    EXPECT_TRUE(container.read(appSettings).vmparamsFilePaths.isEmpty());
    EXPECT_EQ(container.read(vmparamsManagerProvider).valueOrNull()->selectedVmparamsFiles.first(), vmparams);
}

TEST_F(RamCardTest, ARescanKeepsTheSelectionAndShowsNewFilesWithoutRam) {
    gameFile(QStringLiteral("vmparams"), "-Xmx2048m \n");
    showCard();
    VmparamsFileSelectorDialog dialog(container, &host);
    // Written after the dialog was made and the state was loaded, so its row has to come from the
    // rescan.
    gameFile(QStringLiteral("new.vmparams"), "-Xmx1g \n");
    dialog.rescan();
    // Both conditions are needed: the rows are read once the scan is over and the new one is
    // there.
    ASSERT_TRUE(waitUntil([&] { return !dialog.isRescanning() && dialog.rows().size() == 2; }));
    EXPECT_EQ(dialog.selectedPaths(), QStringList{QStringLiteral("vmparams")});
    QStringList texts;
    for (QCheckBox* row : dialog.rows()) texts << row->text();
    EXPECT_TRUE(texts.contains(QStringLiteral("vmparams\n2048 MB")));
    // The file does hold -Xmx1g, but the rescan lists it without an amount. It is not selected
    // either.
    EXPECT_TRUE(texts.contains(QStringLiteral("new.vmparams\nRAM not detected")));
}

}  // namespace
