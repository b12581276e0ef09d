/*
 * Builds the gallery's menu section: a label with a context menu, a button that opens the same
 * menu below itself, an overflow menu and an anchored popup. The sample menu is made anew on each
 * call, so two openings share no entries. If the options ask for an open menu, a delayed call
 * opens it by code, and a timer then waits for it to be placed before opening its submenu. The
 * widgets keep the container pointer from the options, so the container must outlive the section.
 */
#include "gallery_sections.h"

#include "l10n/app_localizations.h"
#include "widgets/controls/toolbar_style.h"
#include "widgets/context_menu/context_menu_region.h"
#include "widgets/context_menu/context_menu_widget.h"
#include "widgets/context_menu/overflow_menu.h"

#include <QApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <memory>

namespace {

ContextMenu sampleMenu() {
    // Read on each call, so a menu opened after a theme change gets icons in the new colour.
    const QColor icon = QApplication::palette().color(QPalette::ButtonText);
    // The one entry with entries of its own, which is what openMenuAndSubmenu searches for.
    // Without it that function would open the menu alone.
    auto colour = std::make_shared<MenuItem>(appText("menus.sample.colour"_msg));
    colour->icon = glyphIcon(QStringLiteral("sparkle"), icon, 16);
    colour->items = ContextMenuEntries{std::make_shared<MenuItem>(appText("menus.sample.red"_msg)),
                                       std::make_shared<MenuItem>(appText("menus.sample.green"_msg)),
                                       std::make_shared<MenuItem>(appText("menus.sample.blue"_msg))};
    // Built apart from the list because it is disabled after its construction.
    auto locked = std::make_shared<CheckableMenuItem>(false, appText("menus.sample.locked"_msg));
    locked->enabled = false;
    ContextMenu menu;
    menu.entries = {
        std::make_shared<MenuHeader>(appText("menus.sample.header"_msg)),
        std::make_shared<MenuItem>(appText("menus.sample.openFolder"_msg), nullptr,
                                   glyphIcon(QStringLiteral("assets/images/icon-folder-game.svg"), icon, 16)),
        std::make_shared<MenuItem>(appText("menus.sample.checkForUpdates"_msg), nullptr,
                                   glyphIcon(QStringLiteral("restart"), icon, 16)),
        std::make_shared<MenuDivider>(),
        std::make_shared<CheckableMenuItem>(true, appText("menus.sample.showIcons"_msg)),
        std::make_shared<CheckableMenuItem>(false, appText("menus.sample.showVersions"_msg)),
        locked,
        std::make_shared<MenuDivider>(),
        colour,
        std::make_shared<MenuItem>(appText("menus.sample.remove"_msg), nullptr,
                                   glyphIcon(QStringLiteral("close"), icon, 16)),
    };
    return menu;
}

// For the screenshot: the sample menu at the button, then its submenu, each once placed.
void openMenuAndSubmenu(QWidget* button, ProviderContainer* container) {
    // The button's lower left corner in window coordinates: a button at (20, 300) that is 30 high
    // gives (20, 330).
    const QPointF at(button->mapTo(button->window(), QPoint(0, button->height())));
    // The QPointer turns null when the route is deleted, which lets the timer below notice that
    // the menu has been closed.
    QPointer<ContextMenuRoute> route = openContextMenu(button, sampleMenu().copyWith(at), {}, container);
    auto* poll = new QTimer(button);
    QObject::connect(poll, &QTimer::timeout, poll, [route, poll] {
        // Gives up when the menu has gone. The timer is removed with deleteLater because this code
        // runs inside its own signal, where deleting it directly would be unsafe.
        if (!route || route->menuWidget() == nullptr) return poll->deleteLater();
        ContextMenuState& state = route->menuWidget()->state();
        // Not placed yet, so the next tick tries again 50 ms later. A submenu opened now would be
        // lined up with a row that can still move.
        if (!state.isPositionVerified()) return;
        for (const std::shared_ptr<ContextMenuEntry>& entry : state.menu().entries) {
            ContextMenuItem* item = entry->asItem();
            // Passes over entries that are no items and items without a submenu.
            if (item == nullptr || !item->hasSubmenu()) continue;
            QWidget* row = state.entryView(entry.get());
            state.setFocusedEntry(entry.get());
            state.showSubmenu(row, *item);
        }
        // Reached on the first tick with the menu in place, so the submenu is opened once and the
        // polling ends.
        poll->deleteLater();
    });
    poll->start(50);
}

}  // namespace

