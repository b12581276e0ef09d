/*
 * Defines three of AppState's shared providers with the values they hold until something sets
 * them.
 */
#include "halyx/app_state.h"

const StateProvider<bool> AppState::isWindowFocused(QStringLiteral("isWindowFocused"), true);
const StateProvider<QPointer<QObject>> AppState::appContext(QStringLiteral("appContext"), nullptr);
const StateProvider<bool> AppState::ignoringDrop(QStringLiteral("ignoringDrop"), false);
