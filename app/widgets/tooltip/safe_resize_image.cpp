/*
 * Starts decoding on construction and paints the result centred once it arrives. Until then, or
 * when no picture came out, the size hint is 0x0 and nothing is drawn.
 */
#include "widgets/tooltip/safe_resize_image.h"

#include "utils/files/decoded_image_cache.h"

#include <QPainter>

QString SafeResizeImageKey::toString() const {
    return QStringLiteral("SafeResizeImageKey(%1, %2x%3)").arg(path).arg(maxWidth).arg(maxHeight);
}

SafeResizeImage::SafeResizeImage(const QString& path, int maxWidth, int maxHeight, QWidget* parent)
    : QWidget(parent), key_{path, maxWidth, maxHeight} {
    setObjectName(QStringLiteral("safeResizeImage"));
    // With `this` as the context, the continuation runs on the widget's thread and is dropped if
    // the widget is destroyed first.
    loadDecodedImage(path, QSize(maxWidth, maxHeight)).then(this, [this](const DecodedImage& image) {
        if (image) image_ = *image;
        finished_ = true;
        updateGeometry();
        update();
        emit finished();
    });
}

QSize SafeResizeImage::sizeHint() const { return image_.isNull() ? QSize(0, 0) : image_.size(); }

void SafeResizeImage::paintEvent(QPaintEvent*) {
    if (image_.isNull()) return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // A 400x200 picture in a 100x100 widget becomes 100x50, drawn from y = 25.
    const QSize fitted = image_.size().scaled(size(), Qt::KeepAspectRatio);
    const QRect target(QPoint((width() - fitted.width()) / 2, (height() - fitted.height()) / 2), fitted);
    painter.drawImage(target, image_);
}

#include "moc_safe_resize_image.cpp"
