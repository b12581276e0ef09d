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

// Built per screenful as the list scrolls.
constexpr int groupsPerBatch = 30;
constexpr int openButtonWidth = 28;
constexpr int columnFlex[] = {4, 2, 2, 2, 3};

QLabel* plainLabel(const QString& text, QWidget* owner, bool muted = false, double scale = 1.0, bool italic = false) {
    const HalyxColorScheme& scheme = controlThemeData(owner).colorScheme;
    return factionPlainLabel(text, muted ? scheme.onSurfaceVariant : scheme.onSurface, scale, italic);
}

TextHalyx* elidedText(const QString& text) {
    auto* label = new TextHalyx(text);
    label->setMaxLines(1);
    label->setOverflow(Qt::ElideRight);
    return label;
}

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

// A faint track and, from the left, the primary colour over the fraction of the width.
class ShareFillBar final : public QWidget {
public:
    explicit ShareFillBar(double fraction) : fraction_(std::clamp(fraction, 0.0, 1.0)) {
        setObjectName(QStringLiteral("spawnShareBar"));
        setFixedHeight(4);
        setMinimumWidth(20);
        setProperty("fraction", fraction_);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        const HalyxColorScheme& scheme = controlThemeData(this).colorScheme;
        painter.fillRect(rect(), colorWithOpacity(scheme.onSurface, 0.12));
        painter.fillRect(QRectF(0, 0, width() * fraction_, height()), scheme.primary);
    }

private:
    double fraction_;
};

struct RowParts {
    bool isGroup = false;
    QString name;
    QString setBy;
    QString size;
    double total = 0;
    double weight = 0;
    double barFraction = 0;
    bool isPriority = false;
    const Ship* ship = nullptr;
};

QWidget* tableRow(ProviderContainer& container, const RowParts& parts, QWidget* trailing, QWidget* owner,
                  const SpawnShipTooltipData* tooltipData = nullptr) {
    auto* row = new QWidget;
    row->setObjectName(parts.isGroup ? QStringLiteral("spawnGroupRow") : QStringLiteral("spawnVariantRow"));
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 2, 0, 2);
    layout->setSpacing(8);
    QFont font = row->font();
    font.setWeight(parts.isGroup ? QFont::DemiBold : QFont::Normal);
    row->setFont(font);

    auto* shipCell = new QWidget;
    auto* shipRow = new QHBoxLayout(shipCell);
    shipRow->setContentsMargins(0, 0, 0, 0);
    shipRow->setSpacing(4);
    if (parts.isPriority) {
        auto* star = new QLabel;
        star->setObjectName(QStringLiteral("spawnPriorityStar"));
        star->setPixmap(
            halyxIcon(QStringLiteral("star"), controlThemeData(owner).colorScheme.primary, 16).pixmap(16, 16));
        MovingTooltip::text(star, appText("factionsPage.spawn.priorityTooltip"_msg));
        shipRow->addWidget(star);
    }
    if (parts.ship) {
        ShipBlueprintView* thumb = ShipBlueprintView::minimal(container, *parts.ship, 32, false);
        thumb->setObjectName(QStringLiteral("spawnShipThumb"));
        thumb->setFixedSize(32, 32);
        shipRow->addWidget(thumb);
    }
    TextHalyx* name = elidedText(parts.name);
    name->setObjectName(QStringLiteral("spawnRowName"));
    shipRow->addWidget(name, 1);
    layout->addWidget(shipCell, columnFlex[0]);
    // The thumbnail and the name together carry the ship's card.
    if (parts.ship && tooltipData) {
        ShipCodexCard::tooltip(shipCell, container, *parts.ship, tooltipData->systems, tooltipData->weapons,
                               tooltipData->hullmods);
    }

    QLabel* size = plainLabel(parts.size, owner);
    size->setObjectName(QStringLiteral("spawnRowSize"));
    layout->addWidget(size, columnFlex[1]);
    QLabel* weight = plainLabel(trimZeros(parts.weight), owner);
    weight->setObjectName(QStringLiteral("spawnRowWeight"));
    layout->addWidget(weight, columnFlex[2]);

    auto* shareCell = new QWidget;
    auto* shareRow = new QHBoxLayout(shareCell);
    shareRow->setContentsMargins(0, 0, 0, 0);
    shareRow->setSpacing(6);
    QLabel* share = plainLabel(formatSharePercent(parts.total > 0 ? parts.weight / parts.total : 0.0), owner);
    share->setObjectName(QStringLiteral("spawnRowShare"));
    shareRow->addWidget(share);
    if (parts.barFraction > 0) shareRow->addWidget(new ShareFillBar(parts.barFraction), 1);
    else
        shareRow->addStretch(1);
    layout->addWidget(shareCell, columnFlex[3]);

    TextHalyx* setBy = elidedText(parts.setBy);
    setBy->setObjectName(QStringLiteral("spawnRowSetBy"));
    layout->addWidget(setBy, columnFlex[4]);
    if (trailing) layout->addWidget(trailing);
    return row;
}

