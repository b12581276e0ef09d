/*
 * Shows what one mod record holds, grouped by source, and lets the user edit the identifiers and
 * addresses in it. Each state of the store leads to redraw(), which rebuilds the content when this
 * dialog's record has changed. The editors write into fields_, which outlives those rebuilds, so
 * edits survive a change of the record underneath. save() compares fields_ with the gathered
 * sources, stores the differences as user overrides through the store's update, and closes the
 * dialog without waiting for the write. fields_ must be filled from a record before the first
 * content is built, because the editors take their starting text from it.
 */
#include "mod_records/ui/mod_record_sources_dialog.h"
#include "widgets/controls/scaled_font.h"

#include "l10n/app_localizations.h"
#include "utils/logging.h"
#include "widgets/layout/inline_edit_text.h"

#include <QApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QScrollArea>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

using Field = ModRecordSourcesDialog::Field;

// Date and time are both taken from the converted value, since the conversion can move the day:
// 23:30 UTC is 01:30 of the next day at UTC+2. The format follows the default locale.
QString dateTimeText(const QDateTime& value) {
    const QDateTime local = value.toLocalTime();
    const QLocale locale;
    return locale.toString(local.date(), QLocale::ShortFormat) + QLatin1Char(' ') +
           locale.toString(local.time(), QLocale::ShortFormat);
}

// The fallback stands in for a missing value alone; a value that is present but empty is shown as
// empty.
QString textOr(const std::optional<QString>& value, MessageId fallback) { return value ? *value : appText(fallback); }
// Missing and empty become the same text here, which loses nothing for the editors because
// overrideOf() turns an empty text back into none.
QString textOrEmpty(const std::optional<QString>& value) { return value ? *value : QString(); }

// A label-and-value row: the label thin, the value bold, both selectable.
QLabel* dataRow(const QString& label, const QString& value) {
    // Label and value are escaped because the row is rich text: a mod name such as "A<b>" would
    // otherwise be read as markup and change the row.
    auto* row = new QLabel(QStringLiteral("<span style=\"font-weight:100\">") + label.toHtmlEscaped() +
                           QStringLiteral("</span><b>") + value.toHtmlEscaped() + QStringLiteral("</b>"));
    row->setTextFormat(Qt::RichText);
    row->setTextInteractionFlags(Qt::TextSelectableByMouse);
    row->setWordWrap(true);
    row->setObjectName(QStringLiteral("row"));
    return row;
}

QLabel* smallText(const QString& text) {
    auto* label = new QLabel(text);
    QFont font = label->font();
    font = scaledFont(font, 0.85);
    label->setFont(font);
    label->setObjectName(QStringLiteral("note"));
    return label;
}

// A titled section whose body opens and closes with its header.
class ExpansionSection final : public QFrame {
public:
    ExpansionSection(const QString& name, const QIcon& icon, const QString& title, bool expanded) {
        // The name becomes part of the object name, so "catalog" gives "section-catalog" and
        // sections stay distinguishable although their headers and bodies share the same names.
        setObjectName(QStringLiteral("section-") + name);
        setFrameShape(QFrame::StyledPanel);
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(6, 4, 6, 4);
        header_ = new QToolButton;
        header_->setObjectName(QStringLiteral("header"));
        header_->setText(title);
        header_->setIcon(icon);
        header_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        header_->setCheckable(true);
        header_->setChecked(expanded);
        header_->setAutoRaise(true);
        body_ = new QWidget;
        body_->setObjectName(QStringLiteral("body"));
        bodyLayout_ = new QVBoxLayout(body_);
        bodyLayout_->setContentsMargins(8, 0, 0, 0);
        body_->setVisible(expanded);
        // Connected after the header got its checked state, so the signal does not deliver the
        // starting state; the body's visibility is set separately from the same flag.
        QObject::connect(header_, &QToolButton::toggled, body_, &QWidget::setVisible);
        layout->addWidget(header_);
        layout->addWidget(body_);
    }
    // Widgets appear in the order they are added. The layout makes the body their parent, so
    // callers pass them without one and need not delete them.
    void add(QWidget* widget) { bodyLayout_->addWidget(widget); }
    bool isExpanded() const { return header_->isChecked(); }

private:
    QToolButton* header_;
    QWidget* body_;
    QVBoxLayout* bodyLayout_;
};

