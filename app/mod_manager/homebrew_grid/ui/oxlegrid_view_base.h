#pragma once

// The part of the data grid widget that does not depend on the item type: the scroll view, the
// pinned header area with its frozen copy, the line a group header takes, the first frame, and
// column widths changing live while a divider is dragged. `OxleGrid<T>` (oxle_grid_view.h)
// builds on it.

#include "mod_manager/homebrew_grid/oxle_grid_state.h"
#include "mod_manager/homebrew_grid/sort_value.h"
#include "mod_manager/homebrew_grid/ui/oxlegrid_frozen_overlay.h"
#include "mod_manager/homebrew_grid/ui/oxlegrid_scroll_view.h"

#include <QHash>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <optional>

struct OxleGridCollapseKey;

class OxleGridViewBase : public QWidget {
    Q_OBJECT

public:
    OxleGridScrollView* scrollView() const { return scrollView_; }
    // The header row in the pinned header area, and its frozen copy (null without frozen columns).
    QWidget* headerRow() const { return headerRow_; }
    OxleGridFrozenOverlay* frozenHeader() const { return frozenHeader_; }

    // The built item row of `rowKey` ("pinned_" + key for a pinned row) at its first place in
    // the grid, or null when it is not in view.
    QWidget* rowWidget(const QString& rowKey) const;

    // What identifies an item row's line across rebuilds; it reads nothing of the grid, so a
    // list ordered on our pool has its identities made there too.
    static QString itemRowIdentity(const QString& rowKey, const SortValue& groupValue, const SortValue& subgroupValue);

    // While a column divider is dragged: rows, header copy and content width follow the new
    // widths at once; the grid state is written by the header when the drag ends.
    void applyLiveColumnWidths(const QHash<QString, int>& widths, double frozenBlockWidth, int contentWidth);

protected:
    explicit OxleGridViewBase(QWidget* parent);

    // Runs once, after the grid has been drawn for the first time.
    virtual void firstFrameDrawn() = 0;
    // Whether the grid has drawn a frame since it was last shown.
    bool drawnSinceShown() const { return drawnSinceShown_; }

    // Makes the pinned header area, once, with the header row and the frozen header row over
    // its left edge, each made by its builder inside its place in the area: the header rows live
    // as long as the grid and take new inputs (a header made anew while a divider is dragged
    // would lose the drag).
    using HeaderRowBuilder = std::function<QWidget*(QWidget* parent)>;
    void setHeaderArea(const HeaderRowBuilder& buildRow, const HeaderRowBuilder& buildFrozenRow);
    // The frozen block's width for the frozen header row; 0 hides it.
    void setFrozenHeaderWidth(double frozenBlockWidth);
    // The line of a group header: `header` spans the line; with frozen columns `frozenCopy` (a
    // second header for the same group) rides in a frozen overlay, laid out as wide as the line.
    QWidget* groupHeaderLine(QWidget* header, QWidget* frozenCopy, double frozenBlockWidth);

    bool eventFilter(QObject* watched, QEvent* event) override;
    void hideEvent(QHideEvent* event) override;

    // ---- keeping rows across new inputs
    // Counts a rebuild from new inputs.
    void countRebuild() { ++rebuilds_; }
    // Before new inputs reach the model: whether the rows in view may stay (items that compare,
    // the page's rows revision and the grid state unchanged). When they may not, every row is
    // built again and the changes noted so far are forgotten.
    bool beginRowChanges(bool itemsComparable, std::optional<std::uint64_t> rowsRevision,
                         const OxleGridState& gridState, std::optional<std::uint64_t> headersRevision = std::nullopt);
    // While rows stay: the item under `key` is not the one last given under it, so its row is
    // built again.
    void noteItemChanged(const QString& key) { itemRevisions_.insert(key, rebuilds_); }

    // ---- the lines of the entry list, whatever the item type
    // A header lists its group's items, which new inputs may change: `contents` stands for
    // them (their keys and changes) and the header's style.
    OxleGridScrollView::Entry groupHeaderEntryLine(const OxleGridCollapseKey& key, bool isCollapsed, int headerIndex,
                                                   int headerHeight, std::size_t contents = 0) const;
    // What stands for a header's items in its entry line.
    std::size_t headerContentsKey(const QStringList& itemKeys, int style) const;
    // A row that drags hands on its group's items, which new inputs may change. `identity`: the
    // row's itemRowIdentity, when already made.
    OxleGridScrollView::Entry itemRowEntryLine(const QString& rowKey, const QString& itemKey,
                                               const SortValue& groupValue, const SortValue& subgroupValue,
                                               bool isDragSource, bool isChecked, QString identity = {}) const;

    // The group a drop lands in, by its value; none (named from its first item) when it has none.
    static std::optional<SortValue> dropValueOf(const SortValue& value);

private:
    OxleGridScrollView* scrollView_;
    QPointer<QWidget> headerRow_;
    QPointer<OxleGridFrozenOverlay> frozenHeader_;
    bool firstFrameSeen_ = false;
    bool drawnSinceShown_ = false;
    // Changes when every row is to be built again.
    std::uint64_t generation_ = 0;
    std::uint64_t rebuilds_ = 0;
    std::optional<std::uint64_t> rowsRevision_;
    // Given: headers are kept while the rows are (see OxleGridProps::headersRevision).
    std::optional<std::uint64_t> headersRevision_;
    OxleGridState rowsGridState_;
    // While rows are kept: the rebuild in which each key's item last changed.
    QHash<QString, std::uint64_t> itemRevisions_;
};
