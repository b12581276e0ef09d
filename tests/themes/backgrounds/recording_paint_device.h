/*
 * A QPainter opened on the device fetches its engine and sends it state changes and shapes. The
 * engine keeps the latest brush, pen and transform and stores them or their effect with each shape
 * it is handed. Shapes pile up over several painters until clear() is called, and count() goes by
 * what has gathered since then.
 */
#pragma once

// A paint device that records what is drawn on it instead of rasterising, so a test can count
// and inspect the shapes an effect paints.

#include <QBrush>
#include <QPaintDevice>
#include <QPaintEngine>
#include <QPen>
#include <QPainterPath>
#include <QPolygonF>
#include <QTransform>
#include <QRectF>

#include <algorithm>
#include <memory>
#include <vector>

struct RecordedShape {
    enum class Kind { ellipse, path, line, polygon, polyline };
    Kind kind;
    // Device coordinates.
    QRectF bounds;
    QBrush brush;
    QPen pen;
    // 0 for an ellipse, 2 for a line, the number of points for polygons and polylines. A path
    // counts its elements, where one cubic curve takes three besides the starting point.
    int pointCount = 0;
};

class RecordingPaintEngine final : public QPaintEngine {
public:
    // Claiming all features keeps QPainter from emulating what an engine lacks, so shapes arrive
    // as they were drawn. In return the engine has to apply the transform itself, as the draw
    // methods do.
    RecordingPaintEngine() : QPaintEngine(QPaintEngine::AllFeatures) {}

    bool begin(QPaintDevice*) override { return true; }
    bool end() override { return true; }
    Type type() const override { return QPaintEngine::User; }

    // Only the parts flagged as changed are taken over; the rest keeps its earlier value. Opacity
    // and clipping are not recorded.
    void updateState(const QPaintEngineState& state) override {
        if (state.state() & DirtyBrush) brush_ = state.brush();
        if (state.state() & DirtyPen) pen_ = state.pen();
        if (state.state() & DirtyTransform) transform_ = state.transform();
    }
    // The base class requires this method, but pixmaps leave no record.
    void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override {}
    void drawEllipse(const QRectF& rect) override {
        // Under a rotation this is the box around the rotated rectangle, which can be larger than
        // the ellipse. The pen's width is not included in the bounds.
        record(RecordedShape::Kind::ellipse, transform_.mapRect(rect), 0);
    }
    void drawPath(const QPainterPath& path) override {
        record(RecordedShape::Kind::path, transform_.map(path).boundingRect(), path.elementCount());
    }
    void drawLines(const QLineF* lines, int count) override {
        for (int i = 0; i < count; ++i) {
            const QLineF line = transform_.map(lines[i]);
            // Normalising keeps width and height from being negative: a line from (10, 5) to (2,
            // 9) gives x 2, y 5, width 8, height 4. Its direction is lost.
            record(RecordedShape::Kind::line, QRectF(line.p1(), line.p2()).normalized(), 2);
        }
    }
    void drawPolygon(const QPointF* points, int count, PolygonDrawMode mode) override {
        QPolygonF polygon;
        for (int i = 0; i < count; ++i) polygon << points[i];
        polygon = transform_.map(polygon);
        // The fill rules are not told apart; everything that is not an open polyline counts as a
        // polygon.
        record(mode == PolylineMode ? RecordedShape::Kind::polyline : RecordedShape::Kind::polygon,
               polygon.boundingRect(), count);
    }

    std::vector<RecordedShape> shapes;

private:
    void record(RecordedShape::Kind kind, const QRectF& bounds, int points) {
        shapes.push_back(RecordedShape{kind, bounds, brush_, pen_, points});
    }

    QBrush brush_;
    QPen pen_;
    QTransform transform_;
};

class RecordingPaintDevice final : public QPaintDevice {
public:
    RecordingPaintDevice(int width, int height) : width_(width), height_(height) {}
    ~RecordingPaintDevice() override = default;

    QPaintEngine* paintEngine() const override { return engine_.get(); }
    const std::vector<RecordedShape>& shapes() const { return engine_->shapes; }
    void clear() { engine_->shapes.clear(); }

    long count(RecordedShape::Kind kind) const {
        return std::count_if(shapes().begin(), shapes().end(), [kind](const RecordedShape& s) { return s.kind == kind; });
    }

protected:
    int metric(PaintDeviceMetric metric) const override {
        switch (metric) {
            case PdmWidth: return width_;
            case PdmHeight: return height_;
            // Millimetres at 96 dots per inch in whole numbers, from width × 25.4 / 96: 1280
            // pixels give 338.
            case PdmWidthMM: return width_ * 254 / 960;
            case PdmHeightMM: return height_ * 254 / 960;
            case PdmNumColors: return 0x7fffffff;
            case PdmDepth: return 32;
            case PdmDpiX:
            case PdmDpiY:
            case PdmPhysicalDpiX:
            case PdmPhysicalDpiY: return 96;
            // A ratio of 1 makes device coordinates equal to logical ones, so recorded bounds can
            // be compared with the sizes given to the effect.
            case PdmDevicePixelRatio: return 1;
            case PdmDevicePixelRatioScaled: return static_cast<int>(devicePixelRatioFScale());
        }
        return 0;
    }

private:
    int width_;
    int height_;
    // Held by pointer because paintEngine() is const yet has to hand out an engine that can be
    // changed. The list returned by shapes() lives only as long as this device.
    std::unique_ptr<RecordingPaintEngine> engine_ = std::make_unique<RecordingPaintEngine>();
};
