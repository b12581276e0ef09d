#pragma once

// The app's icon wherever the app shows itself: a crest, the theme's image or the emblem,
// plain, in three bands or under the turning rainbow, as the user's icon choice and the theme
// say (halyx/shell/app_icon_picture.h).

#include "halyx/shell/app_icon_picture.h"

#include <QColor>
#include <QWidget>

#include <optional>

class ProviderContainer;
class QVariantAnimation;

class HalyxAppIcon final : public QWidget {
    Q_OBJECT

public:
    HalyxAppIcon(ProviderContainer& container, int width, int height, std::optional<QColor> color = std::nullopt,
                 std::optional<double> blurSigma = std::nullopt, QWidget* parent = nullptr);
    Q_DISABLE_COPY_MOVE(HalyxAppIcon)

    const AppIconPicture& picture() const { return picture_; }
    // Whether the rainbow turns now.
    bool isAnimating() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void setPicture(const AppIconPicture& picture, const QColor& primary);
    void followLifecycle();

    std::optional<QColor> color_;
    AppIconPicture picture_;
    QColor primary_;
    QVariantAnimation* animation_ = nullptr;  // made on first need
};
