/*
 * Draws dashed outlines, blurs images and paints a rounded frame with a coloured glow. The dashed
 * painter builds a path from its shape and strokes it with a pattern converted to Qt's units. For
 * the glow, a pen with a turning gradient strokes the frame into a separate image, the image is
 * blurred in two passes, and the result goes under a thin sharp line drawn with the same gradient.
 * The blur relies on premultiplied 32-bit pixels, which gaussianBlurred() ensures by converting
 * first. The caller's painter is saved and restored around the drawing.
 */
#include "widgets/controls/painters.h"

#include <QConicalGradient>
#include <QPainter>
#include <QPen>
#include <QtMath>

#include <algorithm>
#include <cmath>
#include <vector>

QPainterPath DashedPainter::outline(QSizeF size) const {
    const QRectF area(inset.left(), inset.top(), size.width() - inset.left() - inset.right(),
                      size.height() - inset.top() - inset.bottom());
    QPainterPath path;
    switch (borderType) {
        case BorderType::Circle: {
            // The largest square that fits, centred: in an area of 100 by 60 the side is 60, the
            // square starts 20 from the left and the radius is 30.
            const double side = std::min(area.width(), area.height());
            const QRectF square(area.left() + (area.width() - side) / 2, area.top() + (area.height() - side) / 2, side,
                                side);
            path.addRoundedRect(square, side / 2, side / 2);
            break;
        }
        case BorderType::RRect: path.addRoundedRect(area, radius, radius); break;
        case BorderType::Rect: path.addRect(area); break;
        case BorderType::Oval: path.addEllipse(area); break;
    }
    return path;
}

void DashedPainter::paint(QPainter& painter, QSizeF size) const {
    // An empty pattern draws nothing rather than a solid line, and a width of 0 would be divided
    // by below.
    if (dashPattern.isEmpty() || strokeWidth <= 0) return;
    QPen pen(color);
    pen.setWidthF(strokeWidth);
    pen.setCapStyle(strokeCap);
    // Qt measures dash patterns in pen widths.
    QList<qreal> pattern;
    // A dash of 6 with a pen 2 wide becomes 3. Negative lengths count as 0.
    for (double length : dashPattern) pattern << std::max(length, 0.0) / strokeWidth;
    // Qt expects pairs of dash and gap. Doubling 5, 3, 2 gives 5 on, 3 off, 2 on, 5 off, 3 on, 2
    // off.
    if (pattern.size() % 2 == 1) pattern += pattern;  // an odd pattern repeats on and off alternately
    pen.setDashPattern(pattern);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(outline(size));
    painter.restore();
}

QList<QColor> glowColors() {
    // The first and last colours are equal, so the gradient closes without a visible seam.
    return {QColor::fromRgba(0xFFFF6B6B), QColor::fromRgba(0xFFFFD93D), QColor::fromRgba(0xFF6BCB77),
            QColor::fromRgba(0xFF4D96FF), QColor::fromRgba(0xFFBB6BFF), QColor::fromRgba(0xFFFF6B6B)};
}

