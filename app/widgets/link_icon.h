#pragma once

#include <QWidget>

// A chain-link icon (the icon source's "link", not the emoji, which no installed font has).
// Square, `size` logical pixels, in the palette's text colour.
class LinkIcon final : public QWidget {
    Q_OBJECT

public:
    explicit LinkIcon(int size, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};
