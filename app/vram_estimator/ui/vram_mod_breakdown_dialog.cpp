/*
 * Puts one mod's estimate into a modal dialog: a row of chips, a card of totals, and one or two
 * image tables that share a search box. The constructor makes the lasting widgets once; refresh()
 * then picks the estimate to show, adds or removes the second tab, and calls rebuildHeader() and
 * applyFilter(). A change of the estimator's state or of the GraphicsLib settings runs refresh()
 * again, while a new search text runs applyFilter() alone. Both of those methods read live_, so
 * refresh() has to set it first.
 */
#include "vram_estimator/ui/vram_mod_breakdown_dialog.h"

#include "halyx/app_state.h"
#include "l10n/app_localizations.h"
#include "utils/constants.h"
#include "utils/number_utils.h"
#include "utils/platform/desktop_actions.h"
#include "utils/relative_time.h"
#include "vram_estimator/ui/vram_bar_chart.h"
#include "vram_estimator/ui/vram_rescan_button.h"
#include "vram_estimator/ui/vram_ui_support.h"
#include "widgets/controls/control_theme.h"
#include "widgets/dialogs/common_dialogs.h"
#include "widgets/layout/viewer_toolbar.h"
#include "widgets/tooltip/moving_tooltip.h"

#include <QAbstractTableModel>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QImageReader>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>

namespace {

// The order carries meaning: columns from dimensions on are right-aligned by comparing their
// number, and columnCount, standing last, equals the number of columns, 5.
enum Column { file, explanation, dimensions, graphicsLib, bytes, columnCount };

// The rows of one tab, already filtered by applyFilter(). The table uses this model directly, with
// no sorting or filtering proxy between, so a row number of the view is an index into images_.
class ImagesModel final : public QAbstractTableModel {
public:
    ImagesModel(bool unreferenced, QObject* parent) : QAbstractTableModel(parent), unreferenced_(unreferenced) {}

    // Replaces the rows as a whole inside a model reset, so a row number or index kept from before
    // the call no longer names the same image.
    void setImages(QList<ModImageView> images, QString folder, std::optional<GraphicsLibConfig> config) {
        beginResetModel();
        images_ = std::move(images);
        // Largest first, and stable, so images of equal size keep the order in which applyFilter()
        // collected them. The order goes by bytesUsed(), whereas the last column shows
        // imageShownBytes().
        std::stable_sort(images_.begin(), images_.end(),
                         [](const ModImageView& a, const ModImageView& b) { return a.bytesUsed() > b.bytesUsed(); });
        folder_ = std::move(folder);
        config_ = std::move(config);
        endResetModel();
    }
    const ModImageView& imageAt(int row) const { return images_.at(row); }

    // A table has no child rows, so a valid parent gets 0 here and in columnCount().
    int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : int(images_.size()); }
    int columnCount(const QModelIndex& parent = {}) const override {
        // Qualified because inside the class the method of the same name hides the enumerator.
        return parent.isValid() ? 0 : Column::columnCount;
    }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
        if (orientation != Qt::Horizontal) return {};
        // Matches the alignment that data() gives the cells of the same columns.
        if (role == Qt::TextAlignmentRole && section >= dimensions) return int(Qt::AlignRight | Qt::AlignVCenter);
        if (role != Qt::DisplayRole) return {};
        switch (section) {
        case file: return appText("vramPage.colFile"_msg);
        case explanation: return appText("vramPage.colExplanation"_msg);
        case dimensions: return appText("vramPage.colDimensions"_msg);
        case graphicsLib: return appText("vramPage.colGraphicsLib"_msg);
        default: return appText("vramPage.colBytes"_msg);
        }
    }
    // Needs a valid index: the image is looked up by row before the role is considered, even for
    // roles that end in an empty value.
    QVariant data(const QModelIndex& index, int role) const override {
        const ModImageView& image = images_.at(index.row());
        switch (role) {
        case Qt::DisplayRole:
            switch (index.column()) {
            case file: return relativeImagePath(image, folder_);
            case explanation: return imageExplanationLabel(image, unreferenced_);
            case dimensions: return QStringLiteral("%1×%2").arg(image.textureWidth()).arg(image.textureHeight());
            case graphicsLib: return imageGraphicsLibCell(image);
            default: return bytesAsReadableMB(imageShownBytes(image));
            }
        case Qt::TextAlignmentRole:
            return index.column() >= dimensions ? int(Qt::AlignRight | Qt::AlignVCenter)
                                                : int(Qt::AlignLeft | Qt::AlignVCenter);
        case Qt::ForegroundRole: {
            QColor color = textColor_;
            // The dash is recognised by comparing the label's text, here and again for the font,
            // so a change to that text in imageExplanationLabel() has to be made in both places.
            const bool dash =
                index.column() == explanation && imageExplanationLabel(image, unreferenced_) == QStringLiteral("—");
            // The dash test comes first: in a row that counts, a dash is drawn at 0.4 while the
            // other cells are at full strength. In a row that does not count, the other cells are
            // at 0.55.
            color.setAlphaF(dash ? 0.4f : imageRowCounts(image, config_) ? 1.0f : 0.55f);
            return color;
        }
        case Qt::FontRole:
            if (index.column() == explanation && imageExplanationLabel(image, unreferenced_) == QStringLiteral("—")) {
                QFont font = font_;
                font.setItalic(true);
                return font;
            }
            return font_;
        default: return {};
        }
    }
    QString tooltipText(int row) const { return imageTooltipText(images_.at(row), folder_, unreferenced_, config_); }
    // Sends no change signal, so a view already showing the model would not repaint by itself. The
    // constructor calls it before the model is given to the table.
    void setLook(const QColor& text, const QFont& font) {
        textColor_ = text;
        font_ = font;
    }

