#pragma once

// Everything known of one weapon in a dialog that pages through the list it was opened from:
// name and id, every sprite image, the weapon's card, the mods that define or change it, its
// raw figures as chips, and buttons that open its data files and folders. The codex shows the
// same body in its own paged dialog.

#include "weapon_viewer/models/weapon.h"

#include <QList>

#include <functional>

class ProviderContainer;
class QDialog;
class QWidget;

// The body for one weapon: the info pane and the button row, at most 600 wide, scrolling.
// `controls` is the pager's (may be null); `close` closes the dialog.
QWidget* buildWeaponDetailsDialogBody(ProviderContainer& container, const Weapon& weapon, QWidget* controls,
                                      const std::function<void()>& close);

// Opens the dialog over `context`'s window at `weapon`, paging through `weapons` (the weapon
// alone when it is not among them), and returns at once.
QDialog* showWeaponDetailsDialog(QWidget* context, ProviderContainer& container, const Weapon& weapon,
                                 QList<Weapon> weapons);
