#pragma once

// Small helpers the tests of the layout views share.

#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QWidget>

#include <chrono>

// Runs the event loop until `condition` holds or `limit` passes; whether it held.
template <class Condition>
bool layoutPumpUntil(Condition condition, std::chrono::milliseconds limit = std::chrono::seconds(5)) {
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        if (timer.elapsed() > limit.count()) return false;
        QApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}

// Presses a key where the keyboard focus is, as a user would (unhandled keys go up to the
// parents); whether some widget took it.
inline bool layoutPressKey(Qt::Key key) {
    QWidget* target = QApplication::focusWidget();
    if (!target) return false;
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(target, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier);
    QApplication::sendEvent(target, &release);
    return press.isAccepted();
}

// Shows `window` as the active window, so that keyboard focus works offscreen.
inline void layoutActivate(QWidget& window) {
    window.show();
    QApplication::setActiveWindow(&window);
    layoutPumpUntil([&] { return QApplication::activeWindow() == &window; });
}
