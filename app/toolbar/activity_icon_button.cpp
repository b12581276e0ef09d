/*
 * Draws the activity button of a toolbar and the popup beneath it, both from activity state kept
 * in the ProviderContainer. Listeners on that state call the rebuild methods, which read the
 * current values afresh; user actions write to the state or to a notifier and let the listeners
 * bring the widgets up to date. The button also owns the popup's lifetime: it opens one when an
 * install or a started activity appears and drops it once both are gone. Popup, tooltip widget and
 * tooltip text share one tile limit and one way of counting what is left over. Within a rebuild,
 * sizes are settled before positions, because the positions are worked out from them.
 */
#include "toolbar/activity_icon_button.h"

#include "halyx/activity/activity_history.h"
#include "halyx/activity/ui/activity_panel.h"
#include "halyx/app_state.h"
#include "halyx/downloads/download_manager.h"
#include "halyx/settings/app_settings_notifier.h"
#include "halyx/state/mod_state.h"
#include "themes/theme_manager.h"
#include "l10n/app_localizations.h"
#include "mod_manager/mod_manager_notifier.h"
#include "widgets/controls/toolbar_style.h"
#include "widgets/context_menu/context_menu_widget.h"
#include "widgets/tooltip/moving_tooltip.h"
#include "widgets/controls/theme_applier.h"
#include "widgets/layout/clear_layout.h"
#include "widgets/plain_text_guard.h"

#include <QContextMenuEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QToolButton>
#include <QVariantAnimation>
#include <QVBoxLayout>

#include <tuple>

namespace {

// Pixels kept free above and to the right of the button. The layout margins and the badge's
// position in placeMarks both use it, so a change moves both.
constexpr int badgeRoom = 6;

QString statusText(ActivityStatus status) {
    switch (status) {
    case ActivityStatus::queued: return QStringLiteral("queued");
    case ActivityStatus::retrievingFileInfo: return QStringLiteral("retrieving file info");
    case ActivityStatus::downloading: return QStringLiteral("downloading");
    case ActivityStatus::paused: return QStringLiteral("paused");
    case ActivityStatus::completed: return QStringLiteral("completed");
    case ActivityStatus::failed: return QStringLiteral("failed");
    case ActivityStatus::canceled: return QStringLiteral("canceled");
    case ActivityStatus::scanning: return QStringLiteral("scanning");
    case ActivityStatus::scanned: return QStringLiteral("scanned");
    case ActivityStatus::extracting: return QStringLiteral("extracting");
    }
    // The switch has no default, so a compiler that warns about unhandled enumerators can point
    // out a new status. A value outside the enumeration gives an empty text.
    return {};
}

// The button's rebuild and the tooltip's content both start here, so they work from the same four
// sources; nothing is kept between calls.
ActivityData currentActivity(ProviderContainer& container) {
    return computeActivityData(container.read(ActivityState::activeBatchEntries),
                               container.read(ActivityState::downloads), container.read(ActivityState::history),
                               container.read(ActivityState::unseenCount));
}

// Maps a fraction to thousandths, because QProgressBar counts in whole numbers: 0.374 becomes 374
// of 1000. Without a value the bar runs as a busy indicator.
void setProgress(QProgressBar* bar, std::optional<double> value) {
    if (value) {
        // The range is set again on each call, since an earlier call without a value may have left
        // it at 0 to 0.
        bar->setRange(0, 1000);
        bar->setValue(static_cast<int>(std::lround(*value * 1000)));
    } else {
        bar->setRange(0, 0);  // runs without a value
    }
}

// The mod manager of the popup's own application state enables them, as every other change of
// the enabled mods: markers, enabled_mods.json, audit, last-enabled times, dependencies.
QCoro::Task<> enableNewlyInstalled(ProviderContainer& container, QStringList modIds) {
    // The clicked handler lets the task go without awaiting it, so a failure has to be caught and
    // logged here; nobody else would see it.
    try {
        // Ids are matched against the mods known now, so an id whose mod has gone is skipped. The
        // list is a local of the coroutine and stays alive across the await below.
        QList<Mod> mods;
        for (const Mod& mod : container.read(ModState::mods)) {
            if (modIds.contains(mod.id())) mods.append(mod);
        }
        auto enabling = container.notifier(modManager).enableMultiple(mods);
        co_await enabling;
    } catch (...) {
        Fimber::e(QStringLiteral("Error enabling the newly installed mods."), std::current_exception());
    }
}

// The history's record of a finished activity the button shows; a bare one when the history no
// longer holds it.
ActivityHistoryEntry recordedEntry(ProviderContainer& container, const ActivityEntry& entry) {
    // The fallback is filled first and returned when the store has no value or no entry with this
    // id. Its timestamp is then the moment of the call, not the time the activity finished.
    ActivityHistoryEntry recorded;
    recorded.id = entry.id;
    recorded.modName = entry.title;
    recorded.modId = entry.modId;
    recorded.status = entry.status;
    recorded.timestamp = QDateTime::currentDateTime();
    if (const auto& stored = container.read(AppState::activityHistoryStore); stored.hasValue()) {
        for (const ActivityHistoryEntry& candidate : stored.valueOrNull()->entries) {
            if (candidate.id == entry.id) return candidate;
        }
    }
    return recorded;
}

// Shared by the tooltip text and the label under the tiles, so both word the remainder alike.
QString moreEntriesText(int count) { return appText("activity.moreEntries"_msg).arg(count); }

// The line under the first tiles that counts the entries left out.
QLabel* moreEntriesLabel(int count) {
    // The label has no parent yet; the layout it is added to gives it one.
    auto* label = new QLabel(moreEntriesText(count));
    label->setObjectName(QStringLiteral("moreEntries"));
    label->setTextFormat(Qt::PlainText);
    return label;
}

// What the button shows of the settings, with the language of its tooltip.
auto activityButtonSettings(const Settings& s) { return std::tuple(s.isActivityPanelOpen, s.locale); }

}  // namespace

