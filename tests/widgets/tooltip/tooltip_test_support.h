/*
 * Sends made-up pointer events straight to a widget; sendEvent() returns after the widget has
 * handled them, so a test can check the result at once.
 */
#pragma once

// Pointer events for the tooltip tests (waiting: support/test_support.h).

#include <QApplication>
#include <QEnterEvent>
#include <QHoverEvent>
#include <QWidget>

namespace tooltip_test {

inline void enter(QWidget* widget, QPoint local) {
    QEnterEvent event(local, widget->mapTo(widget->window(), local), widget->mapToGlobal(local));
    QApplication::sendEvent(widget, &event);
}

// The old position equals the new one, so the event itself tells of no distance moved.
inline void hoverMove(QWidget* widget, QPoint local) {
    QHoverEvent event(QEvent::HoverMove, local, widget->mapToGlobal(local), local);
    QApplication::sendEvent(widget, &event);
}

inline void leave(QWidget* widget) {
    QEvent event(QEvent::Leave);
    QApplication::sendEvent(widget, &event);
}

}  // namespace tooltip_test
