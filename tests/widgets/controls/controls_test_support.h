#pragma once

// Clicks and hovers as a user makes them: through the window, so that Qt finds the widget under
// the pointer itself (a widget that lies over another takes the click).

#include "support/test_support.h"
#include "utils/state/provider_container.h"
#include "widgets/controls/app_root.h"

#include <QCoreApplication>
#include <QImage>
#include <QMouseEvent>
#include <QWidget>
#include <QWindow>

// A window as the application's root over a test's container: the controls in it draw in that
// container's theme, and follow it when it changes.
class ControlsTestRoot final : public AppRoot {
public:
    explicit ControlsTestRoot(ProviderContainer& container) : container_(container) {}
    ProviderContainer& container() const override { return container_; }
    QCoro::Task<> softRestart() override { co_return; }

private:
    ProviderContainer& container_;
};

// The colour an icon was drawn in: its most opaque pixel's, without the alpha.
inline QColor controlsIconInk(const QImage& icon) {
    QColor ink;
    for (int y = 0; y < icon.height(); ++y) {
        for (int x = 0; x < icon.width(); ++x) {
            const QColor pixel = icon.pixelColor(x, y);
            if (!ink.isValid() || pixel.alpha() > ink.alpha()) ink = pixel;
        }
    }
    if (ink.isValid()) ink.setAlpha(255);
    return ink;
}

inline bool controlsShowWindow(QWidget& window) {
    window.show();
    return runUntil([&] { return window.windowHandle() && window.windowHandle()->isExposed(); });
}

inline void controlsMouseEvent(QWidget* window, QEvent::Type type, QPoint at, Qt::MouseButtons buttons) {
    QWindow* handle = window->windowHandle();
    QMouseEvent event(type, QPointF(at), QPointF(at), QPointF(handle->mapToGlobal(at)),
                      type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, buttons, Qt::NoModifier);
    QCoreApplication::sendEvent(handle, &event);
}

// Clicks at the centre of `target` (or at `offset` inside it).
inline void controlsClick(QWidget* target, std::optional<QPoint> offset = std::nullopt) {
    QWidget* window = target->window();
    const QPoint at = target->mapTo(window, offset.value_or(target->rect().center()));
    controlsMouseEvent(window, QEvent::MouseMove, at, Qt::NoButton);
    controlsMouseEvent(window, QEvent::MouseButtonPress, at, Qt::LeftButton);
    controlsMouseEvent(window, QEvent::MouseButtonRelease, at, Qt::NoButton);
    QCoreApplication::processEvents();
}

inline void controlsHover(QWidget* target) {
    QWidget* window = target->window();
    controlsMouseEvent(window, QEvent::MouseMove, target->mapTo(window, target->rect().center()), Qt::NoButton);
    QCoreApplication::processEvents();
}
