/*
 * Draws the card of one download and keeps it up to date. Changes come from the download list and
 * from the task's own status, and both go to onDownloadChanged, which stores the new copy in
 * download_, asks for the installed size and the palette, calls rebuild and then checks the
 * countdown. Size and palette arrive later and call rebuild again. The countdown, the close
 * button, a cancelled installation and a started variant switch all end in dismiss, whose flag
 * dismissing_ makes late results do nothing.
 */
#include "halyx/downloads/ui/mod_download_toast.h"

#include "halyx/downloads/download_manager.h"
#include "halyx/downloads/toast_countdown.h"
#include "halyx/state/mod_state.h"
#include "l10n/app_localizations.h"
#include "widgets/mod_controls/ui/mod_variant_switch.h"
#include "themes/palette_theme.h"
#include "themes/theme_conversion.h"
#include "utils/files/entity_size.h"
#include "utils/logging.h"
#include "utils/number_utils.h"
#include "utils/platform/platform.h"
#include "widgets/controls/control_theme.h"
#include "widgets/controls/progress_indicators.h"
#include "widgets/icons/halyx_icons.h"
#include "widgets/layout/clear_layout.h"
#include "widgets/mod_controls/ui/mod_download_button.h"
#include "widgets/mod_controls/ui/mod_pictures.h"
#include "widgets/toast_displayer.h"
#include "utils/background_pool.h"

#include <QDir>
#include <QFileInfo>
#include <QFutureWatcher>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>
#include <QtConcurrent>

#include <qcoro/qcorotask.h>

namespace {

const QColor failureOrange(0xFC, 0x63, 0x00);

QLabel* toastIconLabel(const QString& name, const QColor& color, int size, const QString& tooltip = {}) {
    auto* label = new QLabel;
    label->setPixmap(halyxIcon(name, color, size).pixmap(size, size));
    label->setFixedSize(size, size);
    if (!tooltip.isEmpty()) label->setToolTip(tooltip);
    return label;
}

QLabel* selectableText(const QString& text, const QString& objectName) {
    auto* label = new QLabel(text);
    label->setObjectName(objectName);
    // Names, addresses and errors come from outside: never read as markup.
    label->setTextFormat(Qt::PlainText);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return label;
}

// A line of text cut with an ellipsis where the card is too narrow.
class ElidedLabel final : public QLabel {
public:
    // The base class is built before full_, so it copies the text before the move empties the
    // parameter.
    explicit ElidedLabel(QString text) : QLabel(text), full_(std::move(text)) {
        // The tiny minimum and the ignored size hint let the layout make the label narrower than
        // its text; otherwise a long address would widen the card.
        setMinimumWidth(1);
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    }

protected:
    void resizeEvent(QResizeEvent* event) override {
        QLabel::resizeEvent(event);
        // Cut from full_, not from the text on show, so that the cut part comes back when the card
        // grows wider.
        const QString shown = fontMetrics().elidedText(full_, Qt::ElideRight, width());
        // Setting a text asks for a new layout, so an unchanged one is left alone during a resize.
        if (shown != QLabel::text()) setText(shown);
    }

private:
    QString full_;
};

// One line, cut with an ellipsis, the whole text as tooltip.
QLabel* oneLine(const QString& text, const QString& objectName) {
    auto* label = new ElidedLabel(text);
    label->setObjectName(objectName);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    label->setToolTip(text);
    return label;
}

}  // namespace

