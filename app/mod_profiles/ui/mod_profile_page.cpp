/*
 * Builds a page that shows profile cards beside save cards, and turns shared clipboard text into
 * stored profiles. Two providers feed it: a change in either one runs the matching rebuild method,
 * which drops that pane's content widget and makes a new one from the provider's current value.
 * User actions do not edit the cards here; they change or invalidate a provider, and the redraw
 * follows through the listener. Because a rebuild replaces the name field, the typed text is kept
 * in the page. The import is a coroutine that may wait for the conflict dialog and then for the
 * store, so it checks after those waits that the page still exists.
 */
#include "mod_profiles/ui/mod_profile_page.h"

#include "halyx/state/mod_state.h"
#include "l10n/app_localizations.h"
#include "mod_profiles/mod_profile_manager.h"
#include "mod_profiles/save_file.h"
#include "mod_profiles/ui/mod_profile_card.h"
#include "utils/logging.h"
#include "widgets/controls/control_theme.h"
#include "widgets/controls/progress_indicators.h"
#include "widgets/controls/snack_bar.h"
#include "widgets/dialog_finished.h"
#include "widgets/dialogs/common_dialogs.h"
#include "widgets/icons/halyx_icons.h"
#include "widgets/layout/adaptive_grid_view.h"
#include "widgets/controls/theme_applier.h"

#include <QClipboard>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFrame>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QSet>
#include <QToolButton>
#include <QUuid>
#include <QVBoxLayout>

#include <algorithm>
#include <memory>

namespace {

QLabel* paneTitle(const QString& text) {
    auto* label = new QLabel(text);
    QFont font = label->font();
    font.setPixelSize(20);
    font.setBold(true);
    label->setFont(font);
    return label;
}

// The layout gives the child to the returned box, so deleting the box deletes the child as well.
// The equal stretches above and below keep the child in the middle at whatever height the pane
// has.
QWidget* centred(QWidget* child) {
    auto* box = new QWidget;
    auto* layout = new QVBoxLayout(box);
    layout->addStretch();
    layout->addWidget(child, 0, Qt::AlignCenter);
    layout->addStretch();
    return box;
}

// An exception_ptr cannot be inspected directly, so it is thrown again here to reach what().
// Something thrown that is not a std::exception has no text and shows as "?". The pointer must not
// be null, which the callers ensure by testing hasError() first.
QWidget* errorText(const std::exception_ptr& error) {
    QString message;
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& ex) {
        message = QString::fromUtf8(ex.what());
    } catch (...) {
        message = QStringLiteral("?");
    }
    auto* label = new QLabel(appText("profiles.page.error"_msg).arg(message));
    label->setObjectName(QStringLiteral("profilesPaneError"));
    // Error text may contain angle brackets; plain text shows them literally, where QLabel's
    // automatic detection could take them for markup.
    label->setTextFormat(Qt::PlainText);
    return centred(label);
}

QToolButton* headerButton(ProviderContainer& container, const QString& icon, const QString& tooltip,
                          const QString& name) {
    auto* button = new QToolButton;
    button->setObjectName(name);
    button->setAutoRaise(true);
    button->setIconSize(QSize(20, 20));
    button->setToolTip(tooltip);
    // The icon is drawn in a theme colour, so it is set inside the callback given to
    // followThemeColors and not once at construction. A new theme then needs a new icon, not a new
    // button.
    followThemeColors(container, button, [button, icon] {
        button->setIcon(halyxIcon(icon, controlThemeData(button).colorScheme.onSurface, 20));
    });
    return button;
}

// The card shape of the new-profile card.
class NewProfileCard final : public QFrame {
public:
    NewProfileCard() {
        setObjectName(QStringLiteral("newProfileCard"));
        setMinimumHeight(120);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        // The one-pixel inset on each side keeps the antialiased edge within the widget. The
        // colour is looked up on every paint, so a repaint is enough to pick up a changed theme.
        path.addRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 8, 8);
        painter.fillPath(path, controlThemeData(this).lowContrastCardTheme().cardColor);
    }
};

