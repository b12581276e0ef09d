/*
 * Lets the user pick a category's icon from the app's SVG images and the Material icon font, or
 * choose to have none. Two tile models, one per section, feed views that grow to their full height
 * inside one shared scroll area. A search filters the complete tile lists, resets both models,
 * which makes the views refit their height, and then rebuild shows or hides the sections. A click
 * on a tile and the "no icon" button both end in choose, which hands the result to the caller's
 * callback and closes the dialog.
 */
#include "mod_tag_manager/ui/category_icon_picker.h"
#include "widgets/controls/scaled_font.h"

#include "l10n/app_localizations.h"
#include "mod_tag_manager/category_icon_palette.h"
#include "widgets/category_icon_widget.h"
#include "models/mod.h"
#include "widgets/controls/control_theme.h"
#include "widgets/dialogs/common_dialogs.h"
#include "widgets/icons/halyx_icons.h"
#include "widgets/icons/icon_fonts.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QStyledItemDelegate>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

constexpr int tileSize = 40;
constexpr int tileIconSize = 24;
constexpr int svgGap = 8;
constexpr int materialGap = 4;
// The fixed width of the scroll area, and also the width a tile view assumes until it has a usable
// one of its own.
constexpr int contentWidth = 480;

// A tile: the icon centred, a thick primary border on the current icon, a hairline otherwise.
class IconTileDelegate final : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        const HalyxThemeData& theme = controlThemeData(option.widget);
        const bool current = index.data(CategoryIconTileModel::currentRole).toBool();
        const QRectF box = QRectF(option.rect).adjusted(0.5, 0.5, -0.5, -0.5);
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        if (option.state & QStyle::State_MouseOver) {
            QPainterPath hover;
            hover.addRoundedRect(box, 4, 4);
            painter->fillPath(hover, colorWithOpacity(theme.colorScheme.onSurface, 0.08));
        }
        const int width = current ? 2 : 1;
        const QVariant tint = index.data(CategoryIconTileModel::tintRole);
        const QColor iconColor = tint.isValid() ? tint.value<QColor>() : theme.colorScheme.onSurface;
        // The current tile's border follows the tint when the model has one, and the theme's
        // primary colour otherwise.
        const QColor currentColor = tint.isValid() ? iconColor : theme.colorScheme.primary;
        painter->setPen(QPen(current ? currentColor : theme.colorScheme.outlineVariant, width));
        // The outline is moved in by half the pen's width because a pen draws to both sides of its
        // path: the 2 pixel border goes in by 1 and stays within the box.
        painter->drawRoundedRect(box.adjusted(width / 2.0, width / 2.0, -width / 2.0, -width / 2.0), 4, 4);
        const auto icon = index.data(CategoryIconTileModel::iconRole).value<CategoryIcon>();
        // Rendered for the painter's device pixel ratio, so icons stay sharp on scaled displays.
        const QPixmap pixmap =
            categoryIconPixmap(icon, iconColor, tileIconSize, painter->device()->devicePixelRatioF(), option.widget);
        // QRect::center rounds down for an even size, and the added pixel makes up for it: a 40
        // pixel tile at 0 has its centre at 19, and 19 - 12 + 1 = 8 leaves 8 pixels on both sides
        // of the 24 pixel icon.
        const QPoint at = option.rect.center() - QPoint(tileIconSize / 2, tileIconSize / 2) + QPoint(1, 1);
        // An icon without a pixmap still leaves a bordered tile that can be clicked.
        if (!pixmap.isNull()) painter->drawPixmap(at, pixmap);
        painter->restore();
    }

    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override { return {tileSize, tileSize}; }
};

// Wraps its tiles at its own width and is exactly as tall as their rows, so the panel around it
// scrolls instead.
class IconTileView final : public QListView {
public:
    IconTileView(int gap, QWidget* parent) : QListView(parent), gap_(gap) {}

    // Sets the height from the number of rows, rounding up. At width 480 with a gap of 8 a cell is
    // 48 wide, so 10 fit in a row, and 25 tiles need 3 rows, or 144 pixels. An empty model still
    // gets the height of one row.
    void fitHeight() {
        const int cell = tileSize + gap_;
        // A view not yet laid out can be narrower than a cell; contentWidth then stands in, so the
        // first estimate is not one tile per row.
        const int perRow = std::max(1, (width() > cell ? width() : contentWidth) / cell);
        const int rows = model() ? (model()->rowCount() + perRow - 1) / perRow : 0;
        setFixedHeight(std::max(rows, 1) * cell);
    }

protected:
    void resizeEvent(QResizeEvent* event) override {
        QListView::resizeEvent(event);
        // Setting the height can cause another resize, but the row count depends on the width
        // alone, so the second pass arrives at the same height and it ends there.
        fitHeight();
    }

private:
    int gap_;
};

}  // namespace

