#pragma once

// The small "Skin" mark after the name of a ship read from a ".skin" file, with a tooltip that
// says what a skin is. Views show it as this widget; the ships grid's name cell paints the same
// mark itself through the functions below.

#include <QWidget>

class QPainter;

QString shipSkinBadgeText();
QString shipSkinBadgeTooltip();
// The mark's size in the font of `context`.
QSize shipSkinBadgeSize(const QWidget* context);
// Paints the mark filling `area`, in the theme of `context`.
void paintShipSkinBadge(QPainter& painter, const QRect& area, const QWidget* context);

class ShipSkinBadge final : public QWidget {
    Q_OBJECT

public:
    explicit ShipSkinBadge(QWidget* parent = nullptr);
    Q_DISABLE_COPY_MOVE(ShipSkinBadge)

    QString text() const;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;
};