QWidget* buildMenuSection(const GalleryOptions& options) {
    auto* section = new QWidget;
    auto* layout = new QVBoxLayout(section);

    auto* region = new QLabel(appText("menus.sample.open"_msg));
    region->setTextFormat(Qt::PlainText);
    region->setFrameShape(QFrame::StyledPanel);
    region->setMinimumHeight(60);
    region->setAlignment(Qt::AlignCenter);
    // Takes a function instead of a menu, so the entries are made when they are asked for.
    new ContextMenuRegion(region, [] { return sampleMenu(); }, options.container);
    layout->addWidget(region);

    auto* row = new QHBoxLayout;
    auto* button = new QPushButton(appText("menus.sample.button"_msg));
    ProviderContainer* container = options.container;
    // The button is the context of the connection, which therefore ends with it and never runs
    // with a dangling pointer.
    QObject::connect(button, &QPushButton::clicked, button, [button, container] {
        const QPointF at(button->mapTo(button->window(), QPoint(0, button->height())));
        openContextMenu(button, sampleMenu().copyWith(at), {}, container);
    });
    row->addWidget(button);

    const QColor icon = QApplication::palette().color(QPalette::ButtonText);
    // Held by a shared pointer because the tap function lives on after this builder has returned
    // and still needs the flag.
    auto sortByName = std::make_shared<bool>(true);
    OverflowMenuCheckItem sort;
    sort.title = appText("menus.sample.sortByName"_msg);
    sort.icon = glyphIcon(QStringLiteral("menu"), icon, 18);
    sort.checked = *sortByName;
    sort.onTap = [sortByName] { *sortByName = !*sortByName; };
    sort.tooltip = appText("menus.sample.sortByName"_msg);
    OverflowMenuCheckItem versions;
    versions.title = appText("menus.sample.showVersions"_msg);
    versions.icon = glyphIcon(QStringLiteral("eye"), icon, 18);
    OverflowMenuItem refresh{appText("menus.sample.refresh"_msg), glyphIcon(QStringLiteral("restart"), icon, 18), nullptr};
    // The items are numbered 0, 1 and 2 in their order; the divider between them takes no number.
    row->addWidget(new OverflowMenuButton(
        {sort.toEntry(0), versions.toEntry(1), std::make_shared<MenuDivider>(), refresh.toEntry(2)}, container));

    auto* anchor = new PopupStyleMenuAnchor(
        [](PopupStyleMenuAnchor::Controller& controller) {
            auto* open = new QPushButton(appText("menus.sample.popupAnchor"_msg));
            // One button both opens and closes the popup, depending on its state. The controller
            // is captured by reference, so it has to live as long as the button does.
            QObject::connect(open, &QPushButton::clicked, open, [&controller] {
                controller.isOpen() ? controller.close() : controller.open();
            });
            return open;
        },
        {PopupStyleMenuAnchor::checkboxItem(appText("menus.sample.showIcons"_msg), nullptr, true),
         PopupStyleMenuAnchor::checkboxItem(appText("menus.sample.showVersions"_msg), nullptr, false),
         PopupStyleMenuAnchor::paddedLabel(appText("menus.sample.refresh"_msg), nullptr)},
        container);
    row->addWidget(anchor);
    row->addStretch(1);
    layout->addLayout(row);
    layout->addStretch(1);

    // The button is the timer's context, so nothing is opened if the section is destroyed within
    // the 1500 ms.
    if (options.openMenu) {
        // Once the window is on screen and laid out.
        QTimer::singleShot(1500, button, [button, container] { openMenuAndSubmenu(button, container); });
    }
    return section;
}
