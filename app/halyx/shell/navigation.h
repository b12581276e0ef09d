#pragma once

// The pages' labels, tooltips and icons, which pages the bars show, and the small pieces of
// shared state through which any part of Halyx asks the shell to switch pages, asks a viewer
// to filter by a mod, or points at one control to highlight.

#include "halyx/halyx_tools.h"
#include "utils/state/provider_container.h"

#include <QColor>
#include <QMetaObject>
#include <QString>

#include <functional>
#include <optional>

struct NavigationRequest {
    HalyxTools tool = HalyxTools::dashboard;
    // The key of a control on that page to highlight once the page is shown.
    std::optional<QString> highlightKey;

    bool operator==(const NavigationRequest&) const = default;
};

struct ViewerFilterRequest {
    // The viewer page that is to apply the filter.
    HalyxTools tool = HalyxTools::dashboard;
    // The mod's display name, as the viewers' "source" filter lists it.
    QString modName;

    bool operator==(const ViewerFilterRequest&) const = default;
};

// How the bars draw a page's icon. The widgets turn it into pixels; the engine only says
// what to draw and how large.
struct HalyxToolIcon {
    enum class Kind {
        glyph,        // a standard glyph of the icon font, named by `source`
        vectorImage,  // an SVG asset
        bitmap,       // a bitmap asset
    };
    Kind kind = Kind::glyph;
    QString source;
    // The size it is drawn at, in logical pixels.
    int size = 24;
    // None keeps the theme's colour.
    std::optional<QColor> color;

    bool operator==(const HalyxToolIcon&) const = default;
};

struct HalyxToolsUI {
    // The page's texts in the active language.
    static QString label(HalyxTools tool);
    static QString tooltip(HalyxTools tool);
    static HalyxToolIcon icon(HalyxTools tool, std::optional<QColor> color = std::nullopt, int size = 24);
};

// Whether the bars show the page: every page in debug mode; otherwise all but the sector
// map and the codex, which are not ready for everyone.
bool isNavToolVisible(HalyxTools tool, bool isDebugMode);

// The shell's side of navigation requests: shows the requested page, clears the request at
// once (so the same request can be made again), and when the request names a highlight key
// sets `activeHighlightKey` to it after the page has had a chance to build (next event loop
// turn). Ends when `context` (the shell) is destroyed.
void followNavigationRequests(ProviderContainer& container, QObject* context,
                              std::function<void(HalyxTools)> showPage);

// The viewer's side of a filter request: the mod name when the pending request is for
// `viewer`, which is then cleared; none (and the request left alone) otherwise.
std::optional<QString> takeViewerFilterRequest(ProviderContainer& container, HalyxTools viewer);

// The application's lifecycle state, as the platform reports it.
enum class AppLifecycleState { resumed, inactive, hidden, paused, detached };

// Follows the application's lifecycle events. Starts as resumed; the animated icon and
// background run only while it is resumed.
class AppLifecycleNotifier final : public Notifier<AppLifecycleState> {
public:
    AppLifecycleNotifier() = default;
    ~AppLifecycleNotifier() override;
    Q_DISABLE_COPY_MOVE(AppLifecycleNotifier)

    AppLifecycleState build(Ref& ref) override;
    void didChangeAppLifecycleState(AppLifecycleState state) { setState(state); }

private:
    QMetaObject::Connection connection_;
};

extern const NotifierProvider<AppLifecycleNotifier> appLifecycleProvider;
