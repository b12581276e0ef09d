#pragma once

// Clicks and hovers as a user makes them: through the window, so that Qt finds the widget under
// the pointer itself (a widget that lies over another takes the click).

#include "support/test_support.h"

#include <QCoreApplication>
#include <QMouseEvent>
#include <QWidget>
#include <QWindow>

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