// Each side's mods by id: display name and version (none when the entry has none).
struct ComparedMod {
    QString name;
    std::optional<Version> version;
};

// Turns a mod list into a lookup by id, so that two lists in different order can be compared. When
// an id occurs twice, the later entry replaces the earlier one.
QHash<QString, ComparedMod> comparedMods(const QList<ShallowModVariant>& entries) {
    QHash<QString, ComparedMod> mods;
    for (const ShallowModVariant& entry : entries) {
        // A missing name and an empty name both fall back to the mod id, so a row in the conflict
        // table does not lose its label to either.
        mods.insert(entry.modId,
                    {entry.modName && !entry.modName->isEmpty() ? *entry.modName : entry.modId, entry.version});
    }
    return mods;
}

QString versionOrDash(const std::optional<Version>& version) {
    return version ? version->toString() : QStringLiteral("—");
}

}  // namespace

// With "Solo" and "Solo (Copy)" stored, the name "Solo" becomes "Solo (Copy 2)". The comparison is
// case-sensitive, so "solo" would be returned unchanged.
QString generateUniqueProfileName(const QString& name, const QList<ModProfile>& profiles) {
    QSet<QString> names;
    for (const ModProfile& profile : profiles) names.insert(profile.name);
    if (!names.contains(name)) return name;
    const QString copy = name + QStringLiteral(" (Copy)");
    if (!names.contains(copy)) return copy;
    // The loop has no upper bound but ends, because the set of taken names is finite. The number
    // goes into the suffix before it is joined to the name, so a "%1" inside the profile name is
    // left alone.
    for (int n = 2;; ++n) {
        const QString numbered = name + QStringLiteral(" (Copy %1)").arg(n);
        if (!names.contains(numbered)) return numbered;
    }
}

QList<ModProfile> profilesByModification(const QList<ModProfile>& profiles) {
    QList<ModProfile> sorted = profiles;
    std::stable_sort(sorted.begin(), sorted.end(), [](const ModProfile& a, const ModProfile& b) {
        // When a date is missing, a comes first only if it alone has one. Two undated profiles
        // compare as equal, and the stable sort then keeps their stored order. Dated March,
        // undated, dated May comes out as May, March, undated.
        if (!a.dateModified || !b.dateModified) return a.dateModified.has_value() && !b.dateModified.has_value();
        return *a.dateModified > *b.dateModified;
    });
    return sorted;
}

