#include "halyx/app_state.h"

const StateProvider<bool> AppState::isWindowFocused(QStringLiteral("isWindowFocused"), true);
const StateProvider<QPointer<QObject>> AppState::appContext(QStringLiteral("appContext"), nullptr);
const StateProvider<std::optional<NavigationRequest>> AppState::navigationRequest(QStringLiteral("navigationRequest"),
                                                                                  std::nullopt);
const StateProvider<std::optional<ViewerFilterRequest>> AppState::viewerFilterRequest(
    QStringLiteral("viewerFilterRequest"), std::nullopt);
const StateProvider<std::optional<QString>> AppState::activeHighlightKey(QStringLiteral("activeHighlightKey"),
                                                                         std::nullopt);
const StateProvider<bool> AppState::ignoringDrop(QStringLiteral("ignoringDrop"), false);
