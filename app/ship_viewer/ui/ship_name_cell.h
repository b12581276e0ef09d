#pragma once

// The ships grid's name cell: the ship's name cut with an ellipsis and, for a ship read from a
// ".skin" file, the skin badge right after it, both painted by this one widget. A grid builds a
// screen of these on every scroll step, so it has no layout and no child widgets; the pointer
// on the badge, or on a cut name, gets a bare stand-in child that carries the badge's hint or
// the whole name as a tooltip.

#include "widgets/tooltip/tooltip_stand_in.h"

#include <QWidget>

class ShipNameCell final : public QWidget {
    Q_OBJECT

public:
    ShipNameCell(QString name, bool isSkin, QWidget* parent = nullptr);
    Q_DISABLE_COPY_MOVE(ShipNameCell)

    const QString& name() const { return name_; }
    bool showsSkinBadge() const { return isSkin_; }
    // Where the name and the badge are drawn; the badge's is empty for a ship that is no skin.
    QRect nameRect() const;
    QRect badgeRect() const;
    // The stand-in under the pointer, if any.
    QWidget* hoverStandIn() const { return standIn_.widget(); }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    enum class Part { none, name, badge };
    void offerStandIn(const QPoint& at);
    void dropStandIn();

    QString name_;
    bool isSkin_;
    TooltipStandIn standIn_;
    Part standInPart_ = Part::none;
};
