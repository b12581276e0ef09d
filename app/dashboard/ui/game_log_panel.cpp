/*
 * Renders the log held in BrannixState::logRawContents and redraws when that state changes; the
 * panel itself keeps no pointer to the log. The reload button and the automatic first load both
 * just ask the notifier to load, and the result comes back through the listener that calls
 * showLog(). That method swaps between the "no log" label and the list of error lines and
 * refreshes the header line, which a timer also refreshes on its own. The constructor ends by
 * calling showLog() and loadOnceWhenModsAreKnown() directly, so state that was there before the
 * listeners is picked up too.
 */
#include "dashboard/ui/game_log_panel.h"

#include "brannix/brannix_state.h"
#include "widgets/controls/hint_font.h"
#include "widgets/game_log/brannix_log.h"
#include "halyx/state/mod_state.h"
#include "l10n/app_localizations.h"
#include "utils/platform/platform.h"
#include "utils/relative_time.h"
#include "widgets/controls/control_theme.h"
#include "widgets/controls/theme_applier.h"
#include "widgets/icons/halyx_icons.h"
#include "widgets/tooltip/text_halyx.h"

#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// The pointer leads into the value read from the container, not to a copy made here, so callers
// use it at once and ask again next time instead of keeping it. A finished load that found no log
// gives null as well.
const LogChips* loadedLog(ProviderContainer& container) {
    const AsyncValue<std::optional<LogChips>>& state = container.read(BrannixState::logRawContents);
    // Loading and error forms show as no log.
    if (!state.hasData() || !*state.valueOrNull()) return nullptr;
    return &**state.valueOrNull();
}

// Only the icon's name is kept here, in a property, because its colour depends on the theme. The
// button has no icon until colourTextButton() reads the name back.
QPushButton* textButton(const QString& icon, const QString& text) {
    auto* button = new QPushButton(text);
    button->setProperty("iconName", icon);
    button->setFlat(true);
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

void colourTextButton(QPushButton* button, const QColor& color) {
    button->setIcon(halyxIcon(button->property("iconName").toString(), color, 18));
    QPalette palette = button->palette();
    palette.setColor(QPalette::ButtonText, color);
    button->setPalette(palette);
}

}  // namespace

GameLogPanel::GameLogPanel(ProviderContainer& container, QWidget* parent) : QWidget(parent), container_(container) {
    setObjectName(QStringLiteral("gameLogPanel"));
    auto* column = new QVBoxLayout(this);

    auto* header = new QHBoxLayout;
    const QString tooltip = appText("gameLog.titleTooltip"_msg);
    auto* title = new QLabel(appText("gameLog.title"_msg));
    QFont titleFont = title->font();
    titleFont.setPixelSize(20);
    title->setFont(titleFont);
    title->setToolTip(tooltip);
    auto* info = new QLabel;
    info->setToolTip(tooltip);
    header->addWidget(title);
    header->addWidget(info);
    header->addSpacing(8);
    fileLine_ = new TextHalyx;
    fileLine_->setObjectName(QStringLiteral("gameLogFileLine"));
    fileLine_->setMaxLines(1);
    fileLine_->setOverflow(Qt::ElideRight);
    // The stretch of 1 gives this line the spare width, so a long file name is elided here and
    // both buttons keep their place at the right.
    header->addWidget(fileLine_, 1);
    open_ = textButton(QStringLiteral("open-in-new"), appText("gameLog.open"_msg));
    open_->setObjectName(QStringLiteral("gameLogOpen"));
    reload_ = textButton(QStringLiteral("refresh"), appText("gameLog.reload"_msg));
    reload_->setObjectName(QStringLiteral("gameLogReload"));
    header->addWidget(open_);
    header->addWidget(reload_);
    column->addLayout(header);

    body_ = new QWidget;
    auto* bodyColumn = new QVBoxLayout(body_);
    bodyColumn->setContentsMargins(0, 0, 0, 0);
    noLog_ = new QLabel(appText("gameLog.noLog"_msg));
    noLog_->setObjectName(QStringLiteral("gameLogNoLog"));
    noLog_->setFixedWidth(350);
    bodyColumn->addWidget(noLog_, 0, Qt::AlignLeft | Qt::AlignTop);
    column->addWidget(body_, 1);

    auto* footer = new QLabel(appText("gameLog.footer"_msg));
    footer->setWordWrap(true);
    footer->setFont(hintFont(footer->font()));
    column->addWidget(footer);
    // Drawn in the theme's text colour, so they follow a theme switch.
    followAppPalette(this, [this, info, footer] {
        const QColor onSurface = palette().color(QPalette::WindowText);
        info->setPixmap(halyxIconPixmap(QStringLiteral("assets/images/icon-info.svg"), colorWithOpacity(onSurface, 0.8),
                                        18, devicePixelRatioF()));
        fileLine_->setTextColor(colorWithOpacity(onSurface, 0.8));
        colourTextButton(open_, onSurface);
        colourTextButton(reload_, onSurface);
        QPalette footerPalette = footer->palette();
        footerPalette.setColor(QPalette::WindowText, colorWithOpacity(onSurface, 0.6));
        footer->setPalette(footerPalette);
    });

    connect(open_, &QPushButton::clicked, this, [this] {
        const LogChips* log = loadedLog(container_);
        if (!log || !log->filePath) return;
        // A relative path is resolved against the working directory and then tidied:
        // "logs/../game.log" with the working directory "/opt/demo" opens "/opt/demo/game.log".
        Platform::instance().openWithDefaultHandler(QDir::cleanPath(QFileInfo(*log->filePath).absoluteFilePath()));
    });
    connect(reload_, &QPushButton::clicked, this,
            [this] { container_.notifier(BrannixState::logRawContents).loadDefaultLog(); });

    container_.listen(BrannixState::logRawContents, static_cast<QObject*>(this), [this](const auto&) { showLog(); });
    container_.listen(ModState::mods, static_cast<QObject*>(this), [this](const auto&) { loadOnceWhenModsAreKnown(); });
    // The log's age moves on while the page stays open.
    auto* ageTimer = new QTimer(this);
    ageTimer->setInterval(std::chrono::seconds(30));
    // Refreshes the header text alone; the error list is not rebuilt on a tick.
    connect(ageTimer, &QTimer::timeout, this, [this] { showFileLine(); });
    ageTimer->start();
    showLog();
    loadOnceWhenModsAreKnown();
}

