#pragma once

// Pointer events and waiting for the tooltip tests.

#include <QApplication>
#include <QElapsedTimer>
#include <QEnterEvent>
#include <QHoverEvent>
#include <QWidget>

#include <chrono>

namespace tooltip_test {

inline void enter(QWidget* widget, QPoint local) {
    QEnterEvent event(local, widget->mapTo(widget->window(), local), widget->mapToGlobal(local));
    QApplication::sendEvent(widget, &event);
}

inline void hoverMove(QWidget* widget, QPoint local) {
    QHoverEvent event(QEvent::HoverMove, local, widget->mapToGlobal(local), local);
    QApplication::sendEvent(widget, &event);
}

inline void leave(QWidget* widget) {
    QEvent event(QEvent::Leave);
    QApplication::sendEvent(widget, &event);
}

template <class Condition>
bool waitUntil(Condition condition, std::chrono::milliseconds limit = std::chrono::seconds(5)) {
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        if (timer.elapsed() > limit.count()) return false;
        QApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

}  // namespace tooltip_test
