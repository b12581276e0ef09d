/*
 * Operates the sources dialog through its child widgets, found by object name, against a real
 * ModRecordsStore. A test writes a records file, lets the store load it, opens the dialog on a
 * record key, edits fields and then saves or cancels. What counts afterwards is the held records:
 * which user overrides were stored and that the gathered sources stayed the same. The records have
 * to be stored before the dialog opens, and closing and saving finish only while the event loop
 * runs.
 */
#include "mod_records/ui/mod_record_sources_dialog.h"

#include "support/config_folder_test.h"
#include "support/test_support.h"
#include "utils/constants.h"

#include <QApplication>
#include <QDir>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

// With no installed variants, a population has nothing to add, so the records change only through
// the dialog or the test itself.
QCoro::Task<QList<ModVariant>> noVariants() { co_return QList<ModVariant>(); }

class ModRecordSourcesDialogTest : public ConfigFolderTest {
protected:
    void TearDown() override {
        // The parent takes the dialog with it. The dialog follows the store, so it goes first,
        // before the container is taken down. The wait below needs no flag, as every test here
        // loads the store.
        parent.reset();
        waitForTask(container->notifier(records).settingsManager().waitForPendingWrites());
        ConfigFolderTest::TearDown();
    }

    // The store holding these records before the dialog opens.
    void storeRecords(const ModRecords& content) {
        // The file has to be written before the store is first asked for, because the store reads
        // it when it starts. The comparison below also proves that the content survives the way
        // through JSON.
        writeFile(QStringLiteral("config/halyx_mod_records-v1.json"), toJsonText(content).toUtf8());
        ASSERT_EQ(waitForTask(container->future(records)), content);
    }
    // Reads without waiting, so it needs a store that has already loaded.
    ModRecords held() { return *container->read(records).valueOrNull(); }

    ModRecordSourcesDialog* open(const QString& key) {
        showModRecordSourcesDialog(parent.get(), key, QStringLiteral("The Mod"), *container, records);
        // Showing the dialog returns no pointer, so it is looked up among the parent's children.
        // The pointer is good only until the closed dialog is deleted, which the tests detect by
        // this same lookup finding nothing.
        auto* dialog = parent->findChild<ModRecordSourcesDialog*>();
        EXPECT_TRUE(dialog);
        return dialog;
    }
    static QPushButton* button(QWidget* dialog, const char* name) {
        return dialog->findChild<QPushButton*>(QLatin1String(name));
    }
    static QWidget* editor(QWidget* dialog, const char* field) {
        return dialog->findChild<QWidget*>(QStringLiteral("edit-") + QLatin1String(field));
    }
    // Opens the field's editor, types the text and confirms it (or presses Escape).
    static void edit(QWidget* dialog, const char* field, const QString& text, bool confirm = true) {
        QWidget* inline_ = editor(dialog, field);
        ASSERT_TRUE(inline_) << field;
        // The line edit is hidden until this button is clicked. Its visibility is checked relative
        // to the editor, so the answer does not depend on whether the windows around it are shown.
        inline_->findChild<QToolButton*>(QStringLiteral("edit"))->click();
        auto* line = inline_->findChild<QLineEdit*>(QStringLiteral("field"));
        ASSERT_TRUE(line->isVisibleTo(inline_));
        line->setText(text);
        if (confirm) {
            inline_->findChild<QToolButton*>(QStringLiteral("confirm"))->click();
        } else {
            line->setFocus();
            QApplication::setActiveWindow(dialog);
            // Qt offers a key as ShortcutOverride before it sends the KeyPress. Both are sent here
            // in that order, so the field can claim Escape before the dialog takes it as a wish to
            // close.
            QKeyEvent escape(QEvent::ShortcutOverride, Qt::Key_Escape, Qt::NoModifier);
            QKeyEvent press(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
            QApplication::sendEvent(line, &escape);
            QApplication::sendEvent(line, &press);
            EXPECT_FALSE(line->isVisibleTo(inline_));
        }
    }
    static QString shownValue(QWidget* dialog, const char* field) {
        return editor(dialog, field)->findChild<QLabel*>(QStringLiteral("value"))->text();
    }

    // The checker's Nexus id exists only as the override 8, while the gathered checker source has
    // none. Clearing that field therefore leads back to the gathered value.
    static ModRecord catalogRecord() {
        const QDateTime seen = QDateTime::fromString(QStringLiteral("2025-03-01T09:15:02.123Z"), Qt::ISODateWithMs);
        ModRecord record{QStringLiteral("mod"), QStringLiteral("mod"), seen, {}, {}};
        CatalogSource catalog;
        catalog.name = QStringLiteral("The Mod");
        catalog.forumUrl = QStringLiteral("https://forum/index.php?topic=5");
        catalog.forumThreadId = QStringLiteral("5");
        catalog.lastSeen = seen;
        record.sources.insert(QStringLiteral("catalog"), catalog);
        VersionCheckerSource checker;
        checker.forumThreadId = QStringLiteral("5");
        checker.lastSeen = seen;
        record.sources.insert(QStringLiteral("versionChecker"), checker);
        VersionCheckerSource checkerOverride;
        checkerOverride.nexusModsId = QStringLiteral("8");
        record.userOverrides.insert(QStringLiteral("versionChecker"), checkerOverride);
        return record;
    }
    static ModRecords only(const ModRecord& record) {
        ModRecords content;
        content.records.insert(record.recordKey, record);
        return content;
    }

    AsyncProvider<QList<ModVariant>> installed{QStringLiteral("installed"), [](Ref&) { return noVariants(); }};
    AsyncNotifierProvider<ModRecordsStore> records{QStringLiteral("modRecordsStore"), [this] {
                                                       ModRecordsStore::Inputs inputs;
                                                       // Catalog, forum and matcher are left unset, so
                                                       // records are never filled from those sides.
                                                       inputs.modVariants =
                                                           ModRecordsInput<QList<ModVariant>>::fromAsync(installed);
                                                       return std::make_unique<ModRecordsStore>(std::move(inputs));
                                                   }};
    // Declared last and therefore destroyed first, ahead of the providers that the dialog's store
    // comes from.
    std::unique_ptr<QWidget> parent = std::make_unique<QWidget>();
};

}  // namespace

