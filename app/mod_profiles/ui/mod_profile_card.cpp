/*
 * Draws one card for a mod profile or a save game and turns its buttons into calls on the profile
 * store, the clipboard, the file explorer or a dialog. The constructor builds the content, then
 * listens to settings, game state and mods. Cheap changes go through refreshEnableButton() or a
 * repaint. Changes to the name, the portrait or the marked entries go through rebuild(), which
 * throws the whole content away and builds it again from the fields. Control pointers are
 * therefore valid only until the next rebuild, and whatever must survive one, such as the expanded
 * or renaming state, is kept in a field.
 */
#include "mod_profiles/ui/mod_profile_card.h"
#include "widgets/controls/scaled_font.h"

#include "halyx/settings/app_settings_notifier.h"
#include "halyx/state/game_folder_chain.h"
#include "halyx/state/mod_state.h"
#include "l10n/app_localizations.h"
#include "mod_profiles/shared_mod_list.h"
#include "mod_profiles/ui/mod_profile_activation_dialog.h"
#include "portraits/portrait_replacements.h"
#include "utils/constants.h"
#include "utils/platform/desktop_actions.h"
#include "widgets/controls/control_theme.h"
#include "widgets/controls/expansion_tile.h"
#include "widgets/dialogs/common_dialogs.h"
#include "widgets/icons/halyx_icons.h"
#include "widgets/controls/theme_applier.h"
#include "widgets/tooltip/text_halyx.h"

#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <tuple>

