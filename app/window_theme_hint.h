#pragma once

// The main window follows the system's dark mode: its frame, which the window manager draws,
// is asked to be dark while the system prefers dark and light otherwise, and again whenever
// that preference changes.

#include <QDBusConnection>

#include <functional>

class QWidget;

void followSystemDarkMode(QWidget* window);

// What the follower takes from the machine, given apart for tests: the bus, which it connects
// to on a worker, and the request for the frame's variant.
struct DarkModeFollowerParts {
    std::function<QDBusConnection()> bus;
    std::function<void(QWidget* window, bool dark)> askFrame;
};

void followSystemDarkMode(QWidget* window, DarkModeFollowerParts parts);
