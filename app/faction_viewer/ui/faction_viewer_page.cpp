/*
 * Builds the page that lists the game's factions as cards, as a sortable grid or as spawn weights,
 * and the grid columns and groupings it uses. The controller's state drives everything: toolbar
 * callbacks only change the controller, its provider then calls showState, and showState updates
 * the toolbar and hands over to showView. That method compares the inputs of the wanted mode with
 * those last shown and reuses, refreshes or rebuilds a view. A hidden page only marks itself dirty
 * and catches up in showEvent. Cards and rows share one context menu and one way to the profile
 * dialog.
 */
#include "faction_viewer/ui/faction_viewer_page.h"

#include "faction_viewer/spawn_weights/spawn_weight_texts.h"
#include "faction_viewer/ui/faction_card.h"
#include "faction_viewer/ui/faction_profile_dialog.h"
#include "faction_viewer/ui/spawn_weights_view.h"
#include "halyx/app_state.h"
#include "halyx/settings/app_settings_notifier.h"
#include "halyx/shell/navigation.h"
#include "halyx/state/game_folder_chain.h"
#include "l10n/app_localizations.h"
#include "mod_manager/homebrew_grid/oxle_grid_group.h"
#include "mod_manager/homebrew_grid/ui/viewer_grid_props.h"
#include "utils/files/decoded_image_cache.h"
#include "widgets/context_menu/context_menu_region.h"
#include "widgets/controls/control_theme.h"
#include "widgets/controls/dropdowns.h"
#include "widgets/controls/mode_switcher.h"
#include "widgets/filter_engine/ui/filter_group_renderer.h"
#include "widgets/game_data/viewer_page_frame.h"
#include "widgets/icons/halyx_icons.h"
#include "widgets/layout/adaptive_grid_view.h"
#include "widgets/layout/viewer_toolbar.h"
#include "widgets/mod_controls/ui/mod_link_menu_items.h"
#include "widgets/mod_sources/ui/mod_data_file_menu.h"
#include "widgets/tooltip/moving_tooltip.h"
#include "widgets/tooltip/text_halyx.h"

#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QStackedLayout>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

constexpr int logoCellSize = 32;

// Makes a one-line label that elides at the right. It is created without a parent, so whoever
// receives the cell has to take it over. A missing tooltip and an empty one are treated alike:
// none is attached.
QWidget* factionTextCell(const QString& text, const std::optional<QString>& tooltip = std::nullopt) {
    auto* label = new TextHalyx(text);
    label->setMaxLines(1);
    label->setOverflow(Qt::ElideRight);
    // Names and tooltips come from mods: shown as plain text only.
    if (tooltip && !tooltip->isEmpty()) MovingTooltip::text(label, *tooltip);
    return label;
}

// Reads one doctrine number through a pointer to member, so one function serves all the doctrine
// columns. A faction without a doctrine gives nothing rather than 0, which keeps "not stated"
// apart from a real zero in the grid.
std::optional<qint64> doctrineValue(const Faction& faction, qint64 FactionDoctrine::*field) {
    if (!faction.doctrine) return std::nullopt;
    return (*faction.doctrine).*field;
}

// The logo at the cell's centre, fitted into 32 × 32, or the flag icon when none resolves or
// the file does not decode. Decoded off the UI thread: a scroll step builds a page of rows.
class FactionLogoCell final : public QWidget {
public:
    // Without a path nothing is loaded and the flag shows from the first paint. With one, the cell
    // stays blank until the decode ends, then shows either the image or the flag.
    explicit FactionLogoCell(std::optional<QString> path) : path_(std::move(path)) {
        setObjectName(QStringLiteral("factionLogoCell"));
        setMinimumSize(logoCellSize, logoCellSize);
        if (path_) {
            // Decoded at up to 64 × 64, twice the cell's logical size, which leaves spare pixels
            // for scaled displays. The cell is passed as the continuation's context because the
            // continuation writes to its members and must not outlive it.
            loadDecodedImage(*path_, QSize(logoCellSize * 2, logoCellSize * 2))
                .then(this, [this](const DecodedImage& image) {
                    // Two failures count here: no image handle at all, and a handle to a null
                    // image. Either one switches showsFlag() on for the repaint below.
                    failed_ = !image || image->isNull();
                    if (!failed_) image_ = *image;
                    update();
                });
        }
    }
    // False while a load is still running, since failed_ starts as false; paintEvent tells that
    // state apart by the null image_.
    bool showsFlag() const { return !path_ || failed_; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        // Centres a 32 × 32 box in whatever size the grid gives the cell: at 48 × 40 its corner
        // lies at (8, 4).
        const QRectF box((width() - logoCellSize) / 2.0, (height() - logoCellSize) / 2.0, logoCellSize, logoCellSize);
        if (showsFlag()) {
            // The icon is 24 pixels wide and high, so stepping back 12 from the centre on both
            // axes centres it.
            painter.drawPixmap(box.center() - QPointF(12, 12), flagIcon(controlThemeData(this).iconColor));
            return;
        }
        // The decode has not finished yet, so nothing is drawn; drawing the flag here would make
        // it flash before the logo appears.
        if (image_.isNull()) return;
        QSizeF size = image_.size();
        // Fits the image to the box in either direction, keeping its proportions: 64 × 32 becomes
        // 32 × 16 and is drawn 8 pixels below the box's top, while 16 × 16 grows to 32 × 32.
        size.scale(box.size(), Qt::KeepAspectRatio);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(QRectF(box.center().x() - size.width() / 2, box.center().y() - size.height() / 2,
                                 size.width(), size.height()),
                          image_, QRectF(image_.rect()));
    }

private:
    // Keeps one pixmap per icon colour, shared by all logo cells, so scrolling past many factions
    // without a logo does not render the icon again for each row. A theme with another icon colour
    // simply adds an entry. It makes pixmaps in an unguarded static, so call it from the UI thread
    // only.
    static QPixmap flagIcon(const QColor& color) {
        static QHash<QRgb, QPixmap> made;
        auto found = made.find(color.rgba());
        if (found == made.end()) {
            found = made.insert(color.rgba(), halyxIcon(QStringLiteral("flag"), color, 24).pixmap(24, 24));
        }
        return *found;
    }