ModDownloadToast::ModDownloadToast(ProviderContainer& container, Download download, std::chrono::milliseconds duration,
                                   QWidget* parent)
    : QFrame(parent), container_(container), download_(std::move(download)), duration_(duration) {
    setObjectName(QStringLiteral("modDownloadToast"));
    setFrameShape(QFrame::StyledPanel);
    setAutoFillBackground(true);
    // The countdown is made before the bar it redraws, hence the null test in the second callback.
    // Both callbacks use the card, which owns the countdown as its parent.
    countdown_ = new ToastCountdown(
        duration_, [this] { dismiss(); },
        [this] {
            if (countdownBar_) countdownBar_->setValue(countdown_->remainingRatio());
        },
        this);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    auto* content = new QHBoxLayout;
    content->setContentsMargins(12, 12, 8, 8);
    content->setSpacing(12);
    // This box and body_ stay empty here; rebuild fills them and clears them again at every
    // change.
    leadingBox_ = new QHBoxLayout;
    content->addLayout(leadingBox_);
    auto* column = new QVBoxLayout;
    column->setSpacing(4);
    title_ = selectableText(QString(), QStringLiteral("title"));
    QFont titleFont = title_->font();
    titleFont.setBold(true);
    title_->setFont(titleFont);
    title_->setWordWrap(true);
    column->addWidget(title_);
    body_ = new QVBoxLayout;
    body_->setSpacing(4);
    column->addLayout(body_);
    content->addLayout(column, 1);
    auto* close = new QToolButton;
    close->setObjectName(QStringLiteral("closeButton"));
    close->setAutoRaise(true);
    close->setIcon(halyxIcon(QStringLiteral("close"), controlThemeData(this).iconColor, 16));
    close->setToolTip(appText("downloads.toast.close"_msg));
    connect(close, &QToolButton::clicked, this, &ModDownloadToast::dismiss);
    content->addWidget(close, 0, Qt::AlignTop);
    outer->addLayout(content);
    countdownBar_ = new ThemedLinearProgressIndicator(1.0, {std::nullopt, std::nullopt, 3, 255});
    countdownBar_->setObjectName(QStringLiteral("countdownBar"));
    countdownBar_->setFixedHeight(3);
    outer->addWidget(countdownBar_);

    // The listener gets the whole list and picks this card's download by id. If the id is no
    // longer listed, nothing happens and the card keeps showing the last copy it had.
    container_.listen(downloadManager, this, [this](const QList<Download>& downloads) {
        for (const Download& listed : downloads) {
            if (listed.id == download_.id) onDownloadChanged(listed);
        }
    });
    // Status changes of the task are taken straight from it. Only taskStatus is replaced in a copy
    // of the last known download; the other fields wait for the next list.
    if (download_.task) {
        statusSubscription_ = download_.task->status.listen([this](const DownloadStatus&) {
            Download current = download_;
            current.taskStatus = download_.task->status.value();
            onDownloadChanged(current);
        });
    }
    rebuild();
    // Needed for a download that is already installed when its card is made, since no further
    // change may come to start the countdown.
    checkCountdown();
}

// The countdown is a child object and is deleted only after this body has run, so it is stopped
// here, before its callbacks could reach a half-destroyed card.
ModDownloadToast::~ModDownloadToast() { countdown_->dispose(); }

ModDownloadToast* ModDownloadToast::show(QWidget* context, ProviderContainer& container, const Download& download,
                                         std::chrono::milliseconds duration) {
    ToastDisplayer* area = ToastDisplayer::of(context);
    // Without a toast area no card is made, so callers have to expect a null pointer.
    if (!area) return nullptr;
    auto* toast = new ModDownloadToast(container, download, duration);
    area->showToast(toast);
    return toast;
}

void ModDownloadToast::dismiss() {
    if (dismissing_) return;
    // Set before the signal goes out, so that a slot calling dismiss again returns at once and
    // dismissed is emitted a single time.
    dismissing_ = true;
    countdown_->dispose();
    emit dismissed();
    // The toast area holds its toasts in slots of its own: find the one this card lies in.
    for (QWidget* ancestor = parentWidget(); ancestor; ancestor = ancestor->parentWidget()) {
        if (auto* area = qobject_cast<ToastDisplayer*>(ancestor)) {
            area->dismiss(this);
            return;
        }
    }
    close();
}

void ModDownloadToast::enterEvent(QEnterEvent* event) {
    // Pauses a running countdown; one that has not started yet is kept from starting while the
    // pointer is here.
    countdown_->setPointerOver(true);
    QFrame::enterEvent(event);
}

void ModDownloadToast::leaveEvent(QEvent* event) {
    // This has to come before checkCountdown, because tryStart refuses as long as the pointer
    // counts as over the card.
    countdown_->setPointerOver(false);
    // A countdown refused while the pointer rested here starts now if it can.
    checkCountdown();
    QFrame::leaveEvent(event);
}

void ModDownloadToast::onDownloadChanged(const Download& download) {
    if (dismissing_) return;
    // Compared with the old copy before that is overwritten: only the step from not cancelled to
    // cancelled closes the card, not every later update that still carries the flag.
    const bool cancelledNow = download.isInstallCancelled && !download_.isInstallCancelled;
    download_ = download;
    if (cancelledNow) {
        dismiss();
        return;
    }
    // Both requests return at once and deliver their results later, so the rebuild below shows
    // what is known now.
    updateInstalledSize();
    updatePalette();
    rebuild();
    checkCountdown();
}