// The override of one value: none when the edit says what the gathered source says.
std::optional<QString> overrideOf(const QString& edited, const std::optional<QString>& gathered) {
    // Both sides are trimmed and a blank text counts as none, so spaces alone make no override.
    // With "123" gathered, " 123 " gives none and "456" gives "456". A blank edit gives none as
    // well, whatever was gathered, so it leaves no override for that value.
    const QString editedText = edited.trimmed();
    const QString gatheredText = gathered ? gathered->trimmed() : QString();
    const std::optional<QString> editedValue = editedText.isEmpty() ? std::nullopt : std::optional(editedText);
    const std::optional<QString> gatheredValue = gatheredText.isEmpty() ? std::nullopt : std::optional(gatheredText);
    if (editedValue == gatheredValue) return std::nullopt;
    return editedValue;
}

// Looks in the record's sources and not in its userOverrides, so that save() measures an edit
// against what was gathered and not against an earlier override. The result is none when nothing
// is stored under the type's key or when the entry there holds another alternative; the check also
// keeps std::get from throwing.
template <class S>
std::optional<S> gatheredSource(const ModRecord& record) {
    const ModRecordSource* source = record.sources.find(QLatin1String(S::sourceType));
    if (!source || !std::holds_alternative<S>(*source)) return std::nullopt;
    return std::get<S>(*source);
}

}  // namespace

