/*
 * Takes picked image files through validation, a gender choice and the copy into the companion
 * mod, then reports on them. `runPortraitImport` is the coroutine that drives this: a file that
 * fails validation becomes an `ImportResult` at once and travels beside the valid ones, shown in
 * the gender dialog and again in the results. Inside the gender dialog `pending_` holds the
 * answers; a click goes through `setGender`, which writes there and lets `refresh` derive the
 * buttons from it. The page may vanish while a dialog is open, so it is held in a `QPointer` and
 * tested again before later use.
 */
#include "portraits/ui/portrait_import_dialogs.h"

#include "portraits/ui/portrait_view_parts.h"

#include "companion_mod/companion_mod_manager.h"
#include "l10n/app_localizations.h"
#include "portraits/portraits_page_controller.h"
#include "utils/constants.h"
#include "utils/files/decoded_image_cache.h"
#include "utils/logging.h"
#include "widgets/controls/control_theme.h"
#include "widgets/controls/snack_bar.h"
#include "widgets/dialogs/common_dialogs.h"
#include "widgets/dialogs/file_pickers.h"
#include "widgets/icons/halyx_icons.h"
#include "widgets/tooltip/moving_tooltip.h"

#include <QDialogButtonBox>
#include <QFileInfo>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

using namespace PortraitImport;

namespace {

// A 128 by 128 thumbnail cropped to fill; a broken-image box when the file cannot be shown.
class ImportThumbnail final : public QWidget {
public:
    ImportThumbnail(const QString& file, QWidget* parent) : QWidget(parent) {
        setFixedSize(128, 128);
        decoding_ = loadDecodedImage(file, QSize(128, 1 << 20));
        QPointer<ImportThumbnail> self(this);
        // A decode that is already finished needs no callback, as the first paint reads its
        // result. Otherwise the continuation is bound to this widget, so `update()` runs in the
        // widget's thread.
        if (!decoding_.isFinished())
            decoding_.then(this, [self](const DecodedImage&) {
                if (self) self->update();
            });
        MovingTooltip::image(this, file);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        // `result()` would block the paint until the decode ends, so an unfinished one is treated
        // as an empty image.
        const DecodedImage image = decoding_.isFinished() ? decoding_.result() : DecodedImage();
        if (image && !image->isNull()) {
            painter.drawImage(QRectF(rect()), *image, portraitCoverSource(image->size(), QRectF(rect())));
            return;
        }
        // The grey box serves both waiting and failure; the icon comes only once the decode has
        // finished, so a slow image doesn't look broken. It is centred: (128 - 40) / 2 = 44.
        painter.fillRect(rect(), QColor(0x80, 0x80, 0x80, 0x50));
        if (decoding_.isFinished())
            painter.drawPixmap(
                QRect(44, 44, 40, 40),
                halyxIconPixmap(QStringLiteral("broken-image"), controlThemeData(this).colorScheme.onSurfaceVariant, 40,
                                devicePixelRatioF()));
    }

private:
    QFuture<DecodedImage> decoding_;
};

// A result's card: a green check or a red error icon, the file name, the destination or message.
QWidget* importResultCard(const ImportResult& result, QWidget* parent) {
    const HalyxThemeData& theme = controlThemeData(parent);
    auto* card = new QFrame(parent);
    card->setObjectName(result.success ? QStringLiteral("importSucceeded") : QStringLiteral("importFailed"));
    auto* row = new QHBoxLayout(card);
    auto* icon = new QLabel(card);
    icon->setPixmap(halyxIconPixmap(result.success ? QStringLiteral("check-circle") : QStringLiteral("error"),
                                    result.success ? theme.extension.success : theme.colorScheme.error, 22,
                                    card->devicePixelRatioF()));
    row->addWidget(icon, 0, Qt::AlignTop);
    auto* column = new QVBoxLayout;
    column->addWidget(portraitTextLabel(result.fileName, card, true));
    if (result.success) {
        QLabel* destination =
            portraitTextLabel(result.destination, card, false, true, theme.colorScheme.onSurfaceVariant);
        // Lets the user select and copy the destination.
        destination->setTextInteractionFlags(Qt::TextSelectableByMouse);
        column->addWidget(destination);
    } else {
        QLabel* message = portraitTextLabel(result.message, card, false, true, theme.colorScheme.error);
        message->setWordWrap(true);
        column->addWidget(message);
    }
    row->addLayout(column, 1);
    return card;
}

// `setWidget` takes ownership of `content`, which callers create without a parent and must give
// its layout beforehand. Being resizable, the content follows the viewport's width, which is what
// makes long error messages wrap.
QScrollArea* importList(QWidget* content, QWidget* parent) {
    auto* scroll = new QScrollArea(parent);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidget(content);
    return scroll;
}

// The parts belong to no exclusive button group, so a second click can uncheck one and leave the
// image without a gender; `refresh` keeps the two from being checked together.
QToolButton* genderPart(const QString& label, const QString& icon, QWidget* parent) {
    auto* button = new QToolButton(parent);
    button->setCheckable(true);
    button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    button->setText(label);
    button->setIcon(halyxIcon(icon, controlThemeData(parent).colorScheme.onSurface, 18));
    return button;
}

}  // namespace

