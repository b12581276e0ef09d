/*
 * Turns a theme and plain data into the widgets a hover card is made of. Each builder returns a
 * widget without a parent, which the caller has to put in a layout or give a parent. Statistics go
 * through groupTooltipStats, whose parts tooltipStatsGrid hands to statsTable or noteLine in
 * order. Labels made by plainLabel never interpret markup; descriptionWithSubstitutions needs
 * several colours in one text, so it builds escaped HTML instead.
 */
#include "widgets/tooltip/in_game_tooltip.h"

#include "l10n/app_localizations.h"
#include "utils/string_utils.h"
#include "widgets/tooltip/text_halyx.h"

#include <QApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace {

constexpr int valueCellMaxWidth = 70;
constexpr int valueCellGap = 16;
constexpr int indentStep = 8;
constexpr int spacerHeight = 5;

QFont themeFont(const HalyxThemeData& theme, TextStyleRole role) {
    return theme.textTheme.style(role).toFont(QApplication::font());
}

// Replaces the alpha instead of multiplying it: a colour already at 0.5, given 0.1, ends at 0.1.
// The copy keeps the shared colour constants unchanged.
QColor tooltipWithOpacity(QColor color, double alpha) {
    color.setAlphaF(float(alpha));
    return color;
}

// Sets the colour for the active, inactive and disabled states alike. Roles set on the widget
// itself win over those inherited from a parent, so recolouring the whole content later leaves
// this text as it is.
void paintText(QWidget* widget, const QColor& color) {
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, color);
    palette.setColor(QPalette::Text, color);
    widget->setPalette(palette);
}

// Without a colour the label inherits its parent's palette, and so follows any recolouring of the
// card's content. Plain text format makes characters such as < show as typed.
QLabel* plainLabel(const QString& text, const QFont& font, std::optional<QColor> color = std::nullopt) {
    auto* label = new QLabel(text);
    label->setTextFormat(Qt::PlainText);
    label->setFont(font);
    if (color) paintText(label, *color);
    return label;
}

// The faint title-blue band of a section header.
class SectionBand final : public QWidget {
public:
    explicit SectionBand(QWidget* parent = nullptr) : QWidget(parent) {}

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter(this).fillRect(rect(), tooltipWithOpacity(tooltipTitleBlue, 0.1));
    }
};

// The height is fixed at 1 while the width expands, so a layout stretches it across the card and
// never makes it thicker.
class Hairline final : public QWidget {
public:
    explicit Hairline(QColor color) : color_(std::move(color)) {
        setFixedHeight(1);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }

protected:
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), color_); }

private:
    QColor color_;
};

// Lays out one run of rows. The grid row equals the index in the list, spacers included, so order
// and gaps need no separate counter.
QWidget* statsTable(const HalyxThemeData& theme, const TooltipStatTable& rows, std::optional<int> valueColumnWidth) {
    auto* table = new QWidget;
    table->setObjectName(QStringLiteral("tooltipStatsTable"));
    auto* grid = new QGridLayout(table);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(0);
    grid->setColumnStretch(0, 1);
    // Each run between two notes is a table of its own and would otherwise size its value column
    // alone. A given width makes the columns of all the tables line up.
    if (valueColumnWidth) grid->setColumnMinimumWidth(1, *valueColumnWidth);
    const QFont body = themeFont(theme, TextStyleRole::bodySmall);
    QFont bold = body;
    bold.setWeight(QFont::Bold);
    for (int row = 0; row < rows.size(); ++row) {
        const TooltipStatEntry& entry = rows[row];
        if (entry.isSpacer) {
            // The gap is only a minimum height on an otherwise empty grid row; no widget is made
            // for it.
            grid->setRowMinimumHeight(row, spacerHeight);
            continue;
        }
        auto* label = new TextHalyx(entry.label);
        label->setObjectName(QStringLiteral("tooltipStatLabel"));
        label->setFont(body);
        label->setMaxLines(1);
        // Level 2 gives a left margin of 2 * 8 = 16. Indenting inside the cell leaves the value
        // column where it is.
        label->setContentsMargins(entry.indentLevel * indentStep, 1, 0, 1);
        grid->addWidget(label, row, 0);

        auto* value = new TextHalyx(entry.value);
        value->setObjectName(QStringLiteral("tooltipStatValue"));
        value->setFont(bold);
        value->setMaxLines(1);
        value->setTextColor(entry.color.value_or(tooltipValueGold));
        value->setAlignment(Qt::AlignRight | Qt::AlignTop);
        // The gap between label and value lies inside the value cell, so it counts towards the
        // cell's width. A fixed width of 70 leaves 70 - 16 = 54 for the text.
        value->setContentsMargins(valueCellGap, 1, 0, 1);
        if (valueColumnWidth) {
            value->setFixedWidth(*valueColumnWidth);
        } else {
            // Here the gap is added on top: the cell may be 16 + 70 = 86 wide, which leaves the
            // text its full 70.
            value->setMaximumWidth(valueCellGap + valueCellMaxWidth);
        }
        grid->addWidget(value, row, 1);
    }
    return table;
}