// It paints only what is exposed, so a view as tall as 2,000 tiles costs only the ones in sight.
QListView* categoryIconTileView(CategoryIconTileModel* model, int gap, QWidget* parent) {
    auto* view = new IconTileView(gap, parent);
    view->setViewMode(QListView::IconMode);
    view->setMovement(QListView::Static);
    view->setResizeMode(QListView::Adjust);
    view->setWrapping(true);
    view->setFlow(QListView::LeftToRight);
    // Lets the view measure one item for all, which holds because the delegate gives every tile
    // the same size.
    view->setUniformItemSizes(true);
    // Must stay equal to the cell size in fitHeight; otherwise the computed height would not match
    // the rows the view lays out, and with its scroll bars off some could be out of reach.
    view->setGridSize(QSize(tileSize + gap, tileSize + gap));
    view->setSpacing(0);
    view->setFrameShape(QFrame::NoFrame);
    view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view->setMouseTracking(true);
    // Hover events on the viewport make the view repaint as the pointer moves between tiles, which
    // the delegate's hover fill relies on.
    view->viewport()->setAttribute(Qt::WA_Hover);
    // Clicks are still signalled without a selection; the current icon is marked through the
    // model's role instead.
    view->setSelectionMode(QAbstractItemView::NoSelection);
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // The view does not take ownership of a delegate, so the delegate gets the view as its parent.
    view->setItemDelegate(new IconTileDelegate(view));
    view->setModel(model);
    view->setAutoFillBackground(false);
    view->viewport()->setAutoFillBackground(false);
    // Follows model resets alone, which is how setTiles replaces its content; rows inserted one by
    // one would not adjust the height.
    QObject::connect(model, &QAbstractItemModel::modelReset, view, [view] { view->fitHeight(); });
    view->fitHeight();
    return view;
}

namespace {

QLabel* sectionLabel(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setFont(scaledFont(label->font(), 0.85));
    return label;
}

// Built on first use and kept for the life of the program, so later dialogs and each search reuse
// the same list.
const QList<CategoryIconTileModel::Tile>& allSvgTiles() {
    static const QList<CategoryIconTileModel::Tile> tiles = [] {
        QList<CategoryIconTileModel::Tile> list;
        for (const CategoryIcon& icon : allCategoryIcons()) {
            // Material icons in the palette are left out here, since the other section offers the
            // font's catalogue.
            if (const SvgCategoryIcon* svg = icon.asSvg()) list.append({icon, svgIconDisplayName(svg->assetPath)});
        }
        return list;
    }();
    return tiles;
}

const QList<CategoryIconTileModel::Tile>& allMaterialTiles() {
    static const QList<CategoryIconTileModel::Tile> tiles = [] {
        QList<CategoryIconTileModel::Tile> list;
        list.reserve(allMaterialIconEntries().size());
        for (const MaterialIconEntry& entry : allMaterialIconEntries()) {
            // Copied because replace changes the string in place and the entry is const. With its
            // blanks, this name is both the tooltip and the text that the search looks through.
            QString name = entry.name;
            list.append({CategoryIcon::material(entry.codePoint), name.replace(QLatin1Char('_'), QLatin1Char(' '))});
        }
        return list;
    }();
    return tiles;
}

}  // namespace

// Turns "assets/images/icon-death-star.svg" into "death star": the folders go first, then "icon-"
// and ".svg", and the remaining hyphens become blanks. A path without a slash is used whole,
// because lastIndexOf then gives -1 and the cut starts at 0.
QString svgIconDisplayName(const QString& assetPath) {
    QString name = assetPath.mid(assetPath.lastIndexOf(QLatin1Char('/')) + 1);
    if (const qsizetype at = name.indexOf(QLatin1String("icon-")); at >= 0) name.remove(at, 5);
    if (const qsizetype at = name.indexOf(QLatin1String(".svg")); at >= 0) name.remove(at, 4);
    return name.replace(QLatin1Char('-'), QLatin1Char(' '));
}

const QList<MaterialIconEntry>& allMaterialIconEntries() {
    static const QList<MaterialIconEntry> entries = [] {
        QList<MaterialIconEntry> list;
        for (const auto& [name, codePoint] : iconFontFace(IconFont::material).catalogue())
            list.append({name, codePoint});
        return list;
    }();
    return entries;
}

