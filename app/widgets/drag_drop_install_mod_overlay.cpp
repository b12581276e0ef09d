/*
 * Builds the card from the dragged paths and links, then fills in the size lines from background
 * work. The constructor lays out one column of labels, sets `pendingSizes_` to the number of paths
 * and leaves the sizing to the event loop. `computeSize` then runs once per path: it waits for the
 * background result, writes it into that path's label and counts `pendingSizes_` down, and the
 * last one to finish emits `sizesFinished`. The coroutines may outlive the card, so they reach it
 * only through guarded pointers, and the destructor asks the running walks to stop.
 */
#include "widgets/drag_drop_install_mod_overlay.h"

#include "l10n/app_localizations.h"
#include "mod_manager/install/mod_install_source.h"
#include "utils/files/entity_size.h"
#include "utils/number_utils.h"
#include "utils/state/run_in_background.h"
#include "widgets/controls/dotted_border.h"
#include "widgets/controls/font_substitutions.h"
#include "widgets/controls/theme_applier.h"

#include <QApplication>
#include <QFileInfo>
#include <QGraphicsDropShadowEffect>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// A scroll area that asks for its content's full size; the handler limits it to the window,
// and only then does it scroll.
class ContentSizedScrollArea final : public QScrollArea {
public:
    QSize sizeHint() const override {
        const QWidget* content = widget();
        if (!content) return QScrollArea::sizeHint();
        // The frame lies on both sides of the content, so each dimension grows by twice its width.
        const int frame = 2 * frameWidth();
        return content->sizeHint() + QSize(frame, frame);
    }
    QSize minimumSizeHint() const override {
        const QWidget* content = widget();
        if (!content) return QScrollArea::minimumSizeHint();
        // The width holds to what the content needs, since no horizontal bar would reveal a part
        // cut off. The height may shrink to 0, which lets a small window squeeze the area until it
        // scrolls.
        return QSize(content->minimumSizeHint().width() + 2 * frameWidth(), 0);
    }
};

// A folder with a plus sign cut out of it, with rounded corners.
QPixmap folderPlusIcon(int size, const QColor& color, qreal ratio) {
    // Sized in device pixels but painted in logical ones: size 64 at ratio 2 makes a pixmap of 128
    // by 128 that still shows as 64 by 64.
    QPixmap pixmap(QSize(size, size) * ratio);
    pixmap.setDevicePixelRatio(ratio);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    // The shapes below are laid out on a 24 by 24 grid; at size 64 one unit is about 2.67 pixels.
    painter.scale(size / 24.0, size / 24.0);
    QPainterPath folder;
    folder.addRoundedRect(QRectF(2, 4, 9, 5), 1.5, 1.5);
    QPainterPath body;
    body.addRoundedRect(QRectF(2, 6, 20, 14), 2, 2);
    folder = folder.united(body);
    QPainterPath plus;
    plus.addRoundedRect(QRectF(15, 10, 2, 8), 1, 1);
    plus.addRoundedRect(QRectF(12, 13, 8, 2), 1, 1);
    // The two bars cross. Under the default odd-even rule the crossing would count as outside and
    // stay filled in the folder; the winding rule keeps it, and `simplified` then merges the bars
    // into one outline to subtract.
    plus.setFillRule(Qt::WindingFill);
    painter.fillPath(folder.subtracted(plus.simplified()), color);
    return pixmap;
}

// In the palette's text colour.
QLabel* textLabel(const QString& text, const QFont& font) {
    auto* label = new QLabel(text);
    label->setFont(font);
    label->setAlignment(Qt::AlignHCenter);
    label->setWordWrap(true);
    return label;
}

QFont sized(const QFont& base, int pixels, bool bold = false, bool italic = false) {
    QFont font = base;
    font.setPixelSize(pixels);
    font.setBold(bold);
    font.setItalic(italic);
    return font;
}

QColor overlayWithAlpha(QColor color, double opacity) {
    color.setAlphaF(static_cast<float>(opacity));
    return color;
}

}  // namespace

