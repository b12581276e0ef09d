#pragma once

#include <QWidget>

// A chain-link icon, drawn rather than taken from a font: no installed font has the link
// emoji. Square, `size` logical pixels, in the palette's text colour.
class LinkIcon final : public QWidget {
    Q_OBJECT

public:
    explicit LinkIcon(int size, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};
