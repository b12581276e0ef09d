/*
 * Shows portraits as a scrolling grid of square cards that can be hovered, dragged, dropped on and
 * given a replacement picture. PortraitsGridView::setInputs stores the lists and either rebinds
 * the cards of the current grid or builds a new one. For each card, factsFor joins the entry with
 * its replacement and metadata, and cellOptions turns that into the Options the card works from.
 * The card asks the shared thumbnail store for pictures while painting and reports user actions
 * through the callbacks in its Options. Those callbacks, the menu and the tooltip read the grid's
 * current inputs, so setInputs must store the inputs before any card is built or rebound.
 */
#include "portraits/ui/portraits_grid_view.h"

#include "portraits/ui/portrait_view_parts.h"

#include "l10n/app_localizations.h"
#include "portraits/portrait_replacements.h"
#include "portraits/portrait_thumbnails.h"
#include "utils/number_utils.h"
#include "widgets/context_menu/context_menu_region.h"
#include "widgets/context_menu/context_menu_widget.h"
#include "widgets/controls/control_theme.h"
#include "widgets/icons/halyx_icons.h"
#include "widgets/layout/adaptive_grid_view.h"
#include "widgets/mod_controls/ui/mod_link_menu_items.h"
#include "widgets/tooltip/moving_tooltip.h"

#include <QApplication>
#include <QDrag>
#include <QDragEnterEvent>
#include <QFileInfo>
#include <QFrame>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QMimeData>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <utility>

namespace {

QColor pgWithAlpha(QColor color, double alpha) {
    color.setAlphaF(alpha);
    return color;
}

// A Gaussian blur of the given sigma in both directions, as three box blurs (close enough at
// this size and much cheaper than a true kernel).
QImage pgGaussianBlurred(const QImage& source, double sigma) {
    if (source.isNull()) return source;
    // Premultiplied, so that the colour of a see-through pixel weighs no more in the sums than its
    // alpha and does not bleed into its neighbours.
    QImage image = source.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const int boxes = 3;
    // Picks odd box widths whose three passes together come near the wanted spread. For sigma 3
    // the ideal width is sqrt(12 * 9 / 3 + 1) = 6.08, floored to 6 and made odd as 5, so the boxes
    // are 5 or 7 wide. Odd widths keep the blur centred on the pixel.
    const double ideal = std::sqrt(12.0 * sigma * sigma / boxes + 1.0);
    int lower = int(std::floor(ideal));
    if (lower % 2 == 0) --lower;
    const int upper = lower + 2;
    // How many of the three boxes take the lower width. For sigma 3 this is (108 - 75 - 60 - 9) /
    // -24 = 1.5, rounded to 2: two boxes of 5 and one of 7. For sigma 0 it gives three boxes of
    // width 1, which leave the picture as it was.
    const double m =
        (12.0 * sigma * sigma - boxes * lower * lower - 4.0 * boxes * lower - 3.0 * boxes) / (-4.0 * lower - 4.0);
    const int smallCount = int(std::round(m));
    const int w = image.width();
    const int h = image.height();
    QImage scratch(w, h, image.format());
    // Blurs along one direction with a running sum, so the cost per pixel does not grow with the
    // radius. The two images must be different: the window still reads source pixels at places
    // where the result has already been written.
    const auto pass = [&](const QImage& in, QImage& out, int radius, bool horizontal) {
        const int length = horizontal ? w : h;
        const int lines = horizontal ? h : w;
        for (int line = 0; line < lines; ++line) {
            const auto pixel = [&](int i) -> QRgb {
                // Beyond the ends the edge pixel is repeated. With radius 2 the first window reads
                // pixels 0, 0, 0, 1 and 2, so the divisor stays the full span and the borders do
                // not darken.
                i = std::clamp(i, 0, length - 1);
                return horizontal ? reinterpret_cast<const QRgb*>(in.constScanLine(line))[i]
                                  : reinterpret_cast<const QRgb*>(in.constScanLine(i))[line];
            };
            int a = 0, r = 0, g = 0, b = 0;
            for (int i = -radius; i <= radius; ++i) {
                const QRgb p = pixel(i);
                a += qAlpha(p), r += qRed(p), g += qGreen(p), b += qBlue(p);
            }
            const int span = 2 * radius + 1;
            for (int i = 0; i < length; ++i) {
                QRgb& target = horizontal ? reinterpret_cast<QRgb*>(out.scanLine(line))[i]
                                          : reinterpret_cast<QRgb*>(out.scanLine(i))[line];
                target = qRgba(r / span, g / span, b / span, a / span);
                // Slides the window from i to i + 1. With radius 2 at i = 10 it covers 8 to 12, so
                // pixel 8 leaves and pixel 13 enters.
                const QRgb leaving = pixel(i - radius);
                const QRgb entering = pixel(i + radius + 1);
                a += qAlpha(entering) - qAlpha(leaving);
                r += qRed(entering) - qRed(leaving);
                g += qGreen(entering) - qGreen(leaving);
                b += qBlue(entering) - qBlue(leaving);
            }
        }
    };
    for (int box = 0; box < boxes; ++box) {
        const int size = box < smallCount ? lower : upper;
        const int radius = (size - 1) / 2;
        // Across into scratch, then down back into image: each round ends with the result in
        // image, which is what the next round reads and what is returned.
        pass(image, scratch, radius, true);
        pass(scratch, image, radius, false);
    }
    return image;
}

// A line of a label and its value.
QWidget* pgTooltipLine(const QString& label, const QString& value, QWidget* parent, bool bold = false,
                       std::optional<QColor> color = {}) {
    auto* row = new QWidget(parent);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // An empty label adds no widget, so the value is then the first item of the row. The gender
    // line of the tooltip counts on this when it inserts its icon at position 1.
    if (!label.isEmpty()) layout->addWidget(portraitTextLabel(label, row));
    layout->addWidget(portraitTextLabel(value, row, bold, false, color));
    layout->addStretch(1);
    return row;
}

QFrame* pgTooltipDivider(QWidget* parent) {
    auto* line = new QFrame(parent);
    line->setFrameShape(QFrame::HLine);
    line->setFixedHeight(9);
    return line;
}

// Gives the mod's name, or its id when the name is missing or empty. A portrait with no variant
// gives an empty string, so callers that want the vanilla text test the variant themselves.
QString pgSourceName(const PortraitSource& variant) {
    if (!variant) return {};
    return variant->modInfo.name && !variant->modInfo.name->isEmpty() ? *variant->modInfo.name : variant->modInfo.id;
}

QString pgFileNameOf(const QString& path) { return QFileInfo(path).fileName(); }

// The grey rounded square of a card whose picture is not decoded yet.
QPixmap pgPlaceholder(QSize size, qreal ratio) {
    // Shared by all cards and kept for the life of the program, with one pixmap per size and
    // ratio.
    static QHash<quint64, QPixmap> made;
    // Packs the three values into separate bit ranges: width from bit 40, height from bit 16, and
    // a hundred times the ratio in the low 16 bits. A card of 128 by 128 at ratio 1.5 stores 150
    // in the low part, so the same size on a screen of another scale gets its own pixmap.
    const quint64 key = (quint64(size.width()) << 40) | (quint64(size.height()) << 16) | quint64(ratio * 100);
    QPixmap& pixmap = made[key];
    if (pixmap.isNull()) {
        // The pixmap is made in device pixels and then told its ratio, so the painter below goes
        // on working in logical units: 128 at ratio 1.5 is 192 pixels wide but is still drawn as
        // 128.
        pixmap = QPixmap(size * ratio);
        pixmap.setDevicePixelRatio(ratio);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(0x80, 0x80, 0x80, 0x60));
        painter.drawRoundedRect(QRectF(QPointF(0, 0), QSizeF(size)), 6, 6);
    }
    return pixmap;
}