namespace {

QPen glowPen(QSizeF size, double angle, double width) {
    // A conical gradient runs counter-clockwise from its angle; the sweep turns clockwise from
    // the right, so the stops are laid out in reverse.
    QConicalGradient gradient(QPointF(size.width() / 2, size.height() / 2), -qRadiansToDegrees(angle));
    const QList<QColor> colors = glowColors();
    for (qsizetype i = 0; i < colors.size(); ++i) {
        // Six colours lie 0.2 apart: the first at 1.0, the second at 0.8, the last at 0. The stop
        // at 0.8 is 288 degrees counter-clockwise, which is 72 clockwise.
        gradient.setColorAt(1.0 - double(i) / double(colors.size() - 1), colors.at(i));
    }
    QPen pen(QBrush(gradient), width);
    pen.setJoinStyle(Qt::RoundJoin);
    return pen;
}

std::vector<float> gaussianKernel(double sigma) {
    // Beyond three sigmas the weights are negligible. A sigma of 3 reaches 9 to each side, making
    // 19 weights. Sigma must be above 0, which blurPass() checks before calling.
    const int reach = std::max(1, int(std::ceil(sigma * 3)));
    std::vector<float> kernel(std::size_t(reach * 2 + 1));
    double sum = 0;
    for (int i = -reach; i <= reach; ++i) {
        const double value = std::exp(-(i * i) / (2 * sigma * sigma));
        kernel[std::size_t(i + reach)] = float(value);
        sum += value;
    }
    // Scaled to a sum of 1, so that an evenly coloured area keeps its brightness.
    for (float& value : kernel) value = float(value / sum);
    return kernel;
}

// One pass along rows (horizontal) or columns, edges treated as transparent.
QImage blurPass(const QImage& source, double sigma, bool horizontal) {
    // An axis without blur passes its image through, so one direction can be blurred alone.
    if (sigma <= 0) return source;
    const std::vector<float> kernel = gaussianKernel(sigma);
    const int reach = int(kernel.size() / 2);
    QImage target(source.size(), QImage::Format_ARGB32_Premultiplied);
    const int width = source.width();
    const int height = source.height();
    for (int y = 0; y < height; ++y) {
        auto* out = reinterpret_cast<QRgb*>(target.scanLine(y));
        for (int x = 0; x < width; ++x) {
            float channels[4] = {0, 0, 0, 0};
            for (int k = -reach; k <= reach; ++k) {
                const int sx = horizontal ? x + k : x;
                const int sy = horizontal ? y : y + k;
                if (sx < 0 || sy < 0 || sx >= width || sy >= height) continue;
                const QRgb pixel = reinterpret_cast<const QRgb*>(source.constScanLine(sy))[sx];
                const float weight = kernel[std::size_t(k + reach)];
                // The colours are premultiplied, so they can be averaged like the alpha: a
                // transparent pixel adds nothing and cannot bleed its colour into the edge.
                channels[0] += weight * float(qAlpha(pixel));
                channels[1] += weight * float(qRed(pixel));
                channels[2] += weight * float(qGreen(pixel));
                channels[3] += weight * float(qBlue(pixel));
            }
            auto clampChannel = [](float value) { return std::clamp(int(std::lround(value)), 0, 255); };
            const int alpha = clampChannel(channels[0]);
            // No premultiplied colour may exceed its alpha. The four sums are rounded separately,
            // so the limit is enforced here.
            out[x] = qRgba(std::min(clampChannel(channels[1]), alpha), std::min(clampChannel(channels[2]), alpha),
                           std::min(clampChannel(channels[3]), alpha), alpha);
        }
    }
    return target;
}

}  // namespace

QImage gaussianBlurred(const QImage& image, double sigmaX, double sigmaY) {
    const QImage source = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    // A Gaussian splits into a row pass and a column pass with the same result as a square kernel.
    // At a sigma of 3 that is 38 samples for a pixel instead of 361.
    return blurPass(blurPass(source, sigmaX, true), sigmaY, false);
}

void paintRoundedRectGlow(QPainter& painter, QSizeF size, double angle, double radius) {
    if (size.isEmpty()) return;
    QPainterPath frame;
    frame.addRoundedRect(QRectF(QPointF(0, 0), size), radius, radius);

    // The glow is drawn into an image with room for the blur, then laid under the sharp line.
    constexpr double glowWidth = 3;
    constexpr double glowSigma = 3;
    // 3 * 3 + 3 = 12: the blur reaches 9 and the stroke lies 1.5 outside the frame, so the glow is
    // not cut off at the image's edge.
    const int margin = int(std::ceil(glowSigma * 3 + glowWidth));
    const qreal scale = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    // Sized in device pixels: a frame of 100 by 40 at a scale of 2 needs 124 by 64 logical, so 248
    // by 128 real ones.
    QImage glow((QSizeF(size.width() + 2 * margin, size.height() + 2 * margin) * scale).toSize(),
                QImage::Format_ARGB32_Premultiplied);
    glow.setDevicePixelRatio(scale);
    glow.fill(Qt::transparent);
    {
        QPainter glowPainter(&glow);
        glowPainter.setRenderHint(QPainter::Antialiasing);
        // Moves the origin to the frame's corner, so the path and the gradient's centre need no
        // offset of their own. Drawing the image at minus the margin below undoes the shift.
        glowPainter.translate(margin, margin);
        glowPainter.setPen(glowPen(size, angle, glowWidth));
        glowPainter.drawPath(frame);
    }
    // The sigma is scaled too, since the blur counts real pixels; otherwise the glow would look
    // narrower on dense screens.
    QImage blurred = gaussianBlurred(glow, glowSigma * scale, glowSigma * scale);
    blurred.setDevicePixelRatio(scale);

    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.drawImage(QPointF(-margin, -margin), blurred);
    painter.setPen(glowPen(size, angle, 1.5));
    // A brush left set by the caller would fill the inside of the frame.
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(frame);
    painter.restore();
}
