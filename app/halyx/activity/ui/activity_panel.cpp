/*
 * Shows running batch entries and downloads above the stored history, which is grouped by date,
 * and lets the user pin the panel, cancel, enable, open or clear. ActivityPanel keeps no copy of
 * the entries: rebuild() reads the providers and makes the widgets anew, and it is reached from
 * provider listeners, a timer and toggleGroup(). The tiles take their entry at construction and
 * have no way to update it, so a change reaches the screen as a new tile. Buttons that change data
 * go through the container's notifiers rather than touching widgets. Collapsed group labels and
 * the scroll offset are carried across rebuilds.
 */
#include "halyx/activity/ui/activity_panel.h"

#include "halyx/activity/activity_date_groups.h"
#include "halyx/app_state.h"
#include "widgets/mod_controls/ui/mod_summary_widget.h"
#include "halyx/downloads/download_manager.h"
#include "halyx/state/game_folder_chain.h"
#include "models/dependency_checks.h"
#include "widgets/context_menu/context_menu_widget.h"
#include "widgets/layout/clear_layout.h"
#include "widgets/mod_controls/ui/mod_pictures.h"
#include "widgets/tooltip/moving_tooltip.h"
#include "halyx/settings/app_settings_notifier.h"
#include "halyx/state/mod_state.h"
#include "l10n/app_localizations.h"
#include "mod_manager/mod_manager_notifier.h"
#include "models/mod.h"
#include "utils/logging.h"
#include "utils/platform/platform.h"
#include "utils/relative_time.h"
#include "widgets/controls/control_theme.h"
#include "widgets/icons/halyx_icons.h"
#include "widgets/layout/lazy_tile_column.h"
#include "widgets/mod_controls/ui/mod_download_button.h"
#include "widgets/feature_parts.h"

#include <QHBoxLayout>
#include <QContextMenuEvent>
#include <QLabel>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <tuple>

namespace {

// The same orange is written out again in the incompatible tint and in the error message's style
// sheet below; change the three together.
const QColor errorColor(0xFC, 0x63, 0x00);

// The label is fixed to a square of `size`. A caller that needs a wider column widens it
// afterwards, as the completed tile does with 32 px around a 20 px icon.
QLabel* iconLabel(const QString& name, const QColor& color, int size, const QString& tooltip = {}) {
    auto* label = new QLabel;
    label->setPixmap(halyxIcon(name, color, size).pixmap(size, size));
    label->setFixedSize(size, size);
    label->setToolTip(tooltip);
    return label;
}

// 11 px, in the text colour at 60 %: readable on light and dark themes alike.
QLabel* smallMuted(const QString& text) {
    auto* label = new QLabel(text);
    QFont font = label->font();
    font.setPixelSize(11);
    label->setFont(font);
    // The label has no parent yet, so the colour comes from the application's palette, not from a
    // tinted tile. Once set here, the role no longer follows a parent's palette; a rebuilt tile
    // picks up a new theme colour.
    QPalette palette = label->palette();
    QColor muted = palette.color(QPalette::WindowText);
    muted.setAlphaF(0.6F);
    palette.setColor(QPalette::WindowText, muted);
    label->setPalette(palette);
    return label;
}

// The ignored width policy and the minimum of 1 px let the layout squeeze a long name instead of
// widening the panel. The text is then cut off, and the tooltip still gives it in full.
QLabel* boldLine(const QString& text) {
    auto* label = new QLabel(text);
    QFont font = label->font();
    font.setBold(true);
    label->setFont(font);
    label->setToolTip(text);
    label->setMinimumWidth(1);
    label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    return label;
}

// The button comes back without a parent and without a connection: the caller adds it to a layout,
// which gives it its owner, and connects clicked().
QToolButton* smallButton(const QString& objectName, const QString& icon, const QString& tooltip, const QColor& color) {
    auto* button = new QToolButton;
    button->setObjectName(objectName);
    button->setAutoRaise(true);
    button->setIcon(halyxIcon(icon, color, 16));
    button->setToolTip(tooltip);
    return button;
}

// The installed mod an entry names: by id, else the first whose highest version has its name.
const Mod* modFor(const ActivityHistoryEntry& entry, const QList<Mod>& mods) {
    // The result points into `mods`, so it is valid only as long as the caller keeps that list
    // alive and unchanged.
    for (const Mod& mod : mods) {
        // An entry with an id is matched by id alone. If that id is not installed the result is
        // null, even when another mod carries the recorded name.
        if (entry.modId) {
            if (mod.id() == *entry.modId) return &mod;
            continue;
        }
        const auto highest = mod.findHighestVersion();
        // A mod without a name is compared by its id, so an entry called "abc" finds a nameless
        // mod whose id is "abc".
        if (highest && highest->modInfo.name.value_or(highest->modInfo.id) == entry.modName) return &mod;
    }
    return nullptr;
}

// A download's status as the download list writes it; a batch entry's steps as the installer does.
QString statusDisplayText(ActivityStatus status) {
    // There is no default branch, so a compiler that checks enum switches can point out a status
    // added later. The empty text at the end is for values outside the enum.
    switch (status) {
    case ActivityStatus::queued: return displayString(DownloadStatus::queued);
    case ActivityStatus::retrievingFileInfo: return displayString(DownloadStatus::retrievingFileInfo);
    case ActivityStatus::downloading: return displayString(DownloadStatus::downloading);
    case ActivityStatus::paused: return displayString(DownloadStatus::paused);
    case ActivityStatus::completed: return displayString(DownloadStatus::completed);
    case ActivityStatus::failed: return displayString(DownloadStatus::failed);
    case ActivityStatus::canceled: return displayString(DownloadStatus::canceled);
    case ActivityStatus::scanning: return appText("activityPanel.scanning"_msg);
    // Scanned waits for its turn to be extracted.
    case ActivityStatus::scanned: return displayString(DownloadStatus::queued);
    case ActivityStatus::extracting: return appText("activity.installing"_msg);
    }
    return {};
}

// What the panel shows of the settings, with the language of its texts.
auto activityPanelSettings(const Settings& s) { return std::tuple(s.activityPanelMode, s.locale); }

}  // namespace

