#pragma once

// Small helpers the tests of the layout views share.

#include "support/test_support.h"

#include <QApplication>
#include <QKeyEvent>
#include <QWidget>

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
    runUntil([&] { return QApplication::activeWindow() == &window; });
}
