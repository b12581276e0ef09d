/*
 * Paints a two-line popup button and connects three of them to the settings held by the container.
 * Choosing a grouping does not change the button itself: the callback stores a changed grid state,
 * and the listener on that state recomputes the face and the list of choices. The profile selector
 * instead passes the chosen id to its source's dialog hook and renews its face from a listener on
 * the active profile id. Buttons and callbacks refer to the container without owning it, so it
 * must outlive them.
 */
#include "mod_manager/ui/mods_toolbar_selectors.h"

#include "halyx/settings/app_settings_notifier.h"
#include "l10n/app_localizations.h"
#include "widgets/context_menu/context_menu_widget.h"
#include "widgets/context_menu/menu_icons.h"
#include "widgets/context_menu/overflow_menu.h"
#include "widgets/controls/control_theme.h"
#include "widgets/tooltip/moving_tooltip.h"

#include <algorithm>

#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>

ToolbarSelector::ToolbarSelector(QString title, QString current, QString tooltip, ProviderContainer* container,
                                 QWidget* parent)
    : QAbstractButton(parent), title_(std::move(title)), current_(std::move(current)), container_(container) {
    setFixedHeight(36);
    setCursor(Qt::PointingHandCursor);
    MovingTooltip::text(this, tooltip);
    connect(this, &QAbstractButton::clicked, this, [this] {
        // The popup opens at the button's lower left corner, given in window coordinates. Its
        // entries are built at the moment of the click, so they come from the latest setChoices
        // call.
        const QPointF below = QPointF(mapTo(window(), QPoint(0, height())));
        openContextMenu(this, popupMenu().copyWith(below), {}, container_);
    });
}

// The width hint depends on this text, so the layout has to be told as well; a repaint alone would
// leave a longer choice cut to the old width.
void ToolbarSelector::setCurrent(QString current) {
    current_ = std::move(current);
    updateGeometry();
    update();
}

void ToolbarSelector::setChoices(QList<ToolbarSelectorChoice> choices, bool showsChecks) {
    choices_ = std::move(choices);
    showsChecks_ = showsChecks;
}

// Entries are numbered from 0 in the order of the choices, and an empty list gives a menu without
// entries. Without checks, isCurrent has no effect on the popup.
ContextMenu ToolbarSelector::popupMenu() const {
    ContextMenu menu;
    menu.look = ContextMenuLook::popupMenu;
    int index = 0;
    for (const ToolbarSelectorChoice& choice : choices_) {
        if (showsChecks_) {
            OverflowMenuCheckItem item;
            item.title = choice.label;
            item.checked = choice.isCurrent;
            item.onTap = choice.onChosen;
            menu.entries.append(item.toEntry(index++));
        } else {
            OverflowMenuItem item{choice.label, QIcon(), choice.onChosen};
            menu.entries.append(item.toEntry(index++));
        }
    }
    return menu;
}

QSize ToolbarSelector::sizeHint() const {
    QFont small = font();
    small.setPointSizeF(8);
    // The wider line decides, plus the 12 pixels paintEvent leaves free on each side: lines of 60
    // and 90 pixels ask for 90 + 24 = 114.
    const int width =
        std::max(QFontMetrics(font()).horizontalAdvance(title_), QFontMetrics(small).horizontalAdvance(current_));
    return {width + 24, 36};
}

void ToolbarSelector::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const HalyxThemeData& theme = controlThemeData(this);
    QPainterPath frame;
    // Inset by half a pixel so that the one-pixel outline, centred on its path, falls on whole
    // pixels and stays inside the widget.
    frame.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);
    painter.setPen(QPen(
        theme.colorScheme.outlineVariant.isValid() ? theme.colorScheme.outlineVariant : theme.colorScheme.onSurface,
        1));
    painter.setBrush(underMouse() ? colorWithOpacity(theme.colorScheme.onSurface, 0.06) : QColor(Qt::transparent));
    painter.drawPath(frame);
    painter.setPen(theme.colorScheme.onSurface);
    QFont titleFont = font();
    titleFont.setWeight(QFont::Medium);
    painter.setFont(titleFont);
    // The two lines as one block, centred: CJK fonts have taller lines than the 30 pixels a
    // top and a bottom alignment would share.
    QFont small = font();
    small.setPointSizeF(8);
    const QFontMetrics titleMetrics(titleFont);
    const QFontMetrics smallMetrics(small);
    // The second line moves up 2 pixels into the first. With line heights of 17 and 13 the block
    // is 28 high and starts at (36 - 28) / 2 = 4, so the second line begins at 4 + 17 - 2 = 19. A
    // block taller than the button starts at 0.
    const int blockHeight = titleMetrics.height() + smallMetrics.height() - 2;
    const int top = std::max(0, (height() - blockHeight) / 2);
    const int width = std::max(0, this->width() - 24);
    painter.drawText(QRect(12, top, width, titleMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter, title_);
    painter.setFont(small);
    painter.setPen(theme.colorScheme.onSurfaceVariant.isValid() ? theme.colorScheme.onSurfaceVariant
                                                                : theme.colorScheme.onSurface);
    painter.drawText(QRect(12, top + titleMetrics.height() - 2, width, smallMetrics.height()),
                     Qt::AlignLeft | Qt::AlignVCenter, smallMetrics.elidedText(current_, Qt::ElideRight, width));
}

