#pragma once

// The small "Skin" mark after the name of a ship read from a ".skin" file, with a tooltip that
// says what a skin is. The ships grid's name cell and the codex's list rows show it.

#include <QWidget>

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