QString activityTileText(const ActivityEntry& entry) {
    // The title is joined on and never passed through arg(), so a "%1" inside a mod's name stays
    // as it is.
    QString text = entry.title + QStringLiteral(" \u2014 ") + statusText(entry.status);
    // The percentage needs a total above zero, which also keeps the division below from dividing
    // by zero. With 50 of 200 received, 50 * 100 / 200 gives "(25%)"; with no known total the
    // status stands alone.
    if (isDownloadPhase(entry.status) && entry.downloaded.total > 0) {
        text += QStringLiteral(" (%1%)").arg(entry.downloaded.received * 100 / entry.downloaded.total);
    }
    return text;
}

ActivityIconButton::ActivityIconButton(ProviderContainer& container, QWidget* parent)
    : QWidget(parent), container_(container) {
    setObjectName(QStringLiteral("activityIconButton"));
    auto* layout = new QVBoxLayout(this);
    // Room above and to the right for the badge, which sits over the button's corner.
    layout->setContentsMargins(0, badgeRoom, badgeRoom, 0);
    layout->setSpacing(0);
    button_ = new QToolButton;
    button_->setObjectName(QStringLiteral("activityButton"));
    // Its title; the tooltip lists what runs.
    button_->setAccessibleName(appText("activity.title"_msg));
    button_->setAutoRaise(true);
    button_->setCursor(Qt::PointingHandCursor);
    // The same 18 pixels as the size asked for in iconRequests; change them together, or the icon
    // is scaled.
    button_->setIconSize(QSize(18, 18));
    button_->setMinimumSize(28, 28);
    // The tooltip shows the panel's tiles without their buttons; the text stays the button's own.
    MovingTooltip::FramedOptions hover;
    hover.container = &container_;
    MovingTooltip::framed(
        button_, [this] { return buildTooltipContent(); }, hover);
    layout->addWidget(button_);
    // A child of the button but in no layout: placeMarks sets its geometry, in the button's own
    // coordinates.
    progress_ = new QProgressBar(button_);
    progress_->setObjectName(QStringLiteral("activityProgress"));
    progress_->setTextVisible(false);
    progress_->setFixedHeight(2);
    // A child of this widget and not of the button, since Qt clips a child to its parent and the
    // badge reaches past the button's edge.
    badge_ = new QLabel(this);
    badge_->setObjectName(QStringLiteral("activityBadge"));
    badge_->setAlignment(Qt::AlignCenter);
    QFont font = badge_->font();
    font.setPixelSize(10);
    font.setWeight(QFont::Bold);
    badge_->setFont(font);
    connect(button_, &QToolButton::clicked, this, [this] { toggleActivityPanel(container_); });

    auto refresh = [this] { rebuild(); };
    container_.listen(ActivityState::downloads, this, [refresh](const QList<ActivityEntry>&) { refresh(); });
    container_.listen(ActivityState::activeBatchEntries, this, [refresh](const QList<ActivityEntry>&) { refresh(); });
    container_.listen(ActivityState::history, this, [refresh](const QList<ActivityEntry>&) { refresh(); });
    container_.listen(ActivityState::unseenCount, this, [refresh](const int&) { refresh(); });
    container_.listen(settingsSelector<&activityButtonSettings>(), static_cast<QObject*>(this),
                      [refresh](const auto&) { refresh(); });
    // These two sources decide only whether the popup exists; they do not redraw the button.
    container_.listen(ActivityState::recentInstalls, this,
                      [this](const QList<ActivityEntry>&) { syncPopupVisibility(); });
    container_.listen(ActivityState::startedCount, this, [this](const int&) { syncPopupVisibility(); });
    followThemeColors(container_, this, refresh);
}

