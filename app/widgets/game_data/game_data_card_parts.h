#pragma once

// What the game-data cards share: their plain-text lines and the item's icon.

#include <QString>

class QFont;
class QLabel;
class QWidget;
struct HalyxThemeData;

// The theme's small body style.
QFont gameDataCardFont(const HalyxThemeData& theme);
// One selectable, wrapping line of plain text in the small body style.
QLabel* gameDataCardLine(const HalyxThemeData& theme, const QString& text);
// The image file at most 40 by 40, only scaled down, with the image's own tooltip; an empty
// box of no size when there is no such file. Named "gameDataSprite".
QWidget* gameDataSpriteImage(const QString& path);
