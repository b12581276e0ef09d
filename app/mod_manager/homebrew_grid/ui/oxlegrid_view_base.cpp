/*
 * Hosts the scroll view of a grid whatever its items are, and decides through stamps which row and
 * header widgets outlive new inputs. Three pieces of state feed the stamps: a count of rebuilds, a
 * generation that moves on when no row may stay, and the rebuild in which each item last changed.
 * The entry-line methods hash these, and the scroll view keeps a widget while its identity and
 * stamp stay equal. So the counting comes first, then `beginRowChanges`, which may clear the noted
 * changes, then noting changed items, and the entry lines last.
 */
#include "mod_manager/homebrew_grid/ui/oxlegrid_view_base.h"

#include "mod_manager/homebrew_grid/oxle_grid_model.h"
#include "mod_manager/homebrew_grid/ui/oxlegrid_frozen_overlay.h"
#include "mod_manager/homebrew_grid/ui/oxlegrid_row_parts.h"
#include "widgets/controls/control_theme.h"

#include <QEvent>
#include <QPainter>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// The pinned header area: the theme's surface under the header row.
class OxleGridHeaderArea final : public QWidget {
public:
    explicit OxleGridHeaderArea(QWidget* parent) : QWidget(parent) {
        setObjectName(QStringLiteral("oxleGridHeaderArea"));
        layout_ = new QVBoxLayout(this);
        layout_->setContentsMargins(0, 0, 0, 0);
    }
    // A row made inside the area.
    void setRow(QWidget* row) {
        // Without a row the area stays an empty strip in the surface colour.
        if (row != nullptr) layout_->addWidget(row);
    }

protected:
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), controlThemeData(this).colorScheme.surface); }

private:
    QVBoxLayout* layout_;
};

// A group header's line: the header spans it; the frozen copy is laid out as wide as the line.
class OxleGridGroupHeaderLine final : public QWidget {
public:
    OxleGridGroupHeaderLine(QWidget* header, QWidget* frozenCopy, double frozenBlockWidth,
                            OxleGridScrollController* horizontal, QWidget* parent)
        : QWidget(parent) {
        setObjectName(QStringLiteral("oxleGridGroupHeaderLine"));
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(header);
        if (frozenCopy != nullptr) {
            // Made after the header is in the line, so it is stacked above it. The line has no
            // final size yet: `width()` is only a starting value, which `resizeEvent` replaces.
            overlay_ = new OxleGridFrozenOverlay(horizontal, frozenBlockWidth, frozenCopy, width(), this);
        }
    }

protected:
    void resizeEvent(QResizeEvent* event) override {
        QWidget::resizeEvent(event);
        if (overlay_ != nullptr) overlay_->setChildWidth(width());
    }

private:
    OxleGridFrozenOverlay* overlay_ = nullptr;
};

// The '+' tells a subgroup with empty text from no subgroup at all: group "A" gives "A", the
// separator and "+" in the first case, but "A" and the separator alone in the second. Without it
// both headers would share one identity.
QString collapseKeyText(const OxleGridCollapseKey& key) {
    return key.groupKey.toString() + QLatin1Char('\x1f') +
           (key.subgroupKey ? QLatin1Char('+') + key.subgroupKey->toString() : QString());
}

}  // namespace

OxleGridViewBase::OxleGridViewBase(QWidget* parent) : QWidget(parent), scrollView_(new OxleGridScrollView(this)) {
    setObjectName(QStringLiteral("oxleGrid"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(scrollView_);
    // The grid itself is covered by its scroll view: its first frame is the viewport's.
    scrollView_->viewport()->installEventFilter(this);
    // Focus given to the grid goes on to the scroll view, which handles the keys.
    setFocusProxy(scrollView_);
    connect(scrollView_, &OxleGridScrollView::entryActivated, this, [this](int index) {
        QWidget* entry = scrollView_->entryWidget(index);
        auto* row = qobject_cast<OxleGridRowParts*>(entry);
        // An entry may be the row itself or a widget holding one. Where neither is found, as on a
        // plain group header, the activation does nothing.
        if (row == nullptr && entry != nullptr) row = entry->findChild<OxleGridRowParts*>();
        if (row != nullptr) row->tap();
    });
}

// Only watches the paint events and passes them on, so the viewport still draws itself.
bool OxleGridViewBase::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Paint && watched == scrollView_->viewport()) drawnSinceShown_ = true;
    if (!firstFrameSeen_ && event->type() == QEvent::Paint && watched == scrollView_->viewport()) {
        // Set before the call is queued, so a second paint arriving first queues no other. The
        // timer is bound to the grid and drops the call if the grid is destroyed before it.
        firstFrameSeen_ = true;
        // After the frame, not inside it.
        QTimer::singleShot(0, this, [this] { firstFrameDrawn(); });
    }
    return QWidget::eventFilter(watched, event);
}

