/*
 * Builds a card of three stacked pages (spinner, error, values) and picks one from the state of
 * gameSettingsProvider. State changes arrive through showState(); input leaves through
 * writeSetting(), which waits for the notifier and counts the writes under way. sliderFps_ holds
 * the number on show, which may run ahead of the file during a drag or a write. After a failure it
 * is cleared once no write is running, so that showState() takes the file's value again.
 */
#include "dashboard/ui/change_settings_widget.h"

#include "dashboard/game_settings.h"
#include "l10n/app_localizations.h"
#include "utils/logging.h"
#include "utils/platform/platform.h"
#include "widgets/controls/control_theme.h"
#include "widgets/controls/hint_font.h"
#include "widgets/controls/progress_indicators.h"
#include "widgets/controls/snack_bar.h"
#include "widgets/icons/halyx_icons.h"
#include "widgets/controls/theme_applier.h"

#include <QCheckBox>
#include <QDir>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QSlider>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// There are two kinds of nothing here: a null pointer for an error or a state without a value, and
// an empty optional inside a loaded state when no game folder is known.
const std::optional<GameSettings>* loadedGameSettings(const AsyncValue<std::optional<GameSettings>>& value) {
    return value.hasError() ? nullptr : value.valueOrNull();
}

// Rethrows to choose the text by exception type, so the pointer must not be null; showState() asks
// only after hasError(). The specific handler has to stand before the catch-all.
QString gameSettingsErrorText(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const GameSettingsFileMissingException& missing) {
        return appText("dashboard.settingsFileMissing"_msg).arg(QDir::toNativeSeparators(missing.path()));
    } catch (...) {
        return LoggedError(error).text();
    }
}

// The label is made without a parent; the layout it is added to gives it one, and with it an
// owner.
QLabel* missingValueLabel(const QString& text) {
    auto* label = new QLabel(text);
    label->setStyleSheet(QStringLiteral("color: #FDD418;") +
                         (hintsInItalics() ? QStringLiteral(" font-style: italic;") : QString()));
    label->setWordWrap(true);
    return label;
}

}  // namespace

int ChangeSettingsWidget::fpsAtPosition(int position) { return std::clamp(position, minFps, maxFps); }

// Clamped as 64-bit before the narrowing to int, so a huge value from the file such as 5000000000
// lands on 240 instead of being truncated to some other number.
int ChangeSettingsWidget::positionOfFps(qint64 fps) { return int(std::clamp<qint64>(fps, minFps, maxFps)); }

