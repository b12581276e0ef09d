#pragma once

// What the game-data card tests share: a dark theme and the texts a card shows.

#include "widgets/tooltip/in_game_tooltip.h"
#include "widgets/tooltip/text_halyx.h"

#include <QLabel>
#include <QStringList>

inline HalyxThemeData gameDataCardTestTheme() {
    HalyxThemeData theme;
    theme.colorScheme = HalyxColorScheme::fromSeed(QColor(0x2A, 0x6F, 0xDB), Brightness::dark);
    theme.textTheme = HalyxTextTheme::material();
    return theme;
}

// The texts of its labels and of its statistics grids' cells.
inline QStringList gameDataCardTexts(const QWidget& widget) {
    QStringList texts;
    for (const QLabel* label : widget.findChildren<QLabel*>()) texts.append(label->text());
    for (const TextHalyx* cell : widget.findChildren<TextHalyx*>()) texts.append(cell->text());
    return texts;
}