ActivityIconButton::~ActivityIconButton() {
    // The popup is a child of the window, so it would outlive the button if it were not removed
    // here. If the window has already destroyed it, the QPointer is null and nothing is done.
    if (popup_) popup_->deleteLater();
}

QList<HalyxIconRequest> ActivityIconButton::iconRequests(const ToolbarColors& colors) {
    return halyxIconRequests(QStringLiteral("download"), colors.icon, 18);
}

void ActivityIconButton::rebuild() {
    const ActivityData data = currentActivity(container_);
    const int unseen = container_.read(ActivityState::unseenCount);
    const ToolbarColors colors = toolbarColors(container_);

    // The bar shows while anything runs and stays while finished activities are unseen. With
    // nothing running and 2 unseen, both flags are true; with nothing running and none unseen, the
    // bar is hidden.
    const bool showProgress = !data.activeEntries.isEmpty() || !data.runningDownloads.isEmpty() || unseen >= 1;
    const bool complete = data.activeEntries.isEmpty() && data.runningDownloads.isEmpty() && unseen >= 1;
    progress_->setVisible(showProgress);
    // Only downloads are passed to the aggregate. Batch entries make the bar visible but add no
    // figure of their own.
    if (showProgress) setProgress(progress_, aggregateActivityProgress(data.runningDownloads, complete));

    // The request is copied out of a temporary list, which must not be empty: constFirst has no
    // answer for an empty one.
    const HalyxIconRequest icon = iconRequests(colors).constFirst();
    button_->setIcon(glyphIcon(icon.name, icon.color, icon.size));
    const bool open = container_.read(appSettings).isActivityPanelOpen;
    // Both styles have the same padding and corner radius, so opening the panel changes the
    // background without shifting the icon.
    button_->setStyleSheet(open ? QStringLiteral("QToolButton { background: %1; border-radius: 6px; padding: 4px; }")
                                      .arg(withOpacity(colors.onSurface, 0.08).name(QColor::HexArgb))
                                : QStringLiteral("QToolButton { border-radius: 6px; padding: 4px; }"));

    badge_->setVisible(unseen >= 1);
    if (unseen >= 1) {
        badge_->setText(activityBadgeText(unseen));
        badge_->setStyleSheet(QStringLiteral("QLabel { color: %1; background: %2; border-radius: 8px;"
                                             " padding: 0px 3px; }")
                                  .arg(colors.onPrimary.name(QColor::HexArgb), colors.primary.name(QColor::HexArgb)));
        // The style's padding and the text are set first, so the measured width includes them. The
        // badge is then made at least 16 wide and exactly 16 high, so that the 8 pixel radius
        // gives round ends; a single digit becomes a circle if its text needs no more than 16.
        badge_->adjustSize();
        badge_->resize(std::max(badge_->width(), 16), 16);
    }
    // Comes after the badge is resized, because its position depends on its width and height.
    placeMarks();

    if (data.hasActivity()) {
        QStringList lines{QStringLiteral("<b>") + appText("activity.title"_msg).toHtmlEscaped() +
                          QStringLiteral("</b>")};
        // Counts every entry, listed or not, across the three lists in turn. With 8 entries and a
        // limit of 6, the counts 0 to 5 get a line, and the remaining 2 are named in the last
        // line.
        int listed = 0;
        for (const auto* list : {&data.activeEntries, &data.runningDownloads, &data.recentEntries}) {
            for (const ActivityEntry& entry : *list) {
                // Titles are escaped because the lines are joined with <br> into rich text; a "<"
                // in a mod's name would otherwise be read as markup.
                if (listed++ < activitySummaryTileLimit) lines << activityTileText(entry).toHtmlEscaped();
            }
        }
        if (listed > activitySummaryTileLimit)
            lines << moreEntriesText(listed - activitySummaryTileLimit).toHtmlEscaped();
        setRichToolTip(button_, lines.join(QStringLiteral("<br>")));
    } else {
        button_->setToolTip(appText("activity.title"_msg));
    }
}