void pgOpenPath(QWidget* host, const QString& path) {
    openLocalPathOrExplain(QPointer<QWidget>(host), path, "portraits.card.fileMissing"_msg);
}

}  // namespace

// Packs the hash and the image file as compact JSON under the app's own type; droppedPortraitRef
// reads the same two keys back, so both must change together. The caller owns the result until it
// hands it to a QDrag.
QMimeData* portraitMimeData(const Portrait& portrait) {
    auto* data = new QMimeData;
    QJsonObject object;
    object.insert(QStringLiteral("hash"), portrait.hash);
    object.insert(QStringLiteral("imageFile"), portrait.imageFile);
    data->setData(QString::fromLatin1(portraitMimeType), QJsonDocument(object).toJson(QJsonDocument::Compact));
    return data;
}

// Reads back what portraitMimeData wrote. Null data, another type, text that is not a JSON object,
// or a key that is absent or not a string all give nullopt. The result is only a claim about a
// portrait: the grid's drop callback looks the file up and compares the hash before using it.
std::optional<DroppedPortraitRef> droppedPortraitRef(const QMimeData* data) {
    if (!data || !data->hasFormat(QString::fromLatin1(portraitMimeType))) return std::nullopt;
    const QJsonDocument document = QJsonDocument::fromJson(data->data(QString::fromLatin1(portraitMimeType)));
    if (!document.isObject()) return std::nullopt;
    const QJsonObject object = document.object();
    if (!object.value(QStringLiteral("hash")).isString() || !object.value(QStringLiteral("imageFile")).isString())
        return std::nullopt;
    return DroppedPortraitRef{object.value(QStringLiteral("hash")).toString(),
                              object.value(QStringLiteral("imageFile")).toString()};
}

// Zero and negative sizes count as unknown and give a text saying so in place of a number.
QString portraitSizeText(qint64 bytes) {
    return bytes < 1 ? appText("portraits.tooltip.unknownSize"_msg) : bytesAsReadableKB(bytes);
}

std::optional<PortraitMetadata> knownPortraitMetadata(const PortraitMetadataMap& metadata, const Portrait& portrait) {
    PortraitMetadata found = getMetadataFor(metadata, portrait.relativePath);
    // An entry with neither a faction nor an id counts as nothing known, even if it carries a
    // gender. Callers then show no metadata part at all.
    if (found.factions.isEmpty() && !found.portraitId) return std::nullopt;
    return found;
}

QString portraitGenderLabel(const PortraitMetadata& metadata) {
    // This id goes before the gender, so such a portrait gets its own label whatever gender is
    // stored with it. A missing gender is treated like any and falls through to the unknown text.
    if (metadata.portraitId == QStringLiteral("gargoyle")) return appText("portraits.tooltip.gargoyle"_msg);
    switch (metadata.gender.value_or(PortraitGender::any)) {
    case PortraitGender::male: return appText("portraits.tooltip.male"_msg);
    case PortraitGender::female: return appText("portraits.tooltip.female"_msg);
    case PortraitGender::any: break;
    }
    return appText("portraits.gender.unknown"_msg);
}

// ---- The card --------------------------------------------------------------------------------

PortraitImageWidget::PortraitImageWidget(Options options, QWidget* parent)
    : QWidget(parent), options_(std::move(options)) {
    applyOptions();
}

// The request left with the thumbnail store holds a callback that captures this card, so it is
// taken back before the card is gone.
PortraitImageWidget::~PortraitImageWidget() { sharedPortraitThumbnails().withdraw(this); }

void PortraitImageWidget::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    // A card set aside (or in a pane the user left) asks again when it is painted next.
    sharedPortraitThumbnails().withdraw(this);
}