ChangeSettingsWidget::ChangeSettingsWidget(ProviderContainer& container, QWidget* parent)
    : QWidget(parent), container_(container) {
    setObjectName(QStringLiteral("changeSettingsWidget"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(8, 8, 8, 8);

    auto* header = new QHBoxLayout;
    auto* title = new QLabel(appText("dashboard.gameSettings"_msg));
    QFont titleFont = title->font();
    titleFont.setBold(true);
    titleFont.setPixelSize(16);
    title->setFont(titleFont);
    title->setAlignment(Qt::AlignCenter);
    openFile_ = new QToolButton;
    openFile_->setObjectName(QStringLiteral("openSettingsFile"));
    openFile_->setFixedSize(32, 32);
    openFile_->setAutoRaise(true);
    openFile_->setToolTip(appText("dashboard.openSettingsFile"_msg));
    connect(openFile_, &QToolButton::clicked, this, [this] {
        // The path is asked for at each click rather than kept, so the button follows the
        // notifier's current file.
        const QString file = container_.notifier(gameSettingsProvider).settingsFile();
        if (!file.isEmpty()) Platform::instance().openWithDefaultHandler(file);
    });
    // Balances the 32-pixel button at the other end, which keeps the centred title in the middle
    // of the card.
    header->addSpacing(32);
    header->addWidget(title, 1);
    header->addWidget(openFile_);
    column->addLayout(header);

    // showState() selects pages by index, so the order of adding counts: spinner 0, error 1,
    // values 2.
    pages_ = new QStackedWidget;
    auto* spinner = new ThemedCircularProgressIndicator;
    auto* spinnerPage = new QWidget;
    auto* spinnerLayout = new QHBoxLayout(spinnerPage);
    spinnerLayout->addWidget(spinner, 0, Qt::AlignCenter);
    pages_->addWidget(spinnerPage);

    error_ = new QLabel;
    error_->setObjectName(QStringLiteral("gameSettingsError"));
    // The message can contain a path or an exception's text; as plain text, characters such as <
    // and & are shown as they are instead of being read as markup.
    error_->setTextFormat(Qt::PlainText);
    pages_->addWidget(error_);

    auto* values = new QWidget;
    auto* rows = new QVBoxLayout(values);
    rows->setContentsMargins(0, 0, 0, 0);
    auto* fpsTitle = new QHBoxLayout;
    fpsTitle->addWidget(new QLabel(appText("dashboard.fpsLimit"_msg)));
    auto* info = new QLabel;
    info->setObjectName(QStringLiteral("fpsInfoIcon"));
    fpsInfo_ = info;
    info->setToolTip(appText("dashboard.fpsRecommended"_msg));
    fpsTitle->addWidget(info);
    fpsTitle->addStretch(1);
    rows->addLayout(fpsTitle);

    fpsMissing_ = missingValueLabel(appText("dashboard.fpsMissing"_msg));
    rows->addWidget(fpsMissing_);
    fpsRow_ = new QWidget;
    auto* fpsLine = new QHBoxLayout(fpsRow_);
    fpsLine->setContentsMargins(0, 0, 0, 0);
    fpsValue_ = new QLabel;
    fpsValue_->setObjectName(QStringLiteral("fpsValue"));
    QFont bold = fpsValue_->font();
    bold.setBold(true);
    fpsValue_->setFont(bold);
    // Room for four digits keeps the slider from shifting when the number grows from 99 to 100.
    fpsValue_->setMinimumWidth(fpsValue_->fontMetrics().horizontalAdvance(QStringLiteral("0000")));
    slider_ = new QSlider(Qt::Horizontal);
    slider_->setObjectName(QStringLiteral("fpsSlider"));
    slider_->setRange(minFps, maxFps);
    slider_->setTracking(true);
    reset_ = new QToolButton;
    reset_->setObjectName(QStringLiteral("fpsReset"));
    reset_->setAutoRaise(true);
    reset_->setToolTip(appText("dashboard.fpsReset"_msg));
    fpsLine->addWidget(fpsValue_);
    fpsLine->addWidget(slider_, 1);
    fpsLine->addWidget(reset_);
    rows->addWidget(fpsRow_);
    // Dragging only moves the number; the file is written when the thumb is let go.
    connect(slider_, &QSlider::sliderMoved, this, [this](int position) {
        // Recorded during the drag too, so a showState() that comes in between repeats the dragged
        // number and not the earlier one.
        sliderFps_ = fpsAtPosition(position);
        fpsValue_->setText(QString::number(*sliderFps_));
    });
    connect(slider_, &QSlider::sliderReleased, this, [this] { setFps(fpsAtPosition(slider_->sliderPosition())); });
    connect(reset_, &QToolButton::clicked, this, [this] { setFps(60); });

    vsyncMissing_ = missingValueLabel(appText("dashboard.vsyncMissing"_msg));
    rows->addWidget(vsyncMissing_);
    vsync_ = new QCheckBox(appText("dashboard.useVsync"_msg));
    vsync_->setObjectName(QStringLiteral("vsyncBox"));
    vsync_->setToolTip(appText("dashboard.vsyncTooltip"_msg));
    rows->addWidget(vsync_);
    // clicked is emitted for the user's clicks but not for setChecked(), so showState() can set
    // the box without starting a write. toggled would send each refresh back to the file.
    connect(vsync_, &QCheckBox::clicked, this, [this](bool checked) {
        auto writing = writeSetting(std::nullopt, checked);
        Q_UNUSED(writing);
    });
    rows->addStretch(1);
    pages_->addWidget(values);
    column->addWidget(pages_, 1);

    // Stays behind the building of the controls: the immediate call runs showState(), which uses
    // the labels, slider, box and pages created above.
    container_.listen(
        gameSettingsProvider, static_cast<QObject*>(this),
        [this](const AsyncValue<std::optional<GameSettings>>&) { showState(); },
        /*fireImmediately=*/true);
    followThemeColors(container_, this, [this] {
        // The icons are rendered in this colour, so a change of theme means rendering them again.
        const QColor icon = controlThemeData(this).colorScheme.onSurface;
        openFile_->setIcon(halyxIcon(QStringLiteral("assets/images/icon-file-settings.svg"), icon, 24));
        openFile_->setIconSize(QSize(24, 24));
        reset_->setIcon(halyxIcon(QStringLiteral("restart"), icon, 18));
        fpsInfo_->setPixmap(
            halyxIconPixmap(QStringLiteral("assets/images/icon-info.svg"), icon, 16, fpsInfo_->devicePixelRatioF()));
    });
}

// Shows the new number at once, ahead of the write. If the write fails, writeSetting() brings the
// controls back to the file's value.
void ChangeSettingsWidget::setFps(qint64 fps) {
    sliderFps_ = fps;
    fpsValue_->setText(QString::number(fps));
    {
        // This move comes from code, not from the user, so the slider's signals are held back
        // while it happens.
        const QSignalBlocker blocker(slider_);
        slider_->setValue(positionOfFps(fps));
    }
    // Letting go of the task does not stop the coroutine, and failures of the write are caught and
    // shown inside it, so there is nothing to wait for here.
    auto writing = writeSetting(fps, std::nullopt);
    Q_UNUSED(writing);
}

QCoro::Task<> ChangeSettingsWidget::writeSetting(std::optional<qint64> fps, std::optional<bool> vsync) {
    // The card can be destroyed while the write is running. The pointer then turns null, and no
    // member may be used after the wait before it has been checked.
    const QPointer<ChangeSettingsWidget> self(this);
    ProviderContainer& container = container_;
    const ProviderComputationHold hold = container.holdWhileRunning();
    ++writesRunning_;
    // Keeps the failure beyond the catch block, so that the logging and the count below run on one
    // path for success and failure.
    std::exception_ptr failure;
    try {
        GameSettingsNotifier& notifier = container.notifier(gameSettingsProvider);
        if (fps) {
            auto writing = notifier.setFps(*fps);
            co_await writing;
        } else if (vsync) {
            auto writing = notifier.setVsync(*vsync);
            co_await writing;
        }
    } catch (...) {
        failure = std::current_exception();
    }
    // Logged before the check on the card, so a failure leaves a trace even when the card has been
    // closed meanwhile.
    if (failure) Fimber::e(QStringLiteral("Failed to change settings.json"), failure);
    if (!self) co_return;
    --writesRunning_;
    if (failure) {
        // Remembered rather than acted on at once. With two writes running and the first failing,
        // the count drops from 2 to 1 and the controls keep the later number; the end of the
        // second brings it to 0, and only then are they put back.
        writeFailed_ = true;
        showSnackBar(this, appText("dashboard.settingsWriteFailed"_msg).arg(LoggedError(failure).text()),
                     SnackBarType::error);
    }
    // A later write that succeeded left the file with its value; otherwise the file kept
    // the values read before.
    if (writesRunning_ > 0 || !writeFailed_) co_return;
    writeFailed_ = false;
    // showState() takes the file's frame rate only while this is empty; without the reset the
    // number that was not written would stay on show.
    sliderFps_.reset();
    showState();
}

void ChangeSettingsWidget::showState() {
    const AsyncValue<std::optional<GameSettings>>& value = container_.read(gameSettingsProvider);
    if (value.hasError()) {
        const QString message = appText("dashboard.settingsError"_msg).arg(gameSettingsErrorText(value.errorPointer()));
        // The 16 pixels are the card's left and right margins of 8. A width of 350 leaves 334 for
        // the text, and a card that is still very narrow gets at least 100.
        error_->setText(error_->fontMetrics().elidedText(message, Qt::ElideRight, qMax(100, width() - 16)));
        // The line is cut to the card; the whole text, path and all, stays at hand.
        error_->setToolTip(message);
        pages_->setCurrentIndex(1);
        return;
    }
    const std::optional<GameSettings>* loaded = loadedGameSettings(value);
    // Loading and an unknown game folder both end on the spinner page.
    if (loaded == nullptr || !loaded->has_value()) {
        pages_->setCurrentIndex(0);
        return;
    }
    const GameSettings& settings = **loaded;
    // The slider takes the file's value once; later reads do not move it.
    if (!sliderFps_ && settings.fps) sliderFps_ = settings.fps;
    // Each key is judged alone: a missing one swaps its control for a notice, while the other
    // stays editable.
    fpsMissing_->setVisible(!settings.fps);
    fpsRow_->setVisible(settings.fps.has_value());
    if (sliderFps_) {
        fpsValue_->setText(QString::number(*sliderFps_));
        // A thumb the user is holding is left where it is; releasing it sets the slider through
        // setFps().
        if (!slider_->isSliderDown()) {
            const QSignalBlocker blocker(slider_);
            slider_->setValue(positionOfFps(*sliderFps_));
        }
    }
    vsyncMissing_->setVisible(!settings.vsync);
    vsync_->setVisible(settings.vsync.has_value());
    vsync_->setChecked(settings.vsync.value_or(false));
    pages_->setCurrentIndex(2);
}

#include "moc_change_settings_widget.cpp"
