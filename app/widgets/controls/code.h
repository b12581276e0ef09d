#pragma once

#include <QLabel>

// A piece of code or a formula: the text in a monospace font (Roboto Mono) at 14 pixels on the
// theme's surface-container colour, 4 inside left and right and 2 above and below, as narrow as
// its content. Plain text.
class Code final : public QLabel {
    Q_OBJECT

public:
    explicit Code(const QString& text, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};
