#pragma once

#include "themes/backgrounds/glitter_appearance.h"
#include "themes/backgrounds/glitter_background_state.h"
#include "themes/theme_modifiers.h"

#include <QWidget>

class ProviderContainer;

// Hosts an animated background behind its content (the sidebar, a top bar, a tooltip frame).
// The content fills the view and is drawn on top, unchanged; the animation itself lives in
// GlitterBackgroundState. The owner hands in the appearance worked out by glitterAppearance
// for this view's place, and again whenever the modifiers or the theme change.
class GlitterBackground final : public QWidget {
    Q_OBJECT

public:
    // `speed`: 0.25 in the top bars and tooltip frames, 0.15 in the sidebar. The animation runs
    // while `container`'s app lifecycle state is resumed.
    GlitterBackground(QWidget* content, double speed, GlitterLocation location, ProviderContainer& container,
                      QWidget* parent = nullptr);
    ~GlitterBackground() override;
    Q_DISABLE_COPY_MOVE(GlitterBackground)

    void setAppearance(const GlitterAppearance& appearance);
    const GlitterAppearance& appearance() const { return appearance_; }
    GlitterLocation location() const { return location_; }
    QWidget* content() const { return content_; }
    // For a background made before its content, so that the content can be made inside it: a
    // widget moved into a shown window's tree styles its whole subtree again.
    void setContent(QWidget* content);
    GlitterBackgroundState& animation() { return animation_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void followVisibility();

    QWidget* content_;
    GlitterLocation location_;
    GlitterAppearance appearance_;
    GlitterBackgroundState animation_;
};