// Gives an existing card another portrait without building a widget. The child buttons and the
// attached menu and tooltip are kept, while hover, press and drop states start afresh. The
// thumbnails already cut are kept only if both files are unchanged.
void PortraitImageWidget::rebind(Options options) {
    // Whatever this card waited for is no longer wanted.
    sharedPortraitThumbnails().withdraw(this);
    const bool samePictures = options.portrait.imageFile == options_.portrait.imageFile &&
                              options.replacementPath == options_.replacementPath;
    // The menu and tooltip are attached once per card and look up the card's current index when
    // used, so they still fit after a rebind. Keeping the new callback would attach a second pair
    // at the next hover.
    if (hoverPartsAttached_) options.onFirstHover = {};
    options_ = std::move(options);
    if (!samePictures) {
        // The blurred picture does not record which file it came from, so it has to be dropped
        // when the files change. Otherwise the new portrait would be shown over the blur of the
        // old one.
        blurred_ = QImage();
        drawnBack_ = Drawn{};
        drawnFront_ = Drawn{};
    }
    isHovering_ = false;
    dropHovering_ = false;
    pressed_ = false;
    paintedImages_ = false;
    // The pick button belongs to the hover state just reset; setHovering shows it again if the new
    // options allow it.
    if (pick_) pick_->hide();
    applyOptions();
    update();
}

// Brings the widget in line with options_, both for a new card and after a rebind. It may
// therefore run many times: it makes the revert button only once and sets cursor, drops and
// visibility both ways, so nothing is left over from the former portrait.
void PortraitImageWidget::applyOptions() {
    // A size below one would leave the card with no area and ask for a thumbnail of no width, so
    // one is the least. Fractions are cut off: 128.7 gives an edge of 128.
    const int edge = std::max(1, int(options_.portraitSize));
    decodeWidth_ = edge;
    // Skipped when the card already has this fixed size, which saves the size changes while many
    // cards are rebound. The second test catches a new card that happens to have the right size
    // but is not fixed to it yet.
    if (size() != QSize(edge, edge) || minimumSize() != maximumSize()) setFixedSize(edge, edge);
    if (options_.isDraggable) setCursor(Qt::SizeAllCursor);
    else
        unsetCursor();
    setAcceptDrops(bool(options_.onDrop));
    if (options_.hasReplacement && !revert_) {
        const HalyxThemeData& theme = controlThemeData(this);
        revert_ = new QToolButton(this);
        revert_->setObjectName(QStringLiteral("portraitRevertButton"));
        revert_->setAutoRaise(true);
        revert_->setIcon(halyxIcon(QStringLiteral("undo"), theme.colorScheme.onSurface, 16));
        // The radius of 13 in the style below is half of this 26, which makes the button round;
        // change both together.
        revert_->setFixedSize(26, 26);
        revert_->setStyleSheet(
            QStringLiteral("QToolButton{border-radius:13px;background:%1;}")
                .arg(pgWithAlpha(theme.colorScheme.surfaceContainerHighest, 0.9).name(QColor::HexArgb)));
        revert_->setToolTip(appText("portraits.card.revert"_msg));
        MovingTooltip::followToolTip(revert_);
        // Reads options_ at the click and captures no portrait, so after a rebind the button acts
        // on the portrait now shown.
        connect(revert_, &QToolButton::clicked, this, [this] {
            if (options_.onRevert) options_.onRevert(options_.portrait);
        });
    }
    if (revert_) {
        // The button is 26 wide, so 30 from the far edges leaves a margin of 4: on a card of 128
        // it spans 98 to 124.
        revert_->move(edge - 30, edge - 30);
        revert_->setVisible(options_.hasReplacement);
    }
}

// The file drawn in front: the replacement while the pointer is away, the original while it
// hovers. paintEvent picks the back file the opposite way round, so the two choices must stay in
// step.
QString PortraitImageWidget::frontImageFile() const {
    if (options_.hasReplacement && options_.replacementPath && !isHovering_) return *options_.replacementPath;
    return options_.portrait.imageFile;
}

// Returns the decoded picture, or nullopt both while it is still awaited and when it cannot be
// read. The unreadable flag tells these two apart, so that the caller can draw a broken-image icon
// for the second.
std::optional<QImage> PortraitImageWidget::thumbnail(const QString& file, bool& unreadable) {
    // The card asks again at its next paint; a repaint follows the decode.
    const PortraitThumbnails::Lookup found =
        sharedPortraitThumbnails().find(file, decodeWidth_, this, [this] { update(); });
    unreadable = found.status == PortraitThumbnails::Status::unreadable;
    if (found.status != PortraitThumbnails::Status::ready) return std::nullopt;
    return found.image;
}