// The look is settled here from the entry and from the mods as they are now. Without `showActions`
// the tile has no folder, clear or enable button, and a click on it opens nothing.
CompletedActivityTile::CompletedActivityTile(ProviderContainer& container, ActivityHistoryEntry entry, bool showActions,
                                             std::function<void()> onDismiss, QWidget* parent)
    : QFrame(parent), container_(container), entry_(std::move(entry)) {
    setObjectName(QStringLiteral("completedActivityTile"));
    const QColor iconColor = controlThemeData(this).iconColor;
    const bool failed = entry_.status == ActivityStatus::failed;
    const bool cancelled = entry_.status == ActivityStatus::canceled;
    QList<Mod> mods;
    try {
        mods = container_.read(ModState::mods);
    } catch (...) {
        // No game folder: the tile shows only what it recorded.
    }
    // `mod` points into the local list and must not outlive this constructor, so later handlers
    // get copies. The variant is the highest installed version, not necessarily the one the entry
    // recorded: with 1.2 recorded and 1.3 installed, the icon, folder, tint, summary and enable
    // button all refer to 1.3.
    const Mod* mod = modFor(entry_, mods);
    const std::optional<ModVariant> variant = mod ? mod->findHighestVersion() : std::nullopt;

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(8, 6, 8, 6);
    // The game-version tint: orange for an incompatible mod, yellow for a warning.
    GameCompatibility compatibility = GameCompatibility::perfectMatch;
    // Without an installed variant there is nothing to compare, and the initial perfectMatch
    // leaves the tile untinted. While the game version has no data, the comparison receives an
    // empty optional.
    if (variant) {
        std::optional<QString> gameVersion;
        try {
            if (const auto& version = container_.read(GameFolderChain::starsectorVersion); version.hasData()) {
                gameVersion = *version.valueOrNull();
            }
        } catch (...) {
            // No game folder: no version to compare with.
        }
        compatibility = compareGameVersions(variant->modInfo.gameVersion, gameVersion);
    }
    // The leading FF is the alpha byte, which this QColor constructor ignores. The tint is kept
    // opaque because the summary uses it as a text colour; the background wash sets its own alpha
    // further down.
    if (compatibility == GameCompatibility::incompatible) tint_ = QColor(0xFFFC6300);
    else if (compatibility == GameCompatibility::warning)
        tint_ = QColor(0xFFFDD418);
    // A mod picture takes the place of the status mark. A failed entry then shows its state
    // through its error message, if it recorded one, and a cancelled entry through the source
    // icon.
    const std::optional<QString> icon = variant ? variant->iconFilePath() : std::nullopt;
    if (icon) {
        auto* picture = new ModIcon(icon, 32);
        picture->setObjectName(QStringLiteral("modIcon"));
        row->addWidget(picture, 0, Qt::AlignTop);
    } else {
        auto* mark = failed      ? iconLabel(QStringLiteral("error"), errorColor, 20)
                     : cancelled ? iconLabel(QStringLiteral("cancelled"), iconColor, 20)
                                 : iconLabel(QStringLiteral("check"), iconColor, 20);
        mark->setObjectName(QStringLiteral("statusIcon"));
        // Widened to the 32 px asked for the mod picture, so that the text starts at the same
        // place in tiles with and without one.
        mark->setFixedWidth(32);
        mark->setAlignment(Qt::AlignCenter);
        row->addWidget(mark, 0, Qt::AlignTop);
    }

    auto* column = new QVBoxLayout;
    column->setSpacing(2);
    auto* first = new QHBoxLayout;
    first->addWidget(boldLine(entry_.modName), 1);
    if (entry_.modVersion) first->addWidget(smallMuted(*entry_.modVersion));
    if (showActions) {
        // variantFolder_ is filled under these conditions alone, and the hover, paint and mouse
        // handlers take a non-empty folder to mean that the tile can be clicked.
        if (!failed && !cancelled && variant) {
            variantFolder_ = variant->modFolder;
            // A click opens the folder, so the row says it can be clicked.
            setAttribute(Qt::WA_Hover);
            setCursor(Qt::PointingHandCursor);
            auto* folder = smallButton(QStringLiteral("openFolder"), QStringLiteral("folder"),
                                       appText("activityPanel.openFolder"_msg), iconColor);
            // The button accepts its own mouse press, so the tile's mousePressEvent() does not run
            // as well and the folder opens once.
            connect(folder, &QToolButton::clicked, this,
                    [folder = variantFolder_] { Platform::instance().showInFileManager(folder); });
            first->addWidget(folder);
        }
        auto* clear = smallButton(QStringLiteral("clear"), QStringLiteral("close"), appText("activityPanel.clear"_msg),
                                  iconColor);
        // A given `onDismiss` replaces the removal from the history store: the caller then decides
        // what clearing means, and the stored entry is not touched here.
        connect(clear, &QToolButton::clicked, this, [this, onDismiss] {
            if (onDismiss) {
                onDismiss();
                return;
            }
            auto removing = container_.notifier(AppState::activityHistoryStore).removeEntry(entry_.id);
        });
        first->addWidget(clear);
    }
    column->addLayout(first);
    if (failed && entry_.errorMessage) {
        auto* message = new QLabel(*entry_.errorMessage);
        message->setObjectName(QStringLiteral("errorMessage"));
        // A download's reason may name its address or quote a server: never read as markup.
        message->setTextFormat(Qt::PlainText);
        message->setWordWrap(true);
        // Room for two lines, measured with the font the label has before the style sheet below is
        // set. A line spacing of 16 px gives 16 * 2 + 2 = 34 px; longer text is cut.
        message->setMaximumHeight(message->fontMetrics().lineSpacing() * 2 + 2);
        message->setStyleSheet(QStringLiteral("font-size: 11px; color: #FC6300;"));
        message->setToolTip(*entry_.errorMessage);
        column->addWidget(message);
    }
    auto* last = new QHBoxLayout;
    QString sourceIcon;
    // Cancellation is tested first, so a cancelled download shows the cancelled text and not where
    // it came from.
    if (cancelled) {
        sourceIcon = QStringLiteral("cancelled");
        sourceText_ = displayString(DownloadStatus::canceled);
    } else if (entry_.sourceType == ActivitySourceType::download) {
        sourceIcon = QStringLiteral("download");
        // The source goes on a second line of the tooltip. Without a recorded detail the text
        // simply ends after the line break.
        sourceText_ = appText("activityPanel.downloadedFrom"_msg) + u'\n' + entry_.sourceDetail.value_or(QString());
    } else {
        sourceIcon = QStringLiteral("archive");
        sourceText_ = appText("activityPanel.installedFromArchive"_msg);
    }
    auto* source = iconLabel(sourceIcon, iconColor, 12, sourceText_);
    source->setObjectName(QStringLiteral("sourceIcon"));
    last->addWidget(source);
    const TimeTextLanguage language =
        AppLocalizationsSync::instance().isChinese() ? TimeTextLanguage::chinese : TimeTextLanguage::english;
    // The text is worked out once, here. It moves on because the panel's timer replaces the tile.
    last->addWidget(smallMuted(relativeTimestamp(entry_.timestamp.toUTC(), language, TimeUnit::minutes)));
    last->addStretch(1);
    if (showActions && !failed && !cancelled && variant && mod && !mod->isEnabledInGame()) {
        auto* enable =
            new QPushButton(halyxIcon(QStringLiteral("power"), iconColor, 14), appText("activityPanel.enable"_msg));
        enable->setObjectName(QStringLiteral("enable"));
        enable->setToolTip(appText("activityPanel.enableTooltip"_msg));
        // The mod and the variant are captured by value, because `mod` points into a list that is
        // gone once the constructor returns.
        connect(enable, &QPushButton::clicked, this, [this, found = *mod, variant] {
            // The coroutine takes what it needs as parameters, since these are kept in its frame
            // across co_await. Captures would live in the lambda object, which is destroyed right
            // after the call. The container is still held by reference and has to outlive the
            // task.
            auto enabling = [](ProviderContainer& container, Mod mod,
                               std::optional<ModVariant> variant) -> QCoro::Task<> {
                // Nothing awaits the task that is returned, so an exception that left it would go
                // unnoticed; it is logged here instead.
                try {
                    auto changing = container.notifier(modManager)
                                        .changeActiveModVariantWithForceModGameVersionDialogIfNeeded(
                                            std::move(mod), std::move(variant));
                    co_await changing;
                } catch (...) {
                    Fimber::e(QStringLiteral("Error enabling a mod from the activity panel"), std::current_exception());
                }
            }(container_, found, variant);
        });
        last->addWidget(enable);
    }
    column->addLayout(last);
    row->addLayout(column, 1);
    if (!variantFolder_.isEmpty()) setCursor(Qt::PointingHandCursor);
    // A frame does not fill its background by itself, so the wash needs autoFillBackground as well
    // as the palette. At 12 % the theme's own background still shows through.
    if (tint_) {
        QPalette tinted = palette();
        QColor wash = *tint_;
        wash.setAlphaF(0.12F);
        tinted.setColor(QPalette::Window, wash);
        setPalette(tinted);
        setAutoFillBackground(true);
    }
    if (variant) {
        // The dashboard's summary of the mod, above the tile's top left corner.
        MovingTooltip::FramedOptions hover;
        hover.position = TooltipPosition::topLeft;
        hover.container = &container_;
        MovingTooltip::framed(
            this,
            [this, shown = *variant, compatibility]() -> QWidget* {
                // Read when the summary is built, not when the tile is: an untinted tile gives its
                // normal text colour.
                const QColor color = tint_.value_or(palette().color(QPalette::WindowText));
                auto* summary = new ModSummaryWidget(container_, shown, color, compatibility, false);
                summary->setObjectName(QStringLiteral("modSummary"));
                summary->setFixedWidth(400);
                return summary;
            },
            hover);
    }
    // A copy for buildContextMenu(), which runs long after the local mod list is gone.
    if (mod) mod_ = *mod;
}