private:
    bool unreferenced_;
    QList<ModImageView> images_;
    QString folder_;
    std::optional<GraphicsLibConfig> config_;
    QColor textColor_;
    QFont font_;
};

// The image itself, decoded at a width of 300 (the reader's allocation limit kept) and fitted
// inside 150 by 150 without smoothing; none when the file cannot be read.
QPixmap imagePreview(const QString& file) {
    QImageReader reader(file);
    // Asks for the dimensions before anything is decoded, so that a large picture can be shrunk
    // while it is read. Formats that cannot tell give an invalid size, and the picture is then
    // read as it is.
    const QSize size = reader.size();
    // The height follows the width in whole numbers: 2048 by 1024 is read as 300 by 150. For a
    // very flat picture the division can reach 0, as with 4000 by 8, and max() then keeps one
    // line, since a height of 0 would leave nothing to show.
    if (size.isValid() && size.width() > 300)
        reader.setScaledSize(QSize(300, std::max(1, size.height() * 300 / size.width())));
    const QImage image = reader.read();
    if (image.isNull()) return {};
    // Fits in both directions: 300 by 150 becomes 150 by 75, and a small 64 by 32 picture is
    // enlarged to the same 150 by 75.
    return QPixmap::fromImage(image.scaled(QSize(150, 150), Qt::KeepAspectRatio, Qt::FastTransformation));
}

// The row under the pointer decides what the table's tooltip shows; a new row shows it anew.
class HoveredRow final : public QObject {
public:
    // Owned by the table, so the filter goes away with it. It is installed on the viewport because
    // that is the widget which receives the mouse events of an item view.
    HoveredRow(QTableView* table, MovingTooltip* tooltip) : QObject(table), table_(table), tooltip_(tooltip) {
        table->viewport()->installEventFilter(this);
    }
    int row() const { return row_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::MouseMove) {
            const QPoint at = static_cast<QMouseEvent*>(event)->position().toPoint();
            // rowAt() expects viewport coordinates, which is what the event carries here, and
            // gives -1 below the last row.
            const int row = table_->rowAt(at.y());
            if (row != row_) {
                // The new row is stored before the tooltip is told, because the function that
                // builds the tooltip's content asks row() which image to describe.
                row_ = row;
                tooltip_->pointerExited();
                // The tooltip gets the position in the window's coordinates, not the viewport's.
                // With no row under the pointer it has only been told that the pointer left.
                if (row >= 0) tooltip_->pointerEntered(table_->viewport()->mapTo(table_->window(), at));
            }
        } else if (event->type() == QEvent::Leave) {
            // Forgetting the row makes a return to the same row count as a new one.
            row_ = -1;
        }
        // The base class returns false, so the table still handles the event itself and clicks
        // keep working.
        return QObject::eventFilter(watched, event);
    }

private:
    QTableView* table_;
    MovingTooltip* tooltip_;
    int row_ = -1;
};

