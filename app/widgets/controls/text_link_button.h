#pragma once

#include <QAbstractButton>
#include <QColor>

#include <optional>

class QVariantAnimation;

// A text that reads as a link: underlined, in its colour (the theme's primary colour when none
// is given), on a rounded background that fades in while hovered. A click emits clicked().
class TextLinkButton final : public QAbstractButton {
    Q_OBJECT

public:
    explicit TextLinkButton(const QString& text, std::optional<QColor> color = std::nullopt, QWidget* parent = nullptr);

    bool isHovered() const { return hovered_; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    std::optional<QColor> color_;
    QVariantAnimation* hover_;
    bool hovered_ = false;
};
