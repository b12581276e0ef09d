#pragma once

// Everything known of one ship (a hull or a skin) in a dialog that pages through the list it
// was opened from: its names and id, for a skin the hull it is based on, its blueprint, its
// card, the mods that define or change it, its raw figures as chips, and buttons that open its
// data files and its folder. The codex shows the same body in its own paged dialog.

#include "ship_viewer/models/ship.h"

#include <QList>

#include <functional>

class ProviderContainer;
class QDialog;
class QWidget;

// The body for one ship: the info pane and the button row, at most 1050 wide, scrolling.
// `controls` is the pager's (may be null); `close` closes the dialog. Reads the ships page
// state once.
QWidget* buildShipDetailsDialogBody(ProviderContainer& container, const Ship& ship, QWidget* controls,
                                    const std::function<void()>& close);

// Opens the dialog over `context`'s window at `ship`, paging through `ships` (the ship alone
// when it is not among them), and returns at once.
QDialog* showShipDetailsDialog(QWidget* context, ProviderContainer& container, const Ship& ship, QList<Ship> ships);
