#pragma once

// The coloured title strip of a mod's hover card: the content row framed in the colours of the
// mod's icon (a dark theme made from the icon's palette), or in the current theme's low surface
// container while the icon has no palette. Open on the right, rounded only at the top.

#include "themes/theme_conversion.h"

#include <QWidget>

#include <optional>

class ProviderContainer;
struct ColorPalette;

class ModTooltipFancyTitleHeader final : public QWidget {
    Q_OBJECT

public:
    // `container` gives the current theme; none: the nearest tooltip wrapper's, else the
    // application palette's.
    ModTooltipFancyTitleHeader(const std::optional<QString>& iconPath, QWidget* content,
                               ProviderContainer* container = nullptr, QWidget* parent = nullptr);
    Q_DISABLE_COPY_MOVE(ModTooltipFancyTitleHeader)

    // A new icon makes a new palette.
    void setIconPath(const std::optional<QString>& iconPath);

    QWidget* content() const { return content_; }
    bool hasPalette() const { return paletteTheme_.has_value(); }
    QColor backgroundColor() const;
    QColor borderColor() const;
    // The colour the content's text is drawn in.
    QColor textColor() const;

signals:
    // The icon's palette was looked for (found or not); always from the event loop, never
    // inside the call that asked.
    void paletteGenerated();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void generatePalette();
    void applyPalette(quint64 generation, const std::optional<ColorPalette>& palette);
    void applyColors();
    HalyxThemeData currentTheme() const;

    std::optional<QString> iconPath_;
    QWidget* content_;
    ProviderContainer* container_;
    std::optional<HalyxThemeData> paletteTheme_;
    quint64 generation_ = 0;
};