    std::optional<QString> path_;
    QImage image_;
    bool failed_ = false;
};

// A small swatch of the faction's colour at the cell's centre.
class FactionColorCell final : public QWidget {
public:
    // The minimum of 24 × 20 leaves a margin of 2 pixels on each side of the 20 × 16 swatch that
    // paintEvent draws.
    explicit FactionColorCell(QColor color) : color_(color) {
        setObjectName(QStringLiteral("factionColorCell"));
        setMinimumSize(24, 20);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(color_);
        painter.drawRoundedRect(QRectF(width() / 2.0 - 10, height() / 2.0 - 8, 20, 16), 3, 3);
    }

private:
    QColor color_;
};

// Groups rows by the source that added the faction. Factions nobody added fall into two named
// groups: "unknown" when they have no sources at all, and "patch only" when sources exist but none
// of them counts as the adder.
class SourceFactionGridGroup final : public OxleGridGroup<Faction> {
public:
    SourceFactionGridGroup() : OxleGridGroup(QStringLiteral("source"), appText("factionsPage.groupAddedBy"_msg)) {}
    QString getGroupName(const Faction& faction, const std::optional<SortValue>&) const override {
        if (const std::optional<FactionSource> adder = faction.addedBy()) return adder->name;
        return faction.sources.isEmpty() ? appText("factionsPage.unknown"_msg) : appText("factionsPage.patchOnly"_msg);
    }
    SortValue getGroupSortValue(const Faction& faction) const override {
        const std::optional<FactionSource> adder = faction.addedBy();
        // Lower-cased, so the case of a mod's name does not affect the order. The "unknown" and
        // "patch only" groups both give an empty string and therefore tie.
        return SortValue(adder ? adder->name.toLower() : QString());
    }
};

// The switch has no default, which lets a compiler warn when a mode is added without a label. The
// return after it serves values outside the enumerators.
QString galleryModeLabel(FactionViewMode mode) {
    switch (mode) {
    case FactionViewMode::gallery: return appText("factionsPage.modeCards"_msg);
    case FactionViewMode::grid: return appText("factionsPage.modeGrid"_msg);
    case FactionViewMode::spawnWeights: return appText("factionsPage.modeSpawnWeights"_msg);
    }
    return {};
}

// The single source of the sort dropdown's order. buildToolbarSortControl fills the dropdown from
// this list and showState turns a field back into a dropdown index with it, so both must keep
// using it: aggression, for instance, is index 3.
const QList<FactionGallerySortField>& gallerySortFields() {
    static const QList<FactionGallerySortField> fields{
        FactionGallerySortField::name,        FactionGallerySortField::ships,
        FactionGallerySortField::weapons,     FactionGallerySortField::aggression,
        FactionGallerySortField::shipQuality, FactionGallerySortField::officerQuality,
        FactionGallerySortField::source};
    return fields;
}

}  // namespace

// Differs from the group's name in one case: a faction without sources gives an empty cell here
// instead of the "unknown" text.
QString factionAddedByText(const Faction& faction) {
    if (const std::optional<FactionSource> adder = faction.addedBy()) return adder->name;
    return faction.sources.isEmpty() ? QString() : appText("factionsPage.patchOnly"_msg);
}