namespace {

constexpr int portraitSize = 36;
const QColor amber = QColor::fromRgba(0xFFFFB600);

QString dateText(const std::optional<QDateTime>& time) {
    return Constants::dateTimeFormat().format((time ? *time : QDateTime::currentDateTime()).toLocalTime());
}

// Averages each channel with integer division, so halves are dropped: 255 and 182 give 437 / 2 =
// 218.
QColor halfway(const QColor& a, const QColor& b) {
    return QColor((a.red() + b.red()) / 2, (a.green() + b.green()) / 2, (a.blue() + b.blue()) / 2,
                  (a.alpha() + b.alpha()) / 2);
}

QFont smaller(const QFont& font) { return scaledFont(font, 0.85); }

// One line cut with an ellipsis, whole in a tooltip when cut.
TextHalyx* profileCardLine(const QString& text) {
    auto* label = new TextHalyx(text);
    label->setMaxLines(1);
    label->setOverflow(Qt::ElideRight);
    // The ignored width hint lets the layout make the label narrower than its text. Without it a
    // long name would hold the card wide and the ellipsis would not appear.
    label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    return label;
}

// The icon is set only inside the theme callback, because its colour is baked into the drawn icon
// and has to be drawn again for another theme.
QToolButton* iconButton(ProviderContainer& container, const QString& icon, const QString& tooltip,
                        const QString& objectName) {
    auto* button = new QToolButton;
    button->setObjectName(objectName);
    button->setAutoRaise(true);
    followThemeColors(container, button, [button, icon] {
        button->setIcon(halyxIcon(icon, controlThemeData(button).colorScheme.onSurface, 20));
    });
    button->setIconSize(QSize(20, 20));
    button->setToolTip(tooltip);
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

// For plain labels, which take their text colour from the palette. The palette is copied, changed
// and set back, so its other roles stay as they were.
void setTextColor(QWidget* widget, const QColor& color) {
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, color);
    widget->setPalette(palette);
}

// The save's portrait; a click switches between 36 pixels and the image's own size.
class PortraitImage final : public QLabel {
public:
    // The smaller form fits inside a 36 by 36 box and keeps its proportions: a 128 by 64 image
    // becomes 36 by 18. The label never resizes itself; a click only calls `onToggle`, and the
    // card makes a new label in the other size.
    PortraitImage(const QString& file, bool fullSize, std::function<void()> onToggle)
        : image_(file), onToggle_(std::move(onToggle)) {
        setObjectName(QStringLiteral("profileSavePortrait"));
        setCursor(Qt::PointingHandCursor);
        setToolTip(QFileInfo(file).fileName());
        setPixmap(fullSize ? image_
                           : image_.scaled(portraitSize, portraitSize, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    }

protected:
    void mousePressEvent(QMouseEvent* event) override {
        if (event->button() == Qt::LeftButton && onToggle_) onToggle_();
    }

private:
    QPixmap image_;
    std::function<void()> onToggle_;
};

// The active mark and the enable button's text follow these.
auto profileCardSettings(const Settings& s) { return std::tuple(s.activeModProfileId, s.locale); }

}  // namespace

ModProfileCard::ModProfileCard(ProviderContainer& container, ModProfile profile, QList<ModProfile> allProfiles,
                               bool initiallyExpanded, QWidget* parent)
    : ModProfileCard(container, std::optional<ModProfile>(std::move(profile)), std::move(allProfiles), std::nullopt,
                     initiallyExpanded, parent) {}

ModProfileCard::ModProfileCard(ProviderContainer& container, SaveFile save, bool initiallyExpanded, QWidget* parent)
    : ModProfileCard(container, std::nullopt, {}, std::optional<SaveFile>(std::move(save)), initiallyExpanded, parent) {
}

// Both public constructors end here, and exactly one of `profile` and `save` is set. The other
// methods rely on that: where `profile_` is empty they dereference `save_` without a check, and
// the reverse.
ModProfileCard::ModProfileCard(ProviderContainer& container, std::optional<ModProfile> profile,
                               QList<ModProfile> allProfiles, std::optional<SaveFile> save, bool initiallyExpanded,
                               QWidget* parent)
    : QFrame(parent), container_(container), profile_(std::move(profile)), allProfiles_(std::move(allProfiles)),
      save_(std::move(save)), expanded_(initiallyExpanded) {
    setObjectName(isSave() ? QStringLiteral("saveCard") : QStringLiteral("profileCard"));
    setMinimumHeight(120);
    // As tall as its content: a column of cards does not spread them out.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    layout_ = new QVBoxLayout(this);
    layout_->setContentsMargins(10, 10, 10, 10);
    // The first build runs with `changes_` still empty, so no entry is marked until the comparison
    // below has run.
    rebuild();

    // The active mark, the game's state and the portrait's replacement follow their providers.
    container_.listen(settingsSelector<&profileCardSettings>(), static_cast<QObject*>(this), [this](const auto&) {
        // The active border is not stored anywhere; paintEvent() asks isActive() each time, so a
        // repaint is enough to add or remove it.
        update();
        refreshEnableButton();
    });
    container_.listen(ModState::isGameRunning, this, [this](const AsyncValue<bool>&) { refreshEnableButton(); });
    container_.listen(ModState::mods, this, [this](const QList<Mod>&) { recomputeChanges(); });
    // The only place that leads to refreshPortrait(), which may therefore dereference `save_`
    // unchecked. A save without a portrait path has nothing to look up and needs no listener.
    if (isSave() && !save_->portrait.isEmpty()) {
        container_.listen(
            portraitReplacementsManager, this, [this](const AsyncValue<PortraitReplacements>&) { refreshPortrait(); },
            true);
    }
    // After the first frame: the entries are compared with what is installed.
    QTimer::singleShot(0, this, [this] { recomputeChanges(); });
}

// Read from the settings on each call, with no cached flag to keep in step. When no active profile
// is stored, this is false for every card.
bool ModProfileCard::isActive() const {
    if (!profile_) return false;
    const std::optional<QString> active = container_.read(appSettings).activeModProfileId;
    return active && *active == profile_->id;
}

// Builds a new list on each call. For a save, each mod is converted to the entry type that
// profiles use, so that display, copying and comparison can treat both kinds of card alike.
QList<ShallowModVariant> ModProfileCard::entries() const {
    if (profile_) return profile_->enabledModVariants;
    QList<ShallowModVariant> result;
    for (const SaveFileMod& mod : save_->mods) result.append(mod.toShallowModVariant());
    return result;
}

// Fills `changes_`, from which buildEntries() colours the rows, and rebuilds the card only when
// the outcome differs from the last one.
void ModProfileCard::recomputeChanges() {
    QHash<QString, ModChange> byMod;
    try {
        // A save has no profile to compare, so its mods are wrapped in a temporary, unnamed one
        // that is never stored.
        const ModProfile compared = profile_ ? *profile_ : ModProfile::newProfile(QString(), entries());
        // While the variants have no value, the comparison runs against an empty list. The
        // listener on the mods brings another run when they change.
        const auto& variantsValue = container_.read(ModState::modVariants);
        const QList<ModVariant> installed =
            variantsValue.hasValue() ? *variantsValue.valueOrNull() : QList<ModVariant>();
        // Compared with everything installed, not with what is enabled: only missing mods and
        // versions stand out.
        for (const ModChange& change : ModProfileManagerNotifier::computeModProfileChanges(
                 compared, container_.read(ModState::mods), installed, installed)) {
            // One change is kept per mod id; inserting a second one for the same id would replace
            // the first.
            byMod.insert(change.modId, change);
        }
    } catch (...) {
        // Drops whatever was inserted before the exception, so the card shows no marks rather than
        // part of them.
        byMod.clear();
    }
    // Only the kinds of change colour the rows: the card is redrawn when one of them differs.
    bool same = byMod.size() == changes_.size();
    // With equal sizes, finding each new key among the old ones proves that the key sets match, so
    // the old map needs no pass of its own. The `fromVariant` ids are compared too because the
    // row's tooltip names that version: if it goes from 1.3 to 1.4 while the version stays
    // missing, the text must still change.
    for (auto it = byMod.cbegin(); it != byMod.cend() && same; ++it) {
        const auto known = changes_.constFind(it.key());
        same = known != changes_.cend() && known->changeType == it->changeType &&
               (known->fromVariant ? known->fromVariant->zuliId() : QString()) ==
                   (it->fromVariant ? it->fromVariant->zuliId() : QString());
    }
    // Returning here also leaves the present controls alone, including a rename field that is
    // being typed in; a rebuild would fill it from the stored name again.
    if (same) return;
    changes_ = byMod;
    rebuild();
}

// The save is taken by value, so the coroutine owns its copy across the wait. The container is
// held by reference and must outlive the task.
QCoro::Task<std::optional<QString>> ModProfileCard::resolvePortrait(ProviderContainer& container, SaveFile save) {
    if (save.portrait.isEmpty()) co_return std::nullopt;
    QStringList candidates;
    const auto& core = container.read(GameFolderChain::gameCoreFolder);
    // The value is itself optional: it can be loaded and still hold no folder, so both levels are
    // checked before both are dereferenced.
    if (core.hasValue() && *core.valueOrNull()) candidates.append(**core.valueOrNull());
    for (const Mod& mod : container.read(ModState::mods)) {
        if (const std::optional<ModVariant> shown = mod.findFirstEnabledOrHighestVersion())
            candidates.append(shown->modFolder);
    }
    // Order decides: the first folder that passes both checks ends the search. Cleaning the path
    // resolves any ".." before the prefix test, and the added slash keeps sibling folders out. For
    // the folder "/mods/a", a portrait "../ab/x.png" becomes "/mods/ab/x.png", which begins with
    // "/mods/a" but not with "/mods/a/", and is skipped.
    for (const QString& folder : candidates) {
        const QString file = QDir(folder).filePath(save.portrait);
        // The portrait path comes from the save: it may only name a file inside the folder.
        if (!QDir::cleanPath(file).startsWith(QDir::cleanPath(folder) + QLatin1Char('/'))) continue;
        if (!QFileInfo(file).isFile()) continue;
        auto lookup = container.notifier(portraitReplacementsManager).getReplacementByPath(file);
        const std::optional<SavedPortrait> replacement = co_await lookup;
        co_return replacement ? replacement->lastKnownFullPath : file;
    }
    co_return std::nullopt;
}

QCoro::Task<> ModProfileCard::refreshPortrait() {
    // The card can be destroyed while the lookup is pending. The guarded pointer is then null, and
    // after the wait it must be tested before any member is touched.
    QPointer<ModProfileCard> self(this);
    auto resolving = resolvePortrait(container_, *save_);
    const std::optional<QString> file = co_await resolving;
    // An unchanged file needs no rebuild, so replacements that concern other portraits leave the
    // card as it is.
    if (!self || file == self->portraitFile_) co_return;
    self->portraitFile_ = file;
    self->rebuild();
}

// Replaces everything inside the card from the current fields. It may be called from a signal of
// one of the controls it removes, which is why the old content is only scheduled for deletion.
void ModProfileCard::rebuild() {
    if (content_) {
        // Out of the card at once (a control of it may be calling), deleted once idle.
        layout_->removeWidget(content_);
        content_->hide();
        content_->setParent(nullptr);
        content_->deleteLater();
    }
    // Cleared before the new build because the build functions set only the pointers that apply. A
    // save card gets no enable, delete or rename control, and a leftover pointer would lead to a
    // widget that is about to be deleted.
    renameField_ = nullptr;
    enableButton_ = nullptr;
    deleteButton_ = nullptr;
    portrait_ = nullptr;
    content_ = new QWidget(this);
    auto* column = new QVBoxLayout(content_);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    column->addWidget(buildTopRow());
    column->addWidget(buildInfo());
    column->addSpacing(6);
    // The tile reports each toggle into `expanded_` and is created from it, so the list stays open
    // or closed across rebuilds.
    auto* tile = new HalyxExpansionTile(HalyxExpansionTile::Options{
        .leading = buildActions(),
        .onExpansionChanged = [this](bool expanded) { expanded_ = expanded; },
        .children = {buildEntries()},
        .initiallyExpanded = expanded_,
    });
    tile->setObjectName(QStringLiteral("profileEntriesTile"));
    column->addWidget(tile);
    column->addStretch();
    layout_->addWidget(content_);
    // Must come after buildActions(), which creates the enable button without a text and leaves
    // the delete button's enabled state unset.
    refreshEnableButton();
}

QWidget* ModProfileCard::buildTopRow() {
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    if (save_) {
        if (const std::optional<QString>& file = portraitFile_) {
            // A file that cannot be loaded as an image gives a null pixmap; the row then shows the
            // title alone.
            if (!QPixmap(*file).isNull()) {
                portrait_ = new PortraitImage(*file, portraitFullSize_, [this] {
                    portraitFullSize_ = !portraitFullSize_;
                    // Put off to the next turn of the event loop, since this callback runs inside
                    // the mouse handler of the very label that the rebuild removes.
                    QTimer::singleShot(0, this, [this] { rebuild(); });
                });
                layout->addWidget(portrait_, 0, Qt::AlignTop);
            }
        }
    }
    // Only startRename() sets `renaming_`, and its button exists only on profile cards, so
    // `profile_` is set here.
    if (renaming_) {
        renameField_ = new QLineEdit(profile_->name);
        renameField_->setObjectName(QStringLiteral("profileRenameField"));
        renameField_->setPlaceholderText(appText("profiles.card.name"_msg));
        connect(renameField_, &QLineEdit::returnPressed, this, [this] { submitRename(); });
        layout->addWidget(renameField_, 1);
        // The field has no place in the window yet, so the focus is set once the build is done.
        // With the field as the timer's context, the call is dropped if the field is deleted
        // first.
        QTimer::singleShot(0, renameField_, [field = renameField_] { field->setFocus(); });
    } else {
        auto* title = profileCardLine(profile_ ? profile_->name : save_->characterName);
        title->setObjectName(QStringLiteral("profileCardTitle"));
        QFont font = title->font();
        font.setBold(true);
        font.setPixelSize(16);
        title->setFont(font);
        layout->addWidget(title, 1);
    }
    if (profile_) {
        auto* button = iconButton(container_, renaming_ ? QStringLiteral("check") : QStringLiteral("edit"), QString(),
                                  QStringLiteral("profileRenameButton"));
        // The same button starts and confirms the rename; which one it does is decided at the
        // click, in step with the icon chosen above.
        connect(button, &QToolButton::clicked, this, [this] {
            if (renaming_) {
                submitRename();
            } else {
                startRename();
            }
        });
        layout->addWidget(button, 0, Qt::AlignTop);
    }
    return row;
}

QWidget* ModProfileCard::buildInfo() {
    auto* info = new QWidget;
    auto* layout = new QVBoxLayout(info);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    const QString separator = QStringLiteral("  •  ");
    if (save_) {
        // Read in UTC so that the day does not depend on the computer's time zone: a timestamp of
        // 0 is 1 January 1970 here, but would be 31 December 1969 in local time west of Greenwich.
        const QDate gameDate = QDateTime::fromMSecsSinceEpoch(save_->gameTimestamp, Qt::UTC).date();
        auto* level = new QLabel(appText("profiles.card.level"_msg).arg(save_->characterLevel) + separator +
                                 Constants::gameDateFormat().format(gameDate));
        level->setObjectName(QStringLiteral("profileSaveLevel"));
        level->setTextFormat(Qt::PlainText);
        level->setFont(smaller(level->font()));
        layout->addWidget(level);
    }
    // A save has a single date, which stands in as its creation date.
    const std::optional<QDateTime> created =
        profile_ ? profile_->dateCreated : std::optional<QDateTime>(save_->saveDate);
    const std::optional<QDateTime> modified = profile_ ? profile_->dateModified : std::nullopt;
    auto* counts = new QLabel(appText("profiles.card.modCount"_msg).arg(entries().size()) + separator +
                              (created ? dateText(created) : appText("profiles.card.dateMissing"_msg)));
    counts->setObjectName(QStringLiteral("profileCardInfo"));
    counts->setTextFormat(Qt::PlainText);
    counts->setFont(smaller(counts->font()));
    counts->setToolTip(appText("profiles.card.datesTooltip"_msg).arg(dateText(created), dateText(modified)));
    layout->addWidget(counts);
    return info;
}

QWidget* ModProfileCard::buildActions() {
    auto* row = new QWidget;
    row->setObjectName(QStringLiteral("profileCardActions"));
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    layout->addStretch();
    if (profile_) {
        auto* clone = iconButton(container_, QStringLiteral("assets/images/icon-clone.svg"),
                                 appText("profiles.card.duplicate"_msg), QStringLiteral("profileDuplicate"));
        // The handler reads `profile_` when clicked, not when built, so it duplicates the profile
        // under its current name.
        connect(clone, &QToolButton::clicked, this,
                [this] { container_.notifier(modProfilesProvider).cloneModProfile(*profile_); });
        layout->addWidget(clone);
    }
    auto* copy = iconButton(container_, QStringLiteral("assets/images/icon-copy.svg"),
                            appText("profiles.card.copy"_msg), QStringLiteral("profileCopy"));
    connect(copy, &QToolButton::clicked, this, [this] {
        // Stays at its default values for a save, which has no profile id, description or dates to
        // pass on.
        SharedModListHeader header;
        if (profile_) {
            header = SharedModListHeader{profile_->id, profile_->name, profile_->description, profile_->dateCreated,
                                         profile_->dateModified};
        }
        copyModListToClipboard(container_, this, entries(), header);
    });
    layout->addWidget(copy);
    if (profile_) {
        deleteButton_ = iconButton(container_, QStringLiteral("delete"), appText("profiles.card.delete"_msg),
                                   QStringLiteral("profileDelete"));
        connect(deleteButton_, &QToolButton::clicked, this, [this] { confirmDelete(); });
        layout->addWidget(deleteButton_);
    } else {
        auto* folder = iconButton(container_, QStringLiteral("assets/images/icon-folder-open.svg"),
                                  appText("profiles.card.openSaveFolder"_msg), QStringLiteral("profileOpenFolder"));
        connect(folder, &QToolButton::clicked, this, [this] { openInExplorer(save_->directory); });
        layout->addWidget(folder);
    }
    if (profile_) {
        enableButton_ = new QPushButton;
        enableButton_->setObjectName(QStringLiteral("profileEnable"));
        connect(enableButton_, &QPushButton::clicked, this, [this] {
            // The button stays clickable on the active profile, where a click does nothing.
            // Otherwise the dialog opens, and the card itself activates nothing.
            if (!isActive()) showActivateDialog(container_, *profile_, this);
        });
        layout->addWidget(enableButton_);
    } else {
        auto* create = new QPushButton(appText("profiles.card.createProfile"_msg));
        create->setObjectName(QStringLiteral("profileCreateFromSave"));
        create->setToolTip(appText("profiles.card.createProfileTooltip"_msg));
        // The new profile takes the character's name and the save's mods as its entries; the save
        // itself is only read.
        connect(create, &QPushButton::clicked, this,
                [this] { container_.notifier(modProfilesProvider).createModProfile(save_->characterName, entries()); });
        layout->addWidget(create);
    }
    return row;
}

QWidget* ModProfileCard::buildEntries() {
    const HalyxThemeData& theme = controlThemeData(this);
    auto* list = new QWidget;
    list->setObjectName(QStringLiteral("profileEntries"));
    auto* layout = new QVBoxLayout(list);
    layout->setContentsMargins(8, 4, 8, 8);
    layout->setSpacing(1);
    for (const ShallowModVariant& entry : entries()) {
        auto* row = new QWidget;
        row->setObjectName(QStringLiteral("profileEntry"));
        auto* rowLayout = new QHBoxLayout(row);
        rowLayout->setContentsMargins(0, 0, 0, 0);
        // An entry may lack a name or carry an empty one; the mod id then identifies the row, here
        // and in the tooltip below.
        const QString name = entry.modName && !entry.modName->isEmpty() ? *entry.modName : entry.modId;
        auto* nameLabel = profileCardLine(name);
        nameLabel->setObjectName(QStringLiteral("profileEntryName"));
        auto* versionLabel = new QLabel(entry.version ? entry.version->toString() : QStringLiteral("???"));
        versionLabel->setObjectName(QStringLiteral("profileEntryVersion"));
        versionLabel->setTextFormat(Qt::PlainText);
        nameLabel->setFont(smaller(nameLabel->font()));
        versionLabel->setFont(smaller(versionLabel->font()));
        rowLayout->addWidget(nameLabel, 1);
        rowLayout->addWidget(versionLabel);
        // Looked up by mod id alone. Only the two missing kinds are marked; an entry without a
        // change, or with another kind, keeps the normal colour.
        const auto change = changes_.constFind(entry.modId);
        if (change != changes_.constEnd() && change->changeType == ModChangeType::missingMod) {
            nameLabel->setTextColor(theme.colorScheme.error);
            setTextColor(versionLabel, theme.colorScheme.error);
            row->setToolTip(appText("profiles.card.modNotFound"_msg));
        } else if (change != changes_.constEnd() && change->changeType == ModChangeType::missingVariant) {
            // A missing version is milder than a missing mod, so it gets a colour midway between
            // the error colour and amber.
            nameLabel->setTextColor(halfway(theme.colorScheme.error, amber));
            setTextColor(versionLabel, halfway(theme.colorScheme.error, amber));
            const std::shared_ptr<const ModVariant>& installed = change->fromVariant;
            // The three values are passed to one arg() call, which fills them in a single pass.
            // With chained calls, a mod name containing "%3" would be taken for a placeholder.
            row->setToolTip(appText("profiles.card.versionNotFound"_msg)
                                .arg(entry.version ? entry.version->toString() : QStringLiteral("???"), name,
                                     installed && installed->modInfo.version ? installed->modInfo.version->toString()
                                                                             : QStringLiteral("???")));
        }
        layout->addWidget(row);
    }
    return list;
}

// Updates both buttons in place, without a rebuild. Save cards stop at the first line; the delete
// button is made only along with the enable button, so that check covers both.
void ModProfileCard::refreshEnableButton() {
    if (!enableButton_) return;
    const auto& running = container_.read(ModState::isGameRunning);
    // A state that is still loading or has failed counts as not running.
    const bool gameRunning = running.hasValue() && *running.valueOrNull();
    enableButton_->setText(isActive() ? appText("profiles.card.enabled"_msg) : appText("profiles.card.enable"_msg));
    enableButton_->setEnabled(!gameRunning);
    enableButton_->setToolTip(gameRunning ? appText("profiles.card.gameRunning"_msg) : QString());
    // Deleting needs at least two profiles in the list the card was given, and this one must not
    // be active. With a single profile the size is 1 and the button stays disabled.
    if (deleteButton_) deleteButton_->setEnabled(allProfiles_.size() >= 2 && !isActive());
}

void ModProfileCard::startRename() {
    renaming_ = true;
    rebuild();
}

void ModProfileCard::submitRename() {
    // Both the Return key and the check button lead here. Once the first call has cleared
    // `renaming_`, a second one does nothing.
    if (!renaming_ || !renameField_) return;
    ModProfile renamed = *profile_;
    // Taken as typed; the dates stay.
    renamed.name = renameField_->text();
    renaming_ = false;
    // The card's own copy is changed before the store is told, so anything the update sets off
    // already finds the new name here. The field's text had to be read earlier, because the
    // rebuild discards the field.
    profile_ = renamed;
    container_.notifier(modProfilesProvider).updateModProfile(renamed);
    rebuild();
}

void ModProfileCard::confirmDelete() {
    const QString id = profile_->id;
    // The delete action captures the id and the container rather than the card, so it does not
    // depend on the card still existing when the button is pressed. The container must outlive the
    // dialog.
    ProviderContainer* container = &container_;
    showDialog(createAlertDialog(
        this, AlertDialogOptions{
                  .title = appText("profiles.card.deleteTitle"_msg),
                  .content = appText("profiles.card.deleteText"_msg).arg(profile_->name),
                  .actions = QList<DialogAction>{{appText("profiles.cancel"_msg), nullptr},
                                                 {appText("profiles.card.deleteButton"_msg),
                                                  [container, id] {
                                                      container->notifier(modProfilesProvider).removeModProfile(id);
                                                  }}},
              }));
}

void ModProfileCard::paintEvent(QPaintEvent*) {
    const HalyxThemeData theme = controlThemeData(this).lowContrastCardTheme();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Drawn one pixel inside the edge because the 2 pixel pen is centred on the path: its outer
    // half fills that pixel instead of being cut off. A card of 200 by 120 gets a frame of 198 by
    // 118.
    const QRectF frame = QRectF(rect()).adjusted(1, 1, -1, -1);
    QPainterPath path;
    path.addRoundedRect(frame, 8, 8);
    painter.fillPath(path, theme.cardColor);
    if (isActive()) {
        painter.setPen(QPen(theme.colorScheme.primary, 2));
        painter.drawPath(path);
    }
}

#include "moc_mod_profile_card.cpp"
