/*
 * Builds the hull mods page, its grid columns and rows, its menus and the details dialog. The
 * controller's state flows one way: a change reaches showState, which updates the frame and gives
 * every grid fresh props made by gridProps. Clicks and menu choices go back to the controller or
 * open the dialog, and the resulting state comes round through showState again. The top grid hands
 * over its controller once loaded, and the CSV export and the paging order of the dialog both
 * depend on it.
 */
#include "hullmod_viewer/ui/hullmods_page.h"

#include "halyx/app_state.h"
#include "halyx/settings/app_settings_notifier.h"
#include "halyx/shell/navigation.h"
#include "l10n/app_localizations.h"
#include "mod_manager/homebrew_grid/oxle_grid_group.h"
#include "mod_manager/homebrew_grid/ui/viewer_grid_props.h"
#include "utils/files/decoded_image_cache.h"
#include "utils/number_utils.h"
#include "viewer_cache/graphics_index.h"
#include "widgets/context_menu/context_menu_region.h"
#include "widgets/context_menu/context_menu_widget.h"
#include "widgets/context_menu/overflow_menu.h"
#include "widgets/controls/control_theme.h"
#include "widgets/export/ui/export_or_copy_dialog.h"
#include "widgets/filter_engine/ui/filter_group_renderer.h"
#include "widgets/filter_engine/viewer_filter_pipeline.h"
#include "widgets/filter_engine/viewer_grid_values.h"
#include "widgets/game_data/hullmod_codex_card.h"
#include "widgets/game_data/viewer_page_frame.h"
#include "widgets/icons/halyx_icons.h"
#include "widgets/layout/dialog_pager.h"
#include "widgets/mod_controls/ui/mod_link_menu_items.h"
#include "widgets/mod_controls/ui/viewer_row_menu.h"
#include "widgets/tooltip/attach_on_first_enter.h"
#include "widgets/tooltip/moving_tooltip.h"
#include "widgets/tooltip/text_halyx.h"

#include <QCoreApplication>
#include <QDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

constexpr int hullmodIconSize = 40;

// The core has no mod name and reads "Vanilla" in the cell, the CSV and the group heading; sorting
// does not use this text.
QString hullmodModColumnText(const Hullmod& hullmod) {
    return hullmodModName(hullmod).value_or(QStringLiteral("Vanilla"));
}

QString hullmodDisplayName(const Hullmod& hullmod) { return hullmod.name.value_or(hullmod.id); }

// Sorts by the name as shown, so a hull mod without a name takes its place by id.
QString hullmodNameSortKey(const Hullmod& hullmod) { return viewerNameSortKey(hullmodDisplayName(hullmod)); }

// Absent values export nothing.
template <class V>
std::optional<QString> hullmodValueText(const std::optional<V>& value) {
    if (!value) return std::nullopt;
    return viewerValueText(value);
}

QWidget* hullmodTextCell(const QString& text) {
    auto* label = new TextHalyx(text);
    label->setMaxLines(1);
    label->setOverflow(Qt::ElideRight);
    return label;
}

