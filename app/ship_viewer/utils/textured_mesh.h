#pragma once

// Textured triangles with colours at their corners, drawn into an image. QPainter has no such
// primitive, and the blueprint's flames, contrail ribbons and shields are meshes whose corner
// colours fade the texture out; this small rasteriser draws them offscreen.

#include <QColor>
#include <QImage>
#include <QPointF>
#include <QRect>
#include <QTransform>

#include <vector>

struct MeshVertex {
    QPointF position;  // before the transform
    QPointF texCoord;  // in texture pixels
    QColor color;      // multiplies the texture
};

enum class MeshBlend { plus, sourceOver };
enum class MeshWrap { clamp, repeat };

// Draws into `target` (premultiplied ARGB32) the triangles of a strip (every three consecutive
// vertices) or of a fan (the first vertex with each next pair). Each pixel is the texture at the
// interpolated coordinate times the interpolated colour; `wrapX` says how coordinates beyond the
// texture's width are read (across its height they are always clamped). `touched`, when given,
// grows to hold every pixel the triangles may have changed.
void drawTriangleStrip(QImage& target, const QTransform& transform, const QImage& texture, MeshWrap wrapX,
                       const std::vector<MeshVertex>& vertices, MeshBlend blend, QRect* touched = nullptr);
void drawTriangleFan(QImage& target, const QTransform& transform, const QImage& texture, MeshWrap wrapX,
                     const std::vector<MeshVertex>& vertices, MeshBlend blend, QRect* touched = nullptr);