// Runs at construction and on each change of the mods. The early returns leave the flag unset, so
// a later change can still trigger the load.
void GameLogPanel::loadOnceWhenModsAreKnown() {
    if (firstLoadScheduled_) return;
    // No mods: not loaded yet, or none installed; asked again when the mods change.
    if (container_.read(ModState::mods).isEmpty()) return;
    // A log parsed elsewhere (the log page shares the state) is shown, not parsed again.
    if (loadedLog(container_)) return;
    // Set before the timer fires, not after the load, so a second change of the mods in between
    // cannot queue another load. A load that fails is not repeated from here; the reload button
    // remains for that.
    firstLoadScheduled_ = true;
    // After the current frame, and only while the panel is still there.
    QTimer::singleShot(0, this, [this] { container_.notifier(BrannixState::logRawContents).loadDefaultLog(); });
}

void GameLogPanel::showFileLine() {
    const LogChips* log = loadedLog(container_);
    const TimeTextLanguage language =
        AppLocalizationsSync::instance().isChinese() ? TimeTextLanguage::chinese : TimeTextLanguage::english;
    const QString fileName = log && log->filePath ? QFileInfo(*log->filePath).fileName() : QString();
    const QString age = log ? relativeTimestamp(log->lastUpdated.toUTC(), language) : appText("gameLog.unknownAge"_msg);
    // The two-argument arg() fills both places in one pass, so a file named "run%2.log" is shown
    // as it is. Chained arg() calls would take that "%2" for a placeholder.
    fileLine_->setText(fileName.isEmpty() ? appText("gameLog.ageLine"_msg).arg(age)
                                          : appText("gameLog.fileLine"_msg).arg(fileName, age));
    // An empty string also removes the tooltip left by an earlier log.
    fileLine_->setToolTip(log && log->filePath ? *log->filePath : QString());
}

void GameLogPanel::showLog() {
    showFileLine();
    const LogChips* log = loadedLog(container_);

    noLog_->setVisible(!log);
    if (!log) {
        // Deleting the widget takes it out of the body's layout as well. The pointer has to be
        // cleared with it, since errorLines() hands it out and the check further down uses it to
        // decide whether to build a new list.
        delete lines_;
        lines_ = nullptr;
        return;
    }
    if (!lines_) {
        lines_ = new BrannixLog({}, QString(), 14);
        body_->layout()->addWidget(lines_);
    }
    // A list that already exists is kept and merely gets the new lines.
    lines_->setLines(log->errorBlock, QString(), log->longestErrorLength);
}

#include "moc_game_log_panel.cpp"