// Gives no menu for an entry whose mod was not found when the tile was built. contextMenuEvent()
// then falls back to the base class, which ignores the event and so passes it on to the parent
// widget.
std::optional<ContextMenu> CompletedActivityTile::buildContextMenu() {
    if (!mod_) return std::nullopt;
    ModMenuRequest request;
    request.host = this;
    request.withCategories = false;
    return modMenuFor(container_, *mod_, request);
}

void CompletedActivityTile::contextMenuEvent(QContextMenuEvent* event) {
    if (std::optional<ContextMenu> menu = buildContextMenu()) {
        // The menu position is given in the window's coordinates, so the point inside the tile is
        // mapped up to the window first.
        openContextMenu(this, menu->copyWith(QPointF(mapTo(window(), event->pos()))), {}, &container_);
        event->accept();
        return;
    }
    QFrame::contextMenuEvent(event);
}

void CompletedActivityTile::enterEvent(QEnterEvent* event) {
    // A tile without a folder never counts as hovered, so it gets no highlight that would promise
    // a click.
    hovered_ = !variantFolder_.isEmpty();
    update();
    QFrame::enterEvent(event);
}

void CompletedActivityTile::leaveEvent(QEvent* event) {
    hovered_ = false;
    update();
    QFrame::leaveEvent(event);
}

