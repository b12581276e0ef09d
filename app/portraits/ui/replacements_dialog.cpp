/*
 * Builds the dialog that lists stored portrait replacements. createReplacementsDialog wraps a
 * ReplacementsList, which looks up each entry's hash in the map of portraits and adds a full
 * ReplacementListItem when the original is found, or a bare line with a remove button when it is
 * not. A click on remove runs a closure made in rebuild, which drops the entry from the list's own
 * copy, tells the owner through its callback and builds the rows anew. Entries and map are held by
 * value, so a change made elsewhere does not show in a dialog already open.
 */
#include "portraits/ui/replacements_dialog.h"

#include "portraits/ui/portrait_view_parts.h"

#include "l10n/app_localizations.h"
#include "utils/files/decoded_image_cache.h"
#include "utils/number_utils.h"
#include "widgets/controls/control_theme.h"
#include "widgets/dialogs/common_dialogs.h"
#include "widgets/icons/halyx_icons.h"
#include "widgets/mod_controls/ui/mod_link_menu_items.h"
#include "widgets/tooltip/moving_tooltip.h"

#include <QDialog>
#include <QFileInfo>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

constexpr int pgBoxEdge = 64;

// The part after the last separator; a path without one shows whole.
QString pgLastPathPart(const QString& path) {
    // For "a/b.png" the separator is at 1, so mid(2) gives "b.png"; lastIndexOf gives -1 when
    // there is none.
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    return slash < 0 ? path : path.mid(slash + 1);
}

// A 64 by 64 box with the picture scaled to cover it, bordered grey when the file exists and
// red when it does not; a missing file shows the placeholder it is given.
class ReplacementImageBox final : public QWidget {
public:
    // `exists` is the caller's finding and is not checked again here. For a missing file no decode
    // starts and decoding_ is never read.
    ReplacementImageBox(QString file, bool exists, bool labelledOriginal, QWidget* parent)
        : QWidget(parent), file_(std::move(file)), exists_(exists), labelledOriginal_(labelledOriginal) {
        setFixedSize(pgBoxEdge, pgBoxEdge);
        if (exists_) {
            decoding_ = loadDecodedImage(file_, QSize(pgBoxEdge, 1 << 20));
            // A decode that is already finished needs no repaint request, since the first paint
            // picks up its result. If it finishes between this check and then(), the continuation
            // still runs.
            if (!decoding_.isFinished()) {
                QPointer<ReplacementImageBox> self(this);
                // Passing `this` as the context runs the continuation in the widget's thread,
                // where update() may be called.
                decoding_.then(this, [self](const DecodedImage&) {
                    if (self) self->update();
                });
            }
        }
    }

protected:
    void paintEvent(QPaintEvent*) override {
        const HalyxThemeData& theme = controlThemeData(this);
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        // Inset by 1 on each side, the box runs from 1 to 63. The 1.5 wide border is centred on
        // that edge and reaches 0.75 outwards, to 0.25, so the widget's bounds do not cut it.
        const QRectF box = QRectF(rect()).adjusted(1, 1, -1, -1);
        QPainterPath clip;
        clip.addRoundedRect(box, 4, 4);
        const QColor red = theme.colorScheme.error;
        if (exists_) {
            const bool ready = decoding_.isFinished();
            // result() blocks until the future is finished, so it is read only when ready;
            // otherwise an empty image stands in and painting never waits for the decode.
            const DecodedImage image = ready ? decoding_.result() : DecodedImage();
            // The rounded clip applies to the picture only. It must be undone before the border is
            // drawn along the same path, or the outer half of the stroke would be cut away.
            painter.save();
            painter.setClipPath(clip);
            if (image && !image->isNull()) {
                // Three outcomes for an existing file: the picture once decoded, a broken-image
                // icon when the decode ended without one, and nothing but the border while it is
                // still running.
                painter.drawImage(box, *image, portraitCoverSource(image->size(), box));
            } else if (ready) {
                drawIcon(painter, QStringLiteral("broken-image"), red, 28, 0);
            }
            painter.restore();
        } else if (labelledOriginal_) {
            // Shifted up by 8, the 24 high icon spans y 12 to 36 ((64 - 24) / 2 - 8 = 12), which
            // leaves a gap of 4 above the label's strip from 40 to 56.
            drawIcon(painter, QStringLiteral("assets/images/icon-image.svg"), red, 24, -8);
            QFont small = font();
            small.setPixelSize(10);
            painter.setFont(small);
            painter.setPen(red);
            painter.drawText(QRectF(0, 40, width(), 16), Qt::AlignCenter,
                             appText("portraits.replacements.originalLabel"_msg));
        } else {
            drawIcon(painter, QStringLiteral("broken-image"), red, 28, 0);
        }
        painter.setPen(QPen(exists_ ? QColor(0x80, 0x80, 0x80) : red, 1.5));
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(clip);
    }

private:
    // Centres the icon in the box and moves it down by shiftY, or up when negative. The empty
    // source rectangle makes QPainter take the whole pixmap, however many device pixels it has.
    void drawIcon(QPainter& painter, const QString& name, const QColor& color, int size, int shiftY) {
        painter.drawPixmap(QRectF((width() - size) / 2.0, (height() - size) / 2.0 + shiftY, size, size),
                           halyxIconPixmap(name, color, size, devicePixelRatioF()), QRectF());
    }

