/*
 * Gives the pages their labels, tooltips and icons, and carries requests between parts of the app
 * through shared state. A request is put into a provider, taken out once by the code here and
 * cleared, so it is not acted on twice. Page requests are pushed to a listener, while viewer
 * filters wait until the viewer they name asks for them. The application's activity state is
 * passed on from Qt's signal in the same provider style.
 */
#include "halyx/shell/navigation.h"

#include "halyx/app_state.h"
#include "l10n/app_localizations.h"

#include <QGuiApplication>
#include <QPointer>
#include <QTimer>

namespace {

struct ToolPresentation {
    HalyxTools tool;
    MessageId label;
    MessageId tooltip;
    HalyxToolIcon::Kind iconKind;
    const char* iconSource;
    // The bitmap of the log viewer has no margin of its own, so it is drawn smaller.
    int iconShrink = 0;
};

using Kind = HalyxToolIcon::Kind;

const ToolPresentation presentations[] = {
    {HalyxTools::dashboard, "navigation.dashboard.label"_msg, "navigation.dashboard.tooltip"_msg, Kind::glyph,
     "dashboard"},
    {HalyxTools::modManager, "navigation.modManager.label"_msg, "navigation.modManager.tooltip"_msg,
     Kind::vectorImage, "assets/images/icon-castigator.svg"},
    {HalyxTools::modProfiles, "navigation.modProfiles.label"_msg, "navigation.modProfiles.tooltip"_msg,
     Kind::vectorImage, "assets/images/icon-view-carousel.svg"},
    {HalyxTools::vramEstimator, "navigation.vramEstimator.label"_msg, "navigation.vramEstimator.tooltip"_msg,
     Kind::vectorImage, "assets/images/icon-weight.svg"},
    {HalyxTools::brannix, "navigation.brannix.label"_msg, "navigation.brannix.tooltip"_msg, Kind::bitmap,
     "assets/images/brannix/icon.png", 2},
    {HalyxTools::portraits, "navigation.portraits.label"_msg, "navigation.portraits.tooltip"_msg,
     Kind::vectorImage, "assets/images/icon-account-box-outline.svg"},
    {HalyxTools::weapons, "navigation.weapons.label"_msg, "navigation.weapons.tooltip"_msg, Kind::vectorImage,
     "assets/images/icon-target.svg"},
    {HalyxTools::ships, "navigation.ships.label"_msg, "navigation.ships.tooltip"_msg, Kind::vectorImage,
     "assets/images/icon-onslaught.svg"},
    {HalyxTools::hullmods, "navigation.hullmods.label"_msg, "navigation.hullmods.tooltip"_msg, Kind::vectorImage,
     "assets/images/icon-hullmod.svg"},
    {HalyxTools::factions, "navigation.factions.label"_msg, "navigation.factions.tooltip"_msg, Kind::glyph, "flag"},
    {HalyxTools::settings, "navigation.settings.label"_msg, "navigation.settings.tooltip"_msg, Kind::glyph,
     "settings"},
    {HalyxTools::catalog, "navigation.catalog.label"_msg, "navigation.catalog.tooltip"_msg, Kind::glyph,
     "cloud-download"},
    {HalyxTools::tips, "navigation.tips.label"_msg, "navigation.tips.tooltip"_msg, Kind::glyph, "light-bulb"},
    {HalyxTools::sectorMap, "navigation.sectorMap.label"_msg, "navigation.sectorMap.tooltip"_msg, Kind::glyph,
     "scatter-plot"},
    {HalyxTools::codex, "navigation.codex.label"_msg, "navigation.codex.tooltip"_msg, Kind::glyph, "open-book"},
};
// Checks the number of rows only. presentationOf indexes by enum value, so a swapped row compiles
// and shows the wrong label and icon.
static_assert(std::size(presentations) == allHalyxTools.size(), "every page needs its presentation");

const ToolPresentation& presentationOf(HalyxTools tool) {
    // Rows are in declaration order.
    return presentations[static_cast<std::size_t>(tool)];
}

AppLifecycleState fromQt(Qt::ApplicationState state) {
    switch (state) {
        case Qt::ApplicationSuspended: return AppLifecycleState::paused;
        case Qt::ApplicationHidden: return AppLifecycleState::hidden;
        case Qt::ApplicationInactive: return AppLifecycleState::inactive;
        case Qt::ApplicationActive: return AppLifecycleState::resumed;
    }
    // For a value outside the enumerators; it counts as active.
    return AppLifecycleState::resumed;
}

}  // namespace