// Draws one picture into the box, or the placeholder if there is none. It sets allDrawn to false
// only for a picture still awaited; an unreadable one counts as drawn, since nothing more will
// come. It never sets the flag to true, so one flag can gather the result of both layers.
void PortraitImageWidget::drawPicture(QPainter& painter, const QRectF& box, const QString& file, bool blurred,
                                      bool& allDrawn) {
    bool unreadable = false;
    std::optional<QImage> image = thumbnail(file, unreadable);
    // Rounded to whole pixels, because the size is part of the test that decides whether the cut
    // pixmap can be used again. On a card of 128 the front layer is 115.97 wide and becomes 116.
    const QPoint at(qRound(box.x()), qRound(box.y()));
    const QSize size(qRound(box.width()), qRound(box.height()));
    const qreal ratio = painter.device()->devicePixelRatioF();
    if (image) {
        // Cut to its rounded corners once: clipping every paint to a rounded path costs more
        // than a millisecond a card, and a screen of cards paints at every scroll step.
        Drawn& drawn = blurred ? drawnBack_ : drawnFront_;
        if (drawn.file != file || drawn.size != size || drawn.ratio != ratio || drawn.pixmap.isNull()) {
            if (blurred) {
                // Blurred once and kept, so a change of size or ratio cuts a new pixmap from the
                // same blur. Since blurred_ has no file name with it, whoever changes the back
                // file must clear it, as rebind and paintEvent do.
                if (blurred_.isNull()) blurred_ = pgGaussianBlurred(*image, 3.0);
                image = blurred_;
            }
            QPixmap pixmap(size * ratio);
            pixmap.setDevicePixelRatio(ratio);
            pixmap.fill(Qt::transparent);
            QPainter cut(&pixmap);
            cut.setRenderHint(QPainter::SmoothPixmapTransform);
            cut.setRenderHint(QPainter::Antialiasing);
            const QRectF area(QPointF(0, 0), QSizeF(size));
            QPainterPath clip;
            clip.addRoundedRect(area, 6, 6);
            cut.setClipPath(clip);
            cut.drawImage(area, *image, portraitCoverSource(image->size(), area));
            cut.end();
            drawn = Drawn{file, size, ratio, pixmap};
        }
        painter.drawPixmap(at, drawn.pixmap);
        return;
    }
    // The placeholder is the same rounded shape on every waiting card: cut once per size.
    painter.drawPixmap(at, pgPlaceholder(size, ratio));
    if (unreadable) {
        const int icon = int(std::min(box.width(), box.height()) / 3);
        painter.drawPixmap(
            QRectF(box.center().x() - icon / 2.0, box.center().y() - icon / 2.0, icon, icon),
            halyxIconPixmap(QStringLiteral("broken-image"), options_.colors.placeholderIcon, icon, devicePixelRatioF()),
            QRectF());
    } else {
        allDrawn = false;
    }
}

// Draws two overlapping layers for a replaced portrait, or a single picture with a gender badge
// for the others. Painting is also what asks for the thumbnails, so a card that is never painted
// requests none.
void PortraitImageWidget::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.setRenderHint(QPainter::Antialiasing);
    const double s = options_.portraitSize;
    bool allDrawn = true;
    if (options_.hasReplacement && options_.replacementPath) {
        // On a card of 128 the back layer starts at 16 and reaches the far corner, while the front
        // one starts at 0 and ends near 116. About 12 pixels of the blurred back stay visible
        // along the right and bottom.
        const QRectF back(s * 0.125, s * 0.125, s - s * 0.125, s - s * 0.125);
        const QRectF front(0, 0, s - s * 0.094, s - s * 0.094);
        // Hovering brings the original to the front.
        const QString backFile = isHovering_ ? *options_.replacementPath : options_.portrait.imageFile;
        // The back layer shows the other file once hovering changes, so its blur and cut pixmap
        // are dropped. This is tested here and not in setHovering because rebind also resets the
        // hover state; blurredForHover_ records which state the blur was made for.
        if (isHovering_ != blurredForHover_) {
            blurred_ = QImage();
            drawnBack_ = Drawn{};
            blurredForHover_ = isHovering_;
        }
        drawPicture(painter, back, backFile, true, allDrawn);
        drawPicture(painter, front, frontImageFile(), false, allDrawn);
        painter.setPen(QPen(options_.colors.outline, 1));
        painter.setBrush(Qt::NoBrush);
        // Moved in by half a pixel, so that the 1 pixel line, which is centred on its path, stays
        // within the picture.
        painter.drawRoundedRect(front.adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);
    } else {
        drawPicture(painter, QRectF(0, 0, s, s), options_.portrait.imageFile, false, allDrawn);
        // A stored gender of any still gets the dark circle, only without an icon in it; a missing
        // gender gets no badge at all.
        if (options_.metadata && options_.metadata->gender) {
            const QRectF badge(s - 24, 4, 20, 20);
            painter.setPen(Qt::NoPen);
            painter.setBrush(QColor(0, 0, 0, 170));
            painter.drawEllipse(badge);
            const PortraitGender gender = *options_.metadata->gender;
            if (gender != PortraitGender::any) {
                const QString icon = gender == PortraitGender::male ? QStringLiteral("male") : QStringLiteral("female");
                // An inset of 3 on each side of the badge of 20 leaves 14, the size the icon is
                // asked for, so it is not scaled.
                painter.drawPixmap(badge.adjusted(3, 3, -3, -3),
                                   halyxIconPixmap(icon, Qt::white, 14, devicePixelRatioF()), QRectF());
            }
        }
    }
    if (dropHovering_) painter.fillRect(rect(), QColor(0, 0, 0, 110));
    paintedImages_ = allDrawn;
}

// Swaps the layers by way of the repaint and shows or hides the pick button. The button is made at
// the first hover, so cards the pointer never reaches do not carry one.
void PortraitImageWidget::setHovering(bool hovering) {
    if (isHovering_ == hovering) return;
    isHovering_ = hovering;
    if (options_.showPickReplacementButton && !options_.hasReplacement) {
        if (hovering && !pick_) {
            const HalyxThemeData& theme = controlThemeData(this);
            pick_ = new QToolButton(this);
            pick_->setObjectName(QStringLiteral("portraitPickButton"));
            pick_->setAutoRaise(true);
            pick_->setFixedSize(26, 26);
            pick_->setIcon(halyxIcon(QStringLiteral("assets/images/icon-swap.svg"), theme.colorScheme.onSurface, 16));
            pick_->setStyleSheet(
                QStringLiteral("QToolButton{border-radius:13px;background:%1;}")
                    .arg(pgWithAlpha(theme.colorScheme.surfaceContainerHighest, 0.9).name(QColor::HexArgb)));
            pick_->setToolTip(appText("portraits.card.pickReplacement"_msg));
            MovingTooltip::followToolTip(pick_);
            pick_->move(4, 4);
            connect(pick_, &QToolButton::clicked, this, [this] {
                if (options_.onSelectedPortraitToReplace) options_.onSelectedPortraitToReplace(options_.portrait);
            });
        }
        // Reached only for a card without a replacement; one that has a replacement offers the
        // revert button instead.
        if (pick_) pick_->setVisible(hovering);
    }
    update();
}

