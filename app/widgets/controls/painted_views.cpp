/*
 * Paints text, glows and icons straight from their stored values. Outlined text and icons are
 * drawn afresh at each paint, whereas the glow is kept as an image and made again only once it is
 * marked stale. An icon takes one path for the screen and for rendered(), differing in the pixel
 * ratio and in the opacity, which is applied on screen only. Work on images is done in device
 * pixels, and the ratio is set on them before they are drawn.
 */
#include "widgets/controls/painted_views.h"

#include "widgets/controls/control_theme.h"
#include "widgets/controls/painters.h"

#include <QAbstractButton>
#include <QDir>
#include <QEvent>
#include <QPainter>
#include <QPainterPath>
#include <QStackedLayout>
#include <QSvgRenderer>
#include <QVBoxLayout>

#include "utils/constants.h"

StrokeText::StrokeText(const QString& text, double strokeWidth, const QColor& strokeColor, const QFont& font,
                       QWidget* parent)
    : QWidget(parent), text_(text), strokeWidth_(strokeWidth), strokeColor_(strokeColor) {
    setObjectName(QStringLiteral("strokeText"));
    setFont(font);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize StrokeText::sizeHint() const {
    // Rounded up to whole pixels and added on each side: a stroke of 2.5 makes the widget 6 larger
    // each way. paintEvent() has to shift the text by the same amount.
    const int grow = int(std::ceil(strokeWidth_));
    return fontMetrics().size(Qt::TextSingleLine, text_) + QSize(2 * grow, 2 * grow);
}

void StrokeText::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const int grow = int(std::ceil(strokeWidth_));
    QPainterPath path;
    // addText() takes the baseline, not the top, hence the ascent.
    path.addText(QPointF(grow, grow + fontMetrics().ascent()), font(), text_);
    QPen outline(strokeColor_, strokeWidth_);
    // Mitred joins would throw spikes at sharp corners of the letters.
    outline.setJoinStyle(Qt::RoundJoin);
    // The stroke is centred on the letters' edge, so half of it lies inside; filling afterwards
    // covers that half and keeps the letters at full weight.
    painter.strokePath(path, outline);
    painter.fillPath(path, Qt::white);
}

Blur::Blur(QWidget* child, double blurX, double blurY, double opacity, QWidget* parent)
    : QWidget(parent), child_(child), blurX_(blurX), blurY_(blurY), opacity_(opacity) {
    setObjectName(QStringLiteral("blur"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // The layout makes the child a child of this widget, so it is painted after the glow and lies
    // on top of it.
    layout->addWidget(child);
    child->installEventFilter(this);
}

bool Blur::eventFilter(QObject* watched, QEvent* event) {
    if (watched == child_ && (event->type() == QEvent::Resize || event->type() == QEvent::Show)) refresh();
    // The event is passed on, never swallowed, so the child still handles its own resize and show.
    return QWidget::eventFilter(watched, event);
}

void Blur::refresh() {
    // Only marks the glow; several calls before the next paint cost one blur.
    stale_ = true;
    update();
}

void Blur::paintEvent(QPaintEvent*) {
    if (stale_) {
        const double ratio = devicePixelRatioF();
        QImage copy(child_->size() * ratio, QImage::Format_ARGB32_Premultiplied);
        copy.setDevicePixelRatio(ratio);
        copy.fill(Qt::transparent);
        // Leaving out DrawWindowBackground keeps the copy transparent wherever the child paints
        // nothing, so the glow follows its shape and not its rectangle.
        child_->render(&copy, QPoint(), QRegion(), QWidget::DrawChildren);
        // The sigmas are in logical pixels: 5 at a ratio of 2 becomes 10, which looks equally wide
        // on screen.
        glow_ = gaussianBlurred(copy, blurX_ * ratio, blurY_ * ratio);
        // Blurring builds new images that do not carry the ratio over, so it is set again.
        glow_.setDevicePixelRatio(ratio);
        stale_ = false;
    }
    QPainter painter(this);
    painter.setOpacity(opacity_);
    painter.drawImage(child_->pos(), glow_);
}

SvgImageIcon::SvgImageIcon(const QString& assetPath, std::optional<QSize> size, std::optional<QColor> color,
                           double opacity, QWidget* parent)
    : QWidget(parent), color_(std::move(color)), opacity_(opacity) {
    setObjectName(QStringLiteral("svgImageIcon"));
    // "assets/…" names a file of the application's assets folder; anything else is taken as is.
    QString path = assetPath;
    // 7 is the length of "assets/": "assets/icons/a.svg" looks up "icons/a.svg" in the folder.
    if (path.startsWith(QLatin1String("assets/"))) path = QDir(getAssetsPath()).filePath(path.mid(7));
    renderer_ = new QSvgRenderer(path, this);
    setFixedSize(size.value_or(QSize(24, 24)));
}

bool SvgImageIcon::isValid() const { return renderer_->isValid(); }

QImage SvgImageIcon::render(double ratio) const {
    // The image keeps a ratio of 1 here, so the drawing below counts in its real pixels;
    // paintEvent() sets the ratio afterwards.
    QImage image(size() * ratio, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    renderer_->render(&painter, QRectF(QPointF(0, 0), QSizeF(image.size())));
    // Keeps only the alpha of the drawing: the fill below replaces every colour in the file with
    // the tint.
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    painter.fillRect(image.rect(), color_.value_or(controlThemeData(this).iconColor));
    return image;
}

QImage SvgImageIcon::rendered() const { return render(1.0); }

void SvgImageIcon::paintEvent(QPaintEvent*) {
    if (!renderer_->isValid()) return;
    QImage image = render(devicePixelRatioF());
    image.setDevicePixelRatio(devicePixelRatioF());
    QPainter painter(this);
    painter.setOpacity(opacity_);
    painter.drawImage(QPointF(0, 0), image);
}

QAbstractButton* denseButton(QAbstractButton* button, DenseButtonStyle) {
    button->setProperty("halyxDense", true);
    // 18 plus 6 above and below makes the minimum height of 30 set next. This replaces a style
    // sheet set on the button itself before.
    button->setStyleSheet(QStringLiteral("padding: 6px 10px; min-height: 18px;"));
    button->setMinimumHeight(30);
    return button;
}

#include "moc_painted_views.cpp"