TEST_F(ModRecordSourcesDialogTest, WithoutARecordOnlyTheExplanationAndCancelShow) {
    storeRecords({});
    auto* dialog = open(QStringLiteral("unknown"));
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Mod Sources: The Mod"));
    EXPECT_TRUE(dialog->isModal());
    EXPECT_TRUE(dialog->findChild<QLabel*>(QStringLiteral("noRecord")));
    // The button exists but is hidden: without a record there is nothing to save.
    EXPECT_FALSE(button(dialog, "save")->isVisibleTo(dialog));
    EXPECT_TRUE(button(dialog, "cancel")->isVisibleTo(dialog));
    EXPECT_LE(dialog->maximumWidth(), 600);
}

TEST_F(ModRecordSourcesDialogTest, FieldsShowTheMergedViewAndSavingStoresOnlyDifferences) {
    storeRecords(only(catalogRecord()));
    auto* dialog = open(QStringLiteral("mod"));
    EXPECT_EQ(dialog->fieldText(ModRecordSourcesDialog::checkerNexusModsId), QStringLiteral("8"));  // the override
    EXPECT_EQ(dialog->fieldText(ModRecordSourcesDialog::catalogForumThreadId), QStringLiteral("5"));
    EXPECT_TRUE(dialog->fieldText(ModRecordSourcesDialog::downloadedFrom).isEmpty());
    EXPECT_TRUE(dialog->findChild<QWidget*>(QStringLiteral("section-catalog")));
    EXPECT_FALSE(button(dialog, "save")->isEnabled());

    // Confirming the same text changes nothing; Escape restores the text.
    edit(dialog, "catalogForumThreadId", QStringLiteral("5"));
    edit(dialog, "catalogDiscordUrl", QStringLiteral("https://discord.gg/abandoned"), false);
    EXPECT_FALSE(button(dialog, "save")->isEnabled());
    EXPECT_TRUE(dialog->isVisible());  // Escape ended the edit, not the dialog
    EXPECT_TRUE(dialog->fieldText(ModRecordSourcesDialog::catalogDiscordUrl).isEmpty());

    // The spaces are trimmed when the edit is confirmed, so the label shows "1234" even before
    // saving.
    edit(dialog, "catalogNexusModsId", QStringLiteral("  1234 "));
    EXPECT_TRUE(button(dialog, "save")->isEnabled());
    EXPECT_EQ(shownValue(dialog, "catalogNexusModsId"), QStringLiteral("1234"));
    // The checker override goes back to the gathered (empty) value.
    edit(dialog, "checkerNexusModsId", QString());
    // Saving drops the user name, the password and the query from the address; what is stored is
    // the bare host and path.
    edit(dialog, "downloadedFrom", QStringLiteral("https://me:pw@host/mod.zip?key=1"));
    button(dialog, "save")->click();
    EXPECT_FALSE(dialog->isVisible());

    const ModRecords saved = [&] {
        // The dialog hides at once, but the store update runs later, so the test waits until the
        // held records differ from the initial ones.
        EXPECT_TRUE(runUntil([&] { return held() != only(catalogRecord()); }));
        return held();
    }();
    const ModRecord& record = saved.records.at(QStringLiteral("mod"));
    // "versionChecker" is missing: its one overridden field was cleared back to the gathered
    // value, and an override without content is removed.
    EXPECT_EQ(record.userOverrides.keys(), (QList<QString>{"catalog", "downloadHistory"}));
    CatalogSource expectedCatalog;
    expectedCatalog.nexusModsId = QStringLiteral("1234");
    // Just the changed field is stored. Name, forum URL and thread id equal the gathered source
    // and stay out, so later gathered values can still show through.
    EXPECT_EQ(record.userOverrides.at(QStringLiteral("catalog")), ModRecordSource(expectedCatalog));
    EXPECT_EQ(record.downloadedFrom(), QStringLiteral("https://host/mod.zip"));
    EXPECT_EQ(record.sources, catalogRecord().sources);
    // The hidden dialog is deleted only when the event loop gets to it.
    EXPECT_TRUE(runUntil([&] { return parent->findChild<ModRecordSourcesDialog*>() == nullptr; }));
}