void PortraitImageWidget::attachHoverParts() {
    if (!options_.onFirstHover) return;
    // The callback is moved out before it is called, so it runs once for the card however often
    // the pointer returns.
    const auto attach = std::exchange(options_.onFirstHover, {});
    hoverPartsAttached_ = true;
    attach(this);
}

void PortraitImageWidget::enterEvent(QEnterEvent* event) {
    QWidget::enterEvent(event);
    if (options_.onFirstHover) {
        // Must come before the tooltip is looked up, since this call is what creates it.
        attachHoverParts();
        // The tooltip came after this event reached the filters: it learns of the pointer now.
        if (MovingTooltip* tooltip = MovingTooltip::of(this))
            tooltip->pointerEntered(mapTo(window(), event->position().toPoint()));
    }
    setHovering(true);
}

void PortraitImageWidget::leaveEvent(QEvent* event) {
    QWidget::leaveEvent(event);
    setHovering(false);
}

void PortraitImageWidget::mousePressEvent(QMouseEvent* event) {
    // Covers a press that arrives without an enter event before it; it does nothing if the parts
    // are already attached.
    attachHoverParts();
    if (event->button() == Qt::LeftButton) {
        pressed_ = true;
        pressPosition_ = event->position().toPoint();
    }
    QWidget::mousePressEvent(event);
}

void PortraitImageWidget::mouseMoveEvent(QMouseEvent* event) {
    // pressed_ is not cleared when the button is released, so the button is tested again here:
    // moving the pointer after a plain click starts no drag. The distance keeps a slightly shaky
    // click from becoming one.
    if (options_.isDraggable && pressed_ && (event->buttons() & Qt::LeftButton) &&
        (event->position().toPoint() - pressPosition_).manhattanLength() >= QApplication::startDragDistance()) {
        // Cleared first, because startDrag does not return until the drag is over, and later moves
        // must not start another from the same press.
        pressed_ = false;
        startDrag();
        return;
    }
    QWidget::mouseMoveEvent(event);
}

void PortraitImageWidget::startDrag() {
    // One drag at a time: a drag runs its own loop, in which another card could be grabbed.
    static bool dragging = false;
    if (dragging) return;
    dragging = true;
    QPixmap picture = grab();
    QPixmap faded(picture.size());
    // Without the ratio of the grabbed picture, the copy would be taken for one of ratio 1 and
    // appear too large on a scaled screen.
    faded.setDevicePixelRatio(picture.devicePixelRatio());
    faded.fill(Qt::transparent);
    {
        QPainter painter(&faded);
        painter.setOpacity(0.5);
        painter.drawPixmap(0, 0, picture);
    }
    QPointer<PortraitImageWidget> self(this);
    auto* drag = new QDrag(this);
    drag->setMimeData(portraitMimeData(options_.portrait));
    drag->setPixmap(faded);
    // The point where the card was pressed, so the picture hangs from the pointer at the place it
    // was grabbed.
    drag->setHotSpot(pressPosition_);
    // Returns only after the drop or its cancelling. The card may have been rebound in the
    // meantime, so nothing below should count on options_ being as it was.
    drag->exec(Qt::CopyAction);
    dragging = false;
}

void PortraitImageWidget::dragEnterEvent(QDragEnterEvent* event) {
    // A drag that carries no portrait of this app is refused here, so the card does not darken for
    // it.
    if (!options_.onDrop || !droppedPortraitRef(event->mimeData())) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    dropHovering_ = true;
    update();
}

void PortraitImageWidget::dragMoveEvent(QDragMoveEvent* event) {
    // Each move is answered anew with the same test as on entry, which keeps the pointer's drop
    // sign right while it crosses the card.
    if (options_.onDrop && droppedPortraitRef(event->mimeData())) event->acceptProposedAction();
    else
        event->ignore();
}

void PortraitImageWidget::dragLeaveEvent(QDragLeaveEvent* event) {
    QWidget::dragLeaveEvent(event);
    dropHovering_ = false;
    update();
}

void PortraitImageWidget::dropEvent(QDropEvent* event) {
    // Qt sends no leave event after a drop, so the dark overlay has to be cleared here, also when
    // the drop is then refused.
    dropHovering_ = false;
    update();
    const std::optional<DroppedPortraitRef> dropped = droppedPortraitRef(event->mimeData());
    if (!options_.onDrop || !dropped) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    options_.onDrop(*dropped);
}

// ---- The grid --------------------------------------------------------------------------------

namespace {

// A grid the user scrolled through holds thousands of built cards, and deleting them at once
// stalls the window for a tenth of a second: the old grid goes out of sight at once, its layout
// first (so no card is looked up in it), then its cards a few hundred per turn of the loop.
void retirePortraitGrid(AdaptiveGridView* grid, QWidget* keeper) {
    // Takes the cards out of the old grid, so that deleting the grid does not delete them all with
    // it.
    QPointer<QWidget> content = grid->takeWidget();
    grid->hide();
    grid->deleteLater();
    if (!content) return;
    // Kept by the grid view, so whatever is left goes with it.
    content->setParent(keeper);
    content->hide();
    delete content->layout();
    auto deleteSome = std::make_shared<std::function<void()>>();
    *deleteSome = [content, deleteSome] {
        if (!content) return;
        const QObjectList& children = content->children();
        // The last batch goes together with the widget that holds it. With 1000 cards, three turns
        // leave 700, 400 and 100, and the fourth deletes the holder with the 100 still in it.
        if (children.size() <= 300) {
            delete content.data();
            *deleteSome = nullptr;
            return;
        }
        // A copy of the pointers, because each deletion changes the live list that children()
        // refers to.
        const QObjectList batch = children.mid(children.size() - 300);
        for (QObject* child : batch) delete child;
        // Waits for the next turn of the event loop, so input and painting get their chance
        // between batches. With content as the context, the call is dropped if content is deleted
        // first.
        QTimer::singleShot(0, content, *deleteSome);
    };
    QTimer::singleShot(0, content, *deleteSome);
}

}  // namespace