CategoryIconTileModel::CategoryIconTileModel(std::optional<CategoryIcon> current, QObject* parent)
    : QAbstractListModel(parent), current_(std::move(current)) {}

void CategoryIconTileModel::setTiles(QList<Tile> tiles) {
    // The reset makes attached views drop their old indexes, and the signal at its end triggers
    // the height fit.
    beginResetModel();
    tiles_ = std::move(tiles);
    endResetModel();
}

int CategoryIconTileModel::rowCount(const QModelIndex& parent) const {
    // A flat list: tiles have no children, so a valid parent has no rows.
    return parent.isValid() ? 0 : static_cast<int>(tiles_.size());
}

QVariant CategoryIconTileModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= tiles_.size()) return {};
    const Tile& tile = tiles_[index.row()];
    switch (role) {
    case Qt::ToolTipRole: return tile.tooltip.isEmpty() ? QVariant() : QVariant(tile.tooltip);
    case iconRole: return QVariant::fromValue(tile.icon);
    // With no current icon the comparison is false for every tile, and none is marked.
    case currentRole: return current_ == tile.icon;
    // An invalid value tells the delegate to fall back to the theme's colours.
    case tintRole: return tint_ ? QVariant(*tint_) : QVariant();
    default: return {};
    }
}

CategoryIconPickerDialog::CategoryIconPickerDialog(std::optional<CategoryIcon> current, const Mod& mod, Chosen chosen,
                                                   QWidget* parent)
    : QDialog(parent), chosen_(std::move(chosen)) {
    setObjectName(QStringLiteral("categoryIconPicker"));
    setWindowTitle(appText("categoryViews.iconPicker.title"_msg).arg(mod.name()));
    // Both models get the current icon, but it can match in just one of them, as icons of
    // different kinds are never equal.
    svgModel_ = new CategoryIconTileModel(current, this);
    materialModel_ = new CategoryIconTileModel(current, this);

    auto* layout = new QVBoxLayout(this);
    auto* title = new QLabel(windowTitle(), this);
    title->setFont(scaledFont(title->font(), 1.3));
    layout->addWidget(title);

    auto* searchRow = new QHBoxLayout();
    search_ = new QLineEdit(this);
    search_->setObjectName(QStringLiteral("iconSearch"));
    search_->setPlaceholderText(appText("categoryViews.iconPicker.searchHint"_msg));
    search_->addAction(halyxIcon(QStringLiteral("search"), controlThemeData(this).colorScheme.onSurfaceVariant, 20),
                       QLineEdit::LeadingPosition);
    // Tab does not stop at the search field; it takes the focus by a click.
    search_->setFocusPolicy(Qt::ClickFocus);
    clear_ = new QToolButton(this);
    clear_->setIcon(halyxIcon(QStringLiteral("clear"), controlThemeData(this).colorScheme.onSurfaceVariant, 20));
    clear_->setAutoRaise(true);
    searchRow->addWidget(search_);
    searchRow->addWidget(clear_);
    layout->addLayout(searchRow);
    layout->addSpacing(8);

    auto* scroll = new QScrollArea(this);
    scroll_ = scroll;
    scroll->setFixedSize(contentWidth, 520 - 48);
    // The content takes the width of the scroll area, from which the tile views work out their
    // tiles per row.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    results_ = new QWidget(scroll);
    auto* column = new QVBoxLayout(results_);
    column->setContentsMargins(0, 0, 0, 0);
    customLabel_ = sectionLabel(appText("categoryViews.iconPicker.custom"_msg), results_);
    svgView_ = categoryIconTileView(svgModel_, svgGap, results_);
    svgView_->setObjectName(QStringLiteral("svgIcons"));
    noMaterial_ = new QLabel(appText("categoryViews.iconPicker.noMaterialIcons"_msg), results_);
    noMaterial_->setAlignment(Qt::AlignCenter);
    noMaterial_->setContentsMargins(16, 16, 16, 16);
    materialView_ = categoryIconTileView(materialModel_, materialGap, results_);
    materialView_->setObjectName(QStringLiteral("materialIcons"));
    column->addWidget(customLabel_);
    column->addWidget(svgView_);
    column->addSpacing(16);
    column->addWidget(sectionLabel(appText("categoryViews.material"_msg), results_));
    column->addWidget(materialView_);
    column->addWidget(noMaterial_);
    column->addStretch(1);
    scroll->setWidget(results_);
    noIcons_ = new QLabel(appText("categoryViews.iconPicker.noIcons"_msg), this);
    noIcons_->setAlignment(Qt::AlignCenter);
    // As large as the scroll area it replaces, so the dialog keeps its size when a search finds
    // nothing.
    noIcons_->setFixedSize(scroll->size());
    layout->addWidget(scroll);
    layout->addWidget(noIcons_);

    auto* buttons = new QDialogButtonBox(this);
    QPushButton* noIcon =
        buttons->addButton(appText("categoryViews.iconPicker.noIcon"_msg), QDialogButtonBox::RejectRole);
    noIcon->setObjectName(QStringLiteral("noIcon"));
    // Keeps Enter in the search field from pressing this button and thereby removing the icon.
    noIcon->setAutoDefault(false);
    layout->addWidget(buttons);

    connect(search_, &QLineEdit::textChanged, this, &CategoryIconPickerDialog::onSearchChanged);
    connect(clear_, &QToolButton::clicked, this, [this] {
        // Clearing the text already signals a change; the direct call that follows finds the same
        // query and returns.
        search_->clear();
        onSearchChanged(QString());
    });
    connect(noIcon, &QPushButton::clicked, this, [this] { choose(std::nullopt); });
    for (QListView* view : {svgView_, materialView_}) {
        connect(view, &QListView::clicked, this, [this](const QModelIndex& index) {
            choose(index.data(CategoryIconTileModel::iconRole).value<CategoryIcon>());
        });
    }

    // Filled directly, because onSearchChanged would see the initial empty query as unchanged and
    // return.
    svgModel_->setTiles(allSvgTiles());
    materialModel_->setTiles(allMaterialTiles());
    rebuild();
    // The first layout is not counted, so the counter tells how often a search has rebuilt the
    // sections.
    rebuilds_ = 0;
}

