/*
 * Turns window manager events into updates of the saved window frame. An event enters through
 * onWindowEvent, which starts saveWindowPosition; that reads the window through WindowQueries,
 * drops what should not be stored, and hands the settings notifier a function built on
 * applyWindowFrame. Until the constructor's timer has fired, savingEnabled_ makes each save return
 * at once, while focus tracking already works.
 */
#include "halyx/shell/window_frame_saving.h"

#include "halyx/settings/app_settings_notifier.h"
#include "halyx/app_state.h"
#include "utils/logging.h"

namespace {

QString describe(const QRectF& rect) {
    return QStringLiteral("Rect.fromLTWH(%1, %2, %3, %4)").arg(rect.left()).arg(rect.top()).arg(rect.width()).arg(rect.height());
}

}  // namespace

Settings applyWindowFrame(const Settings& settings, const QRectF& bounds, bool maximized) {
    Settings result = settings;
    if (maximized) {
        result.isMaximized = true;
        return result;
    }
    result.windowXPos = bounds.left();
    result.windowYPos = bounds.top();
    result.windowWidth = bounds.width();
    result.windowHeight = bounds.height();
    result.isMaximized = false;
    return result;
}

WindowFrameSaver::WindowFrameSaver(ProviderContainer& container, WindowQueries& window, QObject* parent,
                                   std::chrono::milliseconds enableAfter)
    : QObject(parent), container_(container), window_(window) {
    // The timer belongs to this object: a saver discarded earlier never turns on.
    QTimer::singleShot(enableAfter, this, [this] { savingEnabled_ = true; });
}

void WindowFrameSaver::onWindowEvent(const QString& name) {
    static const QStringList ignored{QStringLiteral("blur"), QStringLiteral("focus"), QStringLiteral("move"),
                                     QStringLiteral("resize")};
    // Nobody awaits this task, so saveWindowPosition has to catch and log its own failures.
    if (!ignored.contains(name)) auto saving = saveWindowPosition();
    if (name == QLatin1String("focus")) container_.notifier(AppState::isWindowFocused).set(true);
    if (name == QLatin1String("blur")) container_.notifier(AppState::isWindowFocused).set(false);
}

QCoro::Task<> WindowFrameSaver::saveWindowPosition() {
    if (!savingEnabled_) co_return;
    try {
        const QRectF bounds = window_.bounds();
        const bool maximized = window_.isMaximized();
        // A minimised window changes nothing in the settings, so the frame and the maximised flag
        // from before remain for the next start.
        if (window_.isMinimized()) co_return;
        // A maximised window skips the size check because applyWindowFrame does not use its
        // bounds.
        if (!maximized && !isWindowFrameWorthSaving(bounds, window_.displays())) {
            Fimber::w(QStringLiteral("Ignoring bad window bounds from the OS: ") + describe(bounds));
            co_return;
        }
        // The lambda holds copies of the values and changes only the window fields of the settings
        // it is given, so the other settings pass through as they are.
        auto updating = container_.notifier(appSettings).update(
            [bounds, maximized](const Settings& settings) { return applyWindowFrame(settings, bounds, maximized); });
        co_await updating;
    } catch (...) {
        Fimber::w(QStringLiteral("Error saving window position."), std::current_exception());
    }
}
