/*
 * Turns a LayoutIcon into a named icon drawn in the application's button text colour and sets it
 * on a button or an action. Both overloads hand followAppPalette a callback that makes the icon
 * from scratch.
 */
#include "widgets/layout/layout_icons.h"

#include "widgets/icons/halyx_icons.h"
#include "widgets/controls/theme_applier.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QPalette>

namespace {

QString layoutIconName(LayoutIcon icon) {
    switch (icon) {
    case LayoutIcon::edit: return QStringLiteral("edit");
    case LayoutIcon::check: return QStringLiteral("check");
    case LayoutIcon::close: return QStringLiteral("close");
    case LayoutIcon::chevronLeft: return QStringLiteral("chevron-left");
    case LayoutIcon::chevronRight: return QStringLiteral("chevron-right");
    case LayoutIcon::refresh: return QStringLiteral("refresh");
    case LayoutIcon::search: return QStringLiteral("search");
    case LayoutIcon::clear: return QStringLiteral("clear");
    }
    // Reached only by a value outside the enumerators; the name is then empty.
    return {};
}

QIcon layoutIcon(LayoutIcon icon) {
    // Reads the palette at the moment of the call, so an icon made earlier keeps its old colour.
    return halyxIcon(layoutIconName(icon), QApplication::palette().color(QPalette::ButtonText), 18);
}

}  // namespace

void showLayoutIcon(QAbstractButton* button, LayoutIcon icon) {
    // Captures which icon to show, not a finished QIcon, so each run picks up the current colour.
    // The raw pointer means that the callback must not outlive the button.
    followAppPalette(button, [button, icon] { button->setIcon(layoutIcon(icon)); });
}

void showLayoutIcon(QAction* action, LayoutIcon icon) {
    followAppPalette(action, [action, icon] { action->setIcon(layoutIcon(icon)); });
}
