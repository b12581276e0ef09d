#include "ui/ui_scale.h"

#include "halyx/settings/app_settings_notifier.h"
#include "utils/logging.h"
#include "utils/state/provider_container.h"

#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QWindow>

// Qt 6.4 has no public way to change the global scale factor while running: QT_SCALE_FACTOR
// is read once, when the application object is made, and restarting the widget tree does not
// read it again. The factor that variable sets is QHighDpiScaling's global factor, whose
// setter QtGui exports for its own use (private API, qt6-base-private-dev). After changing it,
// every top-level window is given its unchanged native frame again, which Qt turns into the
// new logical size (resize and layout of every widget), and the screen-change event, which
// makes the widgets take the new device pixel ratio and repaints them: what Qt itself does when
// a window moves to a display of another scale. The window keeps its size on screen; its
// content is drawn larger or smaller.
#include <QtGui/private/qhighdpiscaling_p.h>
#include <qpa/qplatformwindow.h>
#include <qpa/qwindowsysteminterface.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

constexpr double minimumUiScaleFactor = 0.5;
constexpr double maximumUiScaleFactor = 4.0;

QtMessageHandler previousMessageHandler = nullptr;

// Qt warns that the factor should be set before any window exists; re-measuring the windows
// below is what makes changing it later sound, so that one warning is left out of the log.
void withoutEarlyFactorWarning(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (message.startsWith(QLatin1String("QHighDpiScaling::setFactor"))) return;
    if (previousMessageHandler != nullptr) {
        previousMessageHandler(type, context, message);
    } else {
        std::fprintf(stderr, "%s\n", qPrintable(qFormatLogMessage(type, context, message)));
    }
}

double& currentFactor() {
    static double factor = 1.0;
    return factor;
}

}  // namespace

double usableUiScaleFactor(double requested) {
    if (!std::isfinite(requested) || requested <= 0) return 1.0;
    return std::clamp(requested, minimumUiScaleFactor, maximumUiScaleFactor);
}

double installedUiScaleFactor() { return currentFactor(); }

double installUiScaleFactor(double factor) {
    const double usable = usableUiScaleFactor(factor);
    if (usable == currentFactor()) return usable;
    currentFactor() = usable;
    previousMessageHandler = qInstallMessageHandler(withoutEarlyFactorWarning);
    QHighDpiScaling::setGlobalFactor(usable);
    qInstallMessageHandler(previousMessageHandler);
    for (QWindow* window : QGuiApplication::topLevelWindows()) {
        QPlatformWindow* platformWindow = window->handle();
        if (platformWindow == nullptr) continue;  // not created yet: it starts at the new factor
        // The platform keeps size limits in native pixels, converted when they were set.
        platformWindow->propagateSizeHints();
        QWindowSystemInterface::handleGeometryChange<QWindowSystemInterface::SynchronousDelivery>(
            window, platformWindow->geometry());
        QEvent screenChanged(QEvent::ScreenChangeInternal);
        QCoreApplication::sendEvent(window, &screenChanged);
    }
    return usable;
}

QString scaleFactorText(double factor) {
    QString text = QString::number(factor, 'g', 15);
    if (!text.contains(QLatin1Char('.')) && !text.contains(QLatin1Char('e')) && std::isfinite(factor)) {
        text += QStringLiteral(".0");
    }
    return text;
}

void followUiScaleFactor(ProviderContainer& container, QObject* owner) {
    double factor = 1.0;
    try {
        factor = container.read(appSettings).windowScaleFactor;
    } catch (...) {
        Fimber::w(QStringLiteral("Couldn't read the scale factor; using 1.0."), std::current_exception());
    }
    installUiScaleFactor(factor);
    Fimber::i(QStringLiteral("Scale factor set to ") + scaleFactorText(factor));
    auto last = std::make_shared<double>(factor);
    container.listen(settingsSelector<&Settings::windowScaleFactor>(), owner, [last](double next) {
        if (next == *last) return;
        *last = next;
        installUiScaleFactor(*last);
        Fimber::i(QStringLiteral("Scale factor changed to ") + scaleFactorText(*last));
    });
}