void OxleGridViewBase::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    // Only this flag starts over: `firstFrameSeen_` stays set, so showing the grid again does not
    // run `firstFrameDrawn` a second time.
    drawnSinceShown_ = false;
}

void OxleGridViewBase::setHeaderArea(const HeaderRowBuilder& buildRow, const HeaderRowBuilder& buildFrozenRow) {
    // Everything is made in its place: the area, its rows and their cells are styled once, not
    // again as each is moved into the next.
    auto* area = new OxleGridHeaderArea(scrollView_->headerParent());
    QWidget* row = buildRow ? buildRow(area) : nullptr;
    area->setRow(row);
    headerRow_ = row;
    frozenHeader_ = nullptr;
    if (buildFrozenRow) {
        // The overlay has to exist before its row, which is built inside the overlay's
        // `childParent()`. It starts with a width of 0 until `setFrozenHeaderWidth` gives the real
        // one.
        frozenHeader_ =
            new OxleGridFrozenOverlay(scrollView_->horizontal(), 0, static_cast<QWidget*>(nullptr), std::nullopt, area);
        QWidget* frozenRow = buildFrozenRow(frozenHeader_->childParent());
        if (frozenRow != nullptr) {
            frozenHeader_->setChild(frozenRow);
        } else {
            // Deleting it also nulls the `QPointer`, so `frozenHeader()` returns null and later
            // width changes skip it.
            delete frozenHeader_;
        }
    }
    scrollView_->setHeader(area);
}

void OxleGridViewBase::setFrozenHeaderWidth(double frozenBlockWidth) {
    if (frozenHeader_ != nullptr) frozenHeader_->setFrozenWidth(frozenBlockWidth);
}

// Takes over `frozenCopy`: with no frozen width it is deleted here, so a caller must not touch it
// afterwards.
QWidget* OxleGridViewBase::groupHeaderLine(QWidget* header, QWidget* frozenCopy, double frozenBlockWidth) {
    if (frozenBlockWidth <= 0) {
        delete frozenCopy;
        frozenCopy = nullptr;
    }
    return new OxleGridGroupHeaderLine(header, frozenCopy, frozenBlockWidth, scrollView_->horizontal(),
                                       scrollView_->entryParent());
}

// Goes through the built entries from the top. For a key shown at entries 4 and 9 the widget at 4
// is returned, or the one at 9 while 4 is not built.
QWidget* OxleGridViewBase::rowWidget(const QString& rowKey) const {
    for (const int index : scrollView_->builtEntries()) {
        QWidget* entry = scrollView_->entryWidget(index);
        if (entry == nullptr) continue;
        auto* row = qobject_cast<OxleGridRowParts*>(entry);
        if (row == nullptr) row = entry->findChild<OxleGridRowParts*>();
        if (row != nullptr && row->key() == rowKey) return row;
    }
    return nullptr;
}

void OxleGridViewBase::applyLiveColumnWidths(const QHash<QString, int>& widths, double frozenBlockWidth,
                                             int contentWidth) {
    scrollView_->setContentWidth(contentWidth);
    for (const int index : scrollView_->builtEntries()) {
        QWidget* entry = scrollView_->entryWidget(index);
        if (entry == nullptr) continue;
        // `findChildren` leaves out the entry itself, so an entry that is a row gets its widths
        // from the cast below.
        for (auto* row : entry->findChildren<OxleGridRowParts*>()) row->setColumnWidths(widths, frozenBlockWidth);
        if (auto* row = qobject_cast<OxleGridRowParts*>(entry)) row->setColumnWidths(widths, frozenBlockWidth);
        // Reaches the overlay lying directly on an entry, as in a group header's line; overlays
        // nested deeper are not touched here.
        for (auto* overlay : entry->findChildren<OxleGridFrozenOverlay*>(Qt::FindDirectChildrenOnly)) {
            overlay->setFrozenWidth(frozenBlockWidth);
        }
    }
    if (frozenHeader_ != nullptr) frozenHeader_->setFrozenWidth(frozenBlockWidth);
}