// The grid's icon cell: the image in a 40 × 40 box at the cell's centre, fitted ("contain") or
// only scaled down, or the placeholder of a missing image. One widget a row, and its image
// tooltip is attached when the pointer first comes: a page of rows is built on every scroll step.
class HullmodIconCell final : public QWidget {
public:
    HullmodIconCell(std::optional<QString> path, bool containFit) : path_(std::move(path)), containFit_(containFit) {
        // The name depends on the path alone: a path whose image fails to decode still makes a
        // "hullmodSprite".
        setObjectName(path_ ? QStringLiteral("hullmodSprite") : QStringLiteral("hullmodMissingSprite"));
        setMinimumSize(hullmodIconSize, hullmodIconSize);
        // Decoded off the UI thread through the shared cache: a scroll step builds a page of rows.
        if (path_) {
            // The size asked for is 80 × 80, twice the box each way, which leaves pixels to spare
            // on a scaled screen. The cell is the context of the continuation, so the result is
            // not delivered to a row that has been destroyed meanwhile.
            loadDecodedImage(*path_, QSize(hullmodIconSize * 2, hullmodIconSize * 2))
                .then(this, [this](const DecodedImage& image) {
                    // A failed decode leaves image_ null, and the cell then stays blank; the
                    // placeholder is for a missing path.
                    if (!image) return;
                    image_ = *image;
                    update();
                });
        }
    }
    const std::optional<QString>& path() const { return path_; }

protected:
    bool event(QEvent* event) override {
        if (event->type() == QEvent::Enter && path_ && !tooltipAttached_) {
            // Must be set before the event is sent again below: sendEvent comes straight back into
            // this function, and without the flag it would attach and resend without end. The
            // second pass falls through to QWidget::event.
            tooltipAttached_ = true;
            MovingTooltip::image(this, *path_);
            // Once more, now that the tooltip listens.
            QCoreApplication::sendEvent(this, event);
            // The nested delivery has already run the default handling, so it must not run a
            // second time here.
            return true;
        }
        return QWidget::event(event);
    }
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        // Centres the box in whatever size the cell has: at a width of 48 it starts at x = 4.
        const QRectF box((width() - hullmodIconSize) / 2.0, (height() - hullmodIconSize) / 2.0, hullmodIconSize,
                         hullmodIconSize);
        if (!path_) {
            // 12 is half the placeholder's 24 pixels, which puts its middle on the middle of the
            // box.
            painter.drawPixmap(box.center() - QPointF(12, 12), missingIcon(controlThemeData(this).iconColor));
            return;
        }
        const QImage& image = image_;
        // Nothing is drawn until the decoded image arrives and update() asks for another paint.
        if (image.isNull()) return;
        QSizeF size = image.size();
        // A 20 × 10 image keeps its size unless the fit is on, when it grows to 40 × 20. An 80 ×
        // 40 image shrinks to 40 × 20 either way, since it would overflow the box.
        if (containFit_ || size.width() > box.width() || size.height() > box.height()) {
            size.scale(box.size(), Qt::KeepAspectRatio);
        }
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        const QRectF target(box.center().x() - size.width() / 2, box.center().y() - size.height() / 2, size.width(),
                            size.height());
        painter.drawImage(target, image, QRectF(image.rect()));
    }

private:
    static QPixmap missingIcon(QColor color) {
        color.setAlphaF(0.5);
        // Shared by all cells, with one pixmap per colour, so a page of missing images renders the
        // icon once. The half opacity is applied before the lookup because the alpha is part of
        // the key.
        static QHash<QRgb, QPixmap> made;
        auto found = made.find(color.rgba());
        if (found == made.end()) {
            found =
                made.insert(color.rgba(), halyxIcon(QStringLiteral("image-not-supported"), color, 24).pixmap(24, 24));
        }
        return *found;
    }

    std::optional<QString> path_;
    // Null until the decode ends, and for good if it fails.
    QImage image_;
    bool containFit_;
    bool tooltipAttached_ = false;
};

// Groups the rows by the mod they come from. The heading shows the mod's name as written, while
// the group order uses it in lower case, so "alpha" comes before "Beta".
class ModNameHullmodGridGroup final : public OxleGridGroup<Hullmod> {
public:
    ModNameHullmodGridGroup() : OxleGridGroup(QStringLiteral("modVariant"), appText("hullmodsPage.groupMod"_msg)) {}
    QString getGroupName(const Hullmod& hullmod, const std::optional<SortValue>&) const override {
        return hullmodModColumnText(hullmod);
    }
    // Eight blanks for the game core, so that its group sorts first.
    SortValue getGroupSortValue(const Hullmod& hullmod) const override {
        const std::optional<QString> name = hullmodModName(hullmod);
        return SortValue(name ? name->toLower() : QStringLiteral("        "));
    }
};

// The rows' look: what the cells read besides the hull mod.
struct HullmodsRowsLook {
    bool onlyEnabled = false;
    bool containFit = false;
    // Serves as an identity and is not dereferenced: another resolver object means other image
    // paths, hence other rows.
    const GameFileResolver* resolver = nullptr;
    bool operator==(const HullmodsRowsLook&) const = default;
};

}  // namespace

