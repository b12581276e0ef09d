#include "window_theme_hint.h"

#include "themes/system_color_scheme.h"
#include "utils/background_pool.h"

#include <QApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QtGui/qguiapplication_platform.h>
#include <QPalette>
#include <QPointer>
#include <QWidget>
#include <QtConcurrent>

#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>
#include <optional>
#include <utility>

namespace {

// The two atoms the request names, asked for without waiting: the replies are read when the
// window first needs them, by when the X connection has long received them. Atoms stay the same
// for the life of the connection.
class FrameVariantAtoms {
public:
    explicit FrameVariantAtoms(xcb_connection_t* connection)
        : connection_(connection), propertyCookie_(intern(connection, QByteArrayLiteral("_GTK_THEME_VARIANT"))),
          utf8Cookie_(intern(connection, QByteArrayLiteral("UTF8_STRING"))) {
        xcb_flush(connection);
    }

    ~FrameVariantAtoms() {
        // Replies never read would stay queued on the connection.
        if (!read_) resolve();
    }

    FrameVariantAtoms(const FrameVariantAtoms&) = delete;
    FrameVariantAtoms& operator=(const FrameVariantAtoms&) = delete;

    xcb_connection_t* connection() const { return connection_; }

    // False when the server answered neither.
    bool resolve() {
        if (!read_) {
            read_ = true;
            property_ = reply(propertyCookie_);
            utf8_ = reply(utf8Cookie_);
        }
        return property_ != XCB_ATOM_NONE && utf8_ != XCB_ATOM_NONE;
    }
    xcb_atom_t property() const { return property_; }
    xcb_atom_t utf8() const { return utf8_; }

private:
    static xcb_intern_atom_cookie_t intern(xcb_connection_t* connection, const QByteArray& name) {
        return xcb_intern_atom(connection, 0, name.size(), name.constData());
    }

    xcb_atom_t reply(xcb_intern_atom_cookie_t cookie) const {
        xcb_intern_atom_reply_t* answer = xcb_intern_atom_reply(connection_, cookie, nullptr);
        if (answer == nullptr) return XCB_ATOM_NONE;
        const xcb_atom_t atom = answer->atom;
        std::free(answer);
        return atom;
    }

    xcb_connection_t* connection_;
    xcb_intern_atom_cookie_t propertyCookie_;
    xcb_intern_atom_cookie_t utf8Cookie_;
    bool read_ = false;
    xcb_atom_t property_ = XCB_ATOM_NONE;
    xcb_atom_t utf8_ = XCB_ATOM_NONE;
};

std::unique_ptr<FrameVariantAtoms> askForFrameVariantAtoms() {
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    xcb_connection_t* connection = x11 != nullptr ? x11->connection() : nullptr;
    if (connection == nullptr) return nullptr;
    return std::make_unique<FrameVariantAtoms>(connection);
}

// X11 window managers that draw GTK-style frames (Mutter, Metacity, Xfwm and others) take the
// frame's variant from this property. Wayland compositors and the offscreen platform have no
// such request: there nothing is done.
void askForFrameVariant(FrameVariantAtoms& atoms, QWidget* window, bool dark) {
    if (!atoms.resolve()) return;
    const QByteArray variant = dark ? QByteArrayLiteral("dark") : QByteArrayLiteral("light");
    xcb_change_property(atoms.connection(), XCB_PROP_MODE_REPLACE, static_cast<xcb_window_t>(window->winId()),
                        atoms.property(), atoms.utf8(), 8, static_cast<uint32_t>(variant.size()), variant.constData());
    xcb_flush(atoms.connection());
}

class DarkModeFollower final : public QObject {
public:
    DarkModeFollower(QWidget* window, DarkModeFollowerParts parts)
        : QObject(window), window_(window), askFrame_(std::move(parts.askFrame)) {
        window->installEventFilter(this);
        qApp->installEventFilter(this);
        // Connecting to the session bus waits on Qt's bus thread (and on the bus itself): a worker
        // waits instead, and the portal is asked once it is there. Until it answers the palette
        // decides, as it does before any answer.
        (void)QtConcurrent::run(&backgroundPool(), std::move(parts.bus)).then(this, [this](QDBusConnection bus) {
            watcher_ = new SystemColorSchemeWatcher(bus, this);
            connect(watcher_, &SystemColorSchemeWatcher::changed, this, [this] { apply(); });
        });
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
        if (!window_ || !window_->testAttribute(Qt::WA_WState_Created)) return;
        const std::optional<SystemColorScheme> portal =
            watcher_ != nullptr ? watcher_->portalPreference() : std::optional<SystemColorScheme>();
        const bool dark = systemPrefersDark(portal, QGuiApplication::palette().color(QPalette::Window));
        // The window manager keeps the property: asked again only when it would change (the
        // window's events also pass the application's filter, so each arrives twice).
        const WId native = window_->winId();
        if (asked_ && asked_->first == native && asked_->second == dark) return;
        asked_ = std::pair(native, dark);
        askFrame_(window_, dark);
    }

    QPointer<QWidget> window_;
    std::function<void(QWidget*, bool)> askFrame_;
    SystemColorSchemeWatcher* watcher_ = nullptr;
    std::optional<std::pair<WId, bool>> asked_;
};

}  // namespace

void followSystemDarkMode(QWidget* window) {
    std::shared_ptr<FrameVariantAtoms> atoms = askForFrameVariantAtoms();
    followSystemDarkMode(window, {.bus = [] { return QDBusConnection::sessionBus(); },
                                  .askFrame =
                                      [atoms](QWidget* shown, bool dark) {
                                          if (atoms) askForFrameVariant(*atoms, shown, dark);
                                      }});
}

void followSystemDarkMode(QWidget* window, DarkModeFollowerParts parts) {
    new DarkModeFollower(window, std::move(parts));
}
