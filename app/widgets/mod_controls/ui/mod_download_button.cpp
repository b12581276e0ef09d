/*
 * Keeps a button in step with the download of one target. The status builder listens to the
 * download list and the pending clicks, reduces both to one status and reports it only when it
 * changes; the button draws its icon or spinner, its enabled state and its tooltip from that. A
 * press travels the other way: it marks the target as pending, which returns through the builder
 * as a new status. The progress indicator stands apart and shows the values given at construction.
 */
#include "widgets/mod_controls/ui/mod_download_button.h"
#include "widgets/controls/scaled_font.h"

#include "halyx/downloads/download_manager.h"
#include "halyx/downloads/pending_download_clicks.h"
#include "utils/state/provider_container.h"
#include "widgets/controls/progress_indicators.h"
#include "widgets/dialogs/common_dialogs.h"
#include "widgets/mod_controls/ui/mod_pictures.h"
#include "widgets/tooltip/moving_tooltip.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QStyle>
#include <QVBoxLayout>

ModDownloadStatusBuilder::ModDownloadStatusBuilder(ProviderContainer& container, DownloadTarget target,
                                                   OnStatus onStatus, QObject* parent)
    : QObject(parent), container_(container), target_(std::move(target)), onStatus_(std::move(onStatus)) {
    // The values passed to the listeners are ignored: the status depends on both sources together,
    // so `recompute` reads both again.
    container_.listen(downloadManager, this, [this](const QList<Download>&) { recompute(); });
    container_.listen(pendingDownloadClicks, this, [this](const QSet<DownloadTarget>&) { recompute(); });
    recompute();
}

void ModDownloadStatusBuilder::recompute() {
    const ModDownloadStatus next =
        modDownloadStatusOf(container_.read(downloadManager), container_.read(pendingDownloadClicks), target_);
    // `built_` lets the first status through even when it equals the default one; without it the
    // callback would not hear of an initial idle state.
    if (built_ && next == status_) return;
    built_ = true;
    // Stored before the callback, so `status()` already returns the new value while the callback
    // runs.
    status_ = next;
    if (onStatus_) onStatus_(status_);
}

namespace {

const char* variantName(ModDownloadButtonVariant variant) {
    switch (variant) {
    case ModDownloadButtonVariant::filled: return "filled";
    case ModDownloadButtonVariant::tonal: return "tonal";
    case ModDownloadButtonVariant::elevated: return "elevated";
    case ModDownloadButtonVariant::outlined: return "outlined";
    }
    // Reached only by a value outside the enum.
    return "filled";
}

}  // namespace

// The base class is initialised first, so `options.label` is read before `options` is moved into
// the member.
ModDownloadButton::ModDownloadButton(ProviderContainer& container, DownloadTarget target,
                                     ModDownloadButtonOptions options, QWidget* parent)
    : QPushButton(options.label, parent), container_(container), target_(std::move(target)),
      options_(std::move(options)) {
    // The style sheets of the theme draw the four kinds from this property.
    setProperty("buttonVariant", QString::fromLatin1(variantName(options_.variant)));
    setFlat(options_.variant == ModDownloadButtonVariant::outlined);
    spinner_ = new ModDownloadSpinner(options_.spinnerSize, std::nullopt, options_.spinnerColor, this);
    spinner_->hide();
    connect(this, &QPushButton::clicked, this, [this] {
        // Without a callback nothing is marked, as no download would follow to end the pending
        // state.
        if (!options_.onPressed) return;
        if (options_.marksPending) container_.notifier(pendingDownloadClicks).markClicked(target_);
        options_.onPressed();
    });
    // The builder reports its first status from within its own constructor, so `show` runs before
    // `builder_` is assigned. `show` must therefore not call `status()`, and the spinner has to
    // exist by now.
    builder_ = new ModDownloadStatusBuilder(
        container_, target_, [this](const ModDownloadStatus& s) { show(s); }, this);
}

void ModDownloadButton::show(const ModDownloadStatus& status) {
    const bool idle = status.phase == ModDownloadPhase::idle;
    if (idle) {
        setIcon(options_.idleIcon);
        spinner_->hide();
        // An idle button with nothing to run stays disabled.
        setEnabled(static_cast<bool>(options_.onPressed));
        setToolTip(options_.tooltipText.value_or(QString()));
        useFramedTooltip(static_cast<bool>(options_.tooltipContent));
        return;
    }
    // The spinner takes the icon's place.
    const int side = spinner_->sizeHint().width();
    setIcon(QIcon());
    setIconSize(QSize(side, side));
    spinner_->setProgress(status.progress);
    // Centred by the height at this moment: in a button 36 high, a spinner with a side of 20
    // starts at y = 8.
    spinner_->move(style()->pixelMetric(QStyle::PM_ButtonMargin, nullptr, this), (height() - side) / 2);
    spinner_->show();
    // A busy button takes no second press for the same target.
    setEnabled(false);
    setToolTip(status.message().value_or(QString()));
    useFramedTooltip(false);
}

void ModDownloadButton::useFramedTooltip(bool framed) {
    // Attached again only when its kind changes: a new tooltip would hide the one shown.
    if (MovingTooltip::of(this) && framed == framedTooltip_) return;
    // The flag starts false, like the first plain request, so the check above also asks whether a
    // tooltip is attached at all; otherwise the first call would attach none.
    framedTooltip_ = framed;
    if (framed) MovingTooltip::framed(this, options_.tooltipContent);
    else
        MovingTooltip::followToolTip(this);
}

HalyxDownloadProgressIndicator::HalyxDownloadProgressIndicator(const HalyxDownloadProgress& progress,
                                                               std::optional<QColor> color, QWidget* parent)
    : QWidget(parent) {
    ThemedLinearProgressIndicator::Options options;
    options.color = color;
    options.minHeight = 10;
    options.alpha = 250;
    bar_ = new ThemedLinearProgressIndicator(downloadProgressFraction(progress), options, this);
    bar_->setFixedHeight(10);
    text_ = new QLabel(downloadProgressText(progress), this);
    text_->setTextFormat(Qt::PlainText);
    // The theme sizes fonts in pixels (no point size): scaled whichever way it is sized.
    text_->setFont(scaledFont(text_->font(), 0.85));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    column->addWidget(bar_);
    column->addWidget(text_);
}

QString HalyxDownloadProgressIndicator::text() const { return text_->text(); }
std::optional<double> HalyxDownloadProgressIndicator::barValue() const { return bar_->value(); }

#include "moc_mod_download_button.cpp"