// Builds the columns for one setting of the switches. The name cells keep a reference to the
// container, so it must outlive the columns and their cells.
QList<OxleGridColumn<Hullmod>> hullmodsGridColumns(ProviderContainer& container, bool onlyEnabledMods,
                                                   bool containFit) {
    using Column = OxleGridColumn<Hullmod>;
    QList<Column> columns;
    int position = 0;
    // Each call takes the next position, so the order of the calls is the default order on screen:
    // mod 0, sprite 1, name 2. Moving a call moves its column.
    const auto column = [&](QString key, QString name, double width) {
        Column c;
        c.key = std::move(key);
        c.name = std::move(name);
        c.isSortable = true;
        c.defaultState.position = position++;
        c.defaultState.width = width;
        return c;
    };
    // Makes a column whose cells are painted text, with no widget per cell. The same function
    // feeds the CSV and the painter, but an absent value stays absent in the CSV and is painted as
    // an empty text.
    const auto textColumn = [&](QString key, QString name, double width,
                                std::function<std::optional<QString>(const Hullmod&)> text,
                                std::function<SortValue(const Hullmod&)> sort) {
        Column c = column(std::move(key), std::move(name), width);
        c.getSortValue = std::move(sort);
        // Copied, not moved: the painter below captures the same function.
        c.csvValue = text;
        c.itemCellPainter = [text](const Hullmod& hullmod, const CellBuilderModifiers&) {
            return OxleGridPaintedCell{text(hullmod).value_or(QString())};
        };
        columns.append(std::move(c));
    };

    Column mod = column(QStringLiteral("modVariant"), appText("hullmodsPage.columnMod"_msg), 120);
    // The core gets an empty sort value, so its rows are not sorted as if their mod were called
    // "Vanilla".
    mod.getSortValue = [](const Hullmod& hullmod) {
        const auto name = hullmodModName(hullmod);
        return name ? SortValue(*name) : SortValue();
    };
    mod.csvValue = [](const Hullmod& hullmod) { return std::optional(hullmodModColumnText(hullmod)); };
    mod.itemCellPainter = [](const Hullmod& hullmod, const CellBuilderModifiers&) {
        return OxleGridPaintedCell{hullmodModColumnText(hullmod)};
    };
    columns.append(std::move(mod));

    // Read once and kept alive by the lambdas that capture it. These columns go on using this
    // resolver even after another is published, so a new one takes effect only through new
    // columns. Without a resolver every path is absent and the cells show the placeholder.
    const std::shared_ptr<GameFileResolver> resolver = container.read(gameFileResolverProvider(onlyEnabledMods));
    const auto resolve = [resolver](const Hullmod& hullmod) -> std::optional<QString> {
        return resolver ? resolver->resolve(hullmod.sprite) : std::nullopt;
    };
    Column sprite = column(QStringLiteral("sprite"), QString(), 48);
    // This column sets no sort value, so it must not be offered for sorting. Its CSV value is the
    // resolved file path, not the text from the record.
    sprite.isSortable = false;
    sprite.csvValue = resolve;
    sprite.itemCellBuilder = [resolve, containFit](const Hullmod& hullmod, const CellBuilderModifiers&) -> QWidget* {
        return new HullmodIconCell(resolve(hullmod), containFit);
    };
    columns.append(std::move(sprite));

    Column name = column(QStringLiteral("name"), appText("hullmodsPage.columnName"_msg), 180);
    name.getSortValue = [](const Hullmod& hullmod) { return SortValue(hullmodNameSortKey(hullmod)); };
    name.csvValue = [](const Hullmod& hullmod) { return std::optional(hullmodDisplayName(hullmod)); };
    name.itemCellBuilder = [&container](const Hullmod& hullmod, const CellBuilderModifiers&) -> QWidget* {
        QWidget* cell = hullmodTextCell(hullmodDisplayName(hullmod));
        // The codex card's tooltip is costlier than the label, so it waits for the pointer. The
        // hull mod is captured by value because the row's reference may be gone by then.
        attachOnFirstEnter(cell, [&container, cell, hullmod] { HullmodCodexCard::tooltip(container, cell, hullmod); });
        return cell;
    };
    columns.append(std::move(name));

    textColumn(
        QStringLiteral("id"), appText("hullmodsPage.columnId"_msg), 100,
        [](const Hullmod& h) { return std::optional(h.id); }, [](const Hullmod& h) { return SortValue(h.id); });
    textColumn(
        QStringLiteral("techManufacturer"), appText("hullmodsPage.columnTech"_msg), 150,
        [](const Hullmod& h) { return h.techManufacturer; },
        [](const Hullmod& h) { return viewerSortValue(h.techManufacturer); });
    // Holds the columns that differ only in key, label and field; their order here is their order
    // in the grid.
    const struct {
        const char* key;
        MessageId label;
        std::optional<qint64> Hullmod::*field;
    } costs[] = {{"costFrigate", "hullmodsPage.columnCostFrigate"_msg, &Hullmod::costFrigate},
                 {"costDest", "hullmodsPage.columnCostDest"_msg, &Hullmod::costDest},
                 {"costCruiser", "hullmodsPage.columnCostCruiser"_msg, &Hullmod::costCruiser},
                 {"costCapital", "hullmodsPage.columnCostCapital"_msg, &Hullmod::costCapital}};
    for (const auto& cost : costs) {
        // The lambdas outlive this table, so they capture the member pointer itself and not the
        // entry.
        const auto field = cost.field;
        textColumn(
            QString::fromLatin1(cost.key), appText(cost.label), 80,
            [field](const Hullmod& h) { return hullmodValueText(h.*field); },
            [field](const Hullmod& h) { return viewerSortValue(h.*field); });
    }
    // The text is formatted for display and the CSV, while sorting takes the number itself, so
    // that 10 need not come before 9 as it would in text.
    textColumn(
        QStringLiteral("tier"), appText("hullmodsPage.columnTier"_msg), 60,
        [](const Hullmod& h) { return hullmodValueText(h.tier); },
        [](const Hullmod& h) { return viewerSortValue(h.tier); });
    // Shows the tags as the record has them, not the trimmed and lower-cased set.
    textColumn(
        QStringLiteral("uiTags"), appText("hullmodsPage.columnTags"_msg), 120,
        [](const Hullmod& h) { return h.uiTags; }, [](const Hullmod& h) { return viewerSortValue(h.uiTags); });
    textColumn(
        QStringLiteral("short"), appText("hullmodsPage.columnShort"_msg), 200,
        [](const Hullmod& h) { return h.shortDescription; },
        [](const Hullmod& h) { return viewerSortValue(h.shortDescription); });
    return columns;
}

