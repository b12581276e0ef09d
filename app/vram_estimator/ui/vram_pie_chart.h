#pragma once

// The scanned mods with more than 0 bytes as a ring of slices, each in a colour of its own that
// stays the same between runs and follows the theme's primary colour. A slice's badge shows the
// mod's heaviest images on hover; a click on a slice offers a rescan of that mod.

#include "vram_estimator/vram_page_model.h"

#include <QWidget>

class ProviderContainer;

class VramPieChart final : public QWidget {
public:
    explicit VramPieChart(ProviderContainer& container, QWidget* parent = nullptr);

    void setMods(QList<VramModPtr> mods);
    const QList<VramModPtr>& visibleMods() const { return visible_; }
    // The slices' colours, in order.
    QList<QColor> sliceColors() const;
    // The index of the slice under `point` (widget coordinates), or -1.
    int sliceAt(QPointF point) const;
    // Where the middle of a slice lies on the ring.
    QPointF sliceMiddle(int index) const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QRectF pieRect() const;
    void placeBadges();
    void showSliceMenu(int index, QPoint windowPosition);

    ProviderContainer& container_;
    QList<VramModPtr> visible_;
    QList<double> starts_;
    QList<double> spans_;
    QList<QWidget*> badges_;
    QList<QColor> colors_;
};