void CategoryIconPickerDialog::onSearchChanged(const QString& text) {
    const QString query = text.toLower().trimmed();
    // The comparison uses the normalised query, so a trailing blank or a change of case rebuilds
    // nothing: "Star " after "star" is the same search.
    if (query == searchQuery_) return;
    searchQuery_ = query;
    const auto matching = [&](const QList<CategoryIconTileModel::Tile>& all) {
        // An empty query brings back the full list; otherwise a tile matches when its tooltip
        // contains the query anywhere, as "star" does in "death star".
        if (query.isEmpty()) return all;
        QList<CategoryIconTileModel::Tile> found;
        for (const CategoryIconTileModel::Tile& tile : all) {
            if (tile.tooltip.contains(query)) found.append(tile);
        }
        return found;
    };
    // The Material tooltips already have blanks for underscores, so an underscore in the
    // query finds nothing there.
    svgModel_->setTiles(matching(allSvgTiles()));
    materialModel_->setTiles(matching(allMaterialTiles()));
    rebuild();
}

// Matches the visible parts to the filtered models, so it has to run after both have their new
// tiles. Without SVG hits that section vanishes with its label, whereas the Material section keeps
// its heading and shows a note in place of its tiles. With no hits at all, one message replaces
// the whole scroll area.
void CategoryIconPickerDialog::rebuild() {
    ++rebuilds_;
    const bool anySvg = svgModel_->rowCount() > 0;
    const bool anyMaterial = materialModel_->rowCount() > 0;
    clear_->setVisible(!searchQuery_.isEmpty());
    noIcons_->setVisible(!anySvg && !anyMaterial);
    scroll_->setVisible(anySvg || anyMaterial);
    customLabel_->setVisible(anySvg);
    svgView_->setVisible(anySvg);
    materialView_->setVisible(anyMaterial);
    noMaterial_->setVisible(!anyMaterial);
}

void CategoryIconPickerDialog::choose(std::optional<CategoryIcon> icon) {
    // Taken out and cleared before the call, so the callback runs at most once, even if it leads
    // back here or another click arrives.
    Chosen chosen = std::move(chosen_);
    chosen_ = nullptr;
    // An empty value means that the user chose to have no icon.
    if (chosen) chosen(std::move(icon));
    accept();
}

CategoryIconPickerDialog* showCategoryIconPicker(QWidget* context, std::optional<CategoryIcon> current, const Mod& mod,
                                                 CategoryIconPickerDialog::Chosen chosen) {
    auto* dialog =
        new CategoryIconPickerDialog(std::move(current), mod, std::move(chosen), context ? context->window() : nullptr);
    // The dialog deletes itself once closed, so the returned pointer must not be used after that.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // Returns at once while the dialog stays open; the result arrives through the callback.
    dialog->open();
    return dialog;
}

#include "moc_category_icon_picker.cpp"
