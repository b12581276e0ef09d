/*
 * Puts the mods grid's filters behind a button whose count tells how many are active, and opens a
 * short-lived popup under it on each click. The search controller owns the filter state: the
 * callbacks change it there, report each changed group and then copy the count back to the button
 * and panel. The popup is a child of the button, so its callbacks may hold the button as a plain
 * pointer.
 */
#include "mod_manager/ui/mods_filters_button.h"

#include "mod_manager/mods_grid_search_controller.h"
#include "widgets/filter_engine/ui/filter_group_renderer.h"

#include <QPointer>
#include <QScreen>
#include <QVBoxLayout>

namespace {

// The panel as a popup under the button; built anew each time it opens, so its search starts
// empty and its chips are the current authors.
void openModsFiltersPanel(ProviderContainer& container, CollapsedFilterButton* button) {
    ModsGridSearchController& controller = container.notifier(modsGridSearchControllerProvider);
    auto* popup = new QFrame(button, Qt::Popup);
    popup->setObjectName(QStringLiteral("modsFiltersPopup"));
    popup->setAttribute(Qt::WA_DeleteOnClose);
    auto* layout = new QVBoxLayout(popup);
    layout->setContentsMargins(0, 0, 0, 0);
    // Declared before the panel exists because showCount refers to it. That lambda holds a
    // reference to this local, so it may run only within this function; callbacks that outlive it
    // take their own guard.
    QPointer<FiltersPanel> panel;
    const auto showCount = [&container, &panel, button] {
        FilterScopeController<Mod>& filters = container.notifier(modsGridSearchControllerProvider).filters();
        const int count = filters.activeCount();
        button->setActiveCount(count);
        if (panel) panel->setActiveCount(count, count > 0);
    };
    panel = new FiltersPanel(FiltersPanel::Options{
        .onHide = [popup] { popup->close(); },
        .activeCount = controller.filters().activeCount(),
        .showClearAll = controller.filters().activeCount() > 0,
        .onClearAll =
            [&container, button] {
                ModsGridSearchController& current = container.notifier(modsGridSearchControllerProvider);
                current.filters().clearAll();
                // Clearing changes the filters alone; the controller learns of it group by group,
                // as after a chip is pressed.
                for (const auto& group : current.filters().groups()) current.filtersChanged(group->id());
                button->setActiveCount(0);
            },
        .width = 300,
        .showSearch = true,
    });
    layout->addWidget(panel);
    const QList<Mod> mods = container.read(modsGridSearchControllerProvider).allMods;
    QList<FilterCard*> cards;
    for (const auto& group : controller.filters().groups()) {
        const QString id = group->id();
        FilterCard* card = filterGroupCard<Mod>(
            group, controller.filters().scope(), mods,
            [&container, id, button, guard = QPointer<FiltersPanel>(panel)] {
                ModsGridSearchController& current = container.notifier(modsGridSearchControllerProvider);
                current.filtersChanged(id);
                const int count = current.filters().activeCount();
                button->setActiveCount(count);
                if (guard) guard->setActiveCount(count, count > 0);
            },
            false, &container);
        if (card) cards.append(card);
    }
    panel->setCards(cards);
    showCount();
    popup->resize(panel->width(), 420);
    // A popup is a window of its own, so it is placed in screen coordinates: under a 32 pixel high
    // button its top is 36 pixels below the button's.
    popup->move(button->mapToGlobal(QPoint(0, button->height() + 4)));
    popup->show();
}

}  // namespace

// The button comes without a parent, so the caller must place or own it. The container is held by
// reference and must outlive it.
QWidget* buildModsFiltersButton(ProviderContainer& container) {
    auto* button =
        new CollapsedFilterButton({}, container.notifier(modsGridSearchControllerProvider).filters().activeCount());
    button->setObjectName(QStringLiteral("modsFiltersButton"));
    QObject::connect(button, &QToolButton::clicked, button,
                     [&container, button] { openModsFiltersPanel(container, button); });
    return button;
}