// Uses only the text and the alignment of the entry; a colour set on a note has no effect, as
// notes are drawn in faint on-surface.
QWidget* noteLine(const HalyxThemeData& theme, const TooltipStatEntry& note) {
    QFont font = themeFont(theme, TextStyleRole::bodySmall);
    font.setItalic(true);
    QLabel* label = plainLabel(note.value, font, tooltipWithOpacity(theme.colorScheme.onSurface, 0.55));
    label->setObjectName(QStringLiteral("tooltipStatNote"));
    label->setWordWrap(true);
    label->setAlignment(note.rightAlign ? Qt::AlignRight : Qt::AlignLeft);
    label->setContentsMargins(0, 1, 0, 1);
    return label;
}

}  // namespace

TooltipStatEntry tooltipRow(const QString& label, const QString& value, std::optional<QColor> color, int indentLevel) {
    TooltipStatEntry entry;
    entry.label = label;
    entry.value = value;
    entry.color = std::move(color);
    // A negative level would become a negative margin and pull the label out of its cell, so it
    // counts as 0.
    entry.indentLevel = std::max(0, indentLevel);
    return entry;
}

// The label stays empty on purpose: groupTooltipStats treats an entry as a note only when it has
// no label.
TooltipStatEntry tooltipNote(const QString& text, bool rightAlign) {
    TooltipStatEntry entry;
    entry.value = text;
    entry.isNote = true;
    entry.rightAlign = rightAlign;
    return entry;
}

// A spacer is not a note, so it stays inside the run of rows around it and does not split the
// table.
TooltipStatEntry tooltipSpacer() {
    TooltipStatEntry entry;
    entry.isSpacer = true;
    return entry;
}

// Collects rows in `pending` and empties it whenever a note comes. Row, row, note, spacer, row
// gives three parts: a table of two, the note, a table of two. Two notes in a row give two parts
// with no table between them, and an empty list gives no parts.
QList<TooltipStatPart> groupTooltipStats(const QList<TooltipStatEntry>& entries) {
    QList<TooltipStatPart> parts;
    TooltipStatTable pending;
    for (const TooltipStatEntry& entry : entries) {
        // A note with a label is drawn as a row.
        if (!(entry.isNote && entry.label.isEmpty())) {
            pending << entry;
            continue;
        }
        // The rows gathered so far come before this note, so they have to be added first to keep
        // the order.
        if (!pending.isEmpty()) {
            parts << TooltipStatPart(pending);
            pending.clear();
        }
        parts << TooltipStatPart(entry);
    }
    // The last run has no note after it to push it out.
    if (!pending.isEmpty()) parts << TooltipStatPart(pending);
    return parts;
}

