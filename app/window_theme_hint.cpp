#include "window_theme_hint.h"

#include "themes/system_color_scheme.h"

#include <QApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QtGui/qguiapplication_platform.h>
#include <QPalette>
#include <QPointer>
#include <QWidget>

#include <xcb/xcb.h>

#include <cstdlib>

namespace {

xcb_atom_t internAtom(xcb_connection_t* connection, const QByteArray& name) {
    const xcb_intern_atom_cookie_t cookie = xcb_intern_atom(connection, 0, name.size(), name.constData());
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(connection, cookie, nullptr);
    if (reply == nullptr) return XCB_ATOM_NONE;
    const xcb_atom_t atom = reply->atom;
    std::free(reply);
    return atom;
}

// X11 window managers that draw GTK-style frames (Mutter, Metacity, Xfwm and others) take the
// frame's variant from this property. Wayland compositors and the offscreen platform have no
// such request: there nothing is done.
void askForFrameVariant(QWidget* window, bool dark) {
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (x11 == nullptr || !window->testAttribute(Qt::WA_WState_Created)) return;
    xcb_connection_t* connection = x11->connection();
    if (connection == nullptr) return;
    const xcb_atom_t property = internAtom(connection, QByteArrayLiteral("_GTK_THEME_VARIANT"));
    const xcb_atom_t utf8 = internAtom(connection, QByteArrayLiteral("UTF8_STRING"));
    if (property == XCB_ATOM_NONE || utf8 == XCB_ATOM_NONE) return;
    const QByteArray variant = dark ? QByteArrayLiteral("dark") : QByteArrayLiteral("light");
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, static_cast<xcb_window_t>(window->winId()), property, utf8,
                        8, static_cast<uint32_t>(variant.size()), variant.constData());
    xcb_flush(connection);
}

class DarkModeFollower final : public QObject {
public:
    explicit DarkModeFollower(QWidget* window) : QObject(window), window_(window) {
        watcher_ = new SystemColorSchemeWatcher(QDBusConnection::sessionBus(), this);
        connect(watcher_, &SystemColorSchemeWatcher::changed, this, [this] { apply(); });
        window->installEventFilter(this);
        qApp->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        const bool windowMade = watched == window_ && (event->type() == QEvent::WinIdChange || event->type() == QEvent::Show);
        // Without a portal answer the palette decides, so its changes count too.
        const bool paletteChanged = watched == qApp && event->type() == QEvent::ApplicationPaletteChange;
        if (windowMade || paletteChanged) apply();
        return QObject::eventFilter(watched, event);
    }

private:
    void apply() {
        if (!window_) return;
        askForFrameVariant(window_, systemPrefersDark(watcher_->portalPreference(),
                                                      QGuiApplication::palette().color(QPalette::Window)));
    }

    QPointer<QWidget> window_;
    SystemColorSchemeWatcher* watcher_ = nullptr;
};

}  // namespace

void followSystemDarkMode(QWidget* window) {
    new DarkModeFollower(window);
}
