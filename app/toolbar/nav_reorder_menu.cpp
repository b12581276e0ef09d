/*
 * Builds the two-entry menu for rearranging the navigation, opens it at a click and asks before a
 * reset. The menu is built anew for each opening, so the first entry's text and icon match the
 * drag mode at that moment. The entries act through the container's navOrderProvider notifier and
 * hold the container by reference, so it must outlive the menu.
 */
#include "toolbar/nav_reorder_menu.h"

#include "halyx/shell/nav_order.h"
#include "l10n/app_localizations.h"
#include "widgets/controls/toolbar_style.h"
#include "widgets/context_menu/context_menu_widget.h"

#include <QMessageBox>
#include <QPointer>
#include <QPushButton>

ContextMenu buildNavReorderContextMenu(QWidget* parent, ProviderContainer& container) {
    const ToolbarColors colors = toolbarColors(container);
    const bool dragging = container.read(navOrderProvider).isInDragMode;
    auto toggle = std::make_shared<MenuItem>(
        appText(dragging ? "toolbar.exitRearrangeMode"_msg : "toolbar.rearrangeIcons"_msg),
        [&container] { container.notifier(navOrderProvider).toggleDragMode(); },
        glyphIcon(dragging ? QStringLiteral("check") : QStringLiteral("drag"), colors.icon, 16));
    toggle->value = QStringLiteral("toggleRearrange");
    // The entry may run after the widget has gone; the guarded pointer then reads null and the
    // reset is dropped.
    QPointer<QWidget> owner(parent);
    auto reset = std::make_shared<MenuItem>(
        appText("toolbar.resetNavOrder"_msg),
        [&container, owner] {
            auto& controller = container.notifier(navOrderProvider);
            // An order that is already the default is left alone without asking.
            if (!controller.isCustomized() || owner.isNull()) return;
            if (!confirmNavOrderReset(owner)) return;
            auto resetting = controller.resetToDefault();
        },
        glyphIcon(QStringLiteral("restart"), colors.icon, 16));
    reset->value = QStringLiteral("resetNavOrder");
    ContextMenu menu;
    menu.entries = {toggle, std::make_shared<MenuDivider>(), reset};
    return menu;
}

void openNavReorderContextMenu(QWidget* source, QPoint at, ProviderContainer& container) {
    // The menu's position is given in the window's coordinates, not the widget's.
    const QPointF position(source->mapTo(source->window(), at));
    openContextMenu(source, buildNavReorderContextMenu(source, container).copyWith(position), {}, &container);
}

bool confirmNavOrderReset(QWidget* parent) {
    QMessageBox box(QMessageBox::Question, appText("toolbar.resetNavOrderTitle"_msg),
                    appText("toolbar.resetNavOrderText"_msg), QMessageBox::NoButton, parent);
    box.setObjectName(QStringLiteral("confirmNavOrderReset"));
    box.addButton(appText("toolbar.cancel"_msg), QMessageBox::RejectRole);
    QPushButton* confirm = box.addButton(appText("toolbar.reset"_msg), QMessageBox::AcceptRole);
    box.setDefaultButton(confirm);
    box.exec();
    // Cancelling or closing the box gives another button or none, so both count as no.
    return box.clickedButton() == confirm;
}