void ModDownloadToast::updatePalette() {
    const std::optional<ModVariant> variant = download_.resolveInstalledVariant();
    // The flag is set only once a variant with an icon exists. Updates before that come through
    // here again, and later ones do not generate the palette a second time.
    if (paletteRequested_ || !variant) return;
    const std::optional<QString> icon = variant->iconFilePath();
    if (!icon) return;
    paletteRequested_ = true;
    QCoro::Task<std::optional<ColorPalette>> generating = ModIconPalettes::generatePalette(icon);
    // The card is the context object, so the callback is not run if the card has been deleted
    // meanwhile; the test inside covers a card that is dismissed but still exists.
    QCoro::connect(std::move(generating), this, [this](const std::optional<ColorPalette>& palette) {
        if (dismissing_) return;
        const std::optional<HalyxTheme> theme = toHalyxTheme(palette, controlThemeData(this).colorScheme);
        if (!theme) return;
        setPalette(convertToThemeData(*theme).palette());
        // The icons are pixmaps drawn in a fixed colour, so a new palette does not reach them
        // until they are made again.
        rebuild();
        emit paletteApplied();
    });
}

void ModDownloadToast::checkCountdown() {
    if (!isTerminal(download_.taskStatus)) return;
    // An install error makes this false in both halves, so such a card stays open. Calling this on
    // every change is fine, because tryStart ignores calls after the first start.
    const bool ready = (download_.isInstallComplete && !download_.hasInstallError()) ||
                       (download_.installedVariant && !download_.hasInstallError());
    countdown_->tryStart(ready);
}

QString ModDownloadToast::statusText() const {
    // Completed covers the transfer alone. Until an installed variant can be resolved, the text
    // tells whether the installation is still running or has failed.
    if (download_.taskStatus == DownloadStatus::completed && !download_.resolveInstalledVariant()) {
        return download_.hasInstallError() ? appText("downloads.toast.installationFailed"_msg)
                                           : appText("downloads.toast.installing"_msg);
    }
    return displayString(download_.taskStatus);
}

void ModDownloadToast::updateInstalledSize() {
    const std::optional<ModVariant> variant = download_.resolveInstalledVariant();
    if (!variant || sizedVariant_ == variant->zuliId()) return;
    // Noted before the folder is checked and the sum begins, so the frequent updates of a download
    // do not start the same sum again. Another variant id does start a new one.
    sizedVariant_ = variant->zuliId();
    const QString folder = variant->modFolder;
    if (!QFileInfo(folder).isDir()) return;
    // A mod of thousands of files is not added up on the UI thread.
    auto* watcher = new QFutureWatcher<qint64>(this);
    connect(watcher, &QFutureWatcher<qint64>::finished, this, [this, watcher] {
        // Deletion waits for the event loop, so the result can still be read below.
        watcher->deleteLater();
        if (dismissing_) return;
        installedSize_ = watcher->result();
        rebuild();
    });
    // The worker gets its own copy of the folder path and touches nothing of the card, which may
    // therefore go away while the sum is running.
    watcher->setFuture(QtConcurrent::run(&backgroundPool(), [folder] { return fileSystemEntitySize(folder); }));
}

