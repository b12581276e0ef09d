#pragma once

#include <QColor>
#include <QToolButton>

#include <optional>

// A labelled page button of the full top bar: the icon above the label, transparent, square.
// Selected, it is drawn in the given selected colour (the theme's primary without one);
// otherwise in on-surface at 80 % opacity. With `rainbowMark` the selected button also gets
// the rainbow accent's background and bar.
class TabButton final : public QToolButton {
    Q_OBJECT

public:
    TabButton(const QString& label, const QString& glyph, QColor primary, QColor onSurface,
              std::optional<QColor> selectedColor = std::nullopt, bool rainbowMark = false, QWidget* parent = nullptr);

    void setSelected(bool selected);
    bool isSelected() const { return selected_; }
    // The colour of the icon and label now.
    QColor foregroundColor() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void restyle();

    QString glyph_;
    QColor primary_;
    QColor onSurface_;
    std::optional<QColor> selectedColor_;
    bool rainbowMark_ = false;
    bool selected_ = false;
};
