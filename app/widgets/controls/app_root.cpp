/*
 * Finds the application root for an object by walking up its parents, and builds the container
 * lookup and the restart on that search.
 */
#include "widgets/controls/app_root.h"

AppRoot* AppRoot::find(QObject* context) {
    for (QObject* object = context; object != nullptr; object = object->parent()) {
        if (auto* root = qobject_cast<AppRoot*>(object)) return root;
    }
    auto* widget = qobject_cast<QWidget*>(context);
    if (widget != nullptr && widget->window() != nullptr) return widget->window()->findChild<AppRoot*>();
    return nullptr;
}

ProviderContainer* AppRoot::containerOf(QObject* context) {
    AppRoot* root = find(context);
    return root ? &root->container() : nullptr;
}

void AppRoot::softRestartApp(QObject* context) {
    // Nobody waits for this task: the call returns while the restart may still be under way.
    if (AppRoot* root = find(context)) auto restarting = root->softRestart();
}

#include "moc_app_root.cpp"