PortraitGenderDialog::PortraitGenderDialog(QList<PendingImport> pending, QList<ImportResult> failed, QWidget* parent)
    : QDialog(parent), pending_(std::move(pending)) {
    setObjectName(QStringLiteral("portraitGenderDialog"));
    setWindowTitle(appText("portraits.import.title"_msg));
    setModal(true);
    resize(600, 500);
    const HalyxThemeData& theme = controlThemeData(this);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(portraitTextLabel(appText("portraits.import.title"_msg), this, true));
    // The two texts are joined with no separator added here. With three valid and two failed
    // files, the first gets 3 and the second 2.
    QString counts = pending_.size() == 1 ? appText("portraits.import.oneValid"_msg)
                                          : appText("portraits.import.manyValid"_msg).arg(pending_.size());
    if (!failed.isEmpty()) counts += appText("portraits.import.failedValidation"_msg).arg(failed.size());
    layout->addWidget(portraitTextLabel(counts, this));
    layout->addWidget(portraitTextLabel(appText("portraits.import.genderHint"_msg), this, false, true,
                                        theme.colorScheme.onSurfaceVariant));
    // For a single image the shortcuts are not built, and `allMale_` and `allFemale_` stay null.
    if (pending_.size() >= 2) {
        auto* all = new QHBoxLayout;
        allMale_ = genderPart(appText("portraits.import.allMale"_msg), QStringLiteral("male"), this);
        // Undoes what `genderPart` set: these buttons are commands, and a checked state would go
        // stale once one image is changed by itself.
        allMale_->setCheckable(false);
        allMale_->setObjectName(QStringLiteral("importAllMale"));
        allFemale_ = genderPart(appText("portraits.import.allFemale"_msg), QStringLiteral("female"), this);
        allFemale_->setCheckable(false);
        allFemale_->setObjectName(QStringLiteral("importAllFemale"));
        connect(allMale_, &QToolButton::clicked, this, [this] {
            // Overwrites choices already made for single images.
            for (int i = 0; i < pending_.size(); ++i) setGender(i, ImportGender::male);
        });
        connect(allFemale_, &QToolButton::clicked, this, [this] {
            for (int i = 0; i < pending_.size(); ++i) setGender(i, ImportGender::female);
        });
        all->addWidget(allMale_);
        all->addWidget(allFemale_);
        all->addStretch(1);
        layout->addLayout(all);
    }
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    for (int i = 0; i < pending_.size(); ++i) {
        auto* card = new QFrame(content);
        card->setObjectName(QStringLiteral("importPending"));
        auto* row = new QHBoxLayout(card);
        row->addWidget(new ImportThumbnail(pending_.at(i).path, card));
        auto* side = new QVBoxLayout;
        QLabel* name = portraitTextLabel(pending_.at(i).fileName, card, true);
        name->setMaximumWidth(360);
        // Measured with the label's own font, which is already bold here; measuring before the
        // font is set would cut at the wrong place.
        name->setText(name->fontMetrics().elidedText(pending_.at(i).fileName, Qt::ElideRight, 360));
        side->addWidget(name);
        auto* selector = new QHBoxLayout;
        QToolButton* male = genderPart(appText("portraits.tooltip.male"_msg), QStringLiteral("male"), card);
        QToolButton* female = genderPart(appText("portraits.tooltip.female"_msg), QStringLiteral("female"), card);
        // `clicked` carries the state after the click, so pressing a checked part gives false and
        // clears the gender. `setChecked` doesn't emit it, so `refresh` can't loop back here. The
        // captured index stays right because `pending_` is never resized after construction.
        connect(male, &QToolButton::clicked, this,
                [this, i](bool on) { setGender(i, on ? std::optional(ImportGender::male) : std::nullopt); });
        connect(female, &QToolButton::clicked, this,
                [this, i](bool on) { setGender(i, on ? std::optional(ImportGender::female) : std::nullopt); });
        selector->addWidget(male);
        selector->addWidget(female);
        selector->addStretch(1);
        side->addLayout(selector);
        side->addStretch(1);
        row->addLayout(side, 1);
        // Kept in step with `pending_`: the same index means the same image in both lists.
        selectors_.append(std::pair<QToolButton*, QToolButton*>(male, female));
        column->addWidget(card);
    }
    // Failed files are listed for information only; having no selector, they don't hold back the
    // Import button.
    for (const ImportResult& result : failed) column->addWidget(importResultCard(result, content));
    column->addStretch(1);
    layout->addWidget(importList(content, this), 1);
    auto* buttons = new QDialogButtonBox(this);
    QPushButton* cancel = buttons->addButton(appText("portraits.import.cancel"_msg), QDialogButtonBox::RejectRole);
    cancel->setObjectName(QStringLiteral("importCancel"));
    import_ = buttons->addButton(appText("portraits.import.import"_msg), QDialogButtonBox::AcceptRole);
    import_->setObjectName(QStringLiteral("importConfirm"));
    import_->setDefault(true);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    // Must come after the rows and `import_` exist, as it reads both. Images that arrive without a
    // gender leave Import disabled from the start.
    refresh();
}

