/*
 * Builds the small text widgets of the details dialogs. detailsFmtNum turns optional figures into
 * strings, and addDetailsChipSection makes one detailsChip for each label-and-value pair below a
 * heading; detailsKv makes a single line apart from that. The chips and lines show rich text, so
 * their accessible names carry the same words without markup.
 */
#include "widgets/game_data/details_dialog_parts.h"

#include "themes/theme_conversion.h"
#include "widgets/game_data/game_data_card_parts.h"
#include "widgets/layout/flow_layout.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include <cmath>

QString detailsFmtNum(std::optional<double> value) {
    if (!value) return QStringLiteral("-");
    // 2.999 is not whole, so it shows as "3.00". An infinity or NaN fails this test and takes the
    // two-decimal line, which prints it as a word.
    if (std::isfinite(*value) && std::fmod(*value, 1.0) == 0.0) return QString::number(*value, 'f', 0);
    return QString::number(*value, 'f', 2);
}

QString detailsFmtNum(std::optional<qint64> value) { return value ? QString::number(*value) : QStringLiteral("-"); }

QWidget* detailsChip(const QString& label, const QString& value, const HalyxThemeData& theme) {
    auto* chip = new QLabel;
    chip->setObjectName(QStringLiteral("detailsChip"));
    // Both texts enter the markup through one arg call below, so a "%2" inside the label is not
    // filled in by the value.
    chip->setTextFormat(Qt::RichText);
    // Game and mod texts stay text: both parts are escaped before they enter the markup.
    chip->setText(QStringLiteral("<span style=\"font-weight:600\">%1: </span>%2")
                      .arg(label.toHtmlEscaped(), value.toHtmlEscaped()));
    chip->setAccessibleName(label + QStringLiteral(": ") + value);
    QFont font = chip->font();
    font.setPixelSize(11);
    chip->setFont(font);
    // The text colour of the surroundings at 70 %: white on the dark themes, where the chips
    // sit on dark panels; white would not read on a light theme.
    Q_UNUSED(theme);
    const QColor text = QApplication::palette().color(QPalette::WindowText);
    // An alpha of 179 out of 255 is the 70 %. The rule names the chip's object name, so renaming
    // the object loses the style.
    chip->setStyleSheet(QStringLiteral("QLabel#detailsChip { background: rgba(0, 0, 0, 13); border-radius: 16px;"
                                       " padding: 4px 10px; color: rgba(%1, %2, %3, 179); }")
                            .arg(text.red())
                            .arg(text.green())
                            .arg(text.blue()));
    return chip;
}

QWidget* detailsKv(const QString& label, const std::optional<QString>& value, const HalyxThemeData& theme) {
    auto* line = new QLabel;
    line->setObjectName(QStringLiteral("detailsKv"));
    line->setTextFormat(Qt::RichText);
    // A present but empty value counts as none here, so the line never ends after its colon.
    const QString shown = value && !value->isEmpty() ? *value : QStringLiteral("-");
    line->setText(label.toHtmlEscaped() + QStringLiteral(": <b>") + shown.toHtmlEscaped() + QStringLiteral("</b>"));
    line->setAccessibleName(label + QStringLiteral(": ") + shown);
    line->setFont(gameDataCardFont(theme));
    line->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return line;
}

void addDetailsChipSection(QVBoxLayout* column, const HalyxThemeData& theme, const QString& heading,
                           const QList<std::pair<QString, QString>>& chips) {
    column->addSpacing(12);
    auto* title = new QLabel;
    title->setObjectName(QStringLiteral("detailsSection"));
    title->setTextFormat(Qt::PlainText);
    title->setText(heading);
    QFont font = theme.textTheme.style(TextStyleRole::labelMedium).toFont(QApplication::font());
    font.setBold(true);
    title->setFont(font);
    title->setStyleSheet(QStringLiteral("color: %1;").arg(theme.colorScheme.primary.name()));
    column->addWidget(title);
    column->addSpacing(4);
    // The flow layout needs a widget of its own to sit in the column. An empty chip list still
    // adds the heading and this empty holder.
    auto* holder = new QWidget;
    auto* flow = new FlowLayout(6, 6, holder);
    for (const auto& [label, value] : chips) flow->addWidget(detailsChip(label, value, theme));
    column->addWidget(holder);
}