// Builds the column list for one pair of core folder and spawn summaries. The cell builders
// capture both by value, so existing columns go on showing the old data; when either changes, new
// columns have to be made, as refreshGrid does through gridProps. A null `summaries` is accepted
// and means that no shares are known yet.
QList<OxleGridColumn<Faction>> factionsGridColumns(std::optional<QString> gameCoreFolder, SpawnSummaries summaries) {
    using Column = OxleGridColumn<Faction>;
    QList<Column> columns;
    int position = 0;
    // Each call takes the next default position, so the order of the calls below is the default
    // column order: logo 0, name 1, colour 2, then the doctrine columns from 3. Calling it for a
    // column that is not appended would leave a gap in the numbering.
    const auto column = [&](QString key, QString name, double width) {
        Column c;
        c.key = std::move(key);
        c.name = std::move(name);
        c.isSortable = true;
        c.defaultState.position = position++;
        c.defaultState.width = width;
        return c;
    };

    Column logo = column(QStringLiteral("logo"), QString(), 48);
    // There is no sort value for a logo, so the sortable default set by `column` is switched off
    // again.
    logo.isSortable = false;
    logo.csvValue = [](const Faction& faction) { return faction.logo; };
    logo.itemCellBuilder = [gameCoreFolder](const Faction& faction, const CellBuilderModifiers&) -> QWidget* {
        return new FactionLogoCell(faction.resolveImageFile(faction.logo, gameCoreFolder));
    };
    columns.append(std::move(logo));

    Column name = column(QStringLiteral("name"), appText("factionsPage.columnName"_msg), 150);
    name.getSortValue = [](const Faction& faction) { return SortValue(faction.displayName.toLower()); };
    name.csvValue = [](const Faction& faction) { return std::optional(faction.displayName); };
    name.itemCellBuilder = [](const Faction& faction, const CellBuilderModifiers&) -> QWidget* {
        return factionTextCell(faction.displayName);
    };
    columns.append(std::move(name));

    Column color = column(QStringLiteral("color"), appText("factionsPage.columnColor"_msg), 60);
    color.getSortValue = [](const Faction& faction) {
        // Packs red, green and blue into one number, with red weighing most: 255, 128, 0 gives
        // 16711680 + 32768 + 0 = 16744448. A channel missing from a short list counts as 0, and
        // anything after the third is ignored for sorting.
        const auto part = [&](int index) { return faction.color.size() > index ? faction.color.at(index) : 0; };
        return SortValue(double(part(0) * 65536 + part(1) * 256 + part(2)));
    };
    color.csvValue = [](const Faction& faction) {
        // The export writes every component the faction lists, so unlike the sort value it also
        // keeps a fourth one.
        QStringList parts;
        for (const qint64 part : faction.color) parts.append(QString::number(part));
        return std::optional(parts.join(QLatin1Char(',')));
    };
    color.itemCellBuilder = [](const Faction& faction, const CellBuilderModifiers&) -> QWidget* {
        return new FactionColorCell(faction.factionColor());
    };
    columns.append(std::move(color));

    // Adds a column for an optional whole number. A missing value stays missing in all three uses:
    // an empty sort value, no CSV value and a blank cell, never a 0. The function object is copied
    // into each callback, because they run long after this method has returned.
    const auto valueColumn = [&](QString key, QString header, double width,
                                 std::function<std::optional<qint64>(const Faction&)> value) {
        Column c = column(std::move(key), std::move(header), width);
        c.getSortValue = [value](const Faction& faction) {
            const std::optional<qint64> v = value(faction);
            return v ? SortValue(double(*v)) : SortValue();
        };
        c.csvValue = [value](const Faction& faction) -> std::optional<QString> {
            const std::optional<qint64> v = value(faction);
            if (!v) return std::nullopt;
            return QString::number(*v);
        };
        c.itemCellBuilder = [value](const Faction& faction, const CellBuilderModifiers&) -> QWidget* {
            const std::optional<qint64> v = value(faction);
            return factionTextCell(v ? QString::number(*v) : QString());
        };
        columns.append(std::move(c));
    };
    const struct {
        const char* key;
        MessageId header;
        double width;
        qint64 FactionDoctrine::*field;
    } doctrine[] = {
        {"warships", "factionsPage.columnWarships"_msg, 80, &FactionDoctrine::warships},
        {"carriers", "factionsPage.columnCarriers"_msg, 80, &FactionDoctrine::carriers},
        {"phase", "factionsPage.columnPhase"_msg, 70, &FactionDoctrine::phaseShips},
        {"aggression", "factionsPage.columnAggression"_msg, 90, &FactionDoctrine::aggression},
        {"shipQuality", "factionsPage.columnShipQuality"_msg, 100, &FactionDoctrine::shipQuality},
        {"officerQuality", "factionsPage.columnOfficerQuality"_msg, 110, &FactionDoctrine::officerQuality},
    };
    for (const auto& entry : doctrine) {
        // Copied out so the lambda holds the member pointer itself; a reference to `entry` would
        // point into a local array that is gone by the time the grid asks for values.
        const auto field = entry.field;
        valueColumn(QString::fromLatin1(entry.key), appText(entry.header), entry.width,
                    [field](const Faction& faction) { return doctrineValue(faction, field); });
    }
    // These counts exist for every faction, so an empty list shows as 0 here, whereas a missing
    // doctrine number shows as blank.
    valueColumn(QStringLiteral("knownShips"), appText("factionsPage.columnShips"_msg), 70,
                [](const Faction& faction) { return std::optional<qint64>(faction.knownShipIds.size()); });
    valueColumn(QStringLiteral("knownWeapons"), appText("factionsPage.columnWeapons"_msg), 80,
                [](const Faction& faction) { return std::optional<qint64>(faction.knownWeaponIds.size()); });

    Column vanilla = column(QStringLiteral("vanillaSpawn"), appText("factionsPage.columnVanillaSpawn"_msg), 90);
    // Falls back to a default summary when there are no summaries or none under the faction's
    // merge key, so the tooltip below can be built without a check of its own.
    const auto summaryOf = [summaries](const Faction& faction) {
        if (!summaries) return FactionSpawnSummary{};
        return summaries->value(faction.mergeKey);
    };
    // Looks the key up instead of using summaryOf, because a default summary could not tell "no
    // data for this faction" from a real share.
    const auto shareOf = [summaries](const Faction& faction) -> std::optional<double> {
        if (!summaries) return std::nullopt;
        const auto found = summaries->constFind(faction.mergeKey);
        if (found == summaries->cend()) return std::nullopt;
        return found->vanillaShare();
    };
    // Unknown shares sort as -1, below a true share of 0, so factions without data stay together
    // instead of mixing with those at zero.
    vanilla.getSortValue = [shareOf](const Faction& faction) { return SortValue(shareOf(faction).value_or(-1.0)); };
    vanilla.csvValue = [shareOf](const Faction& faction) {
        const std::optional<double> share = shareOf(faction);
        return std::optional(share ? formatShare(*share) : QString());
    };
    // An unknown share shows as a dash in the grid but exports as an empty text, which keeps the
    // dash out of the CSV column.
    vanilla.itemCellBuilder = [shareOf, summaryOf](const Faction& faction, const CellBuilderModifiers&) -> QWidget* {
        const std::optional<double> share = shareOf(faction);
        return factionTextCell(share ? formatShare(*share) : QStringLiteral("—"),
                               vanillaShareTooltip(summaryOf(faction)));
    };
    columns.append(std::move(vanilla));

    Column source = column(QStringLiteral("source"), appText("factionsPage.columnAddedBy"_msg), 120);
    source.getSortValue = [](const Faction& faction) {
        const std::optional<FactionSource> adder = faction.addedBy();
        return SortValue(adder ? adder->name.toLower() : QString());
    };
    source.csvValue = [](const Faction& faction) {
        const std::optional<FactionSource> adder = faction.addedBy();
        return std::optional(adder ? adder->name : QString());
    };
    // The cell can say "patch only", whereas the sort and CSV values above use the adder's name
    // alone; a patch-only faction therefore sorts and exports as empty.
    source.itemCellBuilder = [](const Faction& faction, const CellBuilderModifiers&) -> QWidget* {
        return factionTextCell(factionAddedByText(faction), faction.attributionTooltip());
    };
    columns.append(std::move(source));
    return columns;
}