QString HalyxToolsUI::label(HalyxTools tool) { return appText(presentationOf(tool).label); }

QString HalyxToolsUI::tooltip(HalyxTools tool) { return appText(presentationOf(tool).tooltip); }

HalyxToolIcon HalyxToolsUI::icon(HalyxTools tool, std::optional<QColor> color, int size) {
    const ToolPresentation& presentation = presentationOf(tool);
    // A requested size of 24 gives 22 for the row with a shrink of 2 and 24 for the others.
    return HalyxToolIcon{presentation.iconKind, QString::fromLatin1(presentation.iconSource),
                         size - presentation.iconShrink, color};
}

bool isNavToolVisible(HalyxTools tool, bool isDebugMode) {
    if (isDebugMode) return true;
    // These two pages show in debug mode only. They keep their place in the stored order, which is
    // why visible positions and full indexes can differ.
    return tool != HalyxTools::sectorMap && tool != HalyxTools::codex;
}

// The listener keeps a reference to the container, which must therefore outlive it.
void followNavigationRequests(ProviderContainer& container, QObject* context,
                              std::function<void(HalyxTools)> showPage) {
    QPointer<QObject> shell(context);
    container.listen(
        AppState::navigationRequest, context,
        [&container, shell, showPage = std::move(showPage)](const std::optional<NavigationRequest>& request) {
            if (!request) return;
            // Copied before the provider is cleared, since `request` may refer to the state being
            // replaced. Clearing can call this listener again with an empty value, which the check
            // above ignores.
            const NavigationRequest taken = *request;
            container.notifier(AppState::navigationRequest).set(std::nullopt);
            showPage(taken.tool);
            if (!taken.highlightKey) return;
            // The key is set in a later turn of the event loop, after showPage has returned, so
            // the page's own set-up can run first. With `shell` as the timer's context, the call
            // is dropped if that object is destroyed in between.
            QTimer::singleShot(0, shell, [&container, key = *taken.highlightKey] {
                container.notifier(AppState::activeHighlightKey).set(key);
            });
        });
}

std::optional<QString> takeViewerFilterRequest(ProviderContainer& container, HalyxTools viewer) {
    const auto request = container.read(AppState::viewerFilterRequest);
    // A request meant for another viewer stays in place for that viewer to take.
    if (!request || request->tool != viewer) return std::nullopt;
    container.notifier(AppState::viewerFilterRequest).set(std::nullopt);
    return request->modName;
}

// The connection's lambda captures `this` and has no context object, so Qt would not end it by
// itself when the notifier goes away.
AppLifecycleNotifier::~AppLifecycleNotifier() { QObject::disconnect(connection_); }

AppLifecycleState AppLifecycleNotifier::build(Ref&) {
    // A repeated build would otherwise add a second connection and handle each change twice. On
    // the first build the connection is empty and this does nothing.
    QObject::disconnect(connection_);
    // Null when the process runs without a GUI application; the state then gets no updates from
    // Qt.
    if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        connection_ = QObject::connect(app, &QGuiApplication::applicationStateChanged,
                                       [this](Qt::ApplicationState state) { didChangeAppLifecycleState(fromQt(state)); });
    }
    // The starting value is fixed, not read from the application; the first state change signal
    // corrects it.
    return AppLifecycleState::resumed;
}

const NotifierProvider<AppLifecycleNotifier> appLifecycleProvider(QStringLiteral("appLifecycleProvider"));

// All three start empty. The first two are cleared by the functions above when taken, whereas the
// highlight key is only set here, not cleared.
const StateProvider<std::optional<NavigationRequest>> AppState::navigationRequest(QStringLiteral("navigationRequest"),
                                                                                  std::nullopt);
const StateProvider<std::optional<ViewerFilterRequest>> AppState::viewerFilterRequest(
    QStringLiteral("viewerFilterRequest"), std::nullopt);
const StateProvider<std::optional<QString>> AppState::activeHighlightKey(QStringLiteral("activeHighlightKey"),
                                                                         std::nullopt);
