/*
 * Builds its rows once, in the constructors, out of layouts and labels. Widgets passed in are
 * placed in those layouts and so become children of the row, which then owns them. Fonts are
 * worked out at construction, while the colours of the title line and of the chip's border are
 * looked up in the theme at each paint. Only a settings group can take more children later.
 */
#include "widgets/controls/labelled_rows.h"

#include "widgets/controls/control_theme.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace {

// The widget serves twice: to find its theme, and for the font handed to the style, so the result
// depends on the widget's font at the time of the call.
QFont labelLargeFont(const QWidget* widget) {
    return controlThemeData(widget).textTheme.style(TextStyleRole::labelLarge).toFont(widget->font());
}

// The faint line after a group title.
class TitleRule final : public QWidget {
public:
    TitleRule() { setFixedHeight(1); setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.fillRect(rect(), colorWithOpacity(controlThemeData(this).colorScheme.onSurface, 0.15));
    }
};

}  // namespace

SettingsGroup::SettingsGroup(const QString& title, const QList<QWidget*>& children, int spacing, QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("settingsGroup"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(8, 16, 0, 16);
    column->setSpacing(spacing);
    auto* header = new QHBoxLayout;
    header->setSpacing(8);
    title_ = new QLabel(title);
    title_->setTextFormat(Qt::PlainText);
    title_->setFont(labelLargeFont(this));
    header->addWidget(title_);
    header->addWidget(new TitleRule, 1, Qt::AlignVCenter);
    // Until here the header layout has no widget above it. Adding it to the column, which is
    // installed on the group, makes the title and the line children of the group.
    column->addLayout(header);
    children_ = new QVBoxLayout;
    children_->setContentsMargins(24, 0, 0, 0);
    children_->setSpacing(0);
    // This aligns the whole inner layout as one item of the column, so a group given more room
    // keeps its children together at the top left.
    children_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // Left alignment keeps a child at its preferred width; without it the layout would stretch the
    // child across the column. addChild() passes the same alignment so that later children match.
    for (QWidget* child : children) children_->addWidget(child, 0, Qt::AlignLeft);
    column->addLayout(children_);
}

SettingsGroup* SettingsGroup::subsection(const QList<QWidget*>& children, const QString& title) {
    // The group is returned without a parent: the caller has to put it in a layout or give it one.
    return new SettingsGroup(title, children, 4);
}

void SettingsGroup::addChild(QWidget* child) { children_->addWidget(child, 0, Qt::AlignLeft); }

SimpleDataRow::SimpleDataRow(const QString& label, const QString& value, QWidget* parent) : QLabel(parent) {
    setObjectName(QStringLiteral("simpleDataRow"));
    // Two weights in one selectable line take rich text; both parts are escaped, so a mod's
    // name or path can never become markup.
    setTextFormat(Qt::RichText);
    // Both values go into one arg() call, which replaces the two places in a single pass. With
    // chained calls, a label containing "%2" would swallow the value.
    setText(QStringLiteral("<span style=\"font-weight:100\">%1</span><span style=\"font-weight:700\">%2</span>")
                .arg(label.toHtmlEscaped(), value.toHtmlEscaped()));
    setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    // The spans set only the weight, so family and size come from this font.
    setFont(labelLargeFont(this));
}

TextWithIcon::TextWithIcon(Options options, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("textWithIcon"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    if (options.leading) {
        // The wrapper lets the padding apply to the leading element alone, not to the text or the
        // trailing element.
        auto* padded = new QWidget;
        auto* padding = new QHBoxLayout(padded);
        padding->setContentsMargins(options.leadingPadding);
        padding->addWidget(options.leading);
        row->addWidget(padded, 0, Qt::AlignVCenter);
    }
    // A given widget wins: text, font and maxLines are then not used.
    text_ = options.textWidget;
    if (!text_) {
        auto* label = new QLabel(options.text);
        label->setTextFormat(Qt::PlainText);
        // Only a limit of exactly 1 turns wrapping off; 0, meaning no limit, wraps.
        label->setWordWrap(options.maxLines != 1);
        // Has to come before the height is limited, since the line spacing is measured in this
        // font: a spacing of 16 and 3 lines give 48.
        if (options.font) label->setFont(*options.font);
        if (options.maxLines > 0) {
            label->setMaximumHeight(QFontMetrics(label->font()).lineSpacing() * options.maxLines);
        }
        text_ = label;
    }
    row->addWidget(text_, 1, Qt::AlignVCenter);
    if (options.trailing) {
        row->addSpacing(8);
        row->addWidget(options.trailing, 0, Qt::AlignVCenter);
    }
    // Maximum makes the preferred width the upper bound, so a wide parent does not stretch the
    // row.
    setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Preferred);
}

DisplayChip::DisplayChip(QWidget* leading, const QString& label, std::optional<QFont> labelFont, QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("displayChip"));
    auto* row = new QHBoxLayout(this);
    // Compact: two less than the toolkit's chip padding of 8 and 4 on each side.
    row->setContentsMargins(6, 2, 10, 2);
    row->setSpacing(6);
    if (leading) {
        // With 2 above and below, a leading element makes the chip at least 24 high.
        leading->setFixedSize(20, 20);
        row->addWidget(leading, 0, Qt::AlignVCenter);
    }
    auto* text = new QLabel(label);
    text->setTextFormat(Qt::PlainText);
    if (labelFont) text->setFont(*labelFont);
    row->addWidget(text, 0, Qt::AlignVCenter);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void DisplayChip::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const HalyxColorScheme& scheme = controlThemeData(this).colorScheme;
    painter.setPen(QPen(scheme.outlineVariant, 1));
    painter.setBrush(Qt::NoBrush);
    // The pen is centred on the path, so moving in by half a pixel puts the 1 wide border wholly
    // inside the widget.
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
}

#include "moc_labelled_rows.cpp"