QWidget* ActivityIconButton::buildTooltipContent() {
    const ActivityData data = currentActivity(container_);
    // Made without a parent, so the caller takes ownership of the returned widget.
    auto* content = new QWidget;
    content->setObjectName(QStringLiteral("activityTooltip"));
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    auto* title = new QLabel(appText("activity.title"_msg));
    QFont font = title->font();
    font.setBold(true);
    title->setFont(font);
    column->addWidget(title);
    // With no activity the title is the whole tooltip and keeps its natural width; the fixed width
    // is only for tiles.
    if (!data.hasActivity()) return content;
    content->setFixedWidth(320);
    // No buttons here: a tooltip cannot be clicked.
    int listed = 0;
    // The order matters because the limit is shared: running work takes the places first, and
    // recent entries get what is left.
    for (const ActivityEntry& entry : data.activeEntries) {
        if (listed++ < activitySummaryTileLimit) column->addWidget(new BatchEntryTile(entry));
    }
    for (const ActivityEntry& entry : data.runningDownloads) {
        // The empty callback means there is nothing to cancel with; the popup passes a real one
        // for the same tile.
        if (listed++ < activitySummaryTileLimit) column->addWidget(new InProgressActivityTile(entry, {}));
    }
    for (const ActivityEntry& entry : data.recentEntries) {
        if (listed++ < activitySummaryTileLimit) {
            column->addWidget(new CompletedActivityTile(container_, recordedEntry(container_, entry), false));
        }
    }
    if (listed > activitySummaryTileLimit) column->addWidget(moreEntriesLabel(listed - activitySummaryTileLimit));
    return content;
}

void ActivityIconButton::placeMarks() {
    // Two pixels along the button's bottom edge: a button 28 high puts the bar at y 26.
    progress_->setGeometry(0, button_->height() - 2, button_->width(), 2);
    // Over the button's top-right corner: 1 above its top edge, 2 past its right edge.
    const QRect area = button_->geometry();
    badge_->move(area.right() + 2 - badge_->width() + badgeRoom / 2, area.top() - 1 - badge_->height() / 2);
    // Button and badge are siblings, so the badge must be on top of the stack to cover the
    // button's corner.
    badge_->raise();
}

void ActivityIconButton::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // The marks are in no layout, so each new size of this widget has to place them again.
    placeMarks();
}

