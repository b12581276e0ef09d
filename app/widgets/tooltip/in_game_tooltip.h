#pragma once

// The building blocks of the viewers' hover cards, drawn like the game's own tooltips: a
// pale-blue title, an optional design-type line, pale-blue section bands, hairlines, a
// two-column grid of statistics with gold values and italic notes, and descriptions whose game
// placeholders are marked. Each function returns a new widget drawn with the given theme.

#include "themes/theme_conversion.h"

#include <QColor>
#include <QList>
#include <QString>
#include <QWidget>

#include <optional>
#include <variant>

// The title blue and the value gold of the game's tooltips.
inline const QColor tooltipTitleBlue{0xAA, 0xDE, 0xFF};
inline const QColor tooltipValueGold{0xDC, 0xB8, 0x34};

// One row of a statistics grid.
struct TooltipStatEntry {
    // Empty for notes and spacers.
    QString label;
    // The right cell, or the text of a note.
    QString value;
    // None: gold.
    std::optional<QColor> color;
    bool isNote = false;
    // A note is right-aligned.
    bool rightAlign = false;
    // The label is indented by this many steps of 8.
    int indentLevel = 0;
    // A 5-high gap.
    bool isSpacer = false;

    bool operator==(const TooltipStatEntry&) const = default;
};

TooltipStatEntry tooltipRow(const QString& label, const QString& value, std::optional<QColor> color = std::nullopt,
                            int indentLevel = 0);
TooltipStatEntry tooltipNote(const QString& text, bool rightAlign = false);
// The gap between groups of rows.
TooltipStatEntry tooltipSpacer();

// The grid's parts in order: runs of rows become one table each, and each note stands alone
// between them (a note first gives no empty table).
using TooltipStatTable = QList<TooltipStatEntry>;
using TooltipStatPart = std::variant<TooltipStatTable, TooltipStatEntry>;
QList<TooltipStatPart> groupTooltipStats(const QList<TooltipStatEntry>& entries);

// The title in the medium title style, title blue, bold, letter spacing 0.3.
QWidget* tooltipTitle(const HalyxThemeData& theme, const QString& text);
// The title, and 2 below it, when a design type is given, "Design type: " (only with
// `showDesignTypeLabel`) faint, then the design type.
QWidget* tooltipTitleWithDesignType(const HalyxThemeData& theme, const QString& title,
                                    const std::optional<QString>& designType, bool showDesignTypeLabel);
// "Design type:" and the design type in bold, 6 apart.
QWidget* tooltipDesignTypeRow(const HalyxThemeData& theme, const QString& designType);
// A full-width band of faint title blue with the text centred in it.
QWidget* tooltipSectionHeader(const HalyxThemeData& theme, const QString& text);
// A faint horizontal line, 1 high.
QWidget* tooltipHairline(const HalyxThemeData& theme);
// The statistics grid: labels on the left taking the remaining width, values on the right,
// `valueColumnWidth` wide when given (else as wide as the widest value, each at most 70).
// Labels and values are cut with an ellipsis and then show whole in a tooltip.
QWidget* tooltipStatsGrid(const HalyxThemeData& theme, const QList<TooltipStatEntry>& entries,
                          std::optional<int> valueColumnWidth = std::nullopt);

// A game description with its "%s" placeholders filled from `highlights` ("|"-separated) and
// drawn in the highlight colour; optionally a note below it while placeholders remain.
struct DescriptionWithSubstitutionsOptions {
    std::optional<QString> highlights;
    // None: the theme's small body style in the on-surface colour.
    std::optional<QFont> font;
    std::optional<QColor> textColor;
    // None: the theme's secondary colour.
    std::optional<QColor> highlightColor;
    bool doubleNewlines = false;
    bool showPlaceholderNote = false;
};
QWidget* descriptionWithSubstitutions(const HalyxThemeData& theme, const QString& text,
                                      const DescriptionWithSubstitutionsOptions& options = {});