    QString file_;
    bool exists_;
    bool labelledOriginal_;
    QFuture<DecodedImage> decoding_;
};

// `small` comes before `bold` here but after it in portraitTextLabel; both are bool, so a swapped
// pair would still compile. Mouse selection lets the user copy names and paths.
QLabel* replacementLine(const QString& text, QWidget* parent, bool small, std::optional<QColor> color,
                        bool bold = false) {
    QLabel* label = portraitTextLabel(text, parent, bold, small, color);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return label;
}

// The colour covers both label and value, while boldValue touches the value alone. The closing
// stretch keeps the two together at the left.
QWidget* pgLabelledLine(const QString& label, const QString& value, QWidget* parent, bool boldValue,
                        std::optional<QColor> color) {
    auto* row = new QWidget(parent);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(replacementLine(label, row, false, color));
    layout->addWidget(replacementLine(value, row, false, color, boldValue));
    layout->addStretch(1);
    return row;
}

QToolButton* pgRowButton(const QString& objectName, const QString& tip, const QString& icon, const QColor& color,
                         QWidget* parent) {
    auto* button = new QToolButton(parent);
    button->setObjectName(objectName);
    button->setAutoRaise(true);
    button->setIcon(halyxIcon(icon, color, 20));
    button->setToolTip(tip);
    MovingTooltip::followToolTip(button);
    return button;
}

// The file may have gone since the row was built, so each open passes the message to show for a
// missing one. The host goes in as a QPointer, which turns null if the row is deleted meanwhile.
void openListedPath(QWidget* host, const QString& path) {
    openLocalPathOrExplain(QPointer<QWidget>(host), path, "portraits.card.fileMissing"_msg);
}

}  // namespace