std::optional<ContextMenu> ActivityIconButton::buildContextMenu() {
    if (container_.read(ActivityState::unseenCount) < 1) return std::nullopt;
    // The menu item may outlive the button, so its action holds a guarded pointer and does nothing
    // once the button is gone.
    QPointer<ActivityIconButton> self(this);
    auto dismiss = std::make_shared<MenuItem>(appText("activity.dismiss"_msg), [self] {
        // Only the count is set; its listener then rebuilds the button, which hides the badge, and
        // the bar too if nothing runs.
        if (self) self->container_.notifier(ActivityState::unseenCount).set(0);
    });
    dismiss->value = QStringLiteral("dismiss");
    ContextMenu menu;
    menu.entries = {dismiss};
    return menu;
}

void ActivityIconButton::contextMenuEvent(QContextMenuEvent* event) {
    // A position inside this widget is turned into one inside the window for the menu. With
    // nothing unseen, no menu opens.
    if (std::optional<ContextMenu> menu = buildContextMenu())
        openContextMenu(this, menu->copyWith(QPointF(mapTo(window(), event->pos()))), {}, &container_);
}

void ActivityIconButton::syncPopupVisibility() {
    const bool wanted =
        !container_.read(ActivityState::recentInstalls).isEmpty() || container_.read(ActivityState::startedCount) >= 1;
    // At most one popup exists at a time; while it is open, further changes reach it through its
    // own listeners.
    if (wanted && !popup_) {
        popup_ = new ActivityPopup(container_, this, window());
        popup_->raise();
    } else if (!wanted && popup_) {
        popup_->hide();
        // This can run while one of the popup's own handlers is still on the stack, such as a
        // tile's callback that changes recentInstalls, so the deletion waits for the event loop.
        popup_->deleteLater();
        // Cleared at once, since the QPointer turns null by itself only when the deferred deletion
        // happens; until then a new activity would find the old popup and open none.
        popup_ = nullptr;
    }
}

// ---- Popup -----------------------------------------------------------------------------------

ActivityPopup::ActivityPopup(ProviderContainer& container, QWidget* anchor, QWidget* parent)
    : QFrame(parent), container_(container), anchor_(anchor) {
    setObjectName(QStringLiteral("activityPopup"));
    setFrameShape(QFrame::StyledPanel);
    setAutoFillBackground(true);
    setMaximumWidth(360);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 8, 8, 4);
    auto* heading = new QHBoxLayout;
    title_ = new QLabel;
    title_->setObjectName(QStringLiteral("activityPopupTitle"));
    QFont font = title_->font();
    font.setWeight(QFont::DemiBold);
    title_->setFont(font);
    heading->addWidget(title_, 1);
    enableAll_ = new QToolButton;
    enableAll_->setObjectName(QStringLiteral("enableAll"));
    enableAll_->setText(appText("activity.enableAll"_msg));
    enableAll_->setToolTip(appText("activity.enableAllTooltip"_msg));
    MovingTooltip::followToolTip(enableAll_);
    enableAll_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    // The ids are read at the click, so they are those of the latest rebuild.
    connect(enableAll_, &QToolButton::clicked, this,
            [this] { auto enabling = enableNewlyInstalled(container_, enableIds_); });
    heading->addWidget(enableAll_);
    close_ = new QToolButton;
    close_->setObjectName(QStringLiteral("hidePopup"));
    close_->setAutoRaise(true);
    close_->setToolTip(appText("activity.hidePopup"_msg));
    MovingTooltip::followToolTip(close_);
    connect(close_, &QToolButton::clicked, this, [this] { clearActivityPopup(container_); });
    heading->addWidget(close_);
    layout->addLayout(heading);
    tiles_ = new QVBoxLayout;
    layout->addLayout(tiles_);
    countdownBar_ = new QProgressBar;
    countdownBar_->setObjectName(QStringLiteral("activityCountdown"));
    countdownBar_->setTextVisible(false);
    countdownBar_->setFixedHeight(3);
    countdownBar_->setRange(0, 1000);
    countdownBar_->setValue(1000);
    layout->addWidget(countdownBar_);

    countdown_ = new QVariantAnimation(this);
    countdown_->setStartValue(0.0);
    countdown_->setEndValue(1.0);
    // Seconds to milliseconds: 5 seconds become 5000. The setting is read once, so a later change
    // applies to the next popup.
    countdown_->setDuration(static_cast<int>(container_.read(appSettings).toastDurationSeconds * 1000));
    connect(countdown_, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        // The animation climbs from 0 to 1 while the bar empties: at 0.25 it stands at 750 of
        // 1000.
        countdownBar_->setValue(static_cast<int>(std::lround((1.0 - value.toDouble()) * 1000)));
    });
    connect(countdown_, &QVariantAnimation::finished, this, [this] {
        // A popup hidden for lack of tiles or because its anchor is hidden does not clear the
        // sources when its time runs out.
        if (isVisible()) clearActivityPopup(container_);
    });
    countdown_->start();

    auto refresh = [this] { rebuild(); };
    container_.listen(ActivityState::recentInstalls, this, [refresh](const QList<ActivityEntry>&) { refresh(); });
    container_.listen(ActivityState::startedCount, this, [refresh](const int&) { refresh(); });
    container_.listen(ActivityState::downloads, this, [refresh](const QList<ActivityEntry>&) { refresh(); });
    container_.listen(ActivityState::activeBatchEntries, this, [refresh](const QList<ActivityEntry>&) { refresh(); });
    // Start from the counts that opened the popup, so the first rebuild does not take them for
    // something new and restart the countdown.
    lastRecentCount_ = static_cast<int>(container_.read(ActivityState::recentInstalls).size());
    lastStartedCount_ = container_.read(ActivityState::startedCount);
    followThemeColors(container_, this, [this] {
        const ToolbarColors colors = toolbarColors(container_);
        setStyleSheet(
            QStringLiteral("#activityPopup { background: %1; border: 1px solid %2; border-radius: 6px; }")
                .arg(colors.card.name(QColor::HexArgb), withOpacity(colors.primary, 0.6).name(QColor::HexArgb)));
        enableAll_->setIcon(glyphIcon(QStringLiteral("power"), colors.icon, 14));
        close_->setIcon(glyphIcon(QStringLiteral("close"), colors.icon, 14));
        rebuild();
    });
}