// What the grid knows about one shown position, gathered by factsFor for the card, the tooltip and
// the menu. Both entry pointers lead into inputs_.allImages, so the facts must be used at once and
// not kept across a call of setInputs. The replacement and the metadata are copies.
struct PortraitsGridView::CellFacts {
    const PortraitEntry* entry = nullptr;
    std::optional<Portrait> replacement;
    // The replacement's own entry among all images.
    const PortraitEntry* replacementEntry = nullptr;
    // Empty when knownPortraitMetadata finds neither a faction nor an id.
    std::optional<PortraitMetadata> metadata;
};

PortraitsGridView::PortraitsGridView(ProviderContainer& container, QWidget* parent)
    : QWidget(parent), container_(container) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // Builds an empty grid straight away, so grid_ is set before the first real inputs arrive.
    setInputs({});
}

// Takes the whole new state of the view. The order matters: the lists are compared before the old
// ones are overwritten, and inputs_, colors_ and byPath_ are ready before any card is built or
// rebound, because cellOptions reads all three.
void PortraitsGridView::setInputs(Inputs inputs) {
    // The same list of all images (a search, a filter) keeps its lookup.
    const bool sameAll = inputs.allImages.isSharedWith(inputs_.allImages) && !byPath_.isEmpty();
    inputs_ = std::move(inputs);
    // Read once per grid: a card painting among thousands must not look the theme up.
    const HalyxThemeData& theme = controlThemeData(this);
    colors_ = {theme.colorScheme.outline, theme.colorScheme.onSurfaceVariant};
    if (!sameAll) {
        // Maps an image file to its position in allImages, not in shown, so a replacement or a
        // dropped portrait is found even when a search hides it. If two entries have the same
        // file, the later one is found.
        byPath_.clear();
        byPath_.reserve(inputs_.allImages.size());
        for (qsizetype i = 0; i < inputs_.allImages.size(); ++i)
            byPath_.insert(inputs_.allImages.at(i).image.imageFile, i);
    }
    const int edge = std::max(1, int(inputs_.portraitSize));
    // Cards of the same size are rebound to the new list: a search typed letter by letter then
    // builds no widgets.
    if (grid_ && edge == gridEdge_) {
        grid_->reset(int(inputs_.shown.size()));
        return;
    }
    auto* next = new AdaptiveGridView(
        int(inputs_.shown.size()), [this](int index) { return buildCell(index); },
        AdaptiveGridView::Options{.spacing = {.minItemWidth = edge, .horizontal = 8, .vertical = 8},
                                  .padding = QMargins(0, 0, 8, 8),
                                  .estimatedItemHeight = edge,
                                  .rebind =
                                      [this](QWidget* card, int index) {
                                          // False reports a widget that is not a portrait card and
                                          // so cannot take the new options.
                                          auto* portrait = qobject_cast<PortraitImageWidget*>(card);
                                          if (!portrait) return false;
                                          portrait->rebind(cellOptions(index));
                                          return true;
                                      }},
        this);
    next->setObjectName(QStringLiteral("portraitsGrid"));
    next->setFrameShape(QFrame::NoFrame);
    if (grid_) {
        // The new grid takes the old one's place in the layout before the old one is retired, so
        // the view is not without a grid in between.
        layout()->replaceWidget(grid_, next);
        retirePortraitGrid(grid_, this);
    } else {
        layout()->addWidget(next);
    }
    // Shown at once: the layout would only queue it, and a grid replaced again before that turn
    // took the queued showing along and left the view empty.
    next->show();
    grid_ = next;
    gridEdge_ = edge;
}

PortraitImageWidget* PortraitsGridView::card(int index) const {
    return grid_ ? qobject_cast<PortraitImageWidget*>(grid_->item(index)) : nullptr;
}

PortraitImageWidget* PortraitsGridView::ensureCard(int index) {
    // Unlike card, this tests the index against the shown list first, then lets the grid provide
    // the item.
    if (!grid_ || index < 0 || index >= inputs_.shown.size()) return nullptr;
    return qobject_cast<PortraitImageWidget*>(grid_->ensureItem(index));
}

int PortraitsGridView::indexOf(const QString& relativePath) const {
    // Searches the shown portraits one by one and returns the position in that list, the same
    // index the cards use. A portrait that a filter hides gives -1 even if it is among all images.
    for (int i = 0; i < inputs_.shown.size(); ++i) {
        if (inputs_.allImages.at(inputs_.shown.at(i)).image.relativePath == relativePath) return i;
    }
    return -1;
}

// The index must lie within the shown list; it is not tested here, so callers working with an
// index that may be outdated check it first.
PortraitsGridView::CellFacts PortraitsGridView::factsFor(int index) const {
    CellFacts facts;
    // Goes through two lists: shown holds positions in allImages. With shown = {4, 9}, index 1
    // leads to entry 9.
    facts.entry = &inputs_.allImages.at(inputs_.shown.at(index));
    const Portrait& image = facts.entry->image;
    // Replacements are keyed by the hash of the original, so originals with the same hash share
    // one replacement.
    if (const auto found = inputs_.replacements.constFind(image.hash); found != inputs_.replacements.cend()) {
        facts.replacement = *found;
        if (const auto at = byPath_.constFind(found->imageFile); at != byPath_.cend())
            facts.replacementEntry = &inputs_.allImages.at(*at);
    }
    facts.metadata = knownPortraitMetadata(inputs_.metadata, image);
    return facts;
}