bool OxleGridViewBase::beginRowChanges(bool itemsComparable, std::optional<std::uint64_t> rowsRevision,
                                       const OxleGridState& gridState, std::optional<std::uint64_t> headersRevision) {
    // Compared before the stored values are replaced below. A missing revision never keeps rows:
    // without the check for one, two missing in a row would count as equal.
    const bool keep = itemsComparable && rowsRevision && rowsRevision_ == rowsRevision && rowsGridState_ == gridState;
    // Has no part in `keep`: it enters header stamps alone, so a new value rebuilds the headers
    // while the rows stay.
    headersRevision_ = headersRevision;
    rowsRevision_ = rowsRevision;
    rowsGridState_ = gridState;
    if (!keep) {
        ++generation_;
        itemRevisions_.clear();
    }
    return keep;
}

std::size_t OxleGridViewBase::headerContentsKey(const QStringList& itemKeys, int style) const {
    std::size_t key = qHash(style);
    // Each step is seeded with the key so far, so the order of the items counts too. An item with
    // no noted change enters with revision 0.
    for (const QString& itemKey : itemKeys) key = qHashMulti(key, itemKey, itemRevisions_.value(itemKey));
    return key;
}

// Collapsing a group or moving its header from index 2 to 3 changes the stamp but not the
// identity, so the header is built again in its place. No height is set, so the view measures the
// built widget.
OxleGridScrollView::Entry OxleGridViewBase::groupHeaderEntryLine(const OxleGridCollapseKey& key, bool isCollapsed,
                                                                 int headerIndex, int headerHeight,
                                                                 std::size_t contents) const {
    OxleGridScrollView::Entry line;
    line.identity = QStringLiteral("header\x1f") + collapseKeyText(key);
    // Without a headers revision the page cannot say what else a header shows: built anew.
    line.stamp = headersRevision_ ? qHashMulti(generation_, *headersRevision_, 1, isCollapsed, headerIndex, contents)
                                  : qHashMulti(rebuilds_, 1, isCollapsed, headerIndex);
    line.estimatedHeight = headerHeight;
    return line;
}

OxleGridScrollView::Entry OxleGridViewBase::itemRowEntryLine(const QString& rowKey, const QString& itemKey,
                                                             const SortValue& groupValue,
                                                             const SortValue& subgroupValue, bool isDragSource,
                                                             bool isChecked, QString identity) const {
    OxleGridScrollView::Entry line;
    line.identity = identity.isEmpty() ? itemRowIdentity(rowKey, groupValue, subgroupValue) : std::move(identity);
    // For example, an item noted in rebuild 12 keeps the same stamp in rebuild 13 if nothing else
    // changed, and its row stays; a drag source hashes the rebuild count instead and is built
    // again. The lookup goes by item key, not row key, so every row of a changed item is renewed.
    line.stamp = qHashMulti(isDragSource ? rebuilds_ : generation_, 2, isChecked, itemRevisions_.value(itemKey));
    line.estimatedHeight = OxleGridRowParts::cellHeight;
    return line;
}

// The group values are part of the identity, so one item listed under two groups has two distinct
// entries, and moving it to another group gives it a new one.
QString OxleGridViewBase::itemRowIdentity(const QString& rowKey, const SortValue& groupValue,
                                          const SortValue& subgroupValue) {
    return rowKey + QLatin1Char('\x1f') + groupValue.toString() + QLatin1Char('\x1f') + subgroupValue.toString();
}

std::optional<SortValue> OxleGridViewBase::dropValueOf(const SortValue& value) {
    return value.isNone() ? std::nullopt : std::optional<SortValue>(value);
}

#include "moc_oxlegrid_view_base.cpp"
