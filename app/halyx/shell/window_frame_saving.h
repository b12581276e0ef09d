#pragma once

// Keeping the saved window frame in step with the window: the frame goes into the settings
// when a move or resize has ended and on every change of the window's state, never during a
// drag, and not at all in the first 500 ms (the restore at start would otherwise save itself).

#include "halyx/settings/settings.h"
#include "halyx/shell/window_frame_geometry.h"

#include <QList>
#include <QObject>
#include <QRectF>
#include <QTimer>

#include <qcoro/qcorotask.h>

#include <chrono>

class ProviderContainer;

// The settings with the frame stored: a maximised window stores only that it is maximised and
// keeps the earlier frame (the frame to return to).
Settings applyWindowFrame(const Settings& settings, const QRectF& bounds, bool maximized);

// What the window manager tells of the window (logical pixels).
class WindowQueries {
public:
    virtual ~WindowQueries() = default;
    virtual QRectF bounds() = 0;
    virtual bool isMaximized() = 0;
    virtual bool isMinimized() = 0;
    virtual QList<DisplayInfo> displays() = 0;
};

class WindowFrameSaver final : public QObject {
public:
    static constexpr std::chrono::milliseconds savingDelay{500};

    WindowFrameSaver(ProviderContainer& container, WindowQueries& window, QObject* parent = nullptr,
                     std::chrono::milliseconds enableAfter = savingDelay);
    Q_DISABLE_COPY_MOVE(WindowFrameSaver)

    // One event of the window manager: "focus", "blur", "move", "resize", "moved", "resized",
    // "maximize", "unmaximize", "minimize", "restore", "close", ... Focus and blur set
    // isWindowFocused; every event but those four saves the frame (not waited for).
    void onWindowEvent(const QString& name);

    // Stores the current frame when saving is on and the frame is worth it.
    QCoro::Task<> saveWindowPosition();

    bool isSavingEnabled() const { return savingEnabled_; }

private:
    ProviderContainer& container_;
    WindowQueries& window_;
    bool savingEnabled_ = false;
};