// Builds the tooltip afresh from the current inputs and returns it without a parent, for the
// caller to take. A replacement comes first, then a divider and the original; metadata is always
// that of the original.
QWidget* PortraitsGridView::buildTooltip(int index) const {
    const CellFacts facts = factsFor(index);
    const Portrait& image = facts.entry->image;
    const HalyxThemeData& theme = controlThemeData(this);
    auto* column = new QWidget;
    auto* layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    if (facts.replacement) {
        const Portrait& replacement = *facts.replacement;
        layout->addWidget(pgTooltipLine(appText("portraits.tooltip.replacement"_msg),
                                        pgFileNameOf(replacement.imageFile), column, true, theme.colorScheme.primary));
        if (!facts.replacementEntry || !facts.replacementEntry->variant) {
            layout->addWidget(pgTooltipLine({}, appText("portraits.tooltip.vanilla"_msg), column));
        } else {
            layout->addWidget(pgTooltipLine(appText("portraits.tooltip.replacementMod"_msg),
                                            pgSourceName(facts.replacementEntry->variant), column));
        }
        layout->addWidget(pgTooltipLine(appText("portraits.tooltip.path"_msg), replacement.relativePath, column));
        // An unknown size of the replacement drops the line, while the original below always has
        // one and says that its size is unknown.
        if (facts.replacementEntry && facts.replacementEntry->image.fileSizeInBytes > 0) {
            layout->addWidget(pgTooltipLine(appText("portraits.tooltip.size"_msg),
                                            bytesAsReadableKB(facts.replacementEntry->image.fileSizeInBytes), column));
        }
        if (facts.replacementEntry) {
            const Portrait& details = facts.replacementEntry->image;
            layout->addWidget(pgTooltipLine(appText("portraits.tooltip.dimensions"_msg),
                                            QStringLiteral("%1 x %2").arg(details.height).arg(details.width), column));
        }
        layout->addWidget(pgTooltipDivider(column));
        layout->addWidget(
            pgTooltipLine(appText("portraits.tooltip.original"_msg), pgFileNameOf(image.imageFile), column, true));
    } else {
        layout->addWidget(pgTooltipLine({}, pgFileNameOf(image.imageFile), column, true, theme.colorScheme.primary));
    }
    if (!facts.entry->variant) layout->addWidget(pgTooltipLine({}, appText("portraits.tooltip.vanilla"_msg), column));
    else
        layout->addWidget(
            pgTooltipLine(appText("portraits.tooltip.mod"_msg), pgSourceName(facts.entry->variant), column));
    layout->addWidget(pgTooltipLine(appText("portraits.tooltip.path"_msg), image.relativePath, column));
    layout->addWidget(
        pgTooltipLine(appText("portraits.tooltip.size"_msg), portraitSizeText(image.fileSizeInBytes), column));
    layout->addWidget(pgTooltipLine(appText("portraits.tooltip.dimensions"_msg),
                                    QStringLiteral("%1 x %2").arg(image.height).arg(image.width), column));
    if (facts.metadata) {
        const PortraitMetadata& metadata = *facts.metadata;
        layout->addWidget(pgTooltipDivider(column));
        if (metadata.portraitId)
            layout->addWidget(pgTooltipLine(appText("portraits.tooltip.id"_msg), *metadata.portraitId, column));
        if (metadata.gender) {
            auto* row = pgTooltipLine({}, portraitGenderLabel(metadata), column);
            if (*metadata.gender != PortraitGender::any) {
                auto* icon = new QLabel(row);
                icon->setPixmap(halyxIconPixmap(
                    *metadata.gender == PortraitGender::male ? QStringLiteral("male") : QStringLiteral("female"),
                    theme.colorScheme.onSurface, 16, devicePixelRatioF()));
                // The cast relies on pgTooltipLine giving the row a QHBoxLayout. With an empty
                // label the value is item 0, so position 1 puts the icon after the text and before
                // the stretch.
                static_cast<QHBoxLayout*>(row->layout())->insertWidget(1, icon);
            }
            layout->addWidget(row);
        }
        if (!metadata.factions.isEmpty()) {
            QStringList names;
            for (const FactionInfo& faction : metadata.factions) names << faction.toString();
            // Sorted by the text shown, so the line does not depend on the order in which the
            // factions are stored.
            std::sort(names.begin(), names.end());
            layout->addWidget(
                pgTooltipLine(appText("portraits.tooltip.factions"_msg), names.join(QStringLiteral(", ")), column));
        }
    }
    column->setObjectName(QStringLiteral("portraitTooltip"));
    return column;
}

namespace {

// Builds the menu of one portrait. The actions run later than this call, so they hold copies of
// the portrait and the file paths and a guarded pointer to the host, not the references passed in.
// The container is held as a plain pointer and must outlive the menu.
ContextMenu pgPortraitMenu(QWidget* host, ProviderContainer& container, const PortraitEntry& entry,
                           const std::optional<Portrait>& replacement, const PortraitCallback& onPick) {
    const QColor onSurface = controlThemeData(host).colorScheme.onSurface;
    const Portrait image = entry.image;
    ContextMenu menu;
    menu.entries.append(std::make_shared<MenuItem>(
        appText("portraits.card.pickReplacement"_msg),
        [onPick, image] {
            if (onPick) onPick(image);
        },
        halyxIcon(QStringLiteral("assets/images/icon-swap.svg"), onSurface, 20)));
    // Reverting and opening the replacement are offered only while there is one.
    if (replacement) {
        ProviderContainer* owner = &container;
        menu.entries.append(std::make_shared<MenuItem>(
            appText("portraits.card.revert"_msg),
            [owner, image] {
                settleReplacementChange(owner->notifier(portraitReplacementsManager).removeReplacement(image));
            },
            halyxIcon(QStringLiteral("undo"), onSurface, 20)));
    }
    menu.entries.append(std::make_shared<MenuDivider>());
    QPointer<QWidget> guard(host);
    if (replacement) {
        const QString file = replacement->imageFile;
        menu.entries.append(std::make_shared<MenuDivider>());
        menu.entries.append(std::make_shared<MenuItem>(
            appText("portraits.card.openReplacement"_msg), [guard, file] { pgOpenPath(guard, file); },
            halyxIcon(QStringLiteral("open-in-new"), onSurface, 20)));
        menu.entries.append(std::make_shared<MenuItem>(
            appText("portraits.card.openReplacementFolder"_msg),
            [guard, file] { pgOpenPath(guard, QFileInfo(file).absolutePath()); },
            halyxIcon(QStringLiteral("assets/images/icon-folder-open.svg"), onSurface, 20)));
        menu.entries.append(std::make_shared<MenuDivider>());
    }
    const QString file = image.imageFile;
    menu.entries.append(std::make_shared<MenuItem>(
        appText("portraits.card.openOriginal"_msg), [guard, file] { pgOpenPath(guard, file); },
        halyxIcon(QStringLiteral("open-in-new"), onSurface, 20)));
    menu.entries.append(std::make_shared<MenuItem>(
        appText("portraits.card.openOriginalFolder"_msg),
        [guard, file] { pgOpenPath(guard, QFileInfo(file).absolutePath()); },
        halyxIcon(QStringLiteral("assets/images/icon-folder-open.svg"), onSurface, 20)));
    // The folder and forum items need a mod, so a portrait without a variant ends with the
    // original's folder.
    if (entry.variant) {
        menu.entries.append(buildOpenSingleFolderMenuItem(QFileInfo(entry.variant->modFolder).absoluteFilePath(), guard,
                                                          appText("portraits.card.openModFolder"_msg)));
        menu.entries.append(buildMenuItemOpenForumPage(*entry.variant, guard));
    }
    return menu;
}

}  // namespace

