#pragma once

// What the game-data cards share: their plain-text lines and the item's icon.

#include <QString>

class ProviderContainer;
class QFont;
class QLabel;
class QWidget;
struct HalyxThemeData;

// The application's theme data; the defaults before the theme has loaded.
HalyxThemeData gameDataCardTheme(ProviderContainer& container);

// The theme's small body style.
QFont gameDataCardFont(const HalyxThemeData& theme);
// One selectable, wrapping line of plain text in the small body style.
QLabel* gameDataCardLine(const HalyxThemeData& theme, const QString& text);
// A short line under a card's title: small italics at 70 % of the on-surface colour.
QLabel* gameDataCardItalicLine(const HalyxThemeData& theme, const QString& text);
// Puts `next` where the card's `content` was (or first into the card's layout) and frees the old.
void replaceGameDataCardContent(QWidget* card, QWidget*& content, QWidget* next);
// The image file at most 40 by 40, only scaled down, with the image's own tooltip; an empty
// box of no size when there is no such file. Named "gameDataSprite".
QWidget* gameDataSpriteImage(const QString& path);