void ActivityPopup::rebuild() {
    const QList<ActivityEntry> recent = container_.read(ActivityState::recentInstalls);
    const int started = container_.read(ActivityState::startedCount);
    QList<ActivityEntry> running;
    QList<ActivityEntry> active;
    // While nothing counts as started, both lists stay empty and the popup shows recent installs
    // only, even if downloads are running.
    if (started >= 1) {
        running = inProgressDownloads(container_.read(ActivityState::downloads));
        active = container_.read(ActivityState::activeBatchEntries);
    }
    // A new activity restarts the countdown, unless the pointer rests on the popup.
    const bool grew = recent.size() > lastRecentCount_ || started > lastStartedCount_;
    // Stored on each rebuild, also when a count fell: after going from 3 installs to 2, a third
    // counts as growth again. Growth under the pointer is recorded too, so it causes no restart
    // later.
    lastRecentCount_ = static_cast<int>(recent.size());
    lastStartedCount_ = started;
    if (grew && !hovered_) {
        // start() does nothing on a running animation, so it has to be stopped first to begin
        // again from zero.
        countdown_->stop();
        countdown_->start();
    }

    bool downloading = false;
    // One entry in a download phase is enough to change the title; running entries in other phases
    // do not.
    for (const ActivityEntry& download : running) downloading = downloading || isDownloadPhase(download.status);
    title_->setText(activityPopupTitle(static_cast<int>(recent.size()), downloading));
    enableIds_ = modsToEnableFor(recent, container_.read(ModState::mods));
    enableAll_->setVisible(enableIds_.size() >= 2);

    // The tiles are made anew on each rebuild, so no pointer to one may be kept across it, and the
    // callbacks below hold an entry's id instead.
    clearLayout(tiles_);
    // The panel's own tiles; each carries its one-line summary for screen readers.
    auto addTile = [this](QWidget* tile, const ActivityEntry& entry) {
        // tileTexts() reads this name back, so a tile added without it would show there as an
        // empty text.
        tile->setAccessibleName(activityTileText(entry));
        tile->setProperty("activityTile", true);
        tiles_->addWidget(tile);
    };
    // Only the first tiles: a link can queue thousands of downloads, the panel lists them all.
    int listed = 0;
    for (const ActivityEntry& entry : active) {
        if (listed++ < activitySummaryTileLimit) addTile(new BatchEntryTile(entry), entry);
    }
    for (const ActivityEntry& entry : running) {
        if (listed++ >= activitySummaryTileLimit) continue;
        addTile(new InProgressActivityTile(entry,
                                           [this, id = entry.id] {
                                               auto& downloads = container_.notifier(downloadManager);
                                               // The download is looked up at the click, because it
                                               // may have finished or been removed since the tile
                                               // was built; then nothing is cancelled.
                                               if (const std::optional<Download> download = downloads.entry(id)) {
                                                   downloads.cancelDownload(*download);
                                               }
                                           }),
                entry);
    }
    for (const ActivityEntry& entry : recent) {
        if (listed++ >= activitySummaryTileLimit) continue;
        addTile(new CompletedActivityTile(container_, recordedEntry(container_, entry), true,
                                          [this, id = entry.id] {
                                              QList<ActivityEntry> kept =
                                                  container_.read(ActivityState::recentInstalls);
                                              // Works on a copy and sets it as a whole, which is
                                              // what tells the listeners. Removing the last
                                              // install also closes the popup, unless something
                                              // still counts as started.
                                              kept.removeIf([&id](const ActivityEntry& e) { return e.id == id; });
                                              container_.notifier(ActivityState::recentInstalls).set(kept);
                                          }),
                entry);
    }
    if (listed > activitySummaryTileLimit) {
        QLabel* more = moreEntriesLabel(listed - activitySummaryTileLimit);
        // Gives the remainder line a name as well, so tileTexts() includes it as its last text.
        more->setAccessibleName(more->text());
        tiles_->addWidget(more);
    }
    // Nothing to list: the popup draws nothing.
    setVisible(!(recent.isEmpty() && running.isEmpty() && active.isEmpty()) && anchor_ && anchor_->isVisible());
    // No layout of the window sizes the popup, so it takes the size of its new tiles here, before
    // place() uses its width.
    adjustSize();
    place();
}