// Clears the leading icon and the body and makes them anew from download_; title, close button and
// countdown bar are kept. The body takes one of four forms: installed, installation failed,
// installing, or the transfer itself. Since this runs on every change, no pointer to a widget made
// below may be kept beyond the call.
void ModDownloadToast::rebuild() {
    const HalyxThemeData& theme = controlThemeData(this);
    const std::optional<ModVariant> variant = download_.resolveInstalledVariant();
    const DownloadStatus status = download_.taskStatus;
    const bool terminal = isTerminal(status);

    clearLayout(leadingBox_);
    // An installed variant counts only when the transfer has ended; before that the status icon is
    // shown even if a variant can be resolved.
    if (terminal && variant) {
        if (variant->iconFilePath()) {
            auto* icon = ModIcon::fromVariant(variant, 40);
            icon->setObjectName(QStringLiteral("modIcon"));
            leadingBox_->addWidget(icon, 0, Qt::AlignTop);
        } else {
            QLabel* generic = toastIconLabel(QStringLiteral("mod"), theme.iconColor, 40);
            generic->setObjectName(QStringLiteral("modIcon"));
            leadingBox_->addWidget(generic, 0, Qt::AlignTop);
        }
    } else {
        QString name = QStringLiteral("downloading");
        QColor color = theme.iconColor;
        switch (status) {
        case DownloadStatus::queued: name = QStringLiteral("clock"); break;
        // These three keep the downloading icon and the plain icon colour set above.
        case DownloadStatus::retrievingFileInfo:
        case DownloadStatus::downloading:
        case DownloadStatus::paused: break;
        case DownloadStatus::completed:
            if (download_.hasInstallError()) {
                name = QStringLiteral("error");
                color = failureOrange;
            } else {
                name = QStringLiteral("installing");
                color = theme.colorScheme.secondary;
            }
            break;
        case DownloadStatus::failed:
            name = QStringLiteral("error");
            color = failureOrange;
            break;
        case DownloadStatus::canceled:
            name = QStringLiteral("circle");
            color = failureOrange;
            break;
        }
        // The tooltip carries the status in words, since the icon alone does not tell a paused
        // download from a running one.
        QLabel* icon = toastIconLabel(name, color, 40, statusText());
        icon->setObjectName(QStringLiteral("statusIcon"));
        leadingBox_->addWidget(icon, 0, Qt::AlignTop);
    }

    // The installed mod's own name replaces the download's display name, which stays as the
    // fallback for a mod without a name.
    title_->setText(variant ? variant->modInfo.name.value_or(download_.displayName) : download_.displayName);

    clearLayout(body_);
    // The address of the task's request goes first; the stored one serves downloads that have no
    // task.
    const QString url = download_.task ? download_.task->request().url : download_.url;
    if (terminal && variant) {
        body_->addWidget(selectableText(variant->modInfo.version ? variant->modInfo.version->toString() : QString(),
                                        QStringLiteral("version")));
        std::optional<Mod> mod;
        // The mod list is read here, not listened to, so a variant switched elsewhere shows on the
        // card only at the next rebuild.
        const QList<Mod>& mods = container_.read(ModState::mods);
        for (const Mod& candidate : mods)
            if (candidate.id() == variant->modInfo.id) mod = candidate;
        const std::optional<ModVariant> enabled = mod ? mod->findFirstEnabled() : std::nullopt;
        // Shown only when a different variant of the same mod is enabled, not when none is or when
        // it is this one.
        if (enabled && enabled->zuliId() != variant->zuliId()) {
            body_->addWidget(
                selectableText(appText("downloads.toast.previouslyEnabled"_msg)
                                   .arg(enabled->modInfo.version ? enabled->modInfo.version->toString() : QString()),
                               QStringLiteral("previouslyEnabled")));
        }
        auto* sizes = new QHBoxLayout;
        sizes->setSpacing(4);
        // A total of zero or less counts as unknown and leaves the archive size out.
        const qint64 archiveBytes = download_.task ? download_.task->downloaded.value().total : download_.bytesTotal;
        if (archiveBytes > 0) {
            sizes->addWidget(toastIconLabel(QStringLiteral("download"), theme.iconColor, 16));
            QLabel* archive = selectableText(bytesAsReadableMB(archiveBytes), QStringLiteral("archiveSize"));
            archive->setToolTip(appText("downloads.toast.archiveSize"_msg));
            sizes->addWidget(archive);
            // The arrow joins two sizes, so it needs both: with the archive size alone there is no
            // arrow, and with the installed size alone the row begins at the folder icon.
            if (installedSize_) sizes->addWidget(toastIconLabel(QStringLiteral("arrow-forward"), theme.iconColor, 16));
        }
        if (installedSize_) {
            sizes->addWidget(toastIconLabel(QStringLiteral("folder"), theme.iconColor, 16));
            QLabel* installed = selectableText(bytesAsReadableMB(*installedSize_), QStringLiteral("installedSize"));
            installed->setToolTip(appText("downloads.toast.installedSize"_msg));
            sizes->addWidget(installed);
        }
        sizes->addStretch();
        body_->addLayout(sizes);
        if (!url.isEmpty()) {
            auto* row = new QHBoxLayout;
            row->addWidget(toastIconLabel(QStringLiteral("download-done"), theme.iconColor, 14));
            row->addWidget(oneLine(url, QStringLiteral("address")), 1);
            body_->addLayout(row);
        }
        auto* buttons = new QHBoxLayout;
        auto* open = new QPushButton(appText("downloads.toast.open"_msg));
        open->setObjectName(QStringLiteral("openButton"));
        // The folder is copied into the lambda, because variant is a local that is gone by the
        // time of the click.
        connect(open, &QPushButton::clicked, this,
                [folder = variant->modFolder] { Platform::instance().openWithDefaultHandler(folder); });
        buttons->addWidget(open);
        // Offered also when no variant is enabled or the mod was not found in the list;
        // enableInstalledVariant looks it up again at the click.
        if (!enabled || enabled->zuliId() != variant->zuliId()) {
            auto* enable = new QPushButton(appText("downloads.toast.enable"_msg));
            enable->setObjectName(QStringLiteral("enableButton"));
            connect(enable, &QPushButton::clicked, this, &ModDownloadToast::enableInstalledVariant);
            buttons->addWidget(enable);
        }
        buttons->addStretch();
        body_->addLayout(buttons);
    } else if (status == DownloadStatus::completed && download_.hasInstallError()) {
        QLabel* error = selectableText(download_.task->errorText(), QStringLiteral("errorText"));
        error->setWordWrap(true);
        error->setStyleSheet(QStringLiteral("color: %1;").arg(failureOrange.name()));
        // At most five lines; the whole text as tooltip.
        error->setMaximumHeight(error->fontMetrics().lineSpacing() * 5);
        error->setToolTip(download_.task->errorText());
        body_->addWidget(error);
    } else if (status == DownloadStatus::completed) {
        body_->addWidget(selectableText(appText("downloads.toast.installing"_msg), QStringLiteral("installingText")));
        // Without progress, or with progress of unknown extent, the bar is given no value instead
        // of a misleading 0.
        auto* bar =
            new ThemedLinearProgressIndicator(download_.installProgress && !download_.installProgress->isIndeterminate
                                                  ? std::optional<double>(download_.installProgress->progressPercent())
                                                  : std::nullopt);
        bar->setObjectName(QStringLiteral("installProgress"));
        body_->addWidget(bar);
    } else {
        if (!url.isEmpty()) body_->addWidget(oneLine(url, QStringLiteral("address")));
        // A failure may come without an error object; then only the orange indicator below tells
        // of it.
        if (status == DownloadStatus::failed && download_.task && download_.task->error) {
            QLabel* error = selectableText(download_.task->errorText(), QStringLiteral("errorText"));
            error->setWordWrap(true);
            error->setStyleSheet(QStringLiteral("color: %1;").arg(failureOrange.name()));
            body_->addWidget(error);
        }
        HalyxDownloadProgress progress;
        // Negative counts are raised to 0, so a total of -1 reaches the indicator as 0.
        progress.bytesReceived = std::max<qint64>(0, download_.bytesReceived);
        progress.bytesTotal = std::max<qint64>(0, download_.bytesTotal);
        // In these two states there is no transfer to measure yet.
        progress.isIndeterminate = status == DownloadStatus::queued || status == DownloadStatus::retrievingFileInfo;
        auto* indicator = new HalyxDownloadProgressIndicator(
            progress, status == DownloadStatus::failed ? std::optional<QColor>(failureOrange) : std::nullopt);
        indicator->setObjectName(QStringLiteral("downloadProgress"));
        body_->addWidget(indicator);
    }
    // The ticker redraws the bar only while the countdown runs, so its value is also set here:
    // full before the start, and the remaining share during a pause.
    countdownBar_->setValue(countdown_->remainingRatio());
}

void ModDownloadToast::enableInstalledVariant() {
    // Resolved anew at the click, since the download may have changed after the button was made.
    const std::optional<ModVariant> variant = download_.resolveInstalledVariant();
    if (!variant) return;
    const QList<Mod>& mods = container_.read(ModState::mods);
    for (const Mod& mod : mods) {
        if (mod.id() != variant->modInfo.id) continue;
        // The window is passed, not the card, because the card is dismissed on the next line.
        startModVariantSwitch(container_, window(), mod, variant);
        dismiss();
        return;
    }
    // With no matching mod in the list the card stays open and only the log tells why nothing was
    // switched.
    Fimber::w(QStringLiteral("Cannot enable, mod not found for variant ") + variant->zuliId());
}

#include "moc_mod_download_toast.cpp"
