#pragma once

#include <QWidget>

// A row that reacts as a whole: a left click released inside it calls tapped(); while hovered or
// pressed it shows the ink feedback of a rounded (radius 6) surface, unless that is switched off.
// Tab reaches it (a click leaves the focus where it was); Space or Enter taps it, and a frame in
// the theme's primary colour shows that it has the focus.
class TappableRow : public QWidget {
    Q_OBJECT

public:
    explicit TappableRow(QWidget* parent = nullptr);

    bool isHovered() const { return hovered_; }

protected:
    virtual void tapped() = 0;
    void setShowsFeedback(bool shows) { showsFeedback_ = shows; }

    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    bool hovered_ = false;
    bool pressed_ = false;
    bool showsFeedback_ = true;
};