QWidget* chip(const QString& text, const QColor& color) {
    QLabel* label = vramLabel(text, {.role = TextStyleRole::labelMedium, .color = color});
    label->setObjectName(QStringLiteral("vramChip"));
    label->setContentsMargins(8, 2, 8, 2);
    QColor fill = color;
    // setAlphaF() replaces the alpha the colour came with instead of multiplying it, so the fill
    // has the same strength for each chip, while the border keeps the colour's own alpha. HexArgb
    // carries both into the style sheet.
    fill.setAlphaF(0.12f);
    label->setStyleSheet(QStringLiteral("QLabel { background: %1; border: 1px solid %2; border-radius: 6px; }")
                             .arg(fill.name(QColor::HexArgb), color.name(QColor::HexArgb)));
    return label;
}

}  // namespace

// Builds the parts that stay for the dialog's life and fills them through refresh(). The dialog
// deletes itself when closed, so it has to be created with new, and a pointer to it must not be
// used after that.
VramModBreakdownDialog::VramModBreakdownDialog(ProviderContainer& container, VramModPtr mod, QWidget* parent)
    : QDialog(parent), container_(container), given_(std::move(mod)) {
    setObjectName(QStringLiteral("vramBreakdownDialog"));
    setAttribute(Qt::WA_DeleteOnClose);
    setModal(true);
    resize(940, 680);
    column_ = new QVBoxLayout(this);
    title_ = vramLabel(QString(), {.role = TextStyleRole::titleLarge}, this);
    title_->setObjectName(QStringLiteral("vramBreakdownTitle"));
    column_->addWidget(title_);
    header_ = new QWidget;
    totals_ = new QWidget;
    column_->addWidget(header_);
    column_->addWidget(totals_);
    auto* searchRow = new QHBoxLayout;
    tabs_ = new QTabWidget;
    tabs_->setObjectName(QStringLiteral("vramBreakdownTabs"));
    search_ = new ViewerSearchBox(appText("vramPage.searchImages"_msg), &container_);
    search_->setObjectName(QStringLiteral("vramBreakdownSearch"));
    search_->setMinimumWidth(300);
    connect(search_, &ViewerSearchBox::edited, this, [this](const QString& text) { setFilterText(text); });
    connect(search_, &ViewerSearchBox::cleared, this, [this] { setFilterText({}); });
    searchRow->addStretch(1);
    searchRow->addWidget(search_);
    column_->addLayout(searchRow);
    column_->addWidget(tabs_, 1);
    // The order of this loop fixes the indexes: 0 is the referenced table and page, 1 the
    // unreferenced, in tables_ and pages_ alike. refresh(), applyFilter(), table() and
    // emptyMessage() depend on it.
    for (const bool unreferenced : {false, true}) {
        auto* table = new QTableView;
        table->setObjectName(unreferenced ? QStringLiteral("vramUnreferencedTable")
                                          : QStringLiteral("vramReferencedTable"));
        auto* model = new ImagesModel(unreferenced, table);
        // One point smaller than the dialog's font but at least 8: 10 gives 9. A font sized in
        // pixels reports -1 as its point size and so gets 8 as well.
        model->setLook(controlThemeData(this).colorScheme.onSurface,
                       vramMonospaceFont(font(), std::max(8, font().pointSize() - 1)));
        table->setModel(model);
        table->setShowGrid(false);
        table->setSelectionMode(QAbstractItemView::NoSelection);
        table->verticalHeader()->hide();
        // The hidden vertical header still decides the row height.
        table->verticalHeader()->setDefaultSectionSize(22);
        table->setWordWrap(false);
        table->setTextElideMode(Qt::ElideRight);
        // File and explanation share what the three narrow columns leave, 5 to 4.
        table->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
        table->horizontalHeader()->setStretchLastSection(false);
        // Modes and widths of single columns can be set only once the header has sections, so this
        // has to come after setModel().
        for (const int narrow : {int(dimensions), int(graphicsLib), int(bytes)}) {
            table->horizontalHeader()->setSectionResizeMode(narrow, QHeaderView::Fixed);
            table->horizontalHeader()->resizeSection(narrow, 120);
        }
        table->horizontalHeader()->setSectionResizeMode(file, QHeaderView::Stretch);
        table->horizontalHeader()->setSectionResizeMode(explanation, QHeaderView::Stretch);
        // Without tracking, move events arrive only while a button is held down, and HoveredRow
        // would miss the pointer passing over the rows.
        table->setMouseTracking(true);
        // The tooltip's content function needs the HoveredRow, which in turn needs the finished
        // tooltip. This shared holder breaks the circle: the function captures it empty, and it is
        // filled right after the tooltip exists. The QPointer turns null when the table takes the
        // HoveredRow with it.
        auto hovered = std::make_shared<QPointer<HoveredRow>>();
        FramedTooltipOptions options;
        options.backgroundColor = QColor(20, 20, 24, 240);
        options.container = &container_;
        MovingTooltip* tooltip = MovingTooltip::framed(
            table->viewport(),
            [model, hovered]() -> QWidget* {
                const int row = *hovered ? (*hovered)->row() : -1;
                // The stored row can be out of date: a search may cut the table from 40 rows to 3
                // while row 12 is still remembered. No content is given then.
                if (row < 0 || row >= model->rowCount()) return nullptr;
                auto* content = new QWidget;
                content->setObjectName(QStringLiteral("vramImageTooltip"));
                auto* column = new QVBoxLayout(content);
                column->setContentsMargins(0, 0, 0, 0);
                QLabel* text = vramLabel(model->tooltipText(row),
                                         {.role = TextStyleRole::bodySmall, .color = QColor(235, 235, 235)});
                text->setObjectName(QStringLiteral("vramImageTooltipText"));
                column->addWidget(text);
                // The file is read and decoded anew each time the content is built, and nothing is
                // kept. If that fails, the text stands alone.
                const QPixmap preview = imagePreview(model->imageAt(row).filePath());
                if (!preview.isNull()) {
                    auto* picture = new QLabel;
                    picture->setObjectName(QStringLiteral("vramImagePreview"));
                    picture->setPixmap(preview);
                    column->addWidget(picture);
                }
                return content;
            },
            options);
        *hovered = new HoveredRow(table, tooltip);
        connect(table, &QTableView::clicked, this, [model](const QModelIndex& index) {
            // Argument list, no shell: the file is revealed as it is named.
            showInExplorer(model->imageAt(index.row()).filePath());
        });
        tables_.append(table);
        auto* page = new QStackedWidget;
        page->addWidget(table);
        // The message is the second widget of the page, after the table. applyFilter() and
        // emptyMessage() rely on index 0 being the table and index 1 being this label.
        QLabel* message = vramLabel(QString(), {.role = TextStyleRole::bodyMedium, .opacity = 0.6}, this);
        message->setObjectName(QStringLiteral("vramEmptyMessage"));
        message->setAlignment(Qt::AlignCenter);
        page->addWidget(message);
        pages_.append(page);
    }
    // Just the referenced page is added here; refresh() adds the other one when there are
    // unreferenced images. The titles stay empty until applyFilter() writes them with their
    // counts.
    tabs_->addTab(pages_[0], QString());
    auto* close = new QPushButton(appText("vramPage.close"_msg));
    close->setObjectName(QStringLiteral("vramBreakdownClose"));
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    auto* actions = new QHBoxLayout;
    actions->addStretch(1);
    actions->addWidget(close);
    column_->addLayout(actions);

    // Fills the dialog once before listening. The two listeners ignore the value they are handed,
    // because refresh() and the methods it calls read the current state and settings themselves.
    refresh();
    container_.listen(AppState::vramEstimatorProvider, this, [this](const auto&) { refresh(); });
    container_.listen(graphicsLibConfigProvider, this, [this](const auto&) { refresh(); });
}