// Builds the dialog without showing it; the caller shows it and reads the result code. The body
// compares the mod versions of both lists and sits in a scroll area, so a long table does not push
// the buttons out of view.
QDialog* createProfileImportConflictDialog(QWidget* parent, const QString& importName, const ModProfile& existing,
                                           bool isIdMatch, const SharedModList& imported) {
    auto* body = new QWidget;
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    const QString what = isIdMatch ? appText("profiles.conflict.sameId"_msg).arg(existing.name) : existing.name;
    auto* message = new QLabel(appText("profiles.conflict.unable"_msg).arg(importName) + QLatin1Char('\n') +
                               appText("profiles.conflict.sameWhat"_msg).arg(what));
    message->setObjectName(QStringLiteral("profileConflictMessage"));
    // The message contains profile names, one of which comes from the imported list, so it is
    // shown as plain text and markup in a name stays visible as typed.
    message->setTextFormat(Qt::PlainText);
    message->setWordWrap(true);
    column->addWidget(message);

    // The shared list has its own entry type. Converting it to the stored type first lets
    // comparedMods treat both sides alike.
    QList<ShallowModVariant> importedEntries;
    for (const SharedModVariant& mod : imported.mods) {
        importedEntries.append({mod.modId, mod.modName, mod.zuliVariantId, mod.versionName});
    }
    const QHash<QString, ComparedMod> before = comparedMods(existing.enabledModVariants);
    const QHash<QString, ComparedMod> after = comparedMods(importedEntries);
    // The union of both id sets, so a mod found on one side alone is compared too. The set removes
    // the ids that both sides share.
    QSet<QString> ids;
    for (auto it = before.cbegin(); it != before.cend(); ++it) ids.insert(it.key());
    for (auto it = after.cbegin(); it != after.cend(); ++it) ids.insert(it.key());
    struct Listed {
        QString name;
        QString existing;
        QString imported;
    };
    QList<Listed> listed;
    for (const QString& id : ids) {
        const std::optional<Version> old = before.contains(id) ? before[id].version : std::nullopt;
        const std::optional<Version> fresh = after.contains(id) ? after[id].version : std::nullopt;
        // Versions are equal when both are absent or when both print the same text. Versions 1.0
        // and 1.1 give a row, while 1.0 on both sides gives none. The test on old comes before
        // both dereferences, and the equal has_value() results make the one on fresh valid too.
        const bool same = old.has_value() == fresh.has_value() && (!old || old->toString() == fresh->toString());
        if (same) continue;
        listed.append(
            {after.contains(id) ? after[id].name : before[id].name, versionOrDash(old), versionOrDash(fresh)});
    }
    // A QSet iterates in no dependable order, so without this sort the rows could change places
    // from one dialog to the next.
    std::sort(listed.begin(), listed.end(),
              [](const Listed& a, const Listed& b) { return a.name.compare(b.name, Qt::CaseInsensitive) < 0; });
    if (listed.isEmpty()) {
        auto* identical = new QLabel(appText("profiles.conflict.identical"_msg));
        identical->setObjectName(QStringLiteral("profileConflictIdentical"));
        column->addWidget(identical);
    } else {
        auto* table = new QFrame;
        table->setObjectName(QStringLiteral("profileConflictTable"));
        table->setFrameShape(QFrame::StyledPanel);
        auto* grid = new QGridLayout(table);
        const QStringList headers{appText("profiles.conflict.mod"_msg), appText("profiles.conflict.existing"_msg),
                                  appText("profiles.conflict.imported"_msg)};
        // This column is an index that hides the layout of the same name inside the loops. After
        // them, column means the body's layout again, which receives the table.
        for (int column = 0; column < headers.size(); ++column) {
            auto* header = new QLabel(headers[column]);
            QFont font = header->font();
            font.setBold(true);
            header->setFont(font);
            grid->addWidget(header, 0, column);
        }
        // Grid row 0 holds the headers, so the entry at index 0 lands in row 1.
        for (int row = 0; row < listed.size(); ++row) {
            const QStringList cells{listed[row].name, listed[row].existing, listed[row].imported};
            for (int column = 0; column < cells.size(); ++column) {
                auto* cell = new QLabel(cells[column]);
                cell->setTextFormat(Qt::PlainText);
                if (column == 0) {
                    // The ignored width hint stops a long mod name from widening the table. The
                    // label holds the name cut to 260 pixels with an ellipsis, and the tooltip
                    // carries it in full.
                    cell->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
                    cell->setText(cell->fontMetrics().elidedText(cells[column], Qt::ElideRight, 260));
                    cell->setToolTip(cells[column]);
                }
                grid->addWidget(cell, row + 1, column);
            }
        }
        grid->setColumnStretch(0, 1);
        column->addWidget(table);
    }
    column->addStretch();

    // The dialog belongs to the top-level window of the given widget, not to the widget itself.
    // Without a parent it has no owner, and the caller must see to its deletion.
    auto* dialog = new QDialog(parent ? parent->window() : nullptr);
    dialog->setObjectName(QStringLiteral("profileImportConflictDialog"));
    dialog->setWindowTitle(appText("profiles.conflict.title"_msg));
    auto* layout = new QVBoxLayout(dialog);
    auto* scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidget(body);
    scroll->setMaximumSize(520, 420);
    layout->addWidget(scroll, 1);
    auto* buttons = new QDialogButtonBox;
    const struct {
        QString label;
        ProfileImportConflictAnswer answer;
    } choices[] = {{appText("profiles.cancel"_msg), ProfileImportConflictAnswer::cancel},
                   {appText("profiles.conflict.importAsCopy"_msg), ProfileImportConflictAnswer::importAsCopy},
                   {appText("profiles.conflict.overwrite"_msg), ProfileImportConflictAnswer::overwrite}};
    for (const auto& choice : choices) {
        // The action role does not make the button box emit accepted or rejected, so the result
        // comes solely from the handler connected below.
        QPushButton* button = buttons->addButton(choice.label, QDialogButtonBox::ActionRole);
        // QDialog uses 0 for a rejected dialog, and the enum's first value is 0 as well. Adding
        // one keeps the two apart: cancel is 1, importAsCopy 2 and overwrite 3. The import
        // subtracts the one again, so both places must change together.
        const int code = static_cast<int>(choice.answer) + 1;
        QObject::connect(button, &QPushButton::clicked, dialog, [dialog, code] { dialog->done(code); });
    }
    layout->addWidget(buttons);
    dialog->resize(560, 360);
    return dialog;
}

