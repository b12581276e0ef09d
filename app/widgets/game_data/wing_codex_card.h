#pragma once

// A fighter wing's card in the style of the game's tooltips: the title the codex gives (the
// wing's hull name, else its id), the role's description, the wing's figures, its mod and its
// hull, which links to the hull's codex entry when the codex gives an action for it. Every text
// from the game or a mod is plain text.

#include "fighter_viewer/models/wing.h"

#include <QString>
#include <QWidget>

#include <functional>

struct HalyxThemeData;

// The card's content; `onShipTap` (may be empty) makes the hull id a link.
QWidget* buildWingContent(const HalyxThemeData& theme, const QString& title, const Wing& wing,
                          std::function<void()> onShipTap = {});

class WingCodexCard final : public QWidget {
    Q_OBJECT

public:
    static WingCodexCard* create(const HalyxThemeData& theme, const QString& title, const Wing& wing,
                                 std::function<void()> onShipTap = {}, QWidget* parent = nullptr);
    Q_DISABLE_COPY_MOVE(WingCodexCard)

private:
    explicit WingCodexCard(QWidget* parent);
};
