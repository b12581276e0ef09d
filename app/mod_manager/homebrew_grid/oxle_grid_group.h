#pragma once

// One way of grouping a grid's items (by enabled state, by category, by mod...). The grid
// asks it for each item's group values and names; the view asks it for icons, colours, an
// overlay on the header and what happens when rows are dropped onto a group.
//
// Groupings are held as std::shared_ptr<OxleGridGroup<T>>.

#include "l10n/app_localizations.h"
#include "mod_manager/homebrew_grid/oxle_grid.h"

#include <QColor>
#include <QList>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <utility>

class ContextMenuEntry;
class ProviderContainer;
class QWidget;

// A view laid over a group header, and the offset of its left edge from the header's content
// start.
struct OverlayWidgetData {
    QWidget* widget = nullptr;
    double leftOffset = 0;
};

// What a grouping gets to build the overlay of one header row.
template <class T>
struct OverlayRequest {
    // The group's items.
    const QList<T>& items;
    // The application's providers; null where the grid has none (tests).
    ProviderContainer* state = nullptr;
    // The header row's place among the header rows, from 0.
    int headerIndex = 0;
    const QList<OxleGridColumn<T>>& columns;
    // 16 for a line header, 0 for the card styles.
    double leftInset = 0;
    bool isSubgroup = false;
};

// What a grouping gets to wrap one header row.
template <class T>
struct GroupWidgetRequest {
    const QList<T>& items;
    ProviderContainer* state = nullptr;
    const QList<OxleGridColumn<T>>& columns;
    // The header's menu entries (the extra ones first); may be empty.
    const QList<std::shared_ptr<ContextMenuEntry>>& menuEntries;
    // The value of the group the header stands for; none for the pinned group.
    std::optional<SortValue> groupSortValue = std::nullopt;
};

template <class T>
class OxleGridGroup {
public:
    OxleGridGroup(QString key, QString displayName, bool isGroupingEnabled = true)
        : key_(std::move(key)), displayName_(std::move(displayName)), isGroupingEnabled_(isGroupingEnabled) {}
    virtual ~OxleGridGroup() = default;
    OxleGridGroup(const OxleGridGroup&) = delete;
    OxleGridGroup& operator=(const OxleGridGroup&) = delete;

    // Names the grouping in the grouping setting and in drag data.
    const QString& key() const { return key_; }
    // The label in the Group By and Then By menus; a grouping may compute it (in the active
    // language).
    virtual QString displayName() const { return displayName_; }
    // False for groupings that put every item in one group ("None"): no header row, never a
    // secondary grouping, no group line in the CSV.
    virtual bool isGroupingEnabled() const { return isGroupingEnabled_; }
    // Whether rows can be dragged onto this grouping's groups (when it is the primary one).
    virtual bool supportsDragAndDrop() const { return false; }

    // The name of the item's group. Given a groupSortValue, the group with that value is meant
    // (an item in several groups names each from it); without one, the item's main group.
    virtual QString getGroupName(const T& item, const std::optional<SortValue>& groupSortValue) const = 0;
    // The value of the item's main group: equal values form one group; groups are ordered by it.
    virtual SortValue getGroupSortValue(const T& item) const = 0;
    // The values of every group the item belongs to.
    virtual QList<SortValue> getAllGroupSortValues(const T& item) const { return {getGroupSortValue(item)}; }
    virtual std::optional<CategoryIcon> getGroupIcon(const T& item,
                                                     const std::optional<SortValue>& groupSortValue) const {
        Q_UNUSED(item);
        Q_UNUSED(groupSortValue);
        return std::nullopt;
    }
    virtual std::optional<QColor> getGroupColor(const T& item, const std::optional<SortValue>& groupSortValue) const {
        Q_UNUSED(item);
        Q_UNUSED(groupSortValue);
        return std::nullopt;
    }

    // A view laid over the header (a summary); none by default.
    virtual std::optional<OverlayWidgetData> overlayWidget(const OverlayRequest<T>& request) const {
        Q_UNUSED(request);
        return std::nullopt;
    }
    // What the grid shows for the header. The default returns `header` unchanged; the view then
    // puts it in a menu region when there are menu entries (a grouping that wraps it itself
    // returns another widget).
    virtual QWidget* wrapGroupWidget(const GroupWidgetRequest<T>& request, QWidget* header) const {
        Q_UNUSED(request);
        return header;
    }

    // Rows with these keys were dropped onto the group whose items are targetGroupItems.
    virtual void onItemsDropped(const QStringList& itemKeys, const QList<T>& targetGroupItems,
                                ProviderContainer* state) {
        Q_UNUSED(itemKeys);
        Q_UNUSED(targetGroupItems);
        Q_UNUSED(state);
    }
    // The same, told which group it is: an item listed in several groups belongs to each, so
    // only the group's own value says which one was meant. By default the value is not needed.
    virtual void onItemsDroppedOnGroup(const QStringList& itemKeys, const QList<T>& targetGroupItems,
                                       const std::optional<SortValue>& groupSortValue, ProviderContainer* state) {
        Q_UNUSED(groupSortValue);
        onItemsDropped(itemKeys, targetGroupItems, state);
    }
    // The drag badge's text while a drag is over the group named groupName.
    virtual std::optional<QString> dragHoverLabel(const QString& groupName, const QStringList& itemKeys) const {
        Q_UNUSED(itemKeys);
        return groupName;
    }
    // The badge's text when no hover text is set: the key of a single row, else "<n> items".
    virtual QString dragFeedbackLabel(const QStringList& itemKeys, const QList<T>& allItems) const {
        Q_UNUSED(allItems);
        return defaultDragFeedbackLabel(itemKeys);
    }

    static QString defaultDragFeedbackLabel(const QStringList& itemKeys) {
        if (itemKeys.size() < 2) return itemKeys.isEmpty() ? QString() : itemKeys.front();
        return appText("gridCore.dragItems"_msg).arg(itemKeys.size());
    }

private:
    QString key_;
    QString displayName_;
    bool isGroupingEnabled_;
};

// The grouping of the pinned group on top of the grid: every item gets its label, no value,
// no colour, no drag and drop.
template <class T>
class PinnedOxleGridGroup final : public OxleGridGroup<T> {
public:
    static inline const QString pinnedKey = QStringLiteral("__pinned__");

    explicit PinnedOxleGridGroup(PinnedGroupInfo info)
        : OxleGridGroup<T>(pinnedKey, info.label, true), info_(std::move(info)) {}

    const PinnedGroupInfo& info() const { return info_; }

    QString getGroupName(const T& item, const std::optional<SortValue>& groupSortValue) const override {
        Q_UNUSED(item);
        Q_UNUSED(groupSortValue);
        return info_.label;
    }
    SortValue getGroupSortValue(const T& item) const override {
        Q_UNUSED(item);
        return {};
    }
    std::optional<CategoryIcon> getGroupIcon(const T& item,
                                             const std::optional<SortValue>& groupSortValue) const override {
        Q_UNUSED(item);
        Q_UNUSED(groupSortValue);
        return info_.icon;
    }

private:
    PinnedGroupInfo info_;
};

// The pinned group's info when the page gives none: "Pinned", no icon.
PinnedGroupInfo defaultPinnedGroupInfo();