QList<std::shared_ptr<OxleGridGroup<Faction>>> factionsGridGroupings() {
    return {std::make_shared<UngroupedViewerGridGroup<Faction>>("factionsPage.groupNone"_msg,
                                                                "factionsPage.allFactions"_msg),
            std::make_shared<SourceFactionGridGroup>()};
}

// Sets up the toolbar, the frame and the listeners, but no view: the page starts dirty and its
// first showEvent renders the state. The sort control, checkbox and mode switch must exist before
// the frame, because they are handed over in its options.
FactionViewerPage::FactionViewerPage(ProviderContainer& container, QWidget* parent)
    : QWidget(parent), container_(container) {
    setObjectName(QStringLiteral("factionsPage"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);

    const FactionViewerState& state = container_.read(factionViewerControllerProvider);
    const QColor iconColor = controlThemeData(this).iconColor;

    modeSwitch_ = new ModeSwitcher<FactionViewMode>(
        state.persisted.viewMode,
        {{FactionViewMode::gallery, galleryModeLabel(FactionViewMode::gallery)},
         {FactionViewMode::grid, galleryModeLabel(FactionViewMode::grid)},
         {FactionViewMode::spawnWeights, galleryModeLabel(FactionViewMode::spawnWeights)}},
        [this](const FactionViewMode& mode) { controller().setViewMode(mode); },
        {{FactionViewMode::gallery, halyxIcon(QStringLiteral("grid-view"), iconColor, 18)},
         {FactionViewMode::grid, halyxIcon(QStringLiteral("view-list"), iconColor, 18)},
         {FactionViewMode::spawnWeights, halyxIcon(QStringLiteral("balance"), iconColor, 18)}},
        true);
    modeSwitch_->setObjectName(QStringLiteral("factionsViewMode"));

    onlyEnabled_ = new HalyxToolbarCheckboxButton(appText("factionsPage.onlyEnabledMods"_msg), state.onlyEnabledMods);
    onlyEnabled_->setObjectName(QStringLiteral("factionsOnlyEnabled"));
    MovingTooltip::text(onlyEnabled_, appText("factionsPage.onlyEnabledModsTooltip"_msg));
    connect(onlyEnabled_, &HalyxToolbarCheckboxButton::toggleRequested, this,
            [this](bool value) { controller().setOnlyEnabledMods(value); });

    sortControl_ = buildToolbarSortControl();
    auto* gap = new QWidget;
    gap->setFixedWidth(8);

    ViewerPageFrame::Options options;
    options.container = &container_;
    options.name = QStringLiteral("factions");
    options.title = appText("factionsPage.title"_msg);
    options.onRefresh = [this] {
        // The request goes in before the invalidation, so it is already in place when the provider
        // runs again.
        container_.notifier(factionListNotifierProvider).requestFullParse();
        container_.invalidate(factionListNotifierProvider);
    };
    options.search.fields = [this] { return controller().searchFieldsMeta(); };
    options.search.history = [this] { return container_.read(appSettings).factionSearchHistory; };
    options.search.onChanged = [this](const QString& text) { controller().updateSearchQuery(text); };
    options.search.onSubmitted = [this] { controller().submitSearchQuery(); };
    options.search.query = state.searchQuery;
    options.search.hintText = state.persisted.viewMode == FactionViewMode::spawnWeights
                                  ? appText("factionsPage.searchShips"_msg)
                                  : appText("factionsPage.searchFactions"_msg);
    // Creates the host and the stack that showView fills. The views are made later as children of
    // viewHost_, so this callback must have run before the first showState.
    options.buildGrid = [this](bool) {
        viewHost_ = new QWidget;
        viewHost_->setObjectName(QStringLiteral("factionsView"));
        viewStack_ = new QStackedLayout(viewHost_);
        viewStack_->setContentsMargins(0, 0, 0, 0);
        return viewHost_;
    };
    options.onToggleFilters = [this] { controller().toggleShowFilters(); };
    options.onClearAllFilters = [this] { controller().clearAllFilters(); };
    options.buildFilterCards = [this] { return buildFilterCards(); };
    options.leadingActions = {sortControl_, gap, onlyEnabled_};
    options.trailingActions = {modeSwitch_};
    frame_ = new ViewerPageFrame(std::move(options), this);
    layout->addWidget(frame_);

    // Shared by providers with different value types, so it ignores the value it is given and
    // reads the controller's state afresh. While the page is hidden it does no work beyond setting
    // dirty_, however many changes arrive.
    const auto onChange = [this](const auto&) {
        if (!isVisible()) {
            dirty_ = true;
            return;
        }
        showState(container_.read(factionViewerControllerProvider));
    };
    container_.listen(factionViewerControllerProvider, this, onChange);
    container_.listen(GameFolderChain::gameCoreFolder, this, onChange);
    // The grid's saved settings touch neither the toolbar nor the other views, so this skips
    // showState and refreshes just the grid, provided it is the current view.
    container_.listen(settingsSelector<&Settings::factionsGridState>(), this, [this](const auto&) {
        if (grid() && isVisible()) refreshGrid();
    });
    followViewerFilterRequests(this, container_, factionViewerControllerProvider, HalyxTools::factions);
    dirty_ = true;
}

FactionViewerController& FactionViewerPage::controller() const {
    return container_.notifier(factionViewerControllerProvider);
}

// Turns two cases into "no folder": the provider has no value, or its value is itself empty.
// Callers need not know about the provider's loading state.
std::optional<QString> FactionViewerPage::gameCoreFolder() const {
    const auto& core = container_.read(GameFolderChain::gameCoreFolder);
    if (!core.hasValue() || !core.valueOrNull()) return std::nullopt;
    return *core.valueOrNull();
}

void FactionViewerPage::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Renders what was missed while hidden. showState clears dirty_, so showing an unchanged page
    // again costs nothing.
    if (dirty_) showState(container_.read(factionViewerControllerProvider));
}