TEST_F(ModRecordSourcesDialogTest, AnEditBackToTheGatheredTextStoresNoOverride) {
    storeRecords(only(catalogRecord()));
    auto* dialog = open(QStringLiteral("mod"));
    edit(dialog, "catalogForumUrl", QStringLiteral("https://elsewhere"));
    edit(dialog, "catalogForumUrl", QStringLiteral("https://forum/index.php?topic=5"));
    // Save is enabled although the text is back at its start, because edits were confirmed in
    // between. Whether an override is needed is decided on saving, by comparing with the gathered
    // source.
    EXPECT_TRUE(button(dialog, "save")->isEnabled());
    button(dialog, "save")->click();
    EXPECT_TRUE(runUntil([&] { return parent->findChild<ModRecordSourcesDialog*>() == nullptr; }));
    waitForTask(container->notifier(records).settingsManager().waitForPendingWrites());
    // Only the untouched checker override is left.
    EXPECT_EQ(held().records.at(QStringLiteral("mod")).userOverrides.keys(), QList<QString>{"versionChecker"});
}

TEST_F(ModRecordSourcesDialogTest, TheDialogFollowsTheStoreAndCancelWritesNothing) {
    storeRecords(only(catalogRecord()));
    auto* dialog = open(QStringLiteral("mod"));
    // The section is there even without an installed source, with a note in place of the rows.
    ASSERT_TRUE(dialog->findChild<QWidget*>(QStringLiteral("section-installed")));
    EXPECT_TRUE(dialog->findChild<QLabel*>(QStringLiteral("note")));  // "(not installed)"
    edit(dialog, "catalogNexusModsId", QStringLiteral("77"));

    // A gathered installed source arrives: drawn again, the edited text kept.
    waitForTask(container->notifier(records).updateRecord(QStringLiteral("mod"), [](const std::optional<ModRecord>& r) {
        // The source is put in through the store, the way a population would change the record
        // while the dialog is open.
        ModRecord next = *r;
        next.sources.insert(QStringLiteral("installed"),
                            InstalledSource{QStringLiteral("The Mod"), QStringLiteral("Me"), QStringLiteral("/mods/m"),
                                            QStringLiteral("1.0"), QDateTime::currentDateTimeUtc()});
        return next;
    }));
    QStringList rows;
    // The labels are looked up only now, since redrawing may have replaced the earlier ones.
    for (auto* label : dialog->findChildren<QLabel*>(QStringLiteral("row"))) rows << label->text();
    EXPECT_TRUE(rows.join(QLatin1Char('\n')).contains(QStringLiteral("/mods/m")));
    EXPECT_EQ(dialog->fieldText(ModRecordSourcesDialog::catalogNexusModsId), QStringLiteral("77"));

    // The record disappears: the explanation shows.
    const ModRecords before = held();
    waitForTask(container->notifier(records).updateState([](ModRecords) { return ModRecords(); }));
    EXPECT_TRUE(dialog->findChild<QLabel*>(QStringLiteral("noRecord")));
    waitForTask(container->notifier(records).updateState([before](ModRecords) { return before; }));

    button(dialog, "cancel")->click();
    EXPECT_TRUE(runUntil([&] { return parent->findChild<ModRecordSourcesDialog*>() == nullptr; }));
    // Gives a late store update time to run. The unsaved "77" would show up in the comparison
    // below.
    runFor(50ms);
    EXPECT_EQ(held(), before);
}
