/*
 * Shows one faction's spawn weights for one role as pickers, a scrolling table of ship groups and
 * a footer. rebuild() starts afresh when a choice or the weights change and leaves the table
 * itself to buildTable() one event-loop turn later; data that feeds just the rows goes through
 * refreshRows(), which keeps heights, open groups and scroll position. The table is virtual: tops_
 * and heights_ give every group a position, while built_ holds widgets for those near the
 * viewport, made and dropped by placeGroups(). Changes are gathered by zero-delay timers, and
 * those that find the view hidden wait for showEvent().
 */
#include "faction_viewer/ui/spawn_weights_view.h"
#include "widgets/controls/scaled_font.h"

#include "faction_viewer/spawn_weights/spawn_weight_texts.h"
#include "faction_viewer/ui/faction_profile_dialog.h"
#include "faction_viewer/ui/vanilla_share_bar.h"
#include "halyx/state/game_folder_chain.h"
#include "l10n/app_localizations.h"
#include "widgets/controls/control_theme.h"
#include "widgets/dialogs/common_dialogs.h"
#include "widgets/controls/dropdowns.h"
#include "widgets/controls/expansion_tile.h"
#include "widgets/controls/progress_indicators.h"
#include "widgets/game_data/ship_blueprint_view.h"
#include "widgets/game_data/ship_codex_card.h"
#include "widgets/icons/halyx_icons.h"
#include "widgets/mod_controls/ui/mod_link_menu_items.h"
#include "widgets/tooltip/moving_tooltip.h"
#include "widgets/tooltip/text_halyx.h"

#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// How far beyond the view groups are built, so a small scroll shows rows already there.
constexpr int buildMargin = 120;
// Groups built in one turn of the event loop: a jump of a page builds its rows over a few turns,
// those in view first, rather than holding the window for all of them.
constexpr int groupsPerTurn = 6;
// A row's ship cell is as tall as a thumbnail, with or without one, so collapsed groups line up.
constexpr int thumbSize = 32;
// Given to the trailing slot of each variant row, with or without a button in it, so the columns
// of variants line up.
constexpr int openButtonWidth = 28;
// The header in buildTable() sets the same gap by hand; the two must stay equal for titles to sit
// over their columns.
constexpr int cellSpacing = 8;
constexpr int rowPadding = 2;
// Shares of the width for ship, size, weight, share and set-by, 13 in all. cellRect() divides a
// row by them and the header uses them as stretch factors, so a change here moves both.
constexpr int columnFlex[] = {4, 2, 2, 2, 3};

// The owner is asked for its theme and nothing else: it is not passed on as a parent, so the
// caller has to put the label in a layout or give it a parent.
QLabel* plainLabel(const QString& text, QWidget* owner, bool muted = false, double scale = 1.0, bool italic = false) {
    const HalyxColorScheme& scheme = controlThemeData(owner).colorScheme;
    return factionPlainLabel(text, muted ? scheme.onSurfaceVariant : scheme.onSurface, scale, italic);
}

// Keeps long text to one line with an ellipsis at its end. The label has no parent yet; the caller
// gives it one.
TextHalyx* elidedText(const QString& text) {
    auto* label = new TextHalyx(text);
    label->setMaxLines(1);
    label->setOverflow(Qt::ElideRight);
    return label;
}

// Equal stretches above and below hold the text in the middle of whatever height the box gets. The
// label is named after the box: "spawnNoShips" holds "spawnNoShipsText".
QWidget* centredMessage(const QString& text, QWidget* owner, const char* name) {
    auto* box = new QWidget;
    box->setObjectName(QString::fromLatin1(name));
    auto* column = new QVBoxLayout(box);
    column->addStretch(1);
    QLabel* label = plainLabel(text, owner, true);
    label->setObjectName(QString::fromLatin1(name) + QStringLiteral("Text"));
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    column->addWidget(label);
    column->addStretch(1);
    return box;
}

// Bold is set on a copy of the label's own font, so its size and other traits stay. Without a
// tooltip value none is attached.
QWidget* headerCell(const QString& text, const std::optional<QString>& tooltip, QWidget* owner) {
    QLabel* label = plainLabel(text, owner, true);
    QFont font = label->font();
    font.setBold(true);
    label->setFont(font);
    if (tooltip) MovingTooltip::text(label, *tooltip);
    return label;
}

}  // namespace