// Leaves the direction button without an icon or tooltip, since showState sets both from the
// state. The constructor calls this before frame_ exists, so nothing here may use the frame.
QWidget* FactionViewerPage::buildToolbarSortControl() {
    auto* box = new QWidget;
    box->setObjectName(QStringLiteral("factionsSortControl"));
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(2);
    QList<std::pair<FactionGallerySortField, QString>> items;
    for (const FactionGallerySortField field : gallerySortFields())
        items.append({field, factionGallerySortLabel(field)});
    const FactionViewerStatePersisted& persisted = container_.read(factionViewerControllerProvider).persisted;
    sortField_ = new HalyxDropdownButton<FactionGallerySortField>(
        items, persisted.gallerySortField,
        [this](const FactionGallerySortField& field) { controller().setGallerySortField(field); });
    sortField_->setObjectName(QStringLiteral("factionsSortField"));
    sortField_->setMaximumWidth(200);
    row->addWidget(sortField_);
    sortDirection_ = new QToolButton;
    sortDirection_->setObjectName(QStringLiteral("factionsSortDirection"));
    sortDirection_->setAutoRaise(true);
    connect(sortDirection_, &QToolButton::clicked, this, [this] { controller().toggleGallerySortDirection(); });
    row->addWidget(sortDirection_);
    return box;
}

