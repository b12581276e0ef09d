#pragma once

// Gives a widget its context menu: a right click (on release) or a long press anywhere on it
// opens the menu at the pointer, or at the menu's own position when it has one. Choosing an
// item closes the menu and runs the item's action.
//
//     new ContextMenuRegion(row, [mod] { return buildModContextMenu(mod); }, &container);
//
// One small filter object per widget, with no timer until a button is held: cheap on lists of
// hundreds of rows. Children that leave the pointer to their parent are covered too.

#include "widgets/context_menu/context_menu.h"

#include <QBasicTimer>
#include <QObject>
#include <QPointF>
#include <QPointer>

#include <chrono>
#include <functional>

class ContextMenuRoute;
class ProviderContainer;
class QWidget;

class ContextMenuRegion final : public QObject {
    Q_OBJECT

public:
    using Builder = std::function<ContextMenu()>;

    // The menu is built each time it opens. The region lives as long as `target`.
    ContextMenuRegion(QWidget* target, Builder builder, ProviderContainer* container = nullptr);
    // A menu made once.
    ContextMenuRegion(QWidget* target, ContextMenu menu, ProviderContainer* container = nullptr);
    Q_DISABLE_COPY_MOVE(ContextMenuRegion)

    // How long a press is held before it opens the menu.
    std::chrono::milliseconds longPressDelay{500};

    // Opens the menu as a click at `windowPosition` (window coordinates) would.
    ContextMenuRoute* openAt(QPointF windowPosition);
    // The menu open now, or null.
    ContextMenuRoute* openMenu() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void timerEvent(QTimerEvent* event) override;

private:
    QWidget* target_;
    Builder builder_;
    ProviderContainer* container_;
    QPointer<ContextMenuRoute> open_;
    QBasicTimer longPress_;
    QPointF pressPosition_;
    // After a long press opened the menu, the release of that press is not a click.
    bool swallowRelease_ = false;
};