// Formats the numbers once, so painting does no arithmetic on weights. A total of zero gives a
// share of 0 rather than a division by zero; a weight of 5 in a total of 20 gives 0.25. The bar's
// fraction is held within 0 to 1, so the fill can't run past its track. The row becomes the parent
// of the trailing widget, whose width the caller must have fixed: cellRect() takes it as it
// stands.
SpawnTableRow::SpawnTableRow(ProviderContainer& container, const Parts& parts, QWidget* trailing,
                             const SpawnShipTooltipData* tooltipData)
    : isGroup_(parts.isGroup), size_(parts.size), weight_(trimZeros(parts.weight)),
      share_(formatSharePercent(parts.total > 0 ? parts.weight / parts.total : 0.0)),
      barFraction_(std::clamp(parts.barFraction, 0.0, 1.0)), trailing_(trailing) {
    setObjectName(parts.isGroup ? QStringLiteral("spawnGroupRow") : QStringLiteral("spawnVariantRow"));
    // Set before fontMetrics() is read for the row's height below; paintEvent() measures and draws
    // with the same font.
    QFont rowFont = font();
    rowFont.setWeight(parts.isGroup ? QFont::DemiBold : QFont::Normal);
    setFont(rowFont);

    // A group's ship column is a widget of its own: it holds the thumbnail, and with the name
    // the two carry the ship's card. A variant's name stands alone.
    if (parts.isGroup) {
        shipCell_ = new QWidget(this);
        shipCell_->setObjectName(QStringLiteral("spawnShipCell"));
    }
    // The star and name belong to the ship cell in a group and to the row itself in a variant.
    // Since the first column starts at x = 0 and is as tall as the row, resizeEvent() can place
    // them with the same coordinates in both cases.
    QWidget* shipHost = shipCell_ ? shipCell_ : this;
    if (parts.isPriority) {
        star_ = new QLabel(shipHost);
        star_->setObjectName(QStringLiteral("spawnPriorityStar"));
        star_->setPixmap(
            halyxIcon(QStringLiteral("star"), controlThemeData(this).colorScheme.primary, 16).pixmap(16, 16));
        MovingTooltip::text(star_, appText("factionsPage.spawn.priorityTooltip"_msg));
    }
    // A group whose ship is not known gets neither thumbnail nor card, and its name moves left
    // into the free space.
    if (parts.ship && shipCell_) {
        thumb_ = ShipBlueprintView::minimal(container, *parts.ship, thumbSize, false);
        thumb_->setObjectName(QStringLiteral("spawnShipThumb"));
        thumb_->setParent(shipCell_);
        thumb_->setFixedSize(thumbSize, thumbSize);
        if (tooltipData) {
            ShipCodexCard::tooltip(shipCell_, container, *parts.ship, tooltipData->systems, tooltipData->weapons,
                                   tooltipData->hullmods);
        }
    }
    name_ = elidedText(parts.name);
    name_->setObjectName(QStringLiteral("spawnRowName"));
    name_->setParent(shipHost);
    setBy_ = elidedText(parts.setBy);
    setBy_->setObjectName(QStringLiteral("spawnRowSetBy"));
    setBy_->setParent(this);
    if (trailing_) trailing_->setParent(this);

    // The tallest part decides. With text 17 high, a group takes the thumbnail's 32 plus 2 * 2 of
    // padding, 36; a variant with a button 22 high takes 26. An empty placeholder has no valid
    // size hint (-1), so it leaves the height to the text.
    const int text = fontMetrics().height();
    int height = std::max(text, parts.isGroup ? thumbSize : 0);
    if (trailing_) height = std::max(height, trailing_->sizeHint().height());
    height_ = height + 2 * rowPadding;
    setMinimumHeight(height_);
}

// The height is settled in the constructor. A minimum width of 0 lets a row shrink with the
// window, its texts being elided, rather than force the table wider.
QSize SpawnTableRow::sizeHint() const { return {200, height_}; }
QSize SpawnTableRow::minimumSizeHint() const { return {0, height_}; }

// Geometry of one of the five columns, used by both resizeEvent() and paintEvent() so that widgets
// and painted text agree. A row 292 wide without a trailing widget has 292 - 4 * 8 = 260 to share
// out: columns of 80, 40, 40, 40 and 60 at x = 0, 88, 136, 184 and 232. Whole-number division may
// leave a few pixels over at the right.
QRect SpawnTableRow::cellRect(int column) const {
    constexpr int flexTotal = columnFlex[0] + columnFlex[1] + columnFlex[2] + columnFlex[3] + columnFlex[4];
    // A trailing widget 28 wide takes 36 with its gap, so a row of 328 has the same 260 to share
    // as a plain row of 292.
    const int trailingWidth = trailing_ ? trailing_->width() + cellSpacing : 0;
    // Held at 0, so a very narrow row gets empty cells rather than negative widths.
    const int spare = std::max(0, width() - trailingWidth - cellSpacing * 4);
    int left = 0;
    for (int index = 0; index < column; ++index) left += spare * columnFlex[index] / flexTotal + cellSpacing;
    return QRect(left, 0, spare * columnFlex[column] / flexTotal, height());
}

// Places the children by hand, as the row has no layout. In the ship column each item moves the
// start of the next: star and thumbnail take 16 + 4 + 32 + 4 = 56, so in a column of 80 the name
// has 24 left.
void SpawnTableRow::resizeEvent(QResizeEvent*) {
    const QRect ship = cellRect(0);
    if (shipCell_) shipCell_->setGeometry(ship);
    int left = 0;
    const auto place = [&](QWidget* widget, int width, int height) {
        widget->setGeometry(left, (ship.height() - height) / 2, width, height);
        left += width + 4;
    };
    if (star_) place(star_, 16, 16);
    if (thumb_) place(thumb_, thumbSize, thumbSize);
    // The name's height serves the set-by text as well; both are single lines.
    const int text = name_->sizeHint().height();
    name_->setGeometry(left, (ship.height() - text) / 2, std::max(0, ship.width() - left), text);
    const QRect setBy = cellRect(4);
    setBy_->setGeometry(setBy.x(), (height() - text) / 2, setBy.width(), text);
    if (trailing_) {
        // Keeps the width it was given, against the right edge, and is cut to the row's height if
        // its hint is taller.
        const QSize hint(trailing_->width(), std::min(height(), trailing_->sizeHint().height()));
        trailing_->setGeometry(width() - hint.width(), (height() - hint.height()) / 2, hint.width(), hint.height());
    }
}

// Draws the size, weight and share columns and the bar; the ship and set-by columns are child
// widgets placed in resizeEvent(). Each text is elided to its own cell.
void SpawnTableRow::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const HalyxColorScheme& scheme = controlThemeData(this).colorScheme;
    painter.setPen(scheme.onSurface);
    const auto cellText = [&](const QRect& cell, const QString& text) {
        painter.drawText(cell, Qt::AlignLeft | Qt::AlignVCenter,
                         fontMetrics().elidedText(text, Qt::ElideRight, cell.width()));
    };
    cellText(cellRect(1), size_);
    cellText(cellRect(2), weight_);
    const QRect share = cellRect(3);
    cellText(share, share_);
    // A fraction of 0 draws no track either, so such a row shows its percentage alone.
    if (barFraction_ > 0) {
        // A faint track and, from the left, the primary colour over the fraction of the width.
        const int left = share.x() + fontMetrics().horizontalAdvance(share_) + 6;
        // QRect::right() is the last pixel inside, hence the + 1. In a cell from 184 to 284 with a
        // text 40 wide, the bar starts at 184 + 40 + 6 = 230 and is 54 wide; a fraction of 0.5
        // fills 27 of it. The track is at least 20 wide, however little of the cell is left.
        const int width = std::max(20, share.right() + 1 - left);
        const QRectF track(left, share.center().y() - 1, width, 4);
        painter.fillRect(track, colorWithOpacity(scheme.onSurface, 0.12));
        painter.fillRect(QRectF(track.x(), track.y(), track.width() * barFraction_, track.height()), scheme.primary);
    }
}