QString ActivityPopup::title() const { return title_->text(); }

QStringList ActivityPopup::tileTexts() const {
    QStringList texts;
    for (int i = 0; i < tiles_->count(); ++i) {
        // Layout items that hold no widget are passed over.
        if (QWidget* tile = tiles_->itemAt(i)->widget()) texts << tile->accessibleName();
    }
    return texts;
}

void ActivityPopup::place() {
    // The anchor is guarded because the popup's deletion is deferred and it may briefly outlive
    // the button.
    if (!anchor_ || !parentWidget()) return;
    const QPoint corner = anchor_->mapTo(parentWidget(), QPoint(anchor_->width(), anchor_->height() + 4));
    // The right edges line up unless that would push the popup past the window's left side. With
    // the anchor's corner at 400 and a width of 360, x is 40; at 300 it would be -60 and becomes
    // 0.
    move(std::max(0, corner.x() - width()), corner.y());
}

void ActivityPopup::enterEvent(QEnterEvent* event) {
    QFrame::enterEvent(event);
    // Also keeps rebuild() from restarting the countdown while the pointer is here.
    hovered_ = true;
    // Qt accepts a pause only from a running animation and warns about a stopped one, hence the
    // check.
    if (countdown_->state() == QAbstractAnimation::Running) countdown_->pause();
}

void ActivityPopup::leaveEvent(QEvent* event) {
    QFrame::leaveEvent(event);
    hovered_ = false;
    // Goes on from where it was paused: 2 seconds into a countdown of 5, the remaining 3 still
    // run.
    if (countdown_->state() == QAbstractAnimation::Paused) countdown_->resume();
}

#include "moc_activity_icon_button.cpp"