QWidget* tooltipTitle(const HalyxThemeData& theme, const QString& text) {
    QFont font = themeFont(theme, TextStyleRole::titleMedium);
    font.setWeight(QFont::Bold);
    // Absolute spacing adds the same 0.3 pixels between letters at any font size.
    font.setLetterSpacing(QFont::AbsoluteSpacing, 0.3);
    QLabel* label = plainLabel(text, font, tooltipTitleBlue);
    label->setObjectName(QStringLiteral("tooltipTitle"));
    return label;
}

QWidget* tooltipTitleWithDesignType(const HalyxThemeData& theme, const QString& title,
                                    const std::optional<QString>& designType, bool showDesignTypeLabel) {
    auto* column = new QWidget;
    auto* layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    layout->addWidget(tooltipTitle(theme, title), 0, Qt::AlignLeft);
    // Only a missing design type drops the line; an empty string still makes one.
    if (designType) {
        const QFont body = themeFont(theme, TextStyleRole::bodySmall);
        auto* row = new QHBoxLayout;
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(0);
        if (showDesignTypeLabel) {
            row->addWidget(plainLabel(appText("inGameTooltip.designTypeLabel"_msg), body,
                                      tooltipWithOpacity(theme.colorScheme.onSurface, 0.5)));
        }
        QLabel* type = plainLabel(*designType, body, tooltipWithOpacity(theme.colorScheme.onSurface, 0.8));
        type->setObjectName(QStringLiteral("tooltipDesignType"));
        row->addWidget(type);
        // The stretch takes the spare width, so the label and the type stay together on the left.
        row->addStretch(1);
        layout->addLayout(row);
    }
    return column;
}

QWidget* tooltipDesignTypeRow(const HalyxThemeData& theme, const QString& designType) {
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    const QFont body = themeFont(theme, TextStyleRole::bodySmall);
    layout->addWidget(plainLabel(appText("inGameTooltip.designTypeRow"_msg), body,
                                 tooltipWithOpacity(theme.colorScheme.onSurface, 200.0 / 255.0)));
    QFont bold = body;
    bold.setWeight(QFont::Bold);
    // Has no colour of its own, so the type is drawn in whatever text colour the card gives its
    // content.
    QLabel* type = plainLabel(designType, bold);
    type->setObjectName(QStringLiteral("tooltipDesignType"));
    layout->addWidget(type);
    layout->addStretch(1);
    return row;
}

// The band expands in width but keeps the height of its text plus 2 above and below, so spare
// height in the card does not thicken it.
QWidget* tooltipSectionHeader(const HalyxThemeData& theme, const QString& text) {
    auto* band = new SectionBand;
    band->setObjectName(QStringLiteral("tooltipSectionHeader"));
    band->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    auto* layout = new QHBoxLayout(band);
    layout->setContentsMargins(6, 2, 6, 2);
    QFont font = themeFont(theme, TextStyleRole::labelSmall);
    font.setLetterSpacing(QFont::AbsoluteSpacing, 0.8);
    QLabel* label = plainLabel(text, font, tooltipTitleBlue);
    label->setAlignment(Qt::AlignCenter);
    layout->addWidget(label);
    return band;
}

QWidget* tooltipHairline(const HalyxThemeData& theme) {
    auto* line = new Hairline(tooltipWithOpacity(theme.colorScheme.onSurface, 0.1));
    line->setObjectName(QStringLiteral("tooltipHairline"));
    return line;
}

// Stacks the parts without spacing, so gaps come only from the cell margins and the spacers. No
// entries give an empty widget, not null.
QWidget* tooltipStatsGrid(const HalyxThemeData& theme, const QList<TooltipStatEntry>& entries,
                          std::optional<int> valueColumnWidth) {
    auto* grid = new QWidget;
    grid->setObjectName(QStringLiteral("tooltipStatsGrid"));
    auto* column = new QVBoxLayout(grid);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    for (const TooltipStatPart& part : groupTooltipStats(entries)) {
        if (const auto* table = std::get_if<TooltipStatTable>(&part)) {
            column->addWidget(statsTable(theme, *table, valueColumnWidth));
        } else {
            column->addWidget(noteLine(theme, std::get<TooltipStatEntry>(part)));
        }
    }
    return grid;
}