// Lists the texts of the same menu the card would show, without opening it. An entry that is not a
// MenuItem, such as a divider, appears as a dash.
QStringList PortraitsGridView::menuLabels(int index) const {
    const CellFacts facts = factsFor(index);
    const ContextMenu menu = pgPortraitMenu(const_cast<PortraitsGridView*>(this), container_, *facts.entry,
                                            facts.replacement, inputs_.onSelectedPortraitToReplace);
    QStringList labels;
    for (const auto& entry : menu.entries) {
        if (auto* item = dynamic_cast<MenuItem*>(entry.get())) labels << item->label;
        else
            labels << QStringLiteral("-");
    }
    return labels;
}

// Turns a shown position into everything a card needs, for new cards and rebound ones alike. The
// portrait and its metadata are copied into the options, so a card can go on painting after the
// grid's lists have changed.
PortraitImageWidget::Options PortraitsGridView::cellOptions(int index) {
    const CellFacts facts = factsFor(index);
    const PortraitEntry& entry = *facts.entry;
    PortraitImageWidget::Options options;
    options.portrait = entry.image;
    options.index = index;
    options.hasReplacement = facts.replacement.has_value();
    if (facts.replacement) options.replacementPath = facts.replacement->imageFile;
    options.onSelectedPortraitToReplace = inputs_.onSelectedPortraitToReplace;
    ProviderContainer* owner = &container_;
    // Holds the container and not the grid, so reverting needs nothing from the view. The
    // container has to outlive the cards.
    options.onRevert = [owner](const Portrait& portrait) {
        settleReplacementChange(owner->notifier(portraitReplacementsManager).removeReplacement(portrait));
    };
    options.isDraggable = inputs_.isDraggable;
    options.showPickReplacementButton = inputs_.showPickReplacementButton;
    options.metadata = facts.metadata;
    options.portraitSize = inputs_.portraitSize;
    options.colors = colors_;
    // Without a handler onDrop stays empty, and applyOptions then turns drops off for the card.
    if (inputs_.onAcceptDrop) {
        const Portrait original = entry.image;
        QPointer<PortraitsGridView> self(this);
        options.onDrop = [self, original](const DroppedPortraitRef& dropped) {
            if (!self) return;
            // Only a portrait the page knows, found by its path with the same bytes.
            const auto at = self->byPath_.constFind(dropped.imageFile);
            if (at == self->byPath_.cend()) return;
            const Portrait& found = self->inputs_.allImages.at(*at).image;
            if (found.hash != dropped.hash) return;
            self->inputs_.onAcceptDrop(original, found);
        };
    }
    QPointer<PortraitsGridView> self(this);
    ProviderContainer* owner2 = &container_;
    // Run by the card at its first hover or press, so a grid of thousands makes menus and tooltips
    // only for the cards that are used.
    options.onFirstHover = [self, owner2](PortraitImageWidget* card) {
        const auto shownIndex = [self, card]() -> int {
            // The index is read from the card at the moment of use, because a rebind may have
            // given the card another one. The result is -1 if the view is gone or the list has
            // become shorter, and then the menu is empty and there is no tooltip.
            const int index = card->index();
            return self && index >= 0 && index < self->inputs_.shown.size() ? index : -1;
        };
        new ContextMenuRegion(
            card,
            [self, card, shownIndex]() -> ContextMenu {
                const int index = shownIndex();
                if (index < 0) return {};
                const CellFacts facts = self->factsFor(index);
                return pgPortraitMenu(card, self->container_, *facts.entry, facts.replacement,
                                      self->inputs_.onSelectedPortraitToReplace);
            },
            owner2);
        MovingTooltip::framed(
            card,
            [self, shownIndex]() -> QWidget* {
                const int index = shownIndex();
                return index >= 0 ? self->buildTooltip(index) : nullptr;
            },
            FramedTooltipOptions{.container = owner2});
    };
    return options;
}

QWidget* PortraitsGridView::buildCell(int index) {
    // Made without a parent and handed to the grid that asked for it. Everything else about the
    // card comes from cellOptions, the same source rebinding uses, so a new card and a reused one
    // behave alike.
    auto* card = new PortraitImageWidget(cellOptions(index));
    card->setObjectName(QStringLiteral("portraitCard"));
    return card;
}

#include "moc_portraits_grid_view.cpp"