// Takes the window from the context widget, so any widget inside it will do; a null context gives
// a dialog without a parent. The returned pointer is good until the dialog closes.
VramModBreakdownDialog* VramModBreakdownDialog::show(ProviderContainer& container, QWidget* context, VramModPtr mod) {
    auto* dialog = new VramModBreakdownDialog(container, std::move(mod), context ? context->window() : nullptr);
    showDialog(dialog);
    return dialog;
}

// An index outside the list gives null.
QTableView* VramModBreakdownDialog::table(int tab) const { return tables_.value(tab); }

void VramModBreakdownDialog::setFilterText(const QString& text) {
    filter_ = text;
    // While the user types, the box already holds this text and is left alone. It is written only
    // when the filter was set from elsewhere.
    if (search_->text() != text) search_->field()->setText(text);
    applyFilter();
}

// Looks the mod up again by its id in the current state. With no state, or no estimate under that
// id, it falls back to the estimate the dialog was opened with, so live_ is set in either case.
void VramModBreakdownDialog::refresh() {
    const VramEstimatorManagerState* state = vramState(container_);
    VramModPtr live = given_;
    if (state) {
        if (const VramModPtr found = state->modVramInfo.value(given_->info.zuliId())) live = found;
    }
    live_ = live;
    setWindowTitle(appText("vramPage.breakdownTitle"_msg).arg(live_->info.formattedName()));
    title_->setText(windowTitle());
    const bool twoTabs = live_->unreferencedImages && !live_->unreferencedImages->isEmpty();
    // Comparing the tab count keeps repeated calls from adding the page twice. removeTab() takes
    // the page out without deleting it, so pages_[1] can be added again after a later rescan.
    if (twoTabs && tabs_->count() == 1) tabs_->addTab(pages_[1], QString());
    if (!twoTabs && tabs_->count() == 2) tabs_->removeTab(1);
    // applyFilter() has to follow the tab changes above, since it writes a title only on a page
    // that is among the tabs.
    rebuildHeader();
    applyFilter();
}