// Splits the text into ordinary and substituted pieces, colours each one and joins them into the
// HTML of a single label, so that the text wraps as one paragraph flow. The optional note below
// depends on what the same pass found.
QWidget* descriptionWithSubstitutions(const HalyxThemeData& theme, const QString& text,
                                      const DescriptionWithSubstitutionsOptions& options) {
    const QColor highlight = options.highlightColor.value_or(theme.colorScheme.secondary);
    const QFont font = options.font.value_or(themeFont(theme, TextStyleRole::bodySmall));
    const QColor color = options.textColor.value_or(theme.colorScheme.onSurface);
    QString source = text;
    // Done before the text is split, so the shown text and the accessible name get the same
    // breaks: "a\nb" becomes "a\n\nb".
    if (options.doubleNewlines) source.replace(QLatin1Char('\n'), QStringLiteral("\n\n"));

    // Every piece is escaped: the text comes from a mod's files.
    auto coloured = [](const QString& piece, const QColor& pieceColor) {
        // Escaping comes before the <br> tags go in; the other way round the tags would be escaped
        // and shown as text.
        QString escaped = piece.toHtmlEscaped();
        escaped.replace(QLatin1Char('\n'), QStringLiteral("<br>"));
        // Both values go in with one call, which fills the markers in a single pass, so a "%1" or
        // "%2" inside the description stays as it is. HexArgb keeps the alpha that faint colours
        // rely on.
        return QStringLiteral("<span style=\"color:%1\">%2</span>").arg(pieceColor.name(QColor::HexArgb), escaped);
    };
    QString html;
    bool placeholderLeft = false;
    for (const SubstitutionPart& part : parseStarsectorSubstitutions(source, options.highlights)) {
        html += part.isSubstitution ? coloured(part.text, highlight) : coloured(part.text, color);
        // A substitution whose text is still "%s" was not filled from the highlights.
        if (part.isSubstitution && part.text == QStringLiteral("%s")) placeholderLeft = true;
    }

    auto* column = new QWidget;
    column->setObjectName(QStringLiteral("descriptionWithSubstitutions"));
    auto* layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    auto* description = new QLabel;
    description->setObjectName(QStringLiteral("descriptionText"));
    description->setTextFormat(Qt::RichText);
    description->setText(html);
    description->setFont(font);
    description->setWordWrap(true);
    // The label's own text is HTML, so assistive tools get the plain wording instead.
    description->setAccessibleName(replaceSubstitutions(source, options.highlights));
    layout->addWidget(description);

    if (options.showPlaceholderNote && placeholderLeft) {
        QFont noteFont = themeFont(theme, TextStyleRole::labelMedium);
        noteFont.setItalic(true);
        // One pixel smaller than the body text, for example 11 for 12. Qt refuses a pixel size of
        // 0 or less, hence the lower bound of 1.
        noteFont.setPixelSize(std::max(1, theme.textTheme.style(TextStyleRole::bodySmall).pixelSize - 1));
        const QString note = appText("inGameTooltip.placeholderNote"_msg);
        const QColor noteColor = tooltipWithOpacity(theme.colorScheme.onSurface, 0.7);
        // The marker is looked up by hand because the "%s" put in its place needs another colour
        // than the words around it. With the marker at 9, the note is cut into left(9) and
        // mid(11), which skips its two characters. A translation without the marker is shown in
        // one colour.
        const qsizetype at = note.indexOf(QStringLiteral("%1"));
        QString noteHtml = at < 0 ? coloured(note, noteColor)
                                  : coloured(note.left(at), noteColor) + coloured(QStringLiteral("%s"), highlight) +
                                        coloured(note.mid(at + 2), noteColor);
        auto* noteLabel = new QLabel;
        noteLabel->setObjectName(QStringLiteral("placeholderNote"));
        noteLabel->setTextFormat(Qt::RichText);
        noteLabel->setText(noteHtml);
        noteLabel->setFont(noteFont);
        noteLabel->setWordWrap(true);
        layout->addWidget(noteLabel);
    }
    return column;
}
