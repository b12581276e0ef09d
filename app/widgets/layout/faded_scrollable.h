#pragma once

#include "utils/faded_scroll_gradient.h"

#include <QScrollArea>

class QGraphicsOpacityEffect;

// A scroll area whose content fades out towards each edge beyond which more content lies. The
// fade is an opacity mask over the viewport alone, so a long list costs one viewport-sized
// image per paint while it can scroll, and nothing at all while its content fits.
class FadedScrollable final : public QScrollArea {
    Q_OBJECT

public:
    explicit FadedScrollable(QWidget* parent = nullptr);
    Q_DISABLE_COPY_MOVE(FadedScrollable)

    // Sets the content (QScrollArea's, without the background it would give the content).
    void setWidget(QWidget* widget);

    // How far the view is scrolled along its scrolling axis, as the fades see it.
    ScrollFadeState fadeState() const { return state_; }
    Qt::Orientation fadeAxis() const { return axis_; }
    // The mask's stops in force; empty while nothing fades.
    QList<ScrollFadeStop> fadeStops() const { return scrollFadeStops(state_); }

private:
    void updateFade();

    QGraphicsOpacityEffect* fade_ = nullptr;
    ScrollFadeState state_;
    Qt::Orientation axis_ = Qt::Vertical;
};