QList<std::shared_ptr<OxleGridGroup<Hullmod>>> hullmodsGridGroupings() {
    return {std::make_shared<UngroupedViewerGridGroup<Hullmod>>("hullmodsPage.groupNone"_msg,
                                                                "hullmodsPage.allHullmods"_msg),
            std::make_shared<ModNameHullmodGridGroup>()};
}

// Wires the options, makes the frame from them, then subscribes to the changes and shows the state
// for the first time.
HullmodsPage::HullmodsPage(ProviderContainer& container, QWidget* parent) : QWidget(parent), container_(container) {
    setObjectName(QStringLiteral("hullmodsPage"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);

    const HullmodsPageState& state = container_.read(hullmodsPageControllerProvider);
    ViewerPageFrame::Options options;
    wireViewerPageController(options, container_, hullmodsPageControllerProvider, hullmodListNotifierProvider,
                             &Settings::hullmodsSearchHistory, frame_);
    options.name = QStringLiteral("hullmods");
    options.title = appText("hullmodsPage.title"_msg);
    // These callbacks hold a bare `this`; the frame that keeps them is a child of the page and
    // goes with it.
    options.overflowEntries = [this] { return overflowEntries(); };
    options.buildGrid = [this](bool isTop) { return buildGrid(isTop); };
    options.buildFilterCards = [this] { return buildFilterCards(); };
    frame_ = new ViewerPageFrame(std::move(options), this);
    layout->addWidget(frame_);

    // The returned function is kept so that the resolver listeners below can trigger the same
    // refresh.
    const std::function<void()> onChange = followViewerPageState(
        this, container_, hullmodsPageControllerProvider, settingsSelector<&Settings::hullmodsGridState>(),
        [this] { showState(container_.read(hullmodsPageControllerProvider)); });
    // Only the resolver the rows draw from: while the game's files are indexed both publish, and
    // each rebuild of the grid costs a turn of the event loop.
    for (const bool onlyEnabled : {true, false}) {
        // Both resolvers are followed because the switch can change later; the comparison is made
        // at each publish, against the switch as it stands then.
        container_.listen(gameFileResolverProvider(onlyEnabled), this, [this, onChange, onlyEnabled](const auto&) {
            if (controller().showEnabled() == onlyEnabled) onChange();
        });
    }
    followViewerFilterRequests(this, container_, hullmodsPageControllerProvider, HalyxTools::hullmods);
    // shown_ is still empty, so this first call counts the items as changed and fills the frame.
    showState(state);
}

HullmodsPageController& HullmodsPage::controller() const { return container_.notifier(hullmodsPageControllerProvider); }

// Brings the frame and the grids in line with a state; every refresh of the page ends here.
void HullmodsPage::showState(const HullmodsPageState& state) {
    // Compares the lists' storage, not their elements, so the check costs the same for any length.
    // A new search over the same list counts as unchanged, while an equal list built anew counts
    // as changed. The copy in shown_ holds on to the old storage, so a new list cannot turn up at
    // the same address and pass for the old one.
    const bool itemsChanged = !shown_ || !shown_->hullmodsBeforeGridFilter.isSharedWith(state.hullmodsBeforeGridFilter);
    frame_->setPageState(
        viewerPageStateOf(state, controller(), state.allHullmods, state.filteredHullmods, itemsChanged));
    // Replaced only after the comparison above, which needs the previous state.
    shown_ = state;
    const QList<OxleGrid<Hullmod>*> all = grids();
    // The frame must list the top grid first: index 0 alone gets the props that hand over the
    // grid's controller.
    for (int index = 0; index < all.size(); ++index) all.at(index)->setProps(gridProps(index == 0));
}

QList<OxleGrid<Hullmod>*> HullmodsPage::grids() const {
    QList<OxleGrid<Hullmod>*> all;
    for (QWidget* grid : frame_->grids()) {
        if (auto* typed = dynamic_cast<OxleGrid<Hullmod>*>(grid)) all.append(typed);
    }
    return all;
}

// Collects all that a grid needs from the container's current state, not from shown_, so it also
// works for a grid made before the first showState.
OxleGridProps<Hullmod> HullmodsPage::gridProps(bool isTop) const {
    const HullmodsPageState& state = container_.read(hullmodsPageControllerProvider);
    const bool onlyEnabled = controller().showEnabled();
    OxleGridProps<Hullmod> props;
    setViewerGridProps(props, state.filteredHullmods, container_, &Settings::hullmodsGridState);
    props.columns = hullmodsGridColumns(container_, onlyEnabled, state.persisted.useContainFit);
    props.groups = hullmodsGridGroupings();
    // The callbacks call buildRow and store the grid's controller, neither of which a const page
    // allows.
    auto* self = const_cast<HullmodsPage*>(this);
    props.rowBuilder = [self](QWidget* defaultRow, const Hullmod& hullmod, const RowBuilderModifiers<Hullmod>&) {
        return self->buildRow(defaultRow, hullmod);
    };
    if (isTop) {
        // With the pane split, the export and the dialog's paging follow the top grid, as the
        // bottom one does not report its controller.
        props.onLoaded = [self](const OxleGridController<Hullmod>& controller) { self->topController_ = controller; };
    }
    const HullmodsRowsLook look{onlyEnabled, state.persisted.useContainFit,
                                container_.read(gameFileResolverProvider(onlyEnabled)).get()};
    // The columns' functions cannot be compared with earlier ones, so this number stands for what
    // the cells read besides the hull mod. A cell that starts to depend on something more needs it
    // added to HullmodsRowsLook and to this hash.
    props.rowsRevision = qHashMulti(0, look.onlyEnabled, look.containFit, quintptr(look.resolver));
    return props;
}

QWidget* HullmodsPage::buildGrid(bool isTop) {
    auto* grid = new OxleGrid<Hullmod>(gridProps(isTop));
    grid->setObjectName(isTop ? QStringLiteral("hullmodsTopGrid") : QStringLiteral("hullmodsBottomGrid"));
    return grid;
}

// Adds the click and the context menu to the grid's own row and returns that same row. The
// handlers hold a copy of the hull mod and a guarded pointer to the page, so they do nothing once
// the page is gone.
QWidget* HullmodsPage::buildRow(QWidget* defaultRow, const Hullmod& hullmod) {
    QPointer<HullmodsPage> self(this);
    defaultRow->setProperty("hullmodId", hullmod.id);
    onViewerRowClick(defaultRow, [self, hullmod] {
        if (self) self->openDetails(hullmod);
    });
    new ContextMenuRegion(
        defaultRow, [self, hullmod]() -> ContextMenu { return self ? self->rowMenu(hullmod) : ContextMenu{}; },
        &container_);
    return defaultRow;
}

ContextMenu HullmodsPage::rowMenu(const Hullmod& hullmod) {
    ViewerRowMenuParts parts;
    parts.id = hullmod.id;
    parts.host = this;
    // A hull mod without a source path gets no folder entry. With one, the entry opens the
    // directory that holds the file: "x/data/hullmods/hull_mods.csv" leads to "x/data/hullmods".
    if (hullmod.csvFile) {
        parts.itemEntries.append(buildOpenSingleFolderMenuItem(QFileInfo(*hullmod.csvFile).absolutePath(), this,
                                                               appText("hullmodsPage.openDataFolder"_msg)));
    }
    // Throws if the list has not assigned the mod yet; for the core it is assigned and empty.
    parts.modVariant = hullmod.modVariant();
    return viewerRowMenu(parts);
}

// Until the top grid has loaded there is no displayed order, and the filtered list is passed along
// to fall back on.
QList<Hullmod> HullmodsPage::hullmodsInDisplayedOrder() const {
    std::optional<QList<Hullmod>> displayed;
    if (topController_) displayed = topController_->lastDisplayedItemsReadonly();
    return viewerItemsInDisplayedOrder(displayed, container_.read(hullmodsPageControllerProvider).filteredHullmods);
}

void HullmodsPage::openDetails(const Hullmod& hullmod) {
    // The order is taken at the click, so sorting or filtering afterwards does not reshuffle the
    // open dialog.
    dialog_ = showHullmodDetailsDialog(this, container_, hullmod, hullmodsInDisplayedOrder());
}

ContextMenuEntries HullmodsPage::overflowEntries() {
    const QColor iconColor = controlThemeData(this).iconColor;
    ContextMenuEntries entries;
    QPointer<HullmodsPage> self(this);
    entries.append(OverflowMenuItem{
        appText("viewerPages.exportCsv"_msg),
        halyxIcon(QStringLiteral("assets/images/icon-export-horiz.svg"), iconColor, 20), [self] {
            // Before the top grid has loaded there is nothing to export, and the entry does
            // nothing.
            if (!self || !self->topController_) return;
            // A copy for the export callback, which may run after topController_ has been replaced
            // or the page has gone. The container is captured apart from the page for the same
            // reason.
            const OxleGridController<Hullmod> grid = *self->topController_;
            ProviderContainer* container = &self->container_;
            // The first callback exports the grid as it stands, the second the whole list
            // regardless of the filters.
            showExportOrCopyDialog(
                self, QStringLiteral("hullmod"), [grid] { return grid.toCsv(); },
                [container] { return container->notifier(hullmodListNotifierProvider).allHullmodsAsCsv(); });
        }}.toEntry(0));
    OverflowMenuCheckItem fit;
    fit.title = appText("viewerPages.stretchIcons"_msg);
    fit.icon = halyxIcon(QStringLiteral("open-in-full"), iconColor, 20);
    // Read when the entries are built, so the tick shows the state of that moment.
    fit.checked = container_.read(hullmodsPageControllerProvider).persisted.useContainFit;
    fit.onTap = [self] {
        if (self) self->controller().toggleUseContainFit();
    };
    entries.append(fit.toEntry(1));
    return entries;
}

QList<FilterCard*> HullmodsPage::buildFilterCards() {
    QPointer<HullmodsPage> self(this);
    // The cards get the list from before the chips and the search. Given the filtered list, they
    // would lose the very values that a selection has just ruled out.
    return filterGroupCards<Hullmod>(
        controller().filterGroups(), controller().filters().scope(),
        container_.read(hullmodsPageControllerProvider).hullmodsBeforeGridFilter,
        [self](const QString& id) {
            if (self) self->controller().onGroupChanged(id);
        },
        &container_);
}

QWidget* createHullmodsPage(ProviderContainer& container, QWidget* parent) {
    return new HullmodsPage(container, parent);
}

// Returns the scroll area without a parent, so the caller must place it in a layout or delete it.
// `navigation` may be null and `close` may be empty; the buttons then simply do nothing.
QWidget* buildHullmodDetailsDialogBody(ProviderContainer& container, const Hullmod& hullmod, QWidget* navigation,
                                       std::function<void()> close) {
    auto* scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("hullmodDetailsBody"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* body = new QWidget;
    // Caps the text width, so a wider dialog adds space and not longer lines.
    body->setMaximumWidth(600);
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(16, 12, 16, 12);

    auto* top = new QHBoxLayout;
    top->addStretch(1);
    if (navigation) top->addWidget(navigation);
    auto* closeIcon = new QToolButton;
    closeIcon->setObjectName(QStringLiteral("hullmodDetailsCloseIcon"));
    closeIcon->setAutoRaise(true);
    closeIcon->setIcon(halyxIcon(QStringLiteral("close"), controlThemeData(nullptr).iconColor, 20));
    closeIcon->setToolTip(appText("viewerPages.close"_msg));
    QObject::connect(closeIcon, &QToolButton::clicked, closeIcon, [close] {
        if (close) close();
    });
    top->addWidget(closeIcon);
    column->addLayout(top);

    HullmodCodexCard* card = HullmodCodexCard::create(container, hullmod);
    for (QLabel* label : card->findChildren<QLabel*>()) {
        // Adds to the flags already set, so a label that reacts to links keeps doing so.
        label->setTextInteractionFlags(label->textInteractionFlags() | Qt::TextSelectableByMouse);
    }
    // The card's colours are the game's, made for its dark panels: it sits on one in any theme.
    column->addWidget(inGameStyleFrame(card, &container));
    column->addStretch(1);

    auto* bottom = new QHBoxLayout;
    bottom->addStretch(1);
    auto* closeButton = new QPushButton(appText("viewerPages.close"_msg));
    closeButton->setObjectName(QStringLiteral("hullmodDetailsClose"));
    closeButton->setFlat(true);
    // Push buttons in a dialog are auto-default, so without this the Enter key could press Close.
    closeButton->setAutoDefault(false);
    QObject::connect(closeButton, &QPushButton::clicked, closeButton, [close] {
        if (close) close();
    });
    bottom->addWidget(closeButton);
    column->addLayout(bottom);
    // The scroll area takes ownership of the body here; the layout has to be on the body before
    // this call for it to be shown properly.
    scroll->setWidget(body);
    return scroll;
}

// Opens the dialog at `hullmod` and lets the user page through `hullmods`. It returns while the
// dialog is still open, and the container must outlive the dialog because each page is built from
// it.
QDialog* showHullmodDetailsDialog(QWidget* context, ProviderContainer& container, const Hullmod& hullmod,
                                  const QList<Hullmod>& hullmods) {
    const ViewerDetailsPages<Hullmod> pages = viewerDetailsPages(hullmod, hullmods);
    auto* dialog = new QDialog(context ? context->window() : nullptr);
    dialog->setObjectName(QStringLiteral("hullmodDetailsDialog"));
    // The dialog deletes itself when closed, so a caller that keeps the returned pointer needs a
    // guarded one.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setModal(true);
    auto* layout = new QVBoxLayout(dialog);
    layout->setContentsMargins(0, 0, 0, 0);
    QPointer<QDialog> guard(dialog);
    auto* pager = DialogPager::over(
        pages.items, pages.start,
        [&container, guard](const Hullmod& shown, QWidget* controls) {
            // Runs for the hull mod to be shown, with the pager's controls placed in the body's
            // top row. Both close buttons end in the same guarded call.
            return buildHullmodDetailsDialogBody(container, shown, controls, [guard] {
                if (guard) guard->close();
            });
        },
        dialog);
    pager->setObjectName(QStringLiteral("hullmodDetailsPager"));
    layout->addWidget(pager);
    dialog->resize(600, 640);
    // Unlike exec(), this does not wait; being modal, the dialog still blocks input to the window
    // behind it.
    dialog->show();
    return dialog;
}

#include "moc_hullmods_page.cpp"
