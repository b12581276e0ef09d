#pragma once

#include <QWidget>

class QToolButton;
class QVariantAnimation;

// The entry to the assistant: a sparkle inside a slowly turning rainbow ring that turns faster
// and glows stronger under the pointer. Pressing it opens the assistant's dialog.
class ChatbotButton final : public QWidget {
    Q_OBJECT

public:
    // `iconSize`: 16 in the sidebar, 18 in the full top bar.
    explicit ChatbotButton(int iconSize, QWidget* parent = nullptr);

    QToolButton* button() const { return button_; }
    // Milliseconds per turn of the ring: 8000 at rest, 3000 under the pointer.
    int turnDuration() const;
    double hoverAmount() const { return hover_; }

    // The ring's colours; the last closes the sweep without a seam.
    static const QList<QColor>& ringColors();

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void onHoverChanged(bool hovering);

    QToolButton* button_ = nullptr;
    QVariantAnimation* rotation_ = nullptr;
    QVariantAnimation* hoverAnimation_ = nullptr;
    double turn_ = 0;
    double hover_ = 0;
};