QToolButton* PortraitGenderDialog::genderButton(int index, ImportGender gender) const {
    const auto& pair = selectors_.at(index);
    return gender == ImportGender::male ? pair.first : pair.second;
}

// Null when the dialog was built for fewer than two images.
QToolButton* PortraitGenderDialog::allButton(ImportGender gender) const {
    return gender == ImportGender::male ? allMale_ : allFemale_;
}

void PortraitGenderDialog::setGender(int index, std::optional<ImportGender> gender) {
    pending_[index].gender = gender;
    refresh();
}

// Redraws every selector from `pending_` and so makes the two parts exclusive: with Male set, a
// click on Female stores female, and this pass unchecks Male.
void PortraitGenderDialog::refresh() {
    bool complete = true;
    for (int i = 0; i < pending_.size(); ++i) {
        const std::optional<ImportGender> gender = pending_.at(i).gender;
        // An empty optional equals neither value, so an image without an answer shows both parts
        // unchecked.
        selectors_.at(i).first->setChecked(gender == ImportGender::male);
        selectors_.at(i).second->setChecked(gender == ImportGender::female);
        // One missing answer is enough: male, then none, gives true and then false, and Import
        // stays off.
        complete = complete && gender.has_value();
    }
    import_->setEnabled(complete);
}

QDialog* createImportResultsDialog(QWidget* context, const QList<ImportResult>& results) {
    auto* body = new QWidget;
    body->setObjectName(QStringLiteral("importResults"));
    body->setFixedSize(600, 400);
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    qsizetype succeeded = 0;
    for (const ImportResult& result : results) succeeded += result.success ? 1 : 0;
    // Failures are what remains: 5 results with 3 successes fill in 3 and 2. The first `arg` takes
    // the lowest-numbered placeholder, so a translation may swap their order.
    QLabel* summary = portraitTextLabel(
        appText("portraits.import.resultsSummary"_msg).arg(succeeded).arg(results.size() - succeeded), body);
    summary->setObjectName(QStringLiteral("importResultsSummary"));
    column->addWidget(summary);
    auto* content = new QWidget;
    auto* cards = new QVBoxLayout(content);
    for (const ImportResult& result : results) cards->addWidget(importResultCard(result, content));
    cards->addStretch(1);
    column->addWidget(importList(content, body), 1);
    QDialog* dialog = createAlertDialog(
        context, AlertDialogOptions{.title = appText("portraits.import.resultsTitle"_msg), .widget = body});
    dialog->setObjectName(QStringLiteral("importResultsDialog"));
    return dialog;
}

