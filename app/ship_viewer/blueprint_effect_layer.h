#pragma once

// One additive pass of the blueprint's effects (engine glow, shields): drawn by the mesh
// rasteriser into an image of its own, then added onto the picture. Only the area a pass drew
// into is added and later cleared, so a few engines in a large view cost what they cover; a
// soft pass may be drawn at a fraction of the picture's resolution and scaled up as it is added.

#include <QImage>
#include <QRect>
#include <QSize>
#include <QTransform>

class QPainter;

// The resolution of the glow behind the hull: its contrail particles are soft blobs, which a
// layer of half the picture's resolution, scaled up, draws alike at a quarter of the pixels.
inline constexpr double behindHullGlowScale = 0.5;

class BlueprintEffectLayer {
public:
    // The image this frame's pass is drawn into, for a picture of `picturePixels` device pixels,
    // at `scale` of their resolution (1: full, 0.5: half); what the last pass drew is cleared.
    QImage& begin(QSize picturePixels, double scale = 1);
    // Grows with what the pass draws (the painters' `touched`), in layer pixels.
    QRect* touched() { return &touched_; }
    // The picture's device pixels to the layer's.
    QTransform toLayer() const { return QTransform::fromScale(scale_, scale_); }
    // Adds the pass onto `painter`'s device, whose pixel ratio is `devicePixelRatio`.
    void addOnto(QPainter& painter, qreal devicePixelRatio);
    const QImage& image() const { return image_; }

private:
    QImage image_;
    QRect touched_;
    QRect drawn_;  // not yet cleared
    double scale_ = 1;
};