// Makes the chip row and the totals card anew from live_ and puts them in place of the old ones,
// so nothing in them has to be updated piece by piece.
void VramModBreakdownDialog::rebuildHeader() {
    const std::optional<GraphicsLibConfig> config = container_.read(graphicsLibConfigProvider);
    const HalyxThemeData& theme = controlThemeData(this);
    auto* header = new QWidget;
    header->setObjectName(QStringLiteral("vramBreakdownHeader"));
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(0, 0, 0, 0);
    const QColor status =
        live_->isEnabled ? theme.colorScheme.primary : colorWithOpacity(theme.colorScheme.onSurface, 0.4);
    row->addWidget(chip(appText("vramPage.status"_msg) + (live_->isEnabled ? appText("vramPage.statusEnabled"_msg)
                                                                           : appText("vramPage.statusDisabled"_msg)),
                        status));
    QWidget* method = chip(appText("vramPage.method"_msg).arg(breakdownMethod(*live_)), theme.colorScheme.onSurface);
    method->setObjectName(QStringLiteral("vramMethodChip"));
    row->addWidget(method);
    if (live_->graphicsLibEntries && !live_->graphicsLibEntries->isEmpty()) {
        row->addWidget(
            chip(appText("vramPage.gfxCsv"_msg).arg(live_->graphicsLibEntries->size()), theme.colorScheme.onSurface));
    }
    if (live_->scannedAt) {
        QWidget* scanned = chip(
            appText("vramPage.lastScanAt"_msg).arg(Constants::dateTimeFormat().format(live_->scannedAt->toLocalTime())),
            theme.colorScheme.onSurface);
        // The age is worked out here, once, so it stands still until the header is built again.
        MovingTooltip::text(
            scanned, appText("vramPage.lastScannedAgo"_msg)
                         .arg(relativeTimestamp(live_->scannedAt->toUTC(), AppLocalizationsSync::instance().isChinese()
                                                                               ? TimeTextLanguage::chinese
                                                                               : TimeTextLanguage::english)));
        row->addWidget(scanned);
    }
    row->addStretch(1);
    const VramEstimatorManagerState* state = vramState(container_);
    const bool scanning = state && state->isScanning;
    const bool rescanning = state && isRescanningMod(*state, *live_);
    ProviderContainer* owner = &container_;
    // The click works with this copy and the container, not with the dialog's members, so it
    // rescans the mod that this header describes.
    const VramModPtr mod = live_;
    // With no run going on, the second argument is true and a click starts a rescan. During a run
    // the callback is empty and the second argument is true only if this mod is the one being
    // rescanned.
    auto* rescan = new VramRescanButton(
        rescanning, scanning ? rescanning : true,
        scanning ? std::function<void()>() : [owner, mod] { rescanVramMod(*owner, *mod); });
    row->addWidget(rescan);
    // replaceWidget() keeps the place in the column but leaves the old widget alive as a child of
    // the dialog, so it has to be deleted by hand. The totals card below is swapped in the same
    // way.
    column_->replaceWidget(header_, header);
    delete header_;
    header_ = header;

    auto* totals = new QFrame;
    totals->setObjectName(QStringLiteral("vramTotalsCard"));
    // The rule names the card by its object name, because QLabel is a QFrame too: a plain QFrame
    // rule would give the labels and dividers inside a background and round corners of their own.
    totals->setStyleSheet(QStringLiteral("QFrame#vramTotalsCard { background: %1; border-radius: 8px; }")
                              .arg(theme.cardColor.name(QColor::HexArgb)));
    auto* lines = new QVBoxLayout(totals);
    lines->addWidget(
        vramLabel(appText("vramPage.totals"_msg), {.role = TextStyleRole::titleSmall, .weight = 600}, this));
    const QList<VramTotalsLine> totalsLines = breakdownTotals(*live_, config);
    for (qsizetype i = 0; i < totalsLines.size(); ++i) {
        const VramTotalsLine& line = totalsLines[i];
        // A bold line is set off from the lines above it by a divider.
        if (line.bold) {
            auto* divider = new QFrame;
            divider->setFrameShape(QFrame::HLine);
            lines->addWidget(divider);
        }
        auto* lineRow = new QWidget;
        lineRow->setObjectName(QStringLiteral("vramTotalsLine"));
        auto* layout = new QHBoxLayout(lineRow);
        layout->setContentsMargins(0, 0, 0, 0);
        const VramLabelStyle style{.role = TextStyleRole::bodyMedium,
                                   .weight = line.bold ? 600 : -1,
                                   .opacity = line.dimmed ? 0.5 : 1.0,
                                   .italic = line.italic};
        layout->addWidget(vramLabel(line.label, style, this), 1);
        layout->addWidget(vramLabel(bytesAsReadableMB(line.bytes), style, this));
        if (!line.tooltip.isEmpty()) MovingTooltip::text(lineRow, line.tooltip);
        lines->addWidget(lineRow);
    }
    column_->replaceWidget(totals_, totals);
    delete totals_;
    totals_ = totals;
}