// Brings the toolbar, the counts, the filters and finally the view in line with one state. The
// state is taken by value, so it stays the same throughout even if a call below makes the
// controller change its own.
void FactionViewerPage::showState(FactionViewerState state) {
    dirty_ = false;
    // True on the first call and whenever the full list differs from the one last shown. It has to
    // be worked out before shown_ is overwritten further down.
    const bool itemsChanged = !shown_ || shown_->allFactions != state.allFactions;
    frame_->setCounts(int(state.allFactions ? state.allFactions->size() : 0), int(state.filteredFactions.size()));
    frame_->setLoading(state.isLoading);
    bool anyActive = false;
    for (const auto& group : controller().filterGroups()) anyActive = anyActive || group->isActive();
    frame_->setFilters(state.persisted.showFilters, controller().activeFilterCount(), anyActive, itemsChanged);
    // While the user types, the bar already holds the query that comes back through the state.
    // Setting it only on a difference leaves the text being edited alone, yet still follows a
    // query set from elsewhere.
    if (frame_->searchBar()->fullQuery() != state.searchQuery) frame_->searchBar()->setQuery(state.searchQuery);
    const bool spawnMode = state.persisted.viewMode == FactionViewMode::spawnWeights;
    frame_->searchBar()->setHintText(spawnMode ? appText("factionsPage.searchShips"_msg)
                                               : appText("factionsPage.searchFactions"_msg));

    modeSwitch_->setSelected(state.persisted.viewMode);
    // Only the gallery uses the gallery sort: the grid sorts by its own columns.
    sortControl_->setVisible(state.persisted.viewMode == FactionViewMode::gallery);
    sortField_->setCurrentIndex(int(gallerySortFields().indexOf(state.persisted.gallerySortField)));
    const QColor iconColor = controlThemeData(this).iconColor;
    sortDirection_->setIcon(halyxIcon(
        state.persisted.gallerySortAscending ? QStringLiteral("arrow-upward") : QStringLiteral("arrow-downward"),
        iconColor, 18));
    sortDirection_->setToolTip(state.persisted.gallerySortAscending ? appText("factionsPage.ascending"_msg)
                                                                    : appText("factionsPage.descending"_msg));
    onlyEnabled_->setValue(state.onlyEnabledMods);
    // The grid's share column follows the summaries of the flag shown; the other flag's are not
    // computed for nothing.
    if (!summariesFlag_ || *summariesFlag_ != state.onlyEnabledMods) {
        summariesFlag_ = state.onlyEnabledMods;
        QPointer<FactionViewerPage> self(this);
        summaries_ = container_.listen(factionSpawnSummariesProvider(state.onlyEnabledMods), [self](const auto&) {
            if (self && self->grid() && self->isVisible()) self->refreshGrid();
        });
    }
    // Stored only after the comparison with the previous state, and before showView.
    shown_ = state;
    showView(state);
}

// Adds a view to the stack the first time and merely raises it later, so views of other modes stay
// in the stack and can be returned to. view_ must change along with the stack, because gallery(),
// grid(), spawnWeightsView() and emptyText() all judge by it.
void FactionViewerPage::setCurrentView(QWidget* view) {
    view_ = view;
    if (viewStack_->indexOf(view) < 0) viewStack_->addWidget(view);
    viewStack_->setCurrentWidget(view);
}

// Collects what the wanted mode depends on into ViewInputs and compares that with the last
// display. Equal inputs end the call; otherwise the mode's earlier widget is raised, refreshed or
// replaced. Whatever a gallery or spawn-weights view is built from must be part of these inputs,
// or a change to it would leave an outdated view on screen.
void FactionViewerPage::showView(const FactionViewerState& state) {
    ViewInputs inputs;
    inputs.mode = state.persisted.viewMode;
    // An empty list during loading does not count as empty, so the "no factions" text does not
    // appear before the result is known.
    inputs.empty = state.filteredFactions.isEmpty() && !state.isLoading;
    inputs.onlyEnabled = state.onlyEnabledMods;
    inputs.gameCoreFolder = gameCoreFolder();
    switch (inputs.mode) {
    case FactionViewMode::gallery:
        inputs.factions = state.filteredFactions;
        inputs.sortField = state.persisted.gallerySortField;
        inputs.ascending = state.persisted.gallerySortAscending;
        break;
    // The grid's factions are left out on purpose: refreshGrid compares them through GridInputs
    // and updates the grid in place, so a new list must not look like a reason to rebuild.
    case FactionViewMode::grid: break;
    case FactionViewMode::spawnWeights:
        inputs.factions = state.filteredFactions;
        inputs.query = state.searchQuery;
        break;
    }
    if (inputs.empty) {
        // Drops everything but the mode, so with nothing to show, a further change to the query or
        // sort order still compares equal and ends early.
        inputs = ViewInputs{.mode = inputs.mode, .empty = true};
    }
    if (viewInputs_ && *viewInputs_ == inputs && view_) {
        // Equal inputs do not mean an unchanged grid, as its factions are not among them;
        // refreshGrid decides for itself whether there is anything to do.
        if (inputs.mode == FactionViewMode::grid && !inputs.empty) refreshGrid();
        return;
    }
    viewInputs_ = inputs;

    if (inputs.empty) {
        // One label serves all the modes and is made at first need.
        if (!emptyView_) {
            emptyView_ = new QLabel(appText("factionsPage.noFactions"_msg), viewHost_);
            emptyView_->setObjectName(QStringLiteral("factionsEmpty"));
            emptyView_->setAlignment(Qt::AlignCenter);
            ++viewBuilds_;
        }
        setCurrentView(emptyView_);
        return;
    }
    // The mode's numeric value is the index into views_, so the enumerators must stay within its
    // size; at() throws if one does not.
    BuiltView& built = views_.at(std::size_t(inputs.mode));
    if (built.widget) {
        // The grid follows new inputs in place; the others are built again for new inputs.
        if (inputs.mode == FactionViewMode::grid) {
            setCurrentView(built.widget);
            refreshGrid();
            return;
        }
        // Coming back to a mode with nothing changed, say from the gallery to the spawn weights
        // and back under the same filter, raises the old widget as it was left.
        if (built.inputs == inputs) {
            setCurrentView(built.widget);
            return;
        }
        // Cleared first so the accessors cannot hand out a widget about to go. Taking it from the
        // stack neither hides nor deletes it, hence the next two steps; the delayed deletion lets
        // any handler of the old view that is still running finish first.
        if (view_ == built.widget) view_ = nullptr;
        viewStack_->removeWidget(built.widget);
        built.widget->hide();
        built.widget->deleteLater();
    }
    built.inputs = inputs;
    ++viewBuilds_;
    // Each view is made inside the page: made alone and put in after, all its widgets would be
    // styled twice.
    switch (inputs.mode) {
    case FactionViewMode::gallery: {
        galleryFactions_ =
            FactionViewerController::sortForGallery(state.filteredFactions, inputs.sortField, inputs.ascending);
        AdaptiveGridView::Options options;
        options.spacing = AdaptiveGridBox::Spacing{.minItemWidth = 280, .horizontal = 8, .vertical = 8};
        options.padding = QMargins(8, 8, 8, 8);
        // The same number as the cards' fixed height below, which makes the estimate exact. Change
        // the two together.
        options.estimatedItemHeight = 168;
        QPointer<FactionViewerPage> self(this);
        const std::optional<QString> core = inputs.gameCoreFolder;
        const bool onlyEnabled = inputs.onlyEnabled;
        // The builder keeps the core folder and the flag as they were when the gallery was made.
        // That is enough, because both belong to the inputs and a change to either builds a new
        // gallery.
        auto* gallery = AdaptiveGridView::over(
            galleryFactions_,
            [self, core, onlyEnabled](const Faction& faction, int) -> QWidget* {
                if (!self) return nullptr;
                auto* card = new FactionCard(
                    self->container_, faction, core,
                    [self, faction] {
                        // Opens the dialog from the event loop, after the click has been fully
                        // handled. The page is also the timer's context, so the call is dropped if
                        // the page goes away first, and the inner lambda needs no check.
                        if (self) QTimer::singleShot(0, self, [self, faction] { self->openProfile(faction); });
                    },
                    onlyEnabled, nullptr, FactionCard::Content::later);
                card->setFixedHeight(168);
                card->setProperty("factionKey", faction.mergeKey);
                new ContextMenuRegion(
                    card, [self, faction]() -> ContextMenu { return self ? self->rowMenu(faction) : ContextMenu{}; },
                    &self->container_);
                return card;
            },
            options, viewHost_);
        gallery->setObjectName(QStringLiteral("factionsGallery"));
        built.widget = gallery;
        break;
    }
    case FactionViewMode::grid: {
        // Recorded together with the props made from the same state, so the next refreshGrid finds
        // nothing new and does not set them a second time.
        gridInputs_ = gridInputs();
        auto* grid = new OxleGrid<Faction>(gridProps(), viewHost_);
        grid->setObjectName(QStringLiteral("factionsGrid"));
        built.widget = grid;
        break;
    }
    case FactionViewMode::spawnWeights:
        built.widget = new SpawnWeightsView(container_, state.filteredFactions, state.searchQuery, viewHost_);
        break;
    }
    setCurrentView(built.widget);
}