// Children paint after their parent, so the highlight lies over the tile's background but behind
// its labels and buttons.
void CompletedActivityTile::paintEvent(QPaintEvent* event) {
    QFrame::paintEvent(event);
    if (!hovered_) return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(colorWithOpacity(controlThemeData(this).colorScheme.onSurface, 0.08));
    painter.drawRoundedRect(QRectF(rect()), 6, 6);
}

// Plain labels ignore mouse presses, so a click on the name or the time arrives here too. The
// other buttons are left alone; the context menu has its own event.
void CompletedActivityTile::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && !variantFolder_.isEmpty())
        Platform::instance().showInFileManager(variantFolder_);
    QFrame::mousePressEvent(event);
}

InProgressActivityTile::InProgressActivityTile(const ActivityEntry& entry, std::function<void()> onCancel,
                                               QWidget* parent)
    : QFrame(parent) {
    setObjectName(QStringLiteral("inProgressActivityTile"));
    const QColor iconColor = controlThemeData(this).iconColor;
    // A completed download whose installation has not ended still counts as work in progress: it
    // gets the installing icon, text and bar. Once installEnded is true the same status shows the
    // check mark and the completed text.
    const bool installing = entry.status == ActivityStatus::completed && !entry.installEnded;
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(8, 6, 8, 6);
    auto* row = new QHBoxLayout;
    QString icon = QStringLiteral("downloading");
    if (installing || entry.status == ActivityStatus::extracting) icon = QStringLiteral("installing");
    else if (entry.status == ActivityStatus::queued || entry.status == ActivityStatus::scanned)
        icon = QStringLiteral("clock");
    else if (entry.status == ActivityStatus::scanning)
        icon = QStringLiteral("search");
    else if (entry.status == ActivityStatus::failed)
        icon = QStringLiteral("error");
    else if (entry.status == ActivityStatus::canceled)
        icon = QStringLiteral("cancelled");
    else if (entry.status == ActivityStatus::completed)
        icon = QStringLiteral("check-circle");
    const QString statusText = installing ? appText("activity.installing"_msg) : statusDisplayText(entry.status);
    if (entry.iconPath) {
        auto* picture = new ModIcon(entry.iconPath, 24);
        picture->setObjectName(QStringLiteral("modIcon"));
        picture->setToolTip(statusText);
        row->addWidget(picture);
    } else {
        auto* mark = iconLabel(icon, iconColor, 20, statusText);
        mark->setObjectName(QStringLiteral("statusIcon"));
        mark->setProperty("iconName", icon);
        row->addWidget(mark);
    }
    row->addWidget(boldLine(entry.title), 1);
    // An empty `onCancel` gives a tile without a cancel button.
    if (onCancel) {
        auto* cancel =
            smallButton(QStringLiteral("cancel"), QStringLiteral("close"), appText("activity.cancel"_msg), iconColor);
        connect(cancel, &QToolButton::clicked, this, [onCancel] { onCancel(); });
        row->addWidget(cancel);
    }
    column->addLayout(row);
    if (installing) {
        HalyxDownloadProgress progress;
        // The bar is indeterminate until the installer reports numbers. A report of 30 out of 120
        // that is not marked indeterminate is passed on as those two numbers.
        progress.isIndeterminate = !entry.installProgress || entry.installProgress->indeterminate;
        if (entry.installProgress) {
            progress.bytesReceived = entry.installProgress->received;
            progress.bytesTotal = entry.installProgress->total;
            progress.customStatus = entry.installProgress->customStatus;
        }
        column->addWidget(new HalyxDownloadProgressIndicator(progress));
    } else if (entry.status == ActivityStatus::downloading) {
        // A total of 0 means that the size is not known: 5 of 0 bytes gives an indeterminate bar,
        // 5 of 20 a measured one.
        HalyxDownloadProgress progress{entry.downloaded.received, entry.downloaded.total, entry.downloaded.total == 0,
                                       std::nullopt};
        column->addWidget(new HalyxDownloadProgressIndicator(progress));
    } else if (entry.status == ActivityStatus::queued || entry.status == ActivityStatus::retrievingFileInfo) {
        column->addWidget(new HalyxDownloadProgressIndicator(HalyxDownloadProgress{0, 0, true, std::nullopt}));
    } else {
        // The statuses left over, such as paused, failed, cancelled or scanning, have no bar and
        // name their state in words.
        column->addWidget(smallMuted(statusText));
    }
}