// Builds the whole row once, from what the disk says at that moment. Both files are tested with
// isFile, so a directory or an empty path counts as missing, and those two results choose the
// boxes, colours, text lines and buttons. A file that appears or vanishes later changes nothing
// until ReplacementsList builds the row again.
ReplacementListItem::ReplacementListItem(QString replacementPath, Portrait original, std::function<void()> onRemove,
                                         QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("replacementListItem"));
    const HalyxThemeData& theme = controlThemeData(this);
    const QColor grey = QColor(0x90, 0x90, 0x90);
    const QColor red = theme.colorScheme.error;
    const bool originalExists = QFileInfo(original.imageFile).isFile();
    const QFileInfo replacementInfo(replacementPath);
    const bool replacementExists = replacementInfo.isFile();

    auto* card = new QFrame(this);
    card->setObjectName(QStringLiteral("replacementCard"));
    // The selector names the card because QLabel is itself a QFrame: a plain QFrame rule would
    // also give every label inside the card this background and rounding.
    card->setStyleSheet(QStringLiteral("QFrame#replacementCard{background:%1;border-radius:8px;}")
                            .arg(theme.colorScheme.surfaceContainer.name()));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(card);
    auto* row = new QHBoxLayout(card);
    row->setContentsMargins(12, 8, 12, 8);
    row->setSpacing(12);
    row->addWidget(new ReplacementImageBox(original.imageFile, originalExists, true, card));
    auto* arrow = new QLabel(card);
    arrow->setPixmap(
        halyxIconPixmap(QStringLiteral("arrow-forward"), theme.colorScheme.onSurface, 20, devicePixelRatioF()));
    row->addWidget(arrow);
    row->addWidget(new ReplacementImageBox(replacementPath, replacementExists, false, card));

    auto* texts = new QWidget(card);
    auto* column = new QVBoxLayout(texts);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    column->addWidget(pgLabelledLine(appText("portraits.tooltip.original"_msg), pgLastPathPart(original.imageFile),
                                     texts, true, std::nullopt));
    // A missing original has its path replaced by the notice, with only the file name above it
    // left. A missing replacement keeps its path below and gets the notice as an extra line.
    if (originalExists) column->addWidget(replacementLine(original.imageFile, texts, true, grey));
    else
        column->addWidget(replacementLine(appText("portraits.replacements.originalFileMissing"_msg), texts, true, red));
    column->addWidget(pgLabelledLine(appText("portraits.tooltip.replacement"_msg), pgLastPathPart(replacementPath),
                                     texts, false, replacementExists ? std::nullopt : std::optional<QColor>(red)));
    column->addWidget(replacementLine(replacementPath, texts, true, grey));
    if (replacementExists) {
        column->addWidget(replacementLine(
            appText("portraits.tooltip.size"_msg) + bytesAsReadableKB(replacementInfo.size()), texts, true, grey));
    } else {
        column->addWidget(
            replacementLine(appText("portraits.replacements.replacementFileMissing"_msg), texts, true, red));
    }
    row->addWidget(texts, 1);

    auto* buttons = new QVBoxLayout;
    buttons->setSpacing(0);
    const QColor onSurface = theme.colorScheme.onSurface;
    // Open buttons are made only for files that exist, so the column holds from one button (both
    // files missing, remove alone) to four (both present).
    if (originalExists) {
        auto* open =
            pgRowButton(QStringLiteral("openOriginalImage"), appText("portraits.replacements.openOriginal"_msg),
                        QStringLiteral("open-in-new"), onSurface, card);
        // The path is copied into the closure because the constructor's parameters are gone by the
        // time of a click.
        connect(open, &QToolButton::clicked, this, [this, file = original.imageFile] { openListedPath(this, file); });
        buttons->addWidget(open);
    }
    if (replacementExists) {
        auto* open =
            pgRowButton(QStringLiteral("openReplacementImage"), appText("portraits.replacements.openReplacement"_msg),
                        QStringLiteral("open-in-new"), onSurface, card);
        connect(open, &QToolButton::clicked, this, [this, replacementPath] { openListedPath(this, replacementPath); });
        buttons->addWidget(open);
        auto* folder =
            pgRowButton(QStringLiteral("openReplacementFolder"), appText("portraits.replacements.openFolder"_msg),
                        QStringLiteral("assets/images/icon-folder-open.svg"), onSurface, card);
        connect(folder, &QToolButton::clicked, this,
                [this, folder = replacementInfo.absolutePath()] { openListedPath(this, folder); });
        buttons->addWidget(folder);
    }
    remove_ = pgRowButton(QStringLiteral("removeReplacement"), appText("portraits.replacements.remove"_msg),
                          QStringLiteral("delete-outline"), red, card);
    // The callback can lead to this very row being discarded while the click is still being
    // handled, which works because rebuild defers the deletion. An empty callback is accepted and
    // does nothing.
    connect(remove_, &QToolButton::clicked, this, [onRemove = std::move(onRemove)] {
        if (onRemove) onRemove();
    });
    buttons->addWidget(remove_);
    buttons->addStretch(1);
    row->addLayout(buttons);
}

ReplacementsList::ReplacementsList(QList<ReplacementDialogEntry> replacements, QHash<QString, Portrait> portraitsByHash,
                                   std::function<void(const Portrait&)> onRemove, QWidget* parent)
    : QWidget(parent), entries_(std::move(replacements)), portraitsByHash_(std::move(portraitsByHash)),
      onRemove_(std::move(onRemove)) {
    setObjectName(QStringLiteral("replacementsList"));
    setFixedSize(800, 600);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    // The content follows the viewport's width, and its height when the rows need less, which is
    // what lets the stretches added in rebuild take effect.
    scroll->setWidgetResizable(true);
    auto* content = new QWidget(scroll);
    rows_ = new QVBoxLayout(content);
    rows_->setContentsMargins(0, 0, 8, 0);
    rows_->setSpacing(8);
    // The content gets its layout before it is handed to the scroll area, as QScrollArea requires;
    // the area then owns it.
    scroll->setWidget(content);
    layout->addWidget(scroll);
    rebuild();
}

