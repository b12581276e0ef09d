#pragma once

// What the ship and weapon details dialogs share: the figures as small labelled chips, the
// label-and-value lines and the chips' number format.

#include <QList>
#include <QString>

#include <utility>

#include <optional>

class QVBoxLayout;
class QWidget;
struct HalyxThemeData;

// "-" for none; no decimals for a whole number, else exactly two (1500.0 "1500", 0.5 "0.50").
QString detailsFmtNum(std::optional<double> value);
// An integer as its plain digits; "-" for none.
QString detailsFmtNum(std::optional<qint64> value);

// A rounded chip: label + ": " in semi-bold, then the value as given, size 11, in the text
// colour at 70 % (white at 70 % on the dark themes; on a light theme white would not read).
QWidget* detailsChip(const QString& label, const QString& value, const HalyxThemeData& theme);
// One line in the small body style: label + ": ", then the value in bold; "-" for none or empty.
QWidget* detailsKv(const QString& label, const std::optional<QString>& value, const HalyxThemeData& theme);
// One section of chips under `column`: 12 above, its heading (medium label, bold, in the
// primary colour), 4 below, then the chips (label, value) flowing in lines 6 apart.
void addDetailsChipSection(QVBoxLayout* column, const HalyxThemeData& theme, const QString& heading,
                           const QList<std::pair<QString, QString>>& chips);