// A snapshot of what gridProps reads. Anything new that gridProps comes to depend on must be added
// here too, otherwise refreshGrid would see equal inputs and skip the update.
FactionViewerPage::GridInputs FactionViewerPage::gridInputs() const {
    const FactionViewerState& state = container_.read(factionViewerControllerProvider);
    return GridInputs{.factions = state.filteredFactions,
                      .summaries = container_.read(factionSpawnSummariesProvider(state.onlyEnabledMods)),
                      .gameCoreFolder = gameCoreFolder(),
                      .gridState = container_.read(appSettings).factionsGridState};
}

void FactionViewerPage::refreshGrid() {
    // Taken from views_ rather than view_, so it finds the grid even when another view is current.
    // The result is null until the grid mode has been built once.
    auto* shown = dynamic_cast<OxleGrid<Faction>*>(views_.at(std::size_t(FactionViewMode::grid)).widget.data());
    if (!shown) return;
    GridInputs now = gridInputs();
    if (gridInputs_ && *gridInputs_ == now) return;
    gridInputs_ = std::move(now);
    shown->setProps(gridProps());
}

OxleGridProps<Faction> FactionViewerPage::gridProps() const {
    const FactionViewerState& state = container_.read(factionViewerControllerProvider);
    const SpawnSummaries summaries = container_.read(factionSpawnSummariesProvider(state.onlyEnabledMods));
    const std::optional<QString> core = gameCoreFolder();
    OxleGridProps<Faction> props;
    setViewerGridProps(props, state.filteredFactions, container_, &Settings::factionsGridState);
    // Unlike the other viewers: in the order the factions are listed until the user sorts.
    props.defaultSortField.reset();
    props.columns = factionsGridColumns(core, summaries);
    props.groups = factionsGridGroupings();
    // The row builder has to call wrapRow, which is not const, while this method is.
    auto* self = const_cast<FactionViewerPage*>(this);
    props.rowBuilder = [self](QWidget* defaultRow, const Faction& faction, const RowBuilderModifiers<Faction>&) {
        return self->wrapRow(defaultRow, faction);
    };
    // Changes when the summaries object or the core folder does. Row cells show data from both,
    // yet neither is part of a faction, so comparing the factions alone would not reveal the
    // change. The summaries count by the object's address, not by their contents.
    props.rowsRevision = qHashMulti(0, quintptr(summaries.get()), core.value_or(QString()));
    return props;
}