// Every status except scanning and extracting is shown as queued, with the clock. The tile takes
// no cancel callback.
BatchEntryTile::BatchEntryTile(const ActivityEntry& entry, QWidget* parent) : QFrame(parent) {
    setObjectName(QStringLiteral("batchEntryTile"));
    const QColor iconColor = controlThemeData(this).iconColor;
    QString icon = QStringLiteral("clock");
    QString text = displayString(DownloadStatus::queued);
    if (entry.status == ActivityStatus::scanning) {
        icon = QStringLiteral("search");
        text = appText("activityPanel.scanning"_msg);
    } else if (entry.status == ActivityStatus::extracting) {
        icon = QStringLiteral("installing");
        text = appText("activity.installing"_msg);
    }
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(8, 6, 8, 6);
    auto* row = new QHBoxLayout;
    auto* mark = iconLabel(icon, iconColor, 20, text);
    mark->setObjectName(QStringLiteral("statusIcon"));
    mark->setProperty("iconName", icon);
    row->addWidget(mark);
    row->addWidget(boldLine(entry.title), 1);
    column->addLayout(row);
    // Extracting without reported numbers falls through to the text line, unlike the download
    // tile, which shows an indeterminate bar while installing.
    if (entry.status == ActivityStatus::extracting && entry.installProgress) {
        HalyxDownloadProgress progress{entry.installProgress->received, entry.installProgress->total,
                                       entry.installProgress->indeterminate, entry.installProgress->customStatus};
        column->addWidget(new HalyxDownloadProgressIndicator(progress));
    } else {
        column->addWidget(smallMuted(text));
    }
}