namespace {

// The change is applied to the grid state the notifier passes in, not to one remembered when the
// popup was filled, so a choice does not write back an outdated copy.
void storeGridState(ProviderContainer& container, std::function<OxleGridState(const OxleGridState&)> change) {
    container.notifier(appSettings).updateUnawaited([change](const Settings& settings) {
        Settings changed = settings;
        changed.modsGridState = change(settings.modsGridState);
        return changed;
    });
}

}  // namespace

ToolbarSelector* buildGroupBySelector(ProviderContainer& container, QList<ToolbarGrouping> groupings, QWidget* parent) {
    auto* selector = new ToolbarSelector(appText("modsToolbar.groupBy"_msg), QString(),
                                         appText("modsToolbar.groupByTip"_msg), &container, parent);
    const auto refresh = [selector, &container, groupings](const OxleGridState& state) {
        // Without groupings there is nothing to index below; the button then keeps its title, an
        // empty current text and no choices.
        if (groupings.isEmpty()) return;
        const int current = currentGroupingIndex(groupings, state);
        selector->setCurrent(groupings[current].displayName);
        QList<ToolbarSelectorChoice> choices;
        for (int i = 0; i < groupings.size(); ++i) {
            choices.append({groupings[i].displayName, i == current, [&container, key = groupings[i].key] {
                                storeGridState(container,
                                               [key](const OxleGridState& grid) { return withGroupBy(grid, key); });
                            }});
        }
        selector->setChoices(choices, true);
    };
    container.listen(settingsSelector<&Settings::modsGridState>(), selector, refresh, true);
    return selector;
}

ToolbarSelector* buildThenBySelector(ProviderContainer& container, QList<ToolbarGrouping> groupings, QWidget* parent) {
    auto* selector = new ToolbarSelector(appText("modsToolbar.thenBy"_msg), QString(),
                                         appText("modsToolbar.thenByTip"_msg), &container, parent);
    const auto refresh = [selector, &container, groupings](const OxleGridState& state) {
        // Candidates are worked out again from each new grid state, so a different Group By can
        // change the list offered here or hide the button.
        const QList<ToolbarGrouping> candidates = thenByCandidates(groupings, state);
        selector->setVisible(!candidates.isEmpty());
        const auto current = currentThenBy(candidates, state);
        selector->setCurrent(current ? current->displayName : appText("modsToolbar.none"_msg));
        QList<ToolbarSelectorChoice> choices{
            {appText("modsToolbar.none"_msg), !current, [&container] {
                 storeGridState(container, [](const OxleGridState& grid) { return withThenBy(grid, std::nullopt); });
             }}};
        for (const ToolbarGrouping& candidate : candidates) {
            choices.append(
                {candidate.displayName, current && current->key == candidate.key, [&container, key = candidate.key] {
                     storeGridState(container, [key](const OxleGridState& grid) { return withThenBy(grid, key); });
                 }});
        }
        selector->setChoices(choices, true);
    };
    container.listen(settingsSelector<&Settings::modsGridState>(), selector, refresh, true);
    return selector;
}

ToolbarSelector* buildProfileSelector(ProviderContainer& container, ToolbarProfileSource source, QWidget* parent) {
    auto* selector = new ToolbarSelector(appText("modsToolbar.modProfile"_msg), appText("modsToolbar.noProfile"_msg),
                                         appText("modsToolbar.modProfileTip"_msg), &container, parent);
    const auto refresh = [selector, source] {
        // A missing hook and a hook without an answer count the same: no profiles to list, or no
        // active one.
        const auto profiles = source.profiles ? source.profiles() : std::nullopt;
        const auto activeId = source.activeProfileId ? source.activeProfileId() : std::nullopt;
        QString face = appText("modsToolbar.noProfile"_msg);
        QList<ToolbarSelectorChoice> choices;
        for (const ToolbarProfile& profile : profiles.value_or(QList<ToolbarProfile>{})) {
            const bool isCurrent = activeId && *activeId == profile.id;
            if (isCurrent) face = shortProfileName(profile.name);
            // The popup shows the full name with its mod count while the face has the shortened
            // name. Choosing only calls the dialog hook; the face follows once the active id
            // changes.
            choices.append({appText("modsToolbar.profileChoice"_msg).arg(profile.name).arg(profile.modCount), isCurrent,
                            [show = source.showActivateDialog, id = profile.id] {
                                if (show) show(id);
                            }});
        }
        selector->setCurrent(face);
        selector->setChoices(choices, false);
    };
    // The active profile is a setting; the profiles themselves tell the page when they change.
    container.listen(
        settingsSelector<&Settings::activeModProfileId>(), selector,
        [refresh](const std::optional<QString>&) { refresh(); }, true);
    return selector;
}

#include "moc_mods_toolbar_selectors.cpp"