// Adds the merge key, the click and the context menu to the grid's own row and returns that same
// row, not a new wrapper.
QWidget* FactionViewerPage::wrapRow(QWidget* row, const Faction& faction) {
    QPointer<FactionViewerPage> self(this);
    row->setProperty("factionKey", faction.mergeKey);
    onViewerRowClick(row, [self, faction] {
        if (self) self->openProfile(faction);
    });
    new ContextMenuRegion(
        row, [self, faction]() -> ContextMenu { return self ? self->rowMenu(faction) : ContextMenu{}; }, &container_);
    return row;
}

// Runs when a menu is asked for, not when the card or row is built, so the files and the core
// folder are looked up as they are then. Entries with nothing to open are left out.
ContextMenu FactionViewerPage::rowMenu(const Faction& faction) {
    ContextMenu menu;
    QPointer<QWidget> host(this);
    const QColor iconColor = controlThemeData(this).iconColor;
    menu.entries.append(std::make_shared<MenuItem>(
        appText("viewerPages.copyId"_msg), [id = faction.id] { QApplication::clipboard()->setText(id); },
        halyxIcon(QStringLiteral("assets/images/icon-copy.svg"), iconColor, 18)));
    const QList<Faction::SourceFile> files = faction.factionFiles(gameCoreFolder());
    if (!files.isEmpty()) {
        QList<ModDataFile> dataFiles;
        for (const Faction::SourceFile& file : files) {
            ModDataFile data;
            data.sourceName = file.sourceName;
            data.file = file.file;
            dataFiles.append(data);
        }
        menu.entries.append(buildOpenModDataFileMenuItem(dataFiles, appText("factionsPage.openFactionFile"_msg)));
        // When the faction is spread over several files, the entry above offers them all, but this
        // one opens just the folder of the first.
        menu.entries.append(buildOpenSingleFolderMenuItem(QFileInfo(files.first().file).absolutePath(), host,
                                                          appText("factionsPage.openFactionFolder"_msg)));
    }
    // Picks the mod whose folder to open: the one that added the faction, else its first source. A
    // faction patched by A and then B, with no adder, uses A. A source without a mod variant gives
    // no entry.
    std::optional<FactionSource> consulted = faction.addedBy();
    if (!consulted && !faction.sources.isEmpty()) consulted = faction.sources.first();
    if (consulted && consulted->modVariant) {
        menu.entries.append(buildOpenSingleFolderMenuItem(QDir(consulted->modVariant->modFolder).absolutePath(), host,
                                                          appText("viewerPages.openModFolder"_msg)));
    }
    menu.maxWidth = 350;
    menu.padding = QMarginsF(8, 8, 8, 8);
    return menu;
}

void FactionViewerPage::openProfile(const Faction& faction) {
    // While a profile is open, further requests are ignored rather than stacking dialogs or
    // switching the open one to another faction.
    if (dialog_) return;
    const FactionViewerState& state = container_.read(factionViewerControllerProvider);
    dialog_ = showFactionProfileDialog(this, container_, faction, gameCoreFolder(), state.onlyEnabledMods);
}

QList<FilterCard*> FactionViewerPage::buildFilterCards() {
    const FactionViewerState& state = container_.read(factionViewerControllerProvider);
    // The cards get all factions, not the filtered ones, so choosing a filter does not take away
    // the values offered. Before the list has loaded they get an empty one.
    const QList<Faction> items = state.allFactions ? *state.allFactions : QList<Faction>{};
    QList<FilterCard*> cards;
    for (const auto& group : controller().filterGroups()) {
        // The callback keeps the group's id instead of the group, so the controller looks up the
        // current group when a card reports a change.
        const QString id = group->id();
        QPointer<FactionViewerPage> self(this);
        FilterCard* card = filterGroupCard<Faction>(
            group, controller().filters().scope(), items,
            [self, id] {
                if (self) self->controller().onGroupChanged(id);
            },
            true, &container_);
        if (card) cards.append(card);
    }
    return cards;
}

AdaptiveGridView* FactionViewerPage::gallery() const { return qobject_cast<AdaptiveGridView*>(view_.data()); }

// A class template cannot carry Q_OBJECT, so qobject_cast is not available for the grid and
// dynamic_cast does the test. Like the other accessors, this gives null while another view is
// current.
OxleGrid<Faction>* FactionViewerPage::grid() const { return dynamic_cast<OxleGrid<Faction>*>(view_.data()); }

SpawnWeightsView* FactionViewerPage::spawnWeightsView() const { return qobject_cast<SpawnWeightsView*>(view_.data()); }

// The type alone would match any label, so the object name set in showView is checked as well;
// changing the name there means changing it here.
QLabel* FactionViewerPage::emptyText() const {
    auto* label = qobject_cast<QLabel*>(view_.data());
    return label && label->objectName() == QLatin1String("factionsEmpty") ? label : nullptr;
}

QWidget* createFactionViewerPage(ProviderContainer& container, QWidget* parent) {
    return new FactionViewerPage(container, parent);
}

#include "moc_faction_viewer_page.cpp"