ActivityPanel::ActivityPanel(ProviderContainer& container, QWidget* parent, Clock clock)
    : QFrame(parent), container_(container), clock_(std::move(clock)) {
    // A caller may pass an empty function; calling it in rebuild() would throw, so it is replaced
    // by the system clock.
    if (!clock_) clock_ = [] { return QDateTime::currentDateTime(); };
    setObjectName(QStringLiteral("activityPanel"));
    setAutoFillBackground(true);
    auto* layout = new QVBoxLayout(this);
    body_ = new QVBoxLayout;
    layout->addLayout(body_, 1);
    // Collects publications: when downloads, batch entries and history change within one event,
    // the first sets the flag and the others return, so one rebuild follows. Waiting for the event
    // loop also keeps widgets from being replaced while a provider is still notifying its
    // listeners. With `this` as context the call is dropped if the panel is destroyed first.
    auto schedule = [this] {
        if (rebuildScheduled_) return;
        rebuildScheduled_ = true;
        QTimer::singleShot(0, this, [this] { rebuild(); });
    };
    container_.listen(ActivityState::downloads, this, [schedule](const QList<ActivityEntry>&) { schedule(); });
    container_.listen(ActivityState::activeBatchEntries, this, [schedule](const QList<ActivityEntry>&) { schedule(); });
    container_.listen(ActivityState::history, this, [schedule](const QList<ActivityEntry>&) { schedule(); });
    container_.listen(settingsSelector<&activityPanelSettings>(), static_cast<QObject*>(this),
                      [schedule](const auto&) { schedule(); });
    // Relative times and "Today" stay current.
    auto* timer = new QTimer(this);
    // Half of the minute that the tiles' times are counted in, so a text is about 30 seconds
    // behind at most.
    timer->setInterval(30000);
    connect(timer, &QTimer::timeout, this, [this] { rebuild(); });
    timer->start();
    rebuild();
}

// QSet::remove() tells whether the label was there, so one test both opens a collapsed group and
// detects an open one. The key is the displayed label: after a language change the groups have
// other labels and start open.
void ActivityPanel::toggleGroup(const QString& label) {
    if (!collapsed_.remove(label)) collapsed_.insert(label);
    rebuild();
}

