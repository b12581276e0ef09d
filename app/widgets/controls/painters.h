#pragma once

// The shared painters: dashed outlines, the turning rainbow glow of a rounded frame, and a
// Gaussian blur for glows. Pure painting on a QPainter, so lists can use them without widgets.

#include <QColor>
#include <QImage>
#include <QList>
#include <QMarginsF>
#include <QPainterPath>
#include <QSizeF>

class QPainter;

// The shapes a dashed outline can take, in this order.
enum class BorderType { Circle, RRect, Rect, Oval };

struct DashedPainter {
    double strokeWidth = 2;
    // Lengths on and off along the outline, repeated; starts with a dash at the outline's start.
    QList<double> dashPattern{3, 1};
    QColor color = Qt::black;
    BorderType borderType = BorderType::Rect;
    double radius = 0;
    Qt::PenCapStyle strokeCap = Qt::FlatCap;
    QMarginsF inset;

    bool operator==(const DashedPainter&) const = default;

    // The outline of an area of `size` (after the inset), in the area's coordinates.
    QPainterPath outline(QSizeF size) const;
    // Strokes the dashes of the outline of an area of `size`, anti-aliased.
    void paint(QPainter& painter, QSizeF size) const;
    // A repaint is needed only when the colour changes.
    bool shouldRepaint(const DashedPainter& old) const { return old.color != color; }
};

// The rainbow of the glowing frame, once round.
QList<QColor> glowColors();

// The glow of an animated gradient border: the rounded rectangle of `size` with corners of
// `radius`, stroked with a sweep gradient of glowColors() turned by `angle` (radians), first 3
// wide through a Gaussian blur of sigma 3, then 1.5 wide and sharp.
void paintRoundedRectGlow(QPainter& painter, QSizeF size, double angle, double radius);

// `image` blurred with a Gaussian of the two sigmas (pixels), same size, premultiplied ARGB.
QImage gaussianBlurred(const QImage& image, double sigmaX, double sigmaY);