QWidget* headerCell(const QString& text, const std::optional<QString>& tooltip, QWidget* owner) {
    QLabel* label = plainLabel(text, owner, true);
    QFont font = label->font();
    font.setBold(true);
    label->setFont(font);
    if (tooltip) MovingTooltip::text(label, *tooltip);
    return label;
}

}  // namespace

SpawnShipGroupView::SpawnShipGroupView(QWidget* groupRow, QList<QWidget*> variantRows, QWidget* parent)
    : QWidget(parent), groupRow_(groupRow) {
    setObjectName(QStringLiteral("spawnShipGroup"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    HalyxExpansionTile::Options options;
    options.titleWidget = groupRow;
    options.children = std::move(variantRows);
    options.tilePadding = QMargins(4, 0, 4, 0);
    options.childrenPadding = QMargins(16, 0, 4, 4);
    tile_ = new HalyxExpansionTile(std::move(options));
    column->addWidget(tile_);
}

SpawnWeightsView::SpawnWeightsView(ProviderContainer& container, QList<Faction> factions, QString searchQuery,
                                   QWidget* parent)
    : QWidget(parent), container_(container), factions_(std::move(factions)), query_(std::move(searchQuery)) {
    setObjectName(QStringLiteral("spawnWeightsView"));
    column_ = new QVBoxLayout(this);
    column_->setContentsMargins(8, 4, 8, 4);
    column_->setSpacing(6);
    rebuild();
}

int SpawnWeightsView::builtGroupCount() const { return int(groupViews_.size()); }

template <class P>
void SpawnWeightsView::watch(const P& provider) {
    QPointer<SpawnWeightsView> self(this);
    watched_.push_back(container_.listen(provider, [self](const auto&) {
        if (self) self->scheduleRebuild();
    }));
}

void SpawnWeightsView::scheduleRebuild() {
    if (rebuildScheduled_) return;
    rebuildScheduled_ = true;
    QTimer::singleShot(0, this, [this] {
        rebuildScheduled_ = false;
        rebuild();
    });
}

std::optional<QString> SpawnWeightsView::fileThatSetWeight(const SpawnWeightEntry& entry, const Faction& faction,
                                                           const SharedShipRoles& roles,
                                                           const std::optional<QString>& gameCoreFolder) {
    if (!entry.attribution) return std::nullopt;
    if (entry.origin == WeightOrigin::defaultShipRoles) {
        if (!roles) return std::nullopt;
        const QString file = roles->files.value(*entry.attribution);
        if (file.isEmpty() || !QFileInfo(file).isFile()) return std::nullopt;
        return file;
    }
    for (const FactionSource& source : faction.sources) {
        if (source.name != *entry.attribution) continue;
        const std::optional<QString> folder = Faction::sourceFolder(source, gameCoreFolder);
        if (!folder) continue;
        const QString candidate = QDir::toNativeSeparators(*folder + QStringLiteral("/data/world/factions/") +
                                                           faction.mergeKey + QStringLiteral(".faction"));
        if (QFileInfo(candidate).isFile()) return candidate;
    }
    return std::nullopt;
}

void SpawnWeightsView::rebuild() {
    watched_.clear();
    groupViews_.clear();
    groupsArea_ = nullptr;
    groupsColumn_ = nullptr;
    pending_.reset();
    shownFaction_.reset();
    shownRole_.clear();
    while (QLayoutItem* item = column_->takeAt(0)) {
        if (QWidget* widget = item->widget()) {
            widget->hide();
            widget->deleteLater();
        }
        delete item;
    }

    watch(factionViewerControllerProvider);
    const FactionViewerState& state = container_.read(factionViewerControllerProvider);
    if (factions_.isEmpty()) {
        column_->addWidget(centredMessage(appText("factionsPage.noFactions"_msg), this, "spawnNoFactions"), 1);
        return;
    }
    const bool onlyEnabled = state.onlyEnabledMods;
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

    const Faction* faction = &factions_.first();
    if (state.persisted.spawnFactionKey) {
        for (const Faction& candidate : factions_) {
            if (candidate.mergeKey == *state.persisted.spawnFactionKey) {
                faction = &candidate;
                break;
            }
        }
    }
    const auto& weightsProvider = factionSpawnWeightsProvider(faction->mergeKey, onlyEnabled);
    watch(weightsProvider);
    const std::shared_ptr<const FactionSpawnWeights> weights = container_.read(weightsProvider);
    if (!weights) {
        calculating();
        return;
    }
    shownFaction_ = *faction;
    shownRole_ = resolveDisplayRole(state.persisted.spawnRole, *weights);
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
        column_->addWidget(buildTable(*faction, entries, onlyEnabled), 1);
    }
    column_->addWidget(buildFooter(weights->summary));
}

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
    const std::optional<QString> selectedRole = roles.contains(shownRole_)
                                                    ? std::optional(shownRole_)
                                                    : (roles.isEmpty() ? std::nullopt : std::optional(roles.first()));
    auto* rolePicker = new HalyxDropdownMenu<QString>(roleEntries, selectedRole, [self](const QString& role) {
        if (self) self->container_.notifier(factionViewerControllerProvider).setSpawnRole(role);
    });
    rolePicker->setObjectName(QStringLiteral("spawnRolePicker"));
    layout->addWidget(rolePicker);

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

QWidget* SpawnWeightsView::buildTable(const Faction& faction, const QList<SpawnWeightEntry>& entries,
                                      bool onlyEnabled) {
    const double total = spawnWeightSum(entries);
    const QList<SpawnShipGroup> groups = spawnShipGroups(entries, query_);
    if (groups.isEmpty()) return centredMessage(appText("factionsPage.spawn.noShips"_msg), this, "spawnNoShips");

    watch(shipsByHullIdProvider);
    watch(GameFolderChain::gameCoreFolder);
    watch(mergedShipRolesProvider(onlyEnabled));
    watch(shipSystemsByIdProvider);
    watch(weaponsByIdProvider(onlyEnabled));
    watch(hullmodsByIdProvider);
    const auto& core = container_.read(GameFolderChain::gameCoreFolder);
    const auto& roles = container_.read(mergedShipRolesProvider(onlyEnabled));

    auto* table = new QWidget;
    table->setObjectName(QStringLiteral("spawnTable"));
    auto* column = new QVBoxLayout(table);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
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
    auto* body = new QWidget;
    groupsColumn_ = new QVBoxLayout(body);
    groupsColumn_->setContentsMargins(0, 0, 0, 0);
    groupsColumn_->setSpacing(0);
    groupsColumn_->addStretch(1);
    groupsArea_->setWidget(body);
    column->addWidget(groupsArea_, 1);

    pending_ = PendingGroups{
        groups,
        0,
        total,
        faction,
        roles.valueOrNull() ? *roles.valueOrNull() : SharedShipRoles{},
        core.valueOrNull() ? *core.valueOrNull() : std::nullopt,
        container_.read(shipsByHullIdProvider),
        SpawnShipTooltipData{container_.read(shipSystemsByIdProvider),
                             container_.read(weaponsByIdProvider(onlyEnabled)), container_.read(hullmodsByIdProvider)}};
    QPointer<SpawnWeightsView> self(this);
    connect(groupsArea_->verticalScrollBar(), &QScrollBar::valueChanged, this, [self](int value) {
        if (!self || !self->groupsArea_) return;
        QScrollBar* bar = self->groupsArea_->verticalScrollBar();
        if (value + bar->pageStep() >= bar->maximum() - 200) self->buildMoreGroups();
    });
    connect(groupsArea_->verticalScrollBar(), &QScrollBar::rangeChanged, this, [self](int, int maximum) {
        // Until the groups fill the view, keep building.
        if (self && self->groupsArea_ && maximum < 200)
            QTimer::singleShot(0, self, [self] {
                if (self) self->buildMoreGroups();
            });
    });
    buildMoreGroups();
    return table;
}

void SpawnWeightsView::buildMoreGroups() {
    if (!pending_ || !groupsColumn_ || pending_->next >= pending_->groups.size()) return;
    const PendingGroups& pending = *pending_;
    const int end = std::min<int>(pending.next + groupsPerBatch, int(pending.groups.size()));
    for (int index = pending.next; index < end; ++index) {
        const SpawnShipGroup& group = pending.groups.at(index);
        const SpawnWeightEntry& first = group.entries.first();
        RowParts parts;
        parts.isGroup = true;
        parts.name = first.displayName;
        parts.size = prettySize(first.hullSize);
        parts.weight = group.sum;
        parts.total = pending.total;
        parts.setBy = group.setBy;
        parts.isPriority = first.isPriority;
        parts.barFraction = group.barFraction;
        if (pending.ships) {
            const auto ship = pending.ships->constFind(first.hullId);
            if (ship != pending.ships->cend()) parts.ship = &*ship;
        }
        QWidget* groupRow = tableRow(container_, parts, nullptr, this, &pending.tooltipData);
        QList<QWidget*> variants;
        for (const SpawnWeightEntry& entry : group.entries) {
            RowParts variant;
            variant.name = entry.variantId;
            variant.weight = entry.weight;
            variant.total = pending.total;
            variant.setBy = entry.attribution.value_or(appText("factions.spawn.unknown"_msg));
            auto* slot = new QWidget;
            slot->setFixedWidth(openButtonWidth);
            auto* slotRow = new QHBoxLayout(slot);
            slotRow->setContentsMargins(0, 0, 0, 0);
            if (const std::optional<QString> file =
                    fileThatSetWeight(entry, pending.faction, pending.roles, pending.gameCoreFolder)) {
                auto* open = new QToolButton;
                open->setObjectName(QStringLiteral("spawnOpenFile"));
                open->setAutoRaise(true);
                open->setIcon(halyxIcon(QStringLiteral("open-in-new"), controlThemeData(this).iconColor, 16));
                open->setProperty("file", *file);
                MovingTooltip::text(open, appText("factionsPage.spawn.openFile"_msg).arg(*file));
                QPointer<QWidget> host(this);
                connect(open, &QToolButton::clicked, open,
                        [host, path = *file] { openLocalPathOrExplain(host, path, "factionsPage.fileMissing"_msg); });
                slotRow->addWidget(open);
            }
            variants.append(tableRow(container_, variant, slot, this));
        }
        auto* view = new SpawnShipGroupView(groupRow, variants);
        view->setProperty("hullId", first.hullId);
        groupsColumn_->insertWidget(groupsColumn_->count() - 1, view);
        groupViews_.append(view);
    }
    pending_->next = end;
}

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
