#include "toolbar/nav_reorder_menu.h"

#include "halyx/shell/nav_order.h"
#include "l10n/app_localizations.h"
#include "toolbar/toolbar_style.h"

#include <QMenu>
#include <QMessageBox>
#include <QPushButton>

QMenu* buildNavReorderContextMenu(QWidget* parent, ProviderContainer& container) {
    auto* menu = new QMenu(parent);
    menu->setObjectName(QStringLiteral("navReorderMenu"));
    menu->setAttribute(Qt::WA_DeleteOnClose);
    const ToolbarColors colors = toolbarColors(container);
    const bool dragging = container.read(navOrderProvider).isInDragMode;
    QAction* toggle = menu->addAction(
        glyphIcon(dragging ? QStringLiteral("check") : QStringLiteral("drag"), colors.icon, 16),
        appText(dragging ? "toolbar.exitRearrangeMode"_msg : "toolbar.rearrangeIcons"_msg),
        [&container] { container.notifier(navOrderProvider).toggleDragMode(); });
    toggle->setObjectName(QStringLiteral("toggleRearrange"));
    menu->addSeparator();
    QAction* reset = menu->addAction(glyphIcon(QStringLiteral("restart"), colors.icon, 16),
                                     appText("toolbar.resetNavOrder"_msg), [&container, parent] {
                                         auto& controller = container.notifier(navOrderProvider);
                                         if (!controller.isCustomized()) return;
                                         if (!confirmNavOrderReset(parent)) return;
                                         auto resetting = controller.resetToDefault();
                                     });
    reset->setObjectName(QStringLiteral("resetNavOrder"));
    return menu;
}

bool confirmNavOrderReset(QWidget* parent) {
    QMessageBox box(QMessageBox::Question, appText("toolbar.resetNavOrderTitle"_msg),
                    appText("toolbar.resetNavOrderText"_msg), QMessageBox::NoButton, parent);
    box.setObjectName(QStringLiteral("confirmNavOrderReset"));
    box.addButton(appText("toolbar.cancel"_msg), QMessageBox::RejectRole);
    QPushButton* confirm = box.addButton(appText("toolbar.reset"_msg), QMessageBox::AcceptRole);
    box.setDefaultButton(confirm);
    box.exec();
    return box.clickedButton() == confirm;
}