// Wraps a group row and its variants in an expansion tile. The expanded flag sets the starting
// state; later changes reach the caller through the callback, by which buildGroup() records the
// state and measures the height again.
SpawnShipGroupView::SpawnShipGroupView(QWidget* groupRow, QList<QWidget*> variantRows, bool expanded,
                                       std::function<void(bool)> onExpansionChanged, QWidget* parent)
    : QWidget(parent), groupRow_(groupRow) {
    setObjectName(QStringLiteral("spawnShipGroup"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    HalyxExpansionTile::Options options;
    options.titleWidget = groupRow;
    options.children = std::move(variantRows);
    options.initiallyExpanded = expanded;
    options.onExpansionChanged = std::move(onExpansionChanged);
    // The header's left margin in buildTable() repeats this 4, so the two change together.
    // Variants are indented further by the padding below.
    options.tilePadding = QMargins(4, 0, 4, 0);
    options.childrenPadding = QMargins(16, 0, 4, 4);
    tile_ = new HalyxExpansionTile(std::move(options));
    column->addWidget(tile_);
}

// Builds the content at once, except that a table with entries follows one event-loop turn later.
SpawnWeightsView::SpawnWeightsView(ProviderContainer& container, QList<Faction> factions, QString searchQuery,
                                   QWidget* parent)
    : QWidget(parent), container_(container), factions_(std::move(factions)), query_(std::move(searchQuery)) {
    setObjectName(QStringLiteral("spawnWeightsView"));
    column_ = new QVBoxLayout(this);
    column_->setContentsMargins(8, 4, 8, 4);
    column_->setSpacing(6);
    rebuild();
}

// Lists the groups that have widgets at the moment, those near the viewport, not all the groups of
// the table.
QList<SpawnShipGroupView*> SpawnWeightsView::groupViews() const {
    QList<SpawnShipGroupView*> views;
    views.reserve(qsizetype(built_.size()));
    for (const auto& [index, view] : built_) views.append(view);
    return views;
}

// Empty when there is no table or the index is out of range. Like buildGroup(), it relies on each
// group having at least one entry.
QString SpawnWeightsView::groupHullId(int index) const {
    if (!table_ || index < 0 || index >= table_->groups.size()) return {};
    return table_->groups.at(index).entries.first().hullId;
}

// Subscribes until the next rebuild(), which clears watched_. The new value is ignored: the
// scheduled work reads the providers again. Reach::rows renews the row widgets, anything else
// renews the whole view. The QPointer makes a late call harmless once the view is gone.
template <class P>
void SpawnWeightsView::watch(const P& provider, Reach reach) {
    QPointer<SpawnWeightsView> self(this);
    watched_.push_back(container_.listen(provider, [self, reach](const auto&) {
        if (!self) return;
        if (reach == Reach::rows) self->scheduleRowRefresh();
        else
            self->scheduleRebuild();
    }));
}

// Joins all changes of one turn into a single rebuild. Waiting for the timer also matters because
// rebuild() clears watched_: run straight from a listener, it would drop the very subscription
// that is calling it.
void SpawnWeightsView::scheduleRebuild() {
    if (rebuildScheduled_) return;
    rebuildScheduled_ = true;
    QTimer::singleShot(0, this, [this] {
        // Cleared before the visibility test, so a change that comes while the view is hidden can
        // be scheduled again.
        rebuildScheduled_ = false;
        if (!isVisible()) {
            rebuildWhenShown_ = true;
            return;
        }
        rebuild();
    });
}

// Does the work put off while hidden. A rebuild reads everything anew, so it also settles a
// waiting row refresh and goes first.
void SpawnWeightsView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (rebuildWhenShown_) {
        rebuildWhenShown_ = false;
        refreshWhenShown_ = false;
        rebuild();
    } else if (refreshWhenShown_) {
        refreshWhenShown_ = false;
        refreshRows();
    }
}

// Joins several late lists into one refresh and gives way to a rebuild. The test is repeated in
// the timer, as a rebuild may have been scheduled after this refresh was; it will read the same
// lists itself.
void SpawnWeightsView::scheduleRowRefresh() {
    if (refreshScheduled_ || rebuildScheduled_) return;
    refreshScheduled_ = true;
    QTimer::singleShot(0, this, [this] {
        refreshScheduled_ = false;
        if (rebuildScheduled_) return;
        // A kept view that another one hides takes the lists once shown again.
        if (!isVisible()) {
            refreshWhenShown_ = true;
            return;
        }
        refreshRows();
    });
}

// Finds the file behind an entry's weight, or nothing if the entry has no attribution or no such
// file exists. Default roles look the file up by attribution; other origins try the faction's
// sources of that name. With a source folder "/mods/a" and the merge key "pirates", the candidate
// is "/mods/a/data/world/factions/pirates.faction", in the platform's separators. An isFile given
// by the caller replaces the check on disk.
std::optional<QString> SpawnWeightsView::fileThatSetWeight(const SpawnWeightEntry& entry, const Faction& faction,
                                                           const SharedShipRoles& roles,
                                                           const std::optional<QString>& gameCoreFolder,
                                                           const SpawnWeightFiles::IsFile& isFile) {
    const auto exists = [&isFile](const QString& path) { return isFile ? isFile(path) : QFileInfo(path).isFile(); };
    if (!entry.attribution) return std::nullopt;
    // This branch returns in each case: a default weight is never looked for in a faction file. A
    // name the map lacks gives an empty string, which counts as no file.
    if (entry.origin == WeightOrigin::defaultShipRoles) {
        if (!roles) return std::nullopt;
        const QString file = roles->files.value(*entry.attribution);
        if (file.isEmpty() || !exists(file)) return std::nullopt;
        return file;
    }
    // Several sources may bear the same name. One without a folder or without the file is passed
    // over, and the first whose file exists is taken.
    for (const FactionSource& source : faction.sources) {
        if (source.name != *entry.attribution) continue;
        const std::optional<QString> folder = Faction::sourceFolder(source, gameCoreFolder);
        if (!folder) continue;
        const QString candidate = QDir::toNativeSeparators(*folder + QStringLiteral("/data/world/factions/") +
                                                           faction.mergeKey + QStringLiteral(".faction"));
        if (exists(candidate)) return candidate;
    }
    return std::nullopt;
}

// Looks each key up once, however many entries share it: 300 entries attributed to one name
// through faction files cost one search, not 300. A search that finds nothing is stored too, so it
// isn't repeated for the next entry.
SpawnWeightFiles::SpawnWeightFiles(const QList<SpawnShipGroup>& groups, const Faction& faction,
                                   const SharedShipRoles& roles, const std::optional<QString>& gameCoreFolder,
                                   const IsFile& isFile) {
    for (const SpawnShipGroup& group : groups) {
        for (const SpawnWeightEntry& entry : group.entries) {
            const std::optional<Key> key = keyOf(entry);
            if (!key || files_.contains(*key)) continue;
            files_.emplace(*key, SpawnWeightsView::fileThatSetWeight(entry, faction, roles, gameCoreFolder, isFile));
        }
    }
}

// The same name can stand behind default roles and behind a faction file, so the flag keeps the
// two apart. The other origins share one key because fileThatSetWeight() treats them alike. No
// attribution means no key.
std::optional<SpawnWeightFiles::Key> SpawnWeightFiles::keyOf(const SpawnWeightEntry& entry) {
    if (!entry.attribution) return std::nullopt;
    return Key{entry.origin == WeightOrigin::defaultShipRoles, *entry.attribution};
}

// Gives nothing alike for an entry without attribution, a key that was never looked up and a
// search that found no file.
std::optional<QString> SpawnWeightFiles::of(const SpawnWeightEntry& entry) const {
    const std::optional<Key> key = keyOf(entry);
    if (!key) return std::nullopt;
    const auto found = files_.find(*key);
    return found == files_.end() ? std::nullopt : found->second;
}

// Throws the old content away and builds for the present choices. State goes first: with table_
// and the groups' pointers empty, a timer or resize that comes before the new table finds nothing
// to place. The paths that end early, with a message or a spinner, leave them empty. Raising
// builds_ tells a table still queued by an earlier run that it is out of date.
void SpawnWeightsView::rebuild() {
    ++builds_;
    rebuildWhenShown_ = false;
    refreshWhenShown_ = false;
    // Each run subscribes anew below; without this the listeners would pile up, one set per
    // rebuild.
    watched_.clear();
    built_.clear();
    heights_.clear();
    tops_.clear();
    // Open groups are remembered by index, which may mean another ship in the next table.
    expanded_.clear();
    groupsArea_ = nullptr;
    groupsBody_ = nullptr;
    table_.reset();
    shownFaction_.reset();
    shownRole_.clear();
    // takeAt() hands over the layout item but does not delete its widget, so both are dealt with
    // here. The widget is hidden at once because deleteLater() waits for the event loop, and it
    // would show among the new ones until then.
    while (QLayoutItem* item = column_->takeAt(0)) {
        if (QWidget* widget = item->widget()) {
            widget->hide();
            widget->deleteLater();
        }
        delete item;
    }

    // A notification counts if it changes one of the three choices kept in builtFor_; others leave
    // the view, its scroll position and its open groups alone.
    QPointer<SpawnWeightsView> self(this);
    watched_.push_back(container_.listen(factionViewerControllerProvider, [self](const FactionViewerState& next) {
        if (self &&
            self->builtFor_ != Choices{next.onlyEnabledMods, next.persisted.spawnFactionKey, next.persisted.spawnRole})
            self->scheduleRebuild();
    }));
    const FactionViewerState& state = container_.read(factionViewerControllerProvider);
    builtFor_ = Choices{state.onlyEnabledMods, state.persisted.spawnFactionKey, state.persisted.spawnRole};
    if (factions_.isEmpty()) {
        column_->addWidget(centredMessage(appText("factionsPage.noFactions"_msg), this, "spawnNoFactions"), 1);
        return;
    }
    const bool onlyEnabled = state.onlyEnabledMods;
    // Subscribed before the early return below, so the spinner gives way to the table once the
    // weights are ready.
    watch(spawnWeightsReadyProvider(onlyEnabled));
    const auto calculating = [this] {
        auto* box = new QWidget;
        box->setObjectName(QStringLiteral("spawnCalculating"));
        auto* column = new QVBoxLayout(box);
        column->addStretch(1);
        auto* spinner = new ThemedCircularProgressIndicator(std::nullopt, 3);
        spinner->setFixedSize(24, 24);
        column->addWidget(spinner, 0, Qt::AlignHCenter);
        QLabel* text = plainLabel(appText("factionsPage.spawn.calculating"_msg), this, true);
        text->setAlignment(Qt::AlignCenter);
        column->addWidget(text);
        column->addStretch(1);
        column_->addWidget(box, 1);
    };
    if (!container_.read(spawnWeightsReadyProvider(onlyEnabled))) {
        calculating();
        return;
    }

    // The first faction stands in when no key is stored or the stored key matches none of the
    // list. The stored choice itself is not changed.
    const Faction* faction = &factions_.first();
    if (state.persisted.spawnFactionKey) {
        for (const Faction& candidate : factions_) {
            if (candidate.mergeKey == *state.persisted.spawnFactionKey) {
                faction = &candidate;
                break;
            }
        }
    }
    // Read before listening, so that the listener has the values now shown to compare with. It
    // holds them by shared pointer, which keeps them alive for that.
    const auto& weightsProvider = factionSpawnWeightsProvider(faction->mergeKey, onlyEnabled);
    const std::shared_ptr<const FactionSpawnWeights> weights = container_.read(weightsProvider);
    // Weights worked out again to the same values (a list that arrived late) keep the table,
    // its open groups and where it was scrolled.
    watched_.push_back(
        container_.listen(weightsProvider, [self, weights](const std::shared_ptr<const FactionSpawnWeights>& next) {
            if (!self || (weights && next && *weights == *next)) return;
            self->scheduleRebuild();
        }));
    // The listener is already in place: with no weights held, the comparison above can't succeed,
    // so the next notification schedules a rebuild.
    if (!weights) {
        calculating();
        return;
    }
    shownFaction_ = *faction;
    // The role shown may differ from the one stored; buildPickers() then adds a note naming both.
    shownRole_ = resolveDisplayRole(state.persisted.spawnRole, *weights);
    // A role without a list gives a null pointer, treated here as an empty list, which leads to
    // the message instead of a table.
    const QList<SpawnWeightEntry>* found = weights->role(shownRole_);
    const QList<SpawnWeightEntry> entries = found ? *found : QList<SpawnWeightEntry>{};

    column_->addWidget(buildPickers(*faction, *weights, state.persisted.spawnRole));
    if (entries.isEmpty()) {
        const std::optional<QString> fallback = weights->fallbacks.value(shownRole_);
        const QString text = fallback ? appText("factionsPage.spawn.emptyRoleFallback"_msg)
                                            .arg(prettyRoleName(shownRole_), prettyRoleName(*fallback))
                                      : appText("factionsPage.spawn.emptyRole"_msg).arg(prettyRoleName(shownRole_));
        column_->addWidget(centredMessage(text, this, "spawnEmptyRole"), 1);
    } else {
        // The table comes a turn after the pickers, so opening the view never holds the window
        // for both.
        auto* slot = new QWidget;
        slot->setObjectName(QStringLiteral("spawnTableSlot"));
        auto* slotColumn = new QVBoxLayout(slot);
        slotColumn->setContentsMargins(0, 0, 0, 0);
        column_->addWidget(slot, 1);
        QPointer<QWidget> host(slot);
        // The slot is the timer's context, so the call lapses if the slot is destroyed first. The
        // faction and entries are captured by value, since the local list is gone by the time this
        // runs.
        QTimer::singleShot(0, slot, [this, host, build = builds_, faction = *faction, entries, onlyEnabled] {
            // A view built again since drops the old slot later: it must not take the table.
            if (host && build == builds_) host->layout()->addWidget(buildTable(faction, entries, onlyEnabled));
        });
    }
    // Added in this turn, before the table exists. The slot or message above takes all spare
    // height, which holds the footer at the bottom.
    column_->addWidget(buildFooter(weights->summary));
}

// Makes the faction and role pickers, an optional note and the share bar. A pick changes nothing
// here directly: it goes to the controller, whose new state reaches the listener in rebuild(), and
// that builds the view again. The requested role is the stored one, while shownRole_ is the one
// resolved from it.
QWidget* SpawnWeightsView::buildPickers(const Faction& faction, const FactionSpawnWeights& weights,
                                        const QString& requested) {
    auto* row = new QWidget;
    row->setObjectName(QStringLiteral("spawnPickers"));
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    QPointer<SpawnWeightsView> self(this);

    layout->addWidget(plainLabel(appText("factionsPage.spawn.faction"_msg), this));
    QList<DropdownEntry<QString>> factionEntries;
    factionEntries.reserve(factions_.size());
    for (const Faction& listed : factions_) factionEntries.append({listed.displayName, listed.mergeKey});
    auto* factionPicker = new HalyxDropdownMenu<QString>(factionEntries, faction.mergeKey, [self](const QString& key) {
        if (self) self->container_.notifier(factionViewerControllerProvider).setSpawnFaction(key);
    });
    factionPicker->setObjectName(QStringLiteral("spawnFactionPicker"));
    layout->addWidget(factionPicker);

    layout->addWidget(plainLabel(appText("factionsPage.spawn.role"_msg), this));
    QStringList roles;
    for (const auto& [role, entries] : weights.byRole) roles.append(role);
    roles = sortRoles(roles);
    QList<DropdownEntry<QString>> roleEntries;
    for (const QString& role : roles) roleEntries.append({prettyRoleName(role), role});
    // Falls back to the first role in sorted order if the shown one isn't listed, and to no
    // selection if there are no roles.
    const std::optional<QString> selectedRole = roles.contains(shownRole_)
                                                    ? std::optional(shownRole_)
                                                    : (roles.isEmpty() ? std::nullopt : std::optional(roles.first()));
    auto* rolePicker = new HalyxDropdownMenu<QString>(roleEntries, selectedRole, [self](const QString& role) {
        if (self) self->container_.notifier(factionViewerControllerProvider).setSpawnRole(role);
    });
    rolePicker->setObjectName(QStringLiteral("spawnRolePicker"));
    layout->addWidget(rolePicker);

    // The note takes the spare width when a different role is shown from the one asked for;
    // otherwise a stretch does. Either way the share bar stays at the right.
    if (shownRole_ != requested) {
        TextHalyx* note = elidedText(
            appText("factionsPage.spawn.fallbackNote"_msg).arg(prettyRoleName(requested), prettyRoleName(shownRole_)));
        note->setObjectName(QStringLiteral("spawnFallbackNote"));
        QFont font = note->font();
        font.setItalic(true);
        font = scaledFont(font, 0.85);
        note->setFont(font);
        note->setTextColor(controlThemeData(this).colorScheme.onSurfaceVariant);
        layout->addWidget(note, 1);
    } else {
        layout->addStretch(1);
    }
    auto* bar = new VanillaShareBar(container_, weights.summary, 8, faction.factionColor(), faction.displayName, true);
    bar->setObjectName(QStringLiteral("spawnShareBar"));
    bar->setFixedWidth(220);
    layout->addWidget(bar);
    return row;
}

// Builds legend, header and scroll area, then sets up the positions that placeGroups() works from.
// The order counts: table_ must be filled before the first group is built, and that group must be
// measured before heights_ and tops_ can be.
QWidget* SpawnWeightsView::buildTable(const Faction& faction, const QList<SpawnWeightEntry>& entries,
                                      bool onlyEnabled) {
    // Summed over all entries of the role, before the search text is applied, so searching doesn't
    // change the shares: a ship of weight 30 in a role of 100 still shows 30% when it is the one
    // match.
    const double total = spawnWeightSum(entries);
    const QList<SpawnShipGroup> groups = spawnShipGroups(entries, query_);
    // Returns before the watches below: with no rows there is nothing for a late list to renew.
    if (groups.isEmpty()) return centredMessage(appText("factionsPage.spawn.noShips"_msg), this, "spawnNoShips");

    // These feed the rows alone: when one arrives late the rows in view are built again.
    watch(shipsByHullIdProvider, Reach::rows);
    watch(GameFolderChain::gameCoreFolder, Reach::rows);
    watch(mergedShipRolesProvider(onlyEnabled), Reach::rows);
    watch(shipSystemsByIdProvider, Reach::rows);
    watch(weaponsByIdProvider(onlyEnabled), Reach::rows);
    watch(hullmodsByIdProvider, Reach::rows);

    auto* table = new QWidget;
    table->setObjectName(QStringLiteral("spawnTable"));
    auto* column = new QVBoxLayout(table);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    // Looks at the first entry of each group, the same one buildGroup() takes the star from, so
    // the legend appears exactly when some group has a star.
    const bool anyPriority = std::any_of(groups.begin(), groups.end(), [](const SpawnShipGroup& group) {
        return !group.entries.isEmpty() && group.entries.first().isPriority;
    });
    if (anyPriority) {
        auto* legend = new QWidget;
        legend->setObjectName(QStringLiteral("spawnPriorityLegend"));
        auto* row = new QHBoxLayout(legend);
        row->setContentsMargins(0, 0, 0, 0);
        auto* star = new QLabel;
        star->setPixmap(
            halyxIcon(QStringLiteral("star"), controlThemeData(this).colorScheme.primary, 16).pixmap(16, 16));
        row->addWidget(star);
        row->addWidget(plainLabel(appText("factionsPage.spawn.priorityLegend"_msg), this, true, 0.85), 1);
        column->addWidget(legend);
    }

    auto* header = new QWidget;
    header->setObjectName(QStringLiteral("spawnHeader"));
    auto* headerRow = new QHBoxLayout(header);
    // The groups' arrow and indent sit left and right of the rows: the header keeps the same.
    headerRow->setContentsMargins(4, 0, 4 + 20 + 12, 0);
    // Equal to cellSpacing, the gap the rows leave between the same columns.
    headerRow->setSpacing(8);
    headerRow->addWidget(headerCell(appText("factionsPage.spawn.ship"_msg), std::nullopt, this), columnFlex[0]);
    headerRow->addWidget(headerCell(appText("factionsPage.spawn.size"_msg), std::nullopt, this), columnFlex[1]);
    headerRow->addWidget(
        headerCell(appText("factionsPage.spawn.weight"_msg), appText("factionsPage.spawn.weightTooltip"_msg), this),
        columnFlex[2]);
    headerRow->addWidget(
        headerCell(appText("factionsPage.spawn.share"_msg), appText("factionsPage.spawn.shareTooltip"_msg), this),
        columnFlex[3]);
    headerRow->addWidget(
        headerCell(appText("factionsPage.spawn.setBy"_msg), appText("factionsPage.spawn.setByTooltip"_msg), this),
        columnFlex[4]);
    column->addWidget(header);

    groupsArea_ = new QScrollArea;
    groupsArea_->setObjectName(QStringLiteral("spawnGroups"));
    groupsArea_->setWidgetResizable(true);
    groupsArea_->setFrameShape(QFrame::NoFrame);
    groupsArea_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Groups sit where their tops say, not in a layout: laying out thousands of rows is what
    // a long table must not do.
    groupsBody_ = new QWidget;
    groupsBody_->setObjectName(QStringLiteral("spawnGroupsBody"));
    groupsArea_->setWidget(groupsBody_);
    // A resize of the body changes the width of the groups, and one of the viewport changes how
    // many are in range. Such events may come before the positions are set up; placeGroups() then
    // returns at once.
    groupsBody_->installEventFilter(this);
    groupsArea_->viewport()->installEventFilter(this);
    column->addWidget(groupsArea_, 1);

    // Row data starts empty and is filled by readRowData(), which writes into this table and so
    // needs it in place.
    table_ = Table{groups, total, faction, onlyEnabled, {}, std::nullopt, {}, {}, {}};
    readRowData();
    QPointer<SpawnWeightsView> self(this);
    connect(groupsArea_->verticalScrollBar(), &QScrollBar::valueChanged, this, [self] {
        if (self) self->placeGroups();
    });
    // The first group, built now, gives every collapsed group's height.
    SpawnShipGroupView* first = buildGroup(0);
    // No group is open after a rebuild, so this is a collapsed height. At least 1, because groups
    // of height 0 would all start at the same place, and a range covering that place would take in
    // the entire table.
    collapsedHeight_ = std::max(1, first->sizeHint().height());
    // Every group is given this height until it is built and measured. tops_ has one entry more
    // than heights_: three groups of 36 give 0, 36, 72 and 108, the last being the height of the
    // body.
    heights_.assign(size_t(groups.size()), collapsedHeight_);
    tops_.assign(size_t(groups.size()) + 1, 0);
    for (size_t index = 0; index < heights_.size(); ++index) tops_[index + 1] = tops_[index] + heights_[index];
    groupsBody_->setFixedHeight(tops_.back());
    placeGroups();
    return table;
}

// Takes the present state of the lists that feed the rows. A value not there yet leaves its field
// empty, and the rows do without it until a watch brings a refresh. The files come last, as their
// search needs the roles and the core folder read just above.
void SpawnWeightsView::readRowData() {
    const bool onlyEnabled = table_->onlyEnabled;
    const auto& core = container_.read(GameFolderChain::gameCoreFolder);
    const auto& roles = container_.read(mergedShipRolesProvider(onlyEnabled));
    table_->roles = roles.valueOrNull() ? *roles.valueOrNull() : SharedShipRoles{};
    table_->gameCoreFolder = core.valueOrNull() ? *core.valueOrNull() : std::nullopt;
    table_->ships = container_.read(shipsByHullIdProvider);
    table_->tooltipData =
        SpawnShipTooltipData{container_.read(shipSystemsByIdProvider),
                             container_.read(weaponsByIdProvider(onlyEnabled)), container_.read(hullmodsByIdProvider)};
    table_->files = SpawnWeightFiles(table_->groups, table_->faction, table_->roles, table_->gameCoreFolder);
}

// Renews the row widgets but keeps groups, heights_, tops_ and expanded_, so the table stays where
// it was scrolled with the same groups open. Does nothing while a message or spinner is shown.
void SpawnWeightsView::refreshRows() {
    if (!table_ || !groupsBody_) return;
    readRowData();
    dropBuiltGroups();
    placeGroups();
}

// Hidden at once, since deletion waits for the event loop and the new groups go to the same places
// in the same body.
void SpawnWeightsView::dropBuiltGroups() {
    for (const auto& [index, view] : built_) {
        view->hide();
        view->deleteLater();
    }
    built_.clear();
}

// Reacts to the resize but doesn't consume it: the event goes on to its widget as usual.
bool SpawnWeightsView::eventFilter(QObject* watched, QEvent* event) {
    if (groupsArea_ && (watched == groupsBody_ || watched == groupsArea_->viewport()) &&
        event->type() == QEvent::Resize)
        placeGroups();
    return QWidget::eventFilter(watched, event);
}

// Changes one height and moves all groups after it. With three groups of 36, giving index 1 a
// height of 96 turns the tops 0, 36, 72, 108 into 0, 36, 132, 168. The flag tells placeGroups()
// that positions already handed out in this pass may be stale.
void SpawnWeightsView::setGroupHeight(int index, int height) {
    if (heights_[size_t(index)] == height) return;
    heights_[size_t(index)] = height;
    heightsChanged_ = true;
    for (size_t next = size_t(index); next < heights_.size(); ++next) tops_[next + 1] = tops_[next] + heights_[next];
    groupsBody_->setFixedHeight(tops_.back());
}

// Brings the widgets in line with the scroll position. placing_ stops re-entry: building a group
// can change the body's height, whose resize event comes back here through eventFilter().
void SpawnWeightsView::placeGroups() {
    if (!table_ || !groupsBody_ || tops_.empty() || placing_) return;
    placing_ = true;
    // Set once for all passes together, so repeated placing doesn't build more than groupsPerTurn
    // groups in one call.
    budget_ = groupsPerTurn;
    // A group measured while built moves those below it: place again until the heights hold.
    for (int pass = 0; pass < 4; ++pass) {
        heightsChanged_ = false;
        placeGroupsOnce();
        if (!heightsChanged_) break;
    }
    placing_ = false;
}

// One pass: find the range, drop what lies outside it, then place or build the rest. With groups
// of 36, an offset of 720 and a viewport of 360, the range is 600 to 1200: groups 16 to 33. Group
// 20 is the first in view, so 20 to 33 come first and 16 to 19 after them; at six a turn the 18
// groups take three turns.
void SpawnWeightsView::placeGroupsOnce() {
    const int width = groupsBody_->width();
    const int offset = groupsArea_->verticalScrollBar()->value();
    const int top = offset - buildMargin;
    const int bottom = offset + groupsArea_->viewport()->height() + buildMargin;
    // The first group whose bottom lies below the top of the range, then on while they start
    // above its bottom.
    const auto firstAfter = std::upper_bound(tops_.begin() + 1, tops_.end(), top);
    // The search starts at tops_[1], the bottom of group 0, so the index less one is the group
    // itself. A range starting above the table gives 0; one starting below it gives the number of
    // groups, and nothing is placed.
    const int first = int(firstAfter - tops_.begin()) - 1;
    int last = first;
    while (last < int(heights_.size()) && tops_[size_t(last)] < bottom) ++last;
    // Dropping a widget loses no state: expanded_ and heights_ remember the group, and
    // buildGroup() restores it. Deletion is put off because this can run from a click inside one
    // of these tiles.
    for (auto it = built_.begin(); it != built_.end();) {
        if (it->first < first || it->first >= last) {
            it->second->hide();
            it->second->deleteLater();
            it = built_.erase(it);
        } else {
            ++it;
        }
    }
    // The same search without the margin, for the first group really in view.
    const int shownFirst = int(std::upper_bound(tops_.begin() + 1, tops_.end(), offset) - tops_.begin()) - 1;
    bool more = false;
    // The groups in view first, from the top, then those of the margins.
    QList<int> order;
    order.reserve(last - first);
    for (int index = std::max(first, shownFirst); index < last; ++index) order.append(index);
    for (int index = first; index < std::max(first, shownFirst); ++index) order.append(index);
    for (const int index : order) {
        auto found = built_.find(index);
        SpawnShipGroupView* view = nullptr;
        if (found != built_.end()) {
            view = found->second;
        } else if (budget_ > 0) {
            --budget_;
            view = buildGroup(index);
        } else {
            more = true;
            continue;
        }
        // Position and height are read after buildGroup(), which may just have changed them.
        // Groups placed earlier in the pass can be off by then, which the next pass puts right.
        view->setGeometry(0, tops_[size_t(index)], width, heights_[size_t(index)]);
        view->show();
    }
    // One timer at most is waiting. Its call starts with a new budget, and the chain ends once the
    // whole range has widgets.
    if (more && !placeScheduled_) {
        placeScheduled_ = true;
        QTimer::singleShot(0, this, [this] {
            placeScheduled_ = false;
            placeGroups();
        });
    }
}

// Makes the widget for one group and enters it in built_. The index must be valid and have no
// widget yet, since the entry would be overwritten without the old one being dropped. The table
// and groupsBody_ must exist.
SpawnShipGroupView* SpawnWeightsView::buildGroup(int index) {
    const Table& table = *table_;
    const SpawnShipGroup& group = table.groups.at(index);
    // The first entry speaks for the ship: its name, size, priority and hull id are taken for the
    // group.
    const SpawnWeightEntry& first = group.entries.first();
    SpawnTableRow::Parts parts;
    parts.isGroup = true;
    parts.name = first.displayName;
    parts.size = prettySize(first.hullSize);
    parts.weight = group.sum;
    parts.total = table.total;
    parts.setBy = group.setBy;
    parts.isPriority = first.isPriority;
    parts.barFraction = group.barFraction;
    if (table.ships) {
        const auto ship = table.ships->constFind(first.hullId);
        if (ship != table.ships->cend()) parts.ship = &*ship;
    }
    auto* groupRow = new SpawnTableRow(container_, parts, nullptr, &table.tooltipData);
    QList<QWidget*> variants;
    for (const SpawnWeightEntry& entry : group.entries) {
        SpawnTableRow::Parts variant;
        variant.name = entry.variantId;
        variant.weight = entry.weight;
        // Variants are measured against the whole role, not their ship: in a total of 40, variants
        // of weight 3 and 1 show 7.5% and 2.5%, and a group sum of 4 shows 10%.
        variant.total = table.total;
        variant.setBy = entry.attribution.value_or(appText("factions.spawn.unknown"_msg));
        // Each variant gets a slot, empty if no file was found, because cellRect() takes the
        // trailing width off the columns; a row without one would have wider columns than its
        // neighbours.
        QWidget* slot = nullptr;
        if (const std::optional<QString> file = table.files.of(entry)) {
            auto* open = new QToolButton;
            open->setObjectName(QStringLiteral("spawnOpenFile"));
            open->setAutoRaise(true);
            open->setIcon(halyxIcon(QStringLiteral("open-in-new"), controlThemeData(this).iconColor, 16));
            open->setProperty("file", *file);
            MovingTooltip::text(open, appText("factionsPage.spawn.openFile"_msg).arg(*file));
            QPointer<QWidget> host(this);
            // The button is the connection's context, so the handler goes with it. The path is a
            // copy, as readRowData() may replace the files while the button is still there.
            connect(open, &QToolButton::clicked, open,
                    [host, path = *file] { openLocalPathOrExplain(host, path, "factionsPage.fileMissing"_msg); });
            slot = open;
        } else {
            slot = new QWidget;
        }
        slot->setFixedWidth(openButtonWidth);
        variants.append(new SpawnTableRow(container_, variant, slot));
    }
    QPointer<SpawnWeightsView> self(this);
    // Records the new state first, so it survives the widget being dropped and built again. Then
    // the group is measured, those below are moved and the range is filled anew: closing a tall
    // group can bring others into view.
    auto* view = new SpawnShipGroupView(groupRow, variants, expanded_.contains(index), [self, index](bool expanded) {
        if (!self) return;
        if (expanded) self->expanded_.insert(index);
        else
            self->expanded_.remove(index);
        const auto found = self->built_.find(index);
        if (found == self->built_.end()) return;
        // Brings the layout up to date before its size hint is read; a stale hint would leave a
        // gap or an overlap below the group.
        found->second->layout()->activate();
        self->setGroupHeight(index, found->second->sizeHint().height());
        self->placeGroups();
    });
    view->setParent(groupsBody_);
    view->setProperty("hullId", first.hullId);
    built_[index] = view;
    // An expanded group comes back at its own height.
    if (!heights_.empty()) {
        // Skipped for the first group of a new table, when heights_ is still empty and
        // buildTable() does the measuring. Afterwards a group that is open, or whose hint differs
        // from the common height, moves those below it.
        view->layout()->activate();
        const int height = view->sizeHint().height();
        if (expanded_.contains(index) || height != collapsedHeight_) setGroupHeight(index, height);
    }
    return view;
}

// Adds the number of skipped items to the text when there is at least one. The tooltip is set on
// the whole footer, not on the label alone.
QWidget* SpawnWeightsView::buildFooter(const FactionSpawnSummary& summary) {
    auto* footer = new QWidget;
    footer->setObjectName(QStringLiteral("spawnFooter"));
    auto* row = new QHBoxLayout(footer);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    auto* icon = new QLabel;
    icon->setPixmap(halyxIcon(QStringLiteral("info-outline"), controlThemeData(this).colorScheme.onSurfaceVariant, 16)
                        .pixmap(16, 16));
    row->addWidget(icon);
    QString text = appText("factionsPage.spawn.footer"_msg);
    if (summary.skipped >= 1) text += appText("factionsPage.spawn.skipped"_msg).arg(summary.skipped);
    QLabel* label = plainLabel(text, this, true, 0.85, true);
    label->setObjectName(QStringLiteral("spawnFooterText"));
    row->addWidget(label, 1);
    MovingTooltip::text(footer, appText("factionsPage.spawn.footerTooltip"_msg));
    return footer;
}

#include "moc_spawn_weights_view.cpp"