ModRecordSourcesDialog::ModRecordSourcesDialog(ProviderContainer& container,
                                               const AsyncNotifierProvider<ModRecordsStore>& store, QString recordKey,
                                               QString title, QWidget* parent)
    : QDialog(parent), container_(container), store_(store), recordKey_(std::move(recordKey)) {
    setObjectName(QStringLiteral("modRecordSourcesDialog"));
    setWindowTitle(appText("modRecords.dialog.title"_msg).arg(title));
    setMaximumWidth(600);
    auto* layout = new QVBoxLayout(this);
    scroll_ = new QScrollArea;
    scroll_->setWidgetResizable(true);
    scroll_->setFrameShape(QFrame::NoFrame);
    layout->addWidget(scroll_, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto* cancel = new QPushButton(appText("modRecords.dialog.cancel"_msg));
    cancel->setObjectName(QStringLiteral("cancel"));
    // In a dialog, Enter presses an auto-default button. Turning this off for both buttons keeps
    // Enter in a text field from cancelling or saving the whole dialog.
    cancel->setAutoDefault(false);
    saveButton_ = new QPushButton(appText("modRecords.dialog.save"_msg));
    saveButton_->setObjectName(QStringLiteral("save"));
    saveButton_->setAutoDefault(false);
    // There is nothing to save until setFieldText() reports a first edit.
    saveButton_->setEnabled(false);
    buttons->addWidget(cancel);
    buttons->addWidget(saveButton_);
    layout->addLayout(buttons);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(saveButton_, &QPushButton::clicked, this, [this] { save(); });

    // The delivered state is ignored because redraw() reads the store itself through
    // currentRecord().
    container_.listen(store_, this, [this](const AsyncValue<ModRecords>&) { redraw(); });
    // Draws the state the store has now. Should the listener have drawn it already, the comparison
    // with shown_ makes this call do nothing.
    redraw();
}

// Returns a copy, so callers can keep working with it while the store moves on. None covers two
// cases the dialog treats alike: the store holds no value, or it holds records but none under this
// key.
std::optional<ModRecord> ModRecordSourcesDialog::currentRecord() const {
    const AsyncValue<ModRecords>& value = container_.read(store_);
    const ModRecords* records = value.valueOrNull();
    if (!records) return std::nullopt;
    const ModRecord* record = records->records.find(recordKey_);
    return record ? std::optional<ModRecord>(*record) : std::nullopt;
}

// Keeps the text exactly as edited; trimming is left to overrideOf(). The save button stays
// enabled even if the user types the old text back, in which case saving simply finds no
// difference for that field.
void ModRecordSourcesDialog::setFieldText(Field field, const QString& text) {
    fields_[field] = text;
    if (!changed_) {
        changed_ = true;
        saveButton_->setEnabled(true);
    }
}

void ModRecordSourcesDialog::redraw() {
    const std::optional<ModRecord> record = currentRecord();
    // The store reports changes to any record, and rebuilding for an unrelated one would destroy
    // the editors in use. shown_ has two levels of optional: the outer one is empty until the
    // first draw, so a missing record is also drawn once instead of being taken for already shown.
    if (shown_ && *shown_ == record) return;
    shown_ = record;
    if (!record) {
        auto* text = new QLabel(appText("modRecords.dialog.noRecord"_msg));
        text->setObjectName(QStringLiteral("noRecord"));
        text->setWordWrap(true);
        // The scroll area owns its widget and deletes the previous one, so earlier content,
        // editors included, is gone after this call.
        scroll_->setWidget(text);
        saveButton_->setVisible(false);
        return;
    }
    // Filled once, from the first record that appears, which may be later than the first draw if
    // the store was still loading. Filling again on a later redraw would throw away what the user
    // has typed.
    if (!filled_) {
        filled_ = true;
        // A record without one of these sources gets a default one, whose values are turned into
        // blank fields, so the dialog can also be used to enter data for a source that has none
        // yet.
        const auto checker = record->versionChecker().value_or(VersionCheckerSource{});
        const auto catalog = record->catalog().value_or(CatalogSource{});
        const auto history = record->downloadHistory().value_or(DownloadHistorySource{});
        fields_[checkerForumThreadId] = textOrEmpty(checker.forumThreadId);
        fields_[checkerNexusModsId] = textOrEmpty(checker.nexusModsId);
        fields_[checkerDirectDownloadUrl] = textOrEmpty(checker.directDownloadUrl);
        fields_[checkerChangelogUrl] = textOrEmpty(checker.changelogUrl);
        fields_[checkerMasterVersionFileUrl] = textOrEmpty(checker.masterVersionFileUrl);
        fields_[catalogForumUrl] = textOrEmpty(catalog.forumUrl);
        fields_[catalogNexusUrl] = textOrEmpty(catalog.nexusUrl);
        fields_[catalogDiscordUrl] = textOrEmpty(catalog.discordUrl);
        fields_[catalogDirectDownloadUrl] = textOrEmpty(catalog.directDownloadUrl);
        fields_[catalogDownloadPageUrl] = textOrEmpty(catalog.downloadPageUrl);
        fields_[catalogForumThreadId] = textOrEmpty(catalog.forumThreadId);
        fields_[catalogNexusModsId] = textOrEmpty(catalog.nexusModsId);
        fields_[downloadedFrom] = textOrEmpty(history.lastDownloadedFrom);
    }
    scroll_->setWidget(buildContent(*record));
    saveButton_->setVisible(true);
}

// Editable rows take their text from fields_ and the other rows from the record, so a rebuild
// shows fresh data next to the user's pending edits. The returned widget has no parent; the caller
// must hand it to an owner, as redraw() does with the scroll area.
QWidget* ModRecordSourcesDialog::buildContent(const ModRecord& record) {
    auto* content = new QWidget;
    auto* layout = new QVBoxLayout(content);
    auto editor = [this](const char* name, MessageId label, Field field) {
        auto* edit = new InlineEditText(appText(label), fields_[field]);
        edit->setObjectName(QStringLiteral("edit-") + QLatin1String(name));
        // Capturing the raw pointer is sound because the editor is also the sender: the connection
        // ends when a rebuild deletes it.
        connect(edit, &InlineEditText::changed, this, [this, edit, field] { setFieldText(field, edit->text()); });
        return edit;
    };
    const QString none = appText("modRecords.value.none"_msg);

    auto* identity = new QFrame;
    identity->setObjectName(QStringLiteral("identity"));
    identity->setFrameShape(QFrame::StyledPanel);
    auto* identityLayout = new QVBoxLayout(identity);
    auto* identityTitle = new QLabel(QStringLiteral("<b>") + appText("modRecords.identity.title"_msg) +
                                     QStringLiteral("</b>"));
    identityTitle->setTextFormat(Qt::RichText);
    identityLayout->addWidget(identityTitle);
    identityLayout->addWidget(dataRow(appText("modRecords.identity.recordKey"_msg), record.recordKey));
    identityLayout->addWidget(dataRow(appText("modRecords.identity.modId"_msg), record.modId.value_or(none)));
    const QStringList names = record.allNames();
    identityLayout->addWidget(
        dataRow(appText("modRecords.identity.names"_msg), names.isEmpty() ? none : names.join(QStringLiteral(", "))));
    const QStringList authors = record.allAuthors();
    identityLayout->addWidget(dataRow(appText("modRecords.identity.authors"_msg),
                                      authors.isEmpty() ? none : authors.join(QStringLiteral(", "))));
    // A record without this time gets no row at all, unlike the names and authors, which show the
    // "none" text.
    if (record.firstSeen) {
        identityLayout->addWidget(dataRow(appText("modRecords.identity.firstSeen"_msg), dateTimeText(*record.firstSeen)));
    }
    layout->addWidget(identity);

    const QString lastSeenLabel = appText("modRecords.value.lastSeen"_msg);
    QStyle* style = this->style();

    const std::optional<InstalledSource> installed = record.installed();
    // The section starts open when the record has this source and closed otherwise, where it holds
    // just a note. A rebuild applies this again, so a section the user opened or closed by hand
    // returns to its starting state.
    auto* installedSection = new ExpansionSection(QStringLiteral("installed"), style->standardIcon(QStyle::SP_DirIcon),
                                                  appText("modRecords.installed.title"_msg), installed.has_value());
    if (installed) {
        const MessageId unknown = "modRecords.value.unknown"_msg;
        installedSection->add(dataRow(appText("modRecords.installed.name"_msg), textOr(installed->name, unknown)));
        installedSection->add(dataRow(appText("modRecords.installed.author"_msg), textOr(installed->author, unknown)));
        installedSection->add(
            dataRow(appText("modRecords.installed.path"_msg), textOr(installed->installPath, unknown)));
        installedSection->add(
            dataRow(appText("modRecords.installed.version"_msg), textOr(installed->version, unknown)));
        if (installed->lastSeen) installedSection->add(dataRow(lastSeenLabel, dateTimeText(*installed->lastSeen)));
    } else {
        installedSection->add(smallText(appText("modRecords.installed.none"_msg)));
    }
    layout->addWidget(installedSection);

    const std::optional<VersionCheckerSource> checker = record.versionChecker();
    auto* checkerSection =
        new ExpansionSection(QStringLiteral("versionChecker"), style->standardIcon(QStyle::SP_BrowserReload),
                             appText("modRecords.versionChecker.title"_msg), checker.has_value());
    // The note does not replace the editors below: they are offered without a source too, so that
    // the user can supply the values by hand.
    if (!checker) checkerSection->add(smallText(appText("modRecords.versionChecker.none"_msg)));
    checkerSection->add(editor("checkerForumThreadId", "modRecords.field.forumThreadId"_msg, checkerForumThreadId));
    checkerSection->add(editor("checkerNexusModsId", "modRecords.field.nexusModsId"_msg, checkerNexusModsId));
    checkerSection->add(
        editor("checkerDirectDownloadUrl", "modRecords.field.directDownloadUrl"_msg, checkerDirectDownloadUrl));
    checkerSection->add(editor("checkerChangelogUrl", "modRecords.field.changelogUrl"_msg, checkerChangelogUrl));
    checkerSection->add(editor("checkerMasterVersionFileUrl", "modRecords.field.masterVersionFileUrl"_msg,
                               checkerMasterVersionFileUrl));
    if (checker && checker->lastSeen) checkerSection->add(dataRow(lastSeenLabel, dateTimeText(*checker->lastSeen)));
    layout->addWidget(checkerSection);

    const std::optional<CatalogSource> catalog = record.catalog();
    auto* catalogSection =
        new ExpansionSection(QStringLiteral("catalog"), style->standardIcon(QStyle::SP_FileDialogContentsView),
                             appText("modRecords.catalog.title"_msg), catalog.has_value());
    if (!catalog) catalogSection->add(smallText(appText("modRecords.catalog.none"_msg)));
    if (catalog && catalog->name) catalogSection->add(dataRow(appText("modRecords.catalog.name"_msg), *catalog->name));
    catalogSection->add(editor("catalogForumUrl", "modRecords.field.forumUrl"_msg, catalogForumUrl));
    catalogSection->add(editor("catalogNexusUrl", "modRecords.field.nexusUrl"_msg, catalogNexusUrl));
    catalogSection->add(editor("catalogDiscordUrl", "modRecords.field.discordUrl"_msg, catalogDiscordUrl));
    catalogSection->add(
        editor("catalogDirectDownloadUrl", "modRecords.field.directDownloadUrl"_msg, catalogDirectDownloadUrl));
    catalogSection->add(
        editor("catalogDownloadPageUrl", "modRecords.field.downloadPageUrl"_msg, catalogDownloadPageUrl));
    catalogSection->add(editor("catalogForumThreadId", "modRecords.field.forumThreadId"_msg, catalogForumThreadId));
    catalogSection->add(editor("catalogNexusModsId", "modRecords.field.nexusModsId"_msg, catalogNexusModsId));
    // Tests for an empty list as well as a missing one, so that no label appears without a value.
    if (catalog && catalog->categories && !catalog->categories->isEmpty()) {
        catalogSection->add(
            dataRow(appText("modRecords.catalog.categories"_msg), catalog->categories->join(QStringLiteral(", "))));
    }
    if (catalog && catalog->lastSeen) catalogSection->add(dataRow(lastSeenLabel, dateTimeText(*catalog->lastSeen)));
    layout->addWidget(catalogSection);

    const std::optional<DownloadHistorySource> history = record.downloadHistory();
    // Starts open even without a history, unlike the other sections, which leaves the download
    // address in view for editing.
    auto* historySection =
        new ExpansionSection(QStringLiteral("downloadHistory"), style->standardIcon(QStyle::SP_ArrowDown),
                             appText("modRecords.downloadHistory.title"_msg), true);
    if (!history) historySection->add(smallText(appText("modRecords.downloadHistory.none"_msg)));
    historySection->add(editor("downloadedFrom", "modRecords.field.downloadedFrom"_msg, downloadedFrom));
    if (history && history->lastDownloadedAt) {
        historySection->add(
            dataRow(appText("modRecords.downloadHistory.downloadedAt"_msg), dateTimeText(*history->lastDownloadedAt)));
    }
    if (history && history->lastSeen) historySection->add(dataRow(lastSeenLabel, dateTimeText(*history->lastSeen)));
    layout->addWidget(historySection);
    layout->addStretch(1);
    return content;
}

void ModRecordSourcesDialog::save() {
    // Reads the record again instead of using the one last drawn, so the overrides are worked out
    // against the store's present state. If the record is gone, nothing is saved and the dialog
    // stays open.
    const std::optional<ModRecord> record = currentRecord();
    if (!record) return;
    // Starts from the existing overrides so that entries for source types not edited here, such as
    // the installed one, are kept. The three types edited below are each replaced or removed.
    ModRecordSourceMap overrides = record->userOverrides;

    const auto checker = gatheredSource<VersionCheckerSource>(*record).value_or(VersionCheckerSource{});
    VersionCheckerSource checkerOverride;
    checkerOverride.forumThreadId = overrideOf(fields_[checkerForumThreadId], checker.forumThreadId);
    checkerOverride.nexusModsId = overrideOf(fields_[checkerNexusModsId], checker.nexusModsId);
    checkerOverride.directDownloadUrl = overrideOf(fields_[checkerDirectDownloadUrl], checker.directDownloadUrl);
    checkerOverride.changelogUrl = overrideOf(fields_[checkerChangelogUrl], checker.changelogUrl);
    checkerOverride.masterVersionFileUrl =
        overrideOf(fields_[checkerMasterVersionFileUrl], checker.masterVersionFileUrl);
    const QString checkerType = QLatin1String(VersionCheckerSource::sourceType);
    // Equal to a default source means that no field differs from the gathered data. The entry is
    // then removed, not stored empty, which also clears an override from an earlier save once the
    // user restores the gathered values.
    if (checkerOverride == VersionCheckerSource{}) {
        overrides.remove(checkerType);
    } else {
        overrides.insert(checkerType, checkerOverride);
    }

    // Works as for the version checker, field by field: if only the forum address was changed, the
    // override carries that address and leaves its other values unset.
    const auto catalog = gatheredSource<CatalogSource>(*record).value_or(CatalogSource{});
    CatalogSource catalogOverride;
    catalogOverride.forumUrl = overrideOf(fields_[catalogForumUrl], catalog.forumUrl);
    catalogOverride.nexusUrl = overrideOf(fields_[catalogNexusUrl], catalog.nexusUrl);
    catalogOverride.discordUrl = overrideOf(fields_[catalogDiscordUrl], catalog.discordUrl);
    catalogOverride.directDownloadUrl = overrideOf(fields_[catalogDirectDownloadUrl], catalog.directDownloadUrl);
    catalogOverride.downloadPageUrl = overrideOf(fields_[catalogDownloadPageUrl], catalog.downloadPageUrl);
    catalogOverride.forumThreadId = overrideOf(fields_[catalogForumThreadId], catalog.forumThreadId);
    catalogOverride.nexusModsId = overrideOf(fields_[catalogNexusModsId], catalog.nexusModsId);
    const QString catalogType = QLatin1String(CatalogSource::sourceType);
    if (catalogOverride == CatalogSource{}) {
        overrides.remove(catalogType);
    } else {
        overrides.insert(catalogType, catalogOverride);
    }

    const auto history = gatheredSource<DownloadHistorySource>(*record).value_or(DownloadHistorySource{});
    // The comparison uses the text as edited; recordableDownloadAddress() is applied afterwards,
    // just to the address that goes into the override.
    const std::optional<QString> address = overrideOf(fields_[downloadedFrom], history.lastDownloadedFrom);
    const QString historyType = QLatin1String(DownloadHistorySource::sourceType);
    if (!address) {
        overrides.remove(historyType);
    } else {
        DownloadHistorySource historyOverride;
        historyOverride.lastDownloadedFrom = recordableDownloadAddress(*address);
        overrides.insert(historyType, historyOverride);
    }

    const ModRecord saved = record->copyWith({.userOverrides = overrides});
    // Not waited for: the store reports its own failures, and the dialog is done.
    auto saving = [](ModRecordsStore& store, QString key, ModRecord value) -> QCoro::Task<> {
        // The task is dropped by the caller, so an exception leaving this coroutine would reach
        // nobody; it is logged here instead.
        try {
            auto updating = store.updateRecord(key, [value](const std::optional<ModRecord>&) { return value; });
            co_await updating;
        } catch (...) {
            Fimber::w(QStringLiteral("Could not save the mod's sources."), std::current_exception());
        }
    };
    // The coroutine starts at once and keeps running after its task object is discarded. It
    // captures nothing and takes the key and the record by value, so it depends neither on this
    // dialog nor on the lambda, both of which may be gone before the write ends.
    saving(container_.notifier(store_), recordKey_, saved);
    accept();
}

void showModRecordSourcesDialog(QWidget* context, const QString& recordKey, const QString& title,
                                ProviderContainer& container, const AsyncNotifierProvider<ModRecordsStore>& store) {
    // Allocated on the heap because open() returns immediately, while the dialog is still on
    // screen. It deletes itself once accepted, rejected or closed, and the context, as its parent,
    // deletes it if destroyed earlier.
    auto* dialog = new ModRecordSourcesDialog(container, store, recordKey, title, context);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setModal(true);
    dialog->open();
}

#include "moc_mod_record_sources_dialog.cpp"