// Empties the layout and fills it again from entries_. It runs at construction and after each
// removal, then from inside the click of a button in one of the rows being replaced.
void ReplacementsList::rebuild() {
    while (QLayoutItem* item = rows_->takeAt(0)) {
        // deleteLater, not delete: the clicked button and the closure now running belong to one of
        // these rows and must outlive the handler. takeAt passes the layout item to the caller, so
        // that is deleted here; a stretch has no widget and only its item goes.
        if (QWidget* widget = item->widget()) widget->deleteLater();
        delete item;
    }
    if (entries_.isEmpty()) {
        auto* none = new QLabel(appText("portraits.replacements.none"_msg));
        none->setObjectName(QStringLiteral("noReplacements"));
        none->setAlignment(Qt::AlignCenter);
        rows_->addWidget(none, 1);
        return;
    }
    const QColor red = controlThemeData(this).colorScheme.error;
    for (const ReplacementDialogEntry& entry : entries_) {
        // Copied because the closure below outlives this pass, and the entry it came from is
        // erased when the closure runs.
        const QString hash = entry.hash;
        // Entries are found by hash at click time, not by index, since earlier removals shift
        // positions. The entry is dropped before the owner is told, and the rows are rebuilt last,
        // so they already lack it. `original` refers to a copy held by the button's closure and
        // stays valid throughout.
        const auto remove = [this, hash](const Portrait& original) {
            // The row goes at once; the store's change reaches the page on its own.
            const auto found = std::find_if(entries_.begin(), entries_.end(),
                                            [&hash](const ReplacementDialogEntry& e) { return e.hash == hash; });
            if (found != entries_.end()) entries_.erase(found);
            if (onRemove_) onRemove_(original);
            rebuild();
        };
        const auto original = portraitsByHash_.constFind(entry.hash);
        if (original == portraitsByHash_.cend()) {
            // Only the removal is left to offer for an original no longer loaded.
            auto* row = new QWidget;
            row->setObjectName(QStringLiteral("replacementOriginalNotFound"));
            auto* rowLayout = new QHBoxLayout(row);
            rowLayout->addStretch(1);
            auto* text = new QLabel(appText("portraits.replacements.originalNotFound"_msg), row);
            text->setAlignment(Qt::AlignCenter);
            rowLayout->addWidget(text);
            rowLayout->addStretch(1);
            auto* button =
                pgRowButton(QStringLiteral("removeReplacement"), appText("portraits.replacements.remove"_msg),
                            QStringLiteral("delete-outline"), red, row);
            // With no loaded portrait to pass on, the callback receives the stored copy of the
            // original instead.
            connect(button, &QToolButton::clicked, this, [remove, stored = entry.storedOriginal] { remove(stored); });
            rowLayout->addWidget(button);
            rows_->addWidget(row);
            continue;
        }
        // A copy, since the row's removal closure keeps it until the click.
        const Portrait found = *original;
        rows_->addWidget(
            new ReplacementListItem(entry.replacement.imageFile, found, [remove, found] { remove(found); }));
    }
    // Takes up the spare height, so that a few rows stay at the top at their own height and do not
    // spread over the viewport.
    rows_->addStretch(1);
}

QDialog* createReplacementsDialog(QWidget* context, QList<ReplacementDialogEntry> replacements,
                                  QHash<QString, Portrait> portraitsByHash,
                                  std::function<void(const Portrait&)> onRemove) {
    // The list is created without a parent and handed to the dialog as its body. The caller gets
    // the dialog back and has to show it.
    auto* list = new ReplacementsList(std::move(replacements), std::move(portraitsByHash), std::move(onRemove));
    QDialog* dialog = createAlertDialog(
        context, AlertDialogOptions{
                     .title = appText("portraits.replacements.title"_msg),
                     .widget = list,
                     .actions = QList<DialogAction>{{appText("portraits.replacements.close"_msg), {}}},
                 });
    dialog->setObjectName(QStringLiteral("replacementsDialog"));
    return dialog;
}

#include "moc_replacements_dialog.cpp"