DragDropInstallModOverlay::DragDropInstallModOverlay(QStringList entities, QList<QUrl> uris, QWidget* parent)
    : QFrame(parent), entities_(std::move(entities)), uris_(std::move(uris)) {
    setObjectName(QStringLiteral("dragDropInstallModOverlay"));
    auto* shadow = new QGraphicsDropShadowEffect(this);
    shadow->setBlurRadius(12);
    shadow->setOffset(0, 2);
    // Black at 77 of 255, about 30% opaque.
    shadow->setColor(QColor(0, 0, 0, 77));
    setGraphicsEffect(shadow);

    auto* cardLayout = new QVBoxLayout(this);
    cardLayout->setContentsMargins(16, 16, 16, 16);

    auto* padded = new QWidget;
    auto* paddedLayout = new QVBoxLayout(padded);
    paddedLayout->setContentsMargins(32, 32, 32, 32);
    // No colour yet: the palette callback further down sets it.
    auto* border = new DottedBorder(padded, QColor());
    cardLayout->addWidget(border);

    auto* scroll = new ContentSizedScrollArea;
    scroll->setObjectName(QStringLiteral("dragDropEntries"));
    scroll->setFrameShape(QFrame::NoFrame);
    // The column follows the width of the viewport, so long names and links wrap again instead of
    // running out of view.
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Without this the scroll area and the column could paint a background of their own over the
    // card's.
    scroll->setStyleSheet(QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"));
    paddedLayout->addWidget(scroll);

    auto* column = new QWidget;
    auto* layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    scroll->setWidget(column);

    const QFont base = font();
    auto* icon = new QLabel;
    icon->setObjectName(QStringLiteral("dragDropIcon"));
    icon->setAlignment(Qt::AlignHCenter);
    layout->addWidget(icon);
    layout->addSpacing(8);
    QFont titleFont = sized(base, 16);
    titleFont.setFamily(substituteFontFamily(QStringLiteral("Orbitron")));
    auto* title = textLabel(appText("drop.addToStarsector"_msg), titleFont);
    title->setObjectName(QStringLiteral("dragDropTitle"));
    layout->addWidget(title);
    layout->addSpacing(16);

    for (int i = 0; i < entities_.size(); ++i) {
        layout->addSpacing(8);
        // Empty for a path that ends in a slash ("/mods/"); the whole path is shown then.
        const QString name = QFileInfo(entities_.at(i)).fileName();
        auto* nameLabel = textLabel(name.isEmpty() ? entities_.at(i) : name, sized(base, 16, true));
        nameLabel->setObjectName(QStringLiteral("dragDropEntityName"));
        layout->addWidget(nameLabel);
        nameLabels_ << nameLabel;
        layout->addSpacing(4);
        auto* sizeLabel = textLabel(appText("drop.calculating"_msg), sized(base, 16));
        sizeLabel->setObjectName(QStringLiteral("dragDropEntitySize"));
        layout->addWidget(sizeLabel);
        // Entry i here belongs to entry i of `entities_`; `computeSize` relies on the two lists
        // keeping the same order.
        sizeLabels_ << sizeLabel;
        layout->addSpacing(8);
    }
    for (const QUrl& uri : uris_) {
        layout->addSpacing(8);
        auto* linkLabel = textLabel(uri.toDisplayString(), sized(base, 16, true));
        linkLabel->setObjectName(QStringLiteral("dragDropLink"));
        layout->addWidget(linkLabel);
        linkLabels_ << linkLabel;
        QFont hintFont = base;
        hintFont.setItalic(true);
        auto* hint = textLabel(appText("drop.dropToDownload"_msg), hintFont);
        hint->setObjectName(QStringLiteral("dragDropLinkHint"));
        layout->addWidget(hint);
        layout->addSpacing(8);
    }

    // The card, its frame and its icon in the colours of the palette in force.
    followAppPalette(this, [this, border, icon] {
        const QPalette palette = QApplication::palette();
        const QColor onSurface = palette.color(QPalette::WindowText);
        // The selector names this object, so the background and the rounded corners don't pass on
        // to the child widgets.
        setStyleSheet(QStringLiteral("#dragDropInstallModOverlay { background: %1; border-radius: 6px; }")
                          .arg(palette.color(QPalette::AlternateBase).name(QColor::HexArgb)));
        border->setColor(overlayWithAlpha(onSurface, 0.5));
        // The colour is baked into the pixmap, so the icon has to be drawn anew for another
        // palette.
        icon->setPixmap(folderPlusIcon(64, overlayWithAlpha(onSurface, 0.9), devicePixelRatioF()));
    });

    // Set before any sizing starts, so `sizesReady` is false from the beginning when there are
    // paths. With links alone it stays 0: the card is ready at once and `sizesFinished` is never
    // emitted.
    pendingSizes_ = static_cast<int>(entities_.size());
    // Started once the card is up, so it always opens with "Calculating..." however fast the
    // disk answers.
    QTimer::singleShot(0, this, [this] {
        for (int i = 0; i < entities_.size(); ++i) computeSize(i);
    });
}

// The tokens share the stop state with this source, so a walk still sees the request after the
// card is gone.
DragDropInstallModOverlay::~DragDropInstallModOverlay() { stop_.request_stop(); }

void DragDropInstallModOverlay::computeSize(int index) {
    // The lambda captures nothing on purpose: parameters are copied into the coroutine's frame,
    // while captures would vanish with the lambda object at the end of this statement, before the
    // coroutine resumes.
    auto computing = [](QPointer<DragDropInstallModOverlay> self, QPointer<QLabel> label, QString path,
                        std::stop_token stop) -> QCoro::Task<> {
        QString text;
        bool failed = false;
        try {
            auto sizing = runInBackground([path, stop] { return fileSystemEntitySize(path, stop); });
            const qint64 bytes = co_await sizing;
            text = bytesAsReadableMB(bytes);
        } catch (...) {
            // Whatever the sizing throws becomes the text of this line, and the other paths go on
            // unaffected.
            failed = true;
            text = appText("drop.error"_msg) + exceptionText(std::current_exception());
        }
        // The card can be destroyed during the wait, so nothing of it may be touched before this
        // check.
        if (!self || !label) co_return;
        label->setText(text);
        if (failed)
            label->setStyleSheet(
                QStringLiteral("color: %1;").arg(QColor::fromRgba(dragDropErrorColor).name(QColor::HexArgb)));
        // Failures count too, so one unreadable path doesn't hold back the signal: three paths go
        // 2, 1, 0, in whatever order they finish.
        if (--self->pendingSizes_ == 0) emit self->sizesFinished();
    }(QPointer<DragDropInstallModOverlay>(this), sizeLabels_.at(index), entities_.at(index), stop_.get_token());
}

#include "moc_drag_drop_install_mod_overlay.cpp"