// Fills both tables, including the one whose tab is not shown, so the second is up to date when
// its tab appears.
void VramModBreakdownDialog::applyFilter() {
    // Spaces around the text and letter case do not matter: " Ship " searches for "ship", and a
    // text of nothing but spaces counts as no search.
    const QString query = filter_.trimmed().toLower();
    const std::optional<GraphicsLibConfig> config = container_.read(graphicsLibConfigProvider);
    const QString folder = live_->info.modFolder;
    for (const bool unreferenced : {false, true}) {
        // Wrapped so that both cases have one type. The unreferenced table may be missing, which
        // then counts as 0 images of 0.
        const std::optional<ModImageTable> source =
            unreferenced ? live_->unreferencedImages : std::optional<ModImageTable>(live_->images);
        QList<ModImageView> passing;
        qsizetype total = 0;
        if (source) {
            total = source->size();
            for (qsizetype i = 0; i < source->size(); ++i) {
                ModImageView view(i, *source);
                if (imageMatchesQuery(view, query, folder)) passing.append(view);
            }
        }
        auto* model = static_cast<ImagesModel*>(tables_[unreferenced ? 1 : 0]->model());
        model->setImages(passing, folder, config);
        QStackedWidget* page = pages_[unreferenced ? 1 : 0];
        // Gives -1 while the unreferenced page is not among the tabs. There is no title to set
        // then.
        const int tab = tabs_->indexOf(page);
        // The label gets both counts: if 3 of 40 images pass a search, it is handed 3, 40 and
        // true.
        if (tab >= 0) tabs_->setTabText(tab, breakdownTabLabel(unreferenced, passing.size(), total, !query.isEmpty()));
        // An empty table says why instead.
        static_cast<QLabel*>(page->widget(1))
            ->setText(unreferenced ? appText("vramPage.noUnreferenced"_msg) : appText("vramPage.noReferenced"_msg));
        // The message takes the table's place both when the mod has no such images and when the
        // search lets none through.
        page->setCurrentIndex(passing.isEmpty() ? 1 : 0);
    }
}

// Tells which page is showing by its index alone. A tab number outside the list gives an empty
// text, the same as a table that is showing.
QString VramModBreakdownDialog::emptyMessage(int tab) const {
    const QStackedWidget* page = pages_.value(tab);
    if (!page || page->currentIndex() == 0) return {};
    return static_cast<const QLabel*>(page->widget(1))->text();
}