void ActivityPanel::rebuild() {
    // Reset first, so that a publication arriving during the rebuild can schedule another. After a
    // direct call from the timer or toggleGroup(), a rebuild already queued still runs once more.
    rebuildScheduled_ = false;
    // Has to be read before clearLayout() takes the old list away. When the panel was showing its
    // empty text there is no list, and the offset stays 0.
    int keptScroll = 0;
    if (auto* previous = findChild<QScrollArea*>(QStringLiteral("activityList")))
        keptScroll = previous->verticalScrollBar()->value();
    clearLayout(body_);
    const QColor iconColor = controlThemeData(this).iconColor;
    const QList<ActivityEntry> active = container_.read(ActivityState::activeBatchEntries);
    const QList<ActivityEntry> running = inProgressDownloads(container_.read(ActivityState::downloads));
    QList<ActivityHistoryEntry> history;
    // While the store has no value the history counts as empty, and the panel may show its empty
    // text until a later publication.
    if (const auto& stored = container_.read(AppState::activityHistoryStore); stored.hasValue()) {
        history = stored.valueOrNull()->entries;
    }
    const bool pinned = container_.read(appSettings).activityPanelMode == ActivityPanelMode::pinned;

    auto* header = new QWidget;
    auto* headerRow = new QHBoxLayout(header);
    headerRow->setContentsMargins(8, 4, 4, 4);
    auto* title = new QLabel(appText("activity.title"_msg));
    title->setObjectName(QStringLiteral("title"));
    QFont font = title->font();
    font.setWeight(QFont::DemiBold);
    title->setFont(font);
    headerRow->addWidget(title, 1);
    auto* pin = smallButton(QStringLiteral("pin"), QStringLiteral("pin"),
                            appText(pinned ? "activityPanel.unpin"_msg : "activityPanel.pin"_msg), iconColor);
    // The new mode is derived from the settings at the time of the update, not from the `pinned`
    // value this button was drawn with. Any mode other than pinned becomes pinned.
    connect(pin, &QToolButton::clicked, this, [this] {
        auto changing = container_.notifier(appSettings).update([](const Settings& settings) {
            return settings.copyWith([](Settings& s) {
                s.activityPanelMode = s.activityPanelMode == ActivityPanelMode::pinned ? ActivityPanelMode::overlay
                                                                                       : ActivityPanelMode::pinned;
            });
        });
    });
    headerRow->addWidget(pin);
    body_->addWidget(header);

    // The header is already in place, so the panel can be pinned while empty. Returning here also
    // skips the list and the footer.
    if (active.isEmpty() && running.isEmpty() && history.isEmpty()) {
        auto* empty = new QLabel(appText("activityPanel.empty"_msg));
        empty->setObjectName(QStringLiteral("emptyText"));
        empty->setAlignment(Qt::AlignCenter);
        body_->addWidget(empty, 1);
        return;
    }
    auto* scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("activityList"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* list = new QWidget;
    auto* column = new QVBoxLayout(list);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    if (!active.isEmpty() || !running.isEmpty()) {
        auto* section = smallMuted(appText("activityPanel.inProgress"_msg));
        section->setObjectName(QStringLiteral("inProgressHeader"));
        column->addWidget(section);
        // A link can queue thousands of downloads: only the tiles in view are built.
        if (!active.isEmpty()) {
            // The builder holds its own copy of the list, which QList shares cheaply. Tiles built
            // later, on scrolling, thus find the same entries at the same indexes whatever has
            // been published since.
            auto* batchTiles = new LazyTileColumn(static_cast<int>(active.size()),
                                                  [active](int index) { return new BatchEntryTile(active.at(index)); });
            batchTiles->setObjectName(QStringLiteral("batchTiles"));
            column->addWidget(batchTiles);
        }
        if (!running.isEmpty()) {
            auto* runningTiles = new LazyTileColumn(static_cast<int>(running.size()), [this, running](int index) {
                return new InProgressActivityTile(running.at(index), [this, id = running.at(index).id] {
                    // The tile's data may be out of date by the time of the click, so the download
                    // is looked up again by id. If it has left the list, nothing happens.
                    auto& manager = container_.notifier(downloadManager);
                    if (const std::optional<Download> download = manager.entry(id)) manager.cancelDownload(*download);
                });
            });
            runningTiles->setObjectName(QStringLiteral("runningTiles"));
            column->addWidget(runningTiles);
        }
    }
    // Days change at local midnight: 23:30 UTC is already 01:30 of the next day at UTC+2, and that
    // next day is then "Today".
    const QDate today = clock_().toLocalTime().date();
    for (const ActivityDateGroup& group : groupActivityByDate(history, today, AppLocalizationsSync::instance())) {
        const bool collapsed = collapsed_.contains(group.label);
        auto* groupHeader = new QToolButton;
        groupHeader->setObjectName(QStringLiteral("groupHeader"));
        groupHeader->setText(group.label);
        groupHeader->setAutoRaise(true);
        groupHeader->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        groupHeader->setIcon(
            halyxIcon(collapsed ? QStringLiteral("collapsed") : QStringLiteral("expand"), iconColor, 16));
        groupHeader->setProperty("collapsed", collapsed);
        groupHeader->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        connect(groupHeader, &QToolButton::clicked, this, [this, label = group.label] { toggleGroup(label); });
        column->addWidget(groupHeader);
        if (collapsed) continue;
        // Unlike the lazy columns above, an open group builds all of its tiles at once; a
        // collapsed one builds none.
        for (const ActivityHistoryEntry& entry : group.entries)
            column->addWidget(new CompletedActivityTile(container_, entry, true));
    }
    // The scroll area stretches the list to its own height, and this takes up the spare room so
    // that a short list stays at the top.
    column->addStretch(1);
    scroll->setWidget(list);
    body_->addWidget(scroll, 1);
    // Every change rebuilds the list: it stays where the user scrolled it to, once it is long enough again.
    if (keptScroll > 0) {
        QScrollBar* bar = scroll->verticalScrollBar();
        // The new bar has no range before the layout has run, so setting the value now would clamp
        // it. The connection is kept in a shared pointer so that the handler can end itself.
        auto restored = std::make_shared<QMetaObject::Connection>();
        *restored = connect(bar, &QScrollBar::rangeChanged, bar, [bar, keptScroll, restored](int, int maximum) {
            // With an offset of 800, a maximum of 500 is waited out and 1200 restores it. If the
            // list has become shorter for good, the handler never acts and goes away with the bar.
            if (maximum < keptScroll) return;
            // Restoring happens once; otherwise each later change of the range would pull the user
            // back to the old offset.
            disconnect(*restored);
            bar->setValue(keptScroll);
        });
    }

    // The footer lies outside the scroll area and so stays in view. It depends on the history
    // alone, because clearing does not touch running entries.
    if (!history.isEmpty()) {
        auto* footer = new QFrame;
        footer->setFrameShape(QFrame::NoFrame);
        auto* footerRow = new QHBoxLayout(footer);
        footerRow->addStretch(1);
        auto* clearAll = new QPushButton(halyxIcon(QStringLiteral("clear-all"), iconColor, 16),
                                         appText("activityPanel.clearAll"_msg));
        clearAll->setObjectName(QStringLiteral("clearAll"));
        clearAll->setFlat(true);
        clearAll->setToolTip(appText("activityPanel.clearAllTooltip"_msg));
        connect(clearAll, &QPushButton::clicked, this, &ActivityPanel::confirmClearAll);
        footerRow->addWidget(clearAll);
        body_->addWidget(footer);
    }
}

// Asks before clearing. open() returns at once, so the answer is handled in finished(), and the
// box deletes itself after closing.
void ActivityPanel::confirmClearAll() {
    auto* box = new QMessageBox(QMessageBox::NoIcon, appText("activityPanel.clearAllTitle"_msg),
                                appText("activityPanel.clearAllText"_msg), QMessageBox::NoButton, this);
    box->setObjectName(QStringLiteral("clearAllDialog"));
    box->addButton(appText("activity.cancel"_msg), QMessageBox::RejectRole);
    auto* confirm = box->addButton(appText("activityPanel.clearAll"_msg), QMessageBox::AcceptRole);
    confirm->setObjectName(QStringLiteral("confirmClearAll"));
    box->setAttribute(Qt::WA_DeleteOnClose);
    connect(box, &QMessageBox::finished, this, [this, box, confirm](int) {
        // Compares the button and not the result code. Escape stands for the reject button, so it
        // leaves the history as it is.
        if (box->clickedButton() != confirm) return;
        auto clearing = container_.notifier(AppState::activityHistoryStore).clearHistory();
    });
    box->open();
}

#include "moc_activity_panel.cpp"