// Lays out the fixed parts once: headers, divider and two empty body layouts that the rebuild
// methods fill later. The profiles pane has the stretch and takes the width left over by the fixed
// 320 pixels of the saves and 350 of the audit column.
ModProfilePage::ModProfilePage(ProviderContainer& container, AuditColumnFactory auditColumn, QWidget* parent)
    : QWidget(parent), container_(container) {
    setObjectName(QStringLiteral("modProfilePage"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(8, 8, 8, 8);
    row->setSpacing(8);

    auto* profilesPane = new QWidget;
    auto* profilesColumn = new QVBoxLayout(profilesPane);
    profilesColumn->setContentsMargins(0, 0, 0, 0);
    auto* profilesHeader = new QHBoxLayout;
    profilesHeader->addWidget(paneTitle(appText("profiles.page.title"_msg)));
    QToolButton* info = headerButton(container_, QStringLiteral("assets/images/icon-info.svg"), QString(),
                                     QStringLiteral("profilesInfoButton"));
    connect(info, &QToolButton::clicked, this, [this] { showInfoDialog(); });
    profilesHeader->addWidget(info);
    profilesHeader->addStretch();
    profilesColumn->addLayout(profilesHeader);
    profilesBody_ = new QVBoxLayout;
    profilesColumn->addLayout(profilesBody_, 1);
    row->addWidget(profilesPane, 1);

    auto* divider = new QFrame;
    divider->setFrameShape(QFrame::VLine);
    divider->setObjectName(QStringLiteral("profilesDivider"));
    row->addWidget(divider);

    auto* savesPane = new QWidget;
    savesPane->setFixedWidth(320);
    auto* savesColumn = new QVBoxLayout(savesPane);
    savesColumn->setContentsMargins(0, 0, 0, 0);
    auto* savesHeader = new QHBoxLayout;
    savesHeader->addWidget(paneTitle(appText("profiles.page.saveGames"_msg)));
    savesHeader->addStretch();
    QToolButton* refresh =
        headerButton(container_, QStringLiteral("refresh"), appText("profiles.page.refreshSaves"_msg),
                     QStringLiteral("savesRefreshButton"));
    // Nothing is redrawn here. Invalidating the provider makes the saves stale, and the listener
    // registered below rebuilds the pane when the value changes.
    connect(refresh, &QToolButton::clicked, this, [this] { container_.invalidate(saveFileProvider); });
    savesHeader->addWidget(refresh);
    savesColumn->addLayout(savesHeader);
    savesBody_ = new QVBoxLayout;
    savesColumn->addLayout(savesBody_, 1);
    row->addWidget(savesPane);

    // An empty std::function throws when called, so it is tested first. The page fixes the
    // column's width itself, whatever size the factory gave it.
    if (auditColumn) {
        QWidget* audit = auditColumn(this);
        audit->setFixedWidth(350);
        row->addWidget(audit);
    }

    // Both body layouts must exist before this point, since the rebuild methods add widgets to
    // them. The two direct calls after the listeners fill the panes from the current values
    // without waiting for a first change.
    container_.listen(modProfilesProvider, this, [this](const AsyncValue<ModProfiles>&) { rebuildProfiles(); });
    container_.listen(saveFileProvider, this, [this](const AsyncValue<QList<SaveFile>>&) { rebuildSaves(); });
    rebuildProfiles();
    rebuildSaves();
}

// The search covers the current content widget alone, so cards of a replaced grid that still waits
// for deletion are not returned. While a spinner or an error is shown the list is empty.
QList<ModProfileCard*> ModProfilePage::profileCards() const {
    QList<ModProfileCard*> cards;
    if (!profilesContent_) return cards;
    for (ModProfileCard* card : profilesContent_->findChildren<ModProfileCard*>()) {
        if (!card->isSave()) cards.append(card);
    }
    return cards;
}

QList<ModProfileCard*> ModProfilePage::saveCards() const {
    return savesContent_ ? savesContent_->findChildren<ModProfileCard*>() : QList<ModProfileCard*>();
}

// Replaces the pane's whole content with the grid, an error text or a spinner, depending on the
// provider's value. Pointers to earlier cards or to the name field must not be kept across a call.
void ModProfilePage::rebuildProfiles() {
    if (profilesContent_) {
        profilesBody_->removeWidget(profilesContent_);
        // A rebuild can be set off by a signal of a widget inside this content, such as Return in
        // the name field. Deleting it at once would destroy the sender during its own signal, so
        // deletion waits for the event loop.
        profilesContent_->deleteLater();
    }
    // The old field goes away with the old content. The pointer stays null until
    // buildNewProfileCard makes another one, and remains null while an error or a spinner is
    // shown.
    nameField_ = nullptr;
    const AsyncValue<ModProfiles>& value = container_.read(modProfilesProvider);
    if (value.hasValue()) {
        const QList<ModProfile> sorted = profilesByModification(value.valueOrNull()->modProfiles);
        profilesContent_ = new AdaptiveGridView(
            int(sorted.size()) + 1,
            [this, sorted](int index) -> QWidget* {
                // Cell 0 is the card for a new profile, so profile indexes are shifted by one:
                // three profiles make four cells, and cell 3 shows sorted[2]. The builder captures
                // its own copy of the list and can therefore run after this method has returned.
                if (index == 0) return buildNewProfileCard();
                return new ModProfileCard(container_, sorted[index - 1], sorted);
            },
            AdaptiveGridView::Options{.spacing = {.minItemWidth = 340, .horizontal = 8, .vertical = 10}});
        profilesContent_->setObjectName(QStringLiteral("profilesGrid"));
    } else if (value.hasError()) {
        profilesContent_ = errorText(value.errorPointer());
    } else {
        profilesContent_ = centred(new ThemedCircularProgressIndicator());
    }
    profilesBody_->addWidget(profilesContent_);
}

// Works like rebuildProfiles for the other pane: detach the old content, delete it later, then
// show a list, an error or a spinner.
void ModProfilePage::rebuildSaves() {
    if (savesContent_) {
        savesBody_->removeWidget(savesContent_);
        savesContent_->deleteLater();
    }
    const AsyncValue<QList<SaveFile>>& value = container_.read(saveFileProvider);
    if (value.hasData()) {
        QList<SaveFile> saves = *value.valueOrNull();
        // Newest save first. The order matters beyond display, because the card at index 0 is the
        // one that gets true as its last argument. Saves with the same date keep the order in
        // which the provider gave them.
        std::stable_sort(saves.begin(), saves.end(),
                         [](const SaveFile& a, const SaveFile& b) { return a.saveDate > b.saveDate; });
        auto* scroll = new QScrollArea;
        scroll->setObjectName(QStringLiteral("savesList"));
        scroll->setWidgetResizable(true);
        scroll->setFrameShape(QFrame::NoFrame);
        auto* list = new QWidget;
        auto* column = new QVBoxLayout(list);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(10);
        for (int index = 0; index < saves.size(); ++index) {
            column->addWidget(new ModProfileCard(container_, saves[index], index == 0));
        }
        // The stretch takes up the spare height, so a few cards stay at the top instead of
        // spreading over the pane.
        column->addStretch(1);
        scroll->setWidget(list);
        savesContent_ = scroll;
    } else if (value.hasError()) {
        savesContent_ = errorText(value.errorPointer());
    } else {
        savesContent_ = centred(new ThemedCircularProgressIndicator());
    }
    savesBody_->addWidget(savesContent_);
}

// Called by the grid for its first cell, and sets nameField_ as a side effect. The returned card
// owns the field and the buttons.
QWidget* ModProfilePage::buildNewProfileCard() {
    auto* card = new NewProfileCard;
    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(12, 12, 12, 12);
    // Starting from typedName_ brings back a half-typed name after a rebuild, and the textChanged
    // handler below keeps that copy current. Without the pair, a profile change elsewhere would
    // empty the field while the user is typing.
    nameField_ = new QLineEdit(typedName_);
    nameField_->setObjectName(QStringLiteral("newProfileName"));
    nameField_->setPlaceholderText(appText("profiles.card.name"_msg));
    connect(nameField_, &QLineEdit::textChanged, this, [this](const QString& text) { typedName_ = text; });
    connect(nameField_, &QLineEdit::returnPressed, this, [this] { submitNewProfile(); });
    column->addWidget(nameField_);
    auto* buttons = new QHBoxLayout;
    auto* import = new QPushButton(appText("profiles.page.import"_msg));
    import->setObjectName(QStringLiteral("importProfileButton"));
    import->setToolTip(appText("profiles.page.importTooltip"_msg));
    followThemeColors(container_, import, [import] {
        import->setIcon(halyxIcon(QStringLiteral("assets/images/icon-import-horiz.svg"),
                                  controlThemeData(import).colorScheme.onSurface, 18));
    });
    // The returned task is dropped on purpose of the signal's signature; a QCoro task starts at
    // once and runs on without its handle.
    connect(import, &QPushButton::clicked, this, [this] { importPressed(); });
    auto* create = new QPushButton(appText("profiles.page.newProfile"_msg));
    create->setObjectName(QStringLiteral("newProfileButton"));
    create->setToolTip(appText("profiles.page.newProfileTooltip"_msg));
    connect(create, &QPushButton::clicked, this, [this] { submitNewProfile(); });
    buttons->addWidget(import);
    buttons->addWidget(create);
    buttons->addStretch();
    column->addLayout(buttons);
    column->addStretch();
    return card;
}

void ModProfilePage::submitNewProfile() {
    // The field is null while the profiles are loading or have failed, and nothing is created
    // then. The test is for an empty text, so a name made of blanks passes.
    if (!nameField_ || nameField_->text().isEmpty()) return;
    QList<ShallowModVariant> variants;
    for (const ModVariant& variant : container_.read(ModState::enabledModVariants)) {
        variants.append(ShallowModVariant::fromModVariant(variant));
    }
    // The name is copied before the field is cleared, and both the field and typedName_ are
    // emptied before the profile is created. The creation can lead to a rebuild, and a new field
    // would otherwise start with the name just used.
    const QString name = nameField_->text();
    typedName_.clear();
    nameField_->clear();
    container_.notifier(modProfilesProvider).createModProfile(name, variants);
}

void ModProfilePage::showInfoDialog() {
    showAlertDialog(this,
                    AlertDialogOptions{.title = appText("profiles.page.title"_msg),
                                       .content = appText("profiles.page.info"_msg),
                                       .actions = QList<DialogAction>{{appText("profiles.page.ok"_msg), nullptr}}});
}

QCoro::Task<> ModProfilePage::importPressed() {
    // The page may be destroyed while the coroutine is suspended. The QPointer then turns null,
    // and after the wait it has to be tested before a member or this is used.
    QPointer<ModProfilePage> self(this);
    auto importing = importModProfileFromClipboard();
    const bool imported = co_await importing;
    if (imported || !self) co_return;
    const QColor color = controlThemeData(this).colorScheme.onSurface;
    auto* help = new QWidget;
    help->setObjectName(QStringLiteral("profileSharingHelp"));
    auto* column = new QVBoxLayout(help);
    // Adds one line of help. With an empty icon only the first text is shown and the third
    // argument is ignored; otherwise the icon stands between the two texts.
    const auto line = [&](const QString& before, const QString& icon, const QString& after) {
        auto* row = new QHBoxLayout;
        row->addWidget(new QLabel(before));
        if (!icon.isEmpty()) {
            auto* image = new QLabel;
            // The pixmap is made for the label's device pixel ratio, so the 18-pixel icon stays
            // sharp on scaled screens.
            image->setPixmap(halyxIconPixmap(icon, color, 18, image->devicePixelRatioF()));
            row->addWidget(image);
            row->addWidget(new QLabel(after));
        }
        row->addStretch();
        column->addLayout(row);
    };
    line(appText("profiles.page.helpNothingFound"_msg), QString(), QString());
    line(appText("profiles.page.helpStep1Before"_msg), QStringLiteral("assets/images/icon-copy.svg"),
         appText("profiles.page.helpStep1After"_msg));
    line(appText("profiles.page.helpStep2"_msg), QString(), QString());
    line(appText("profiles.page.helpStep3Before"_msg), QStringLiteral("assets/images/icon-import-horiz.svg"),
         appText("profiles.page.helpStep3After"_msg));
    showAlertDialog(this, AlertDialogOptions{.title = appText("profiles.page.helpTitle"_msg), .widget = help});
}

// Runs in stages: read the clipboard, parse it, look for a stored profile with the same id or
// name, ask if there is one, then overwrite or append. Nothing is stored before the answer is
// known. The result tells importPressed whether to show help, not whether a profile was stored.
QCoro::Task<bool> ModProfilePage::importModProfileFromClipboard() {
    QPointer<ModProfilePage> self(this);
    const QString text = QGuiApplication::clipboard()->text();
    // An empty clipboard is logged without a snack bar, while one holding just blanks gets both.
    // Both return false, so the help dialog follows when the import came from importPressed.
    if (text.isEmpty()) {
        Fimber::w(QStringLiteral("Clipboard is empty"));
        co_return false;
    }
    if (text.trimmed().isEmpty()) {
        Fimber::w(QStringLiteral("Clipboard is empty"));
        showSnackBar(this, appText("profiles.page.clipboardEmpty"_msg));
        co_return false;
    }
    SharedModList list;
    try {
        // The codec throws on text it cannot read. Its message goes to the snack bar as it is, and
        // the import ends before anything was looked up or stored.
        list = SharedModListCodec::fromShareString(text, QLatin1String(sharedListFallbackName));
    } catch (const std::exception& error) {
        Fimber::w(QStringLiteral("Failed to parse JSON from clipboard: ") + QString::fromUtf8(error.what()));
        showSnackBar(this, QString::fromUtf8(error.what()));
        co_return false;
    }
    // The exception is kept here and reported after the try block, so failures while matching,
    // asking and storing share one path at the end.
    std::exception_ptr failure;
    try {
        QString name = list.name && !list.name->isEmpty() ? *list.name : QLatin1String(importedProfileName);
        QString id = list.id ? *list.id : newProfileId();
        const AsyncValue<ModProfiles>& value = container_.read(modProfilesProvider);
        // This is a copy, because the provider's value may change while the dialog is open. If the
        // profiles have no value yet, the list is empty and no conflict can be found.
        const QList<ModProfile> stored = value.hasValue() ? value.valueOrNull()->modProfiles : QList<ModProfile>();
        std::optional<ModProfile> idMatch;
        std::optional<ModProfile> nameMatch;
        for (const ModProfile& profile : stored) {
            // The first match of each sort is kept. An id can match only when the list brought
            // one; a freshly made id is not compared. If both an id and a name match, the id match
            // decides what the dialog shows and what an overwrite replaces.
            if (!idMatch && list.id && profile.id == *list.id) idMatch = profile;
            if (!nameMatch && profile.name == name) nameMatch = profile;
        }
        std::optional<ProfileImportConflictAnswer> answer;
        if (idMatch || nameMatch) {
            QDialog* dialog = createProfileImportConflictDialog(this, name, idMatch ? *idMatch : *nameMatch,
                                                                idMatch.has_value(), list);
            showDialog(dialog);
            auto finishing = dialogFinished(dialog);
            const std::optional<int> code = co_await finishing;
            if (!self) co_return false;
            // No code, or 0 from closing the dialog, counts as a cancel. It returns true because
            // the user chose to stop, and the help dialog would be out of place.
            if (!code || *code <= 0) co_return true;
            answer = static_cast<ProfileImportConflictAnswer>(*code - 1);
            if (answer == ProfileImportConflictAnswer::cancel) co_return true;
            // A copy needs a new id as well as a free name. The new id is also what makes the id
            // test further down fail, so the copy is appended instead of replacing the match.
            if (answer == ProfileImportConflictAnswer::importAsCopy) {
                id = newProfileId();
                name = generateUniqueProfileName(name, stored);
            }
        }
        ModProfile profile;
        profile.id = id;
        profile.name = name;
        profile.description = list.description.value_or(QString());
        profile.sortOrder = 0;
        for (const SharedModVariant& mod : list.mods) {
            profile.enabledModVariants.append({mod.modId, mod.modName, mod.zuliVariantId, mod.versionName});
        }
        profile.dateCreated = list.dateCreated;
        // Both dates come from the shared list, not from the moment of import. A list without a
        // modification date gives a profile that the grid places after all dated ones.
        profile.dateModified = list.dateModified;
        auto& notifier = container_.notifier(modProfilesProvider);
        // Still true after an overwrite, since the id was left alone, and false after a copy. For
        // a list with id "a1" that meets a stored "Solo" with id "b2" by name, this is false and
        // the name case applies: the profile is stored under "b2".
        const bool overwritesIdMatch = idMatch && list.id && id == *list.id;
        // Overwriting a profile found by its name alone replaces it in place under its own id.
        const bool overwritesNameMatch = !idMatch && nameMatch && answer == ProfileImportConflictAnswer::overwrite;
        if (overwritesIdMatch || overwritesNameMatch) {
            if (overwritesNameMatch) profile.id = nameMatch->id;
            auto updating = notifier.updateModProfile(profile);
            co_await updating;
            if (self) showSnackBar(this, appText("profiles.page.overwritten"_msg).arg(name));
            co_return true;
        }
        // The change is applied to the profiles handed to the function, not to the earlier copy,
        // which may be out of date after the dialog. The new profile is captured by value, so the
        // function does not depend on this coroutine's locals.
        auto adding = notifier.updateState([profile](const ModProfiles& profiles) {
            ModProfiles next = profiles;
            next.modProfiles.append(profile);
            return next;
        });
        co_await adding;
        if (self) showSnackBar(this, appText("profiles.page.imported"_msg).arg(name));
        co_return true;
    } catch (...) {
        failure = std::current_exception();
    }
    const LoggedError error(failure);
    Fimber::e(QStringLiteral("Failed to import profile."), error);
    // The failure may have come after a wait, so the page is tested again before it is used as the
    // snack bar's parent. The log entry is written either way.
    if (self) showSnackBar(this, appText("profiles.page.importFailed"_msg).arg(error.text()));
    co_return false;
}

#include "moc_mod_profile_page.cpp"