QCoro::Task<> runPortraitImport(QWidget* page, ProviderContainer& container) {
    // Taken before the first suspension, so the page's deletion is noticed later. `container` is a
    // plain reference and must outlive the coroutine.
    QPointer<QWidget> context(page);
    try {
        QStringList patterns;
        // Extensions are expected without their dot: "png" and "jpg" become "*.png *.jpg" in the
        // filter.
        for (const QString& extension : Constants::portraitsSupportedImageFileExtensions())
            patterns << QStringLiteral("*.") + extension;
        const QStringList files = filePickers().pickFiles(
            page, appText("portraits.import.pickTitle"_msg), QString(),
            {appText("portraits.import.imagesFilter"_msg).arg(patterns.join(QLatin1Char(' ')))});
        if (files.isEmpty() || !context) co_return;
        // Only the variant in "Halyx-Mod" is the companion mod: imports go nowhere else.
        const std::optional<LoadedCompanionMod> companion = getLoadedCompanionMod(container);
        // Looked up once, before the questions; the folder found here is the one the copy uses
        // after the dialog closes.
        if (!companion) {
            showSnackBar(context, appText("portraits.import.companionMissing"_msg), SnackBarType::error);
            co_return;
        }
        QList<PendingImport> pending;
        QList<ImportResult> failed;
        for (const QString& file : files) {
            const QString name = QFileInfo(file).fileName();
            const Validation validation = validatePortraitImage(file);
            // The gender starts empty, so the user has to choose one for each image.
            if (validation.valid) pending.append({name, file, std::nullopt});
            else
                failed.append({name, false, QString(), validation.message});
        }
        // With nothing to ask about, the failures go straight to the results dialog.
        if (pending.isEmpty()) {
            auto showing = showDialogAndWait(createImportResultsDialog(context, failed));
            co_await showing;
            co_return;
        }
        QPointer<PortraitGenderDialog> asking(new PortraitGenderDialog(pending, failed, context->window()));
        asking->setAttribute(Qt::WA_DeleteOnClose);
        // The dialog deletes itself on closing, so its answers are copied out on `accepted` into
        // storage shared with the coroutine. It stays empty when the dialog is cancelled or
        // closed.
        auto answered = std::make_shared<std::optional<QList<PendingImport>>>();
        QObject::connect(asking, &QDialog::accepted, asking,
                         [answered, dialog = asking.data()] { *answered = dialog->pending(); });
        auto waiting = showDialogAndWait(asking);
        co_await waiting;
        // Nothing has been written yet, so cancelling or losing the page ends the import without a
        // report.
        if (!*answered || !context) co_return;
        QList<ImportResult> results = failed;
        results.append(importPortraits(companion->variant.modFolder, **answered));
        // A rescan is worthwhile only if at least one file was copied. It doesn't depend on the
        // page, so it runs before the page is tested again.
        if (std::any_of(results.begin(), results.end(), [](const ImportResult& result) { return result.success; }))
            container.notifier(portraitsPageControllerProvider).refreshPortraits();
        if (!context) co_return;
        auto showing = showDialogAndWait(createImportResultsDialog(context, results));
        co_await showing;
    } catch (...) {
        // The handler takes every exception, so none reaches whoever awaits the import. A handler
        // can't contain `co_await`, hence a snack bar and no dialog.
        const QString message = LoggedError(std::current_exception()).text();
        Fimber::e(QStringLiteral("Error importing portraits: %1").arg(message), std::current_exception());
        if (context) showSnackBar(context, appText("portraits.import.failed"_msg).arg(message), SnackBarType::error);
    }
}

#include "moc_portrait_import_dialogs.cpp"
