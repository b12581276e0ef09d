/*
 * Lays a text out into lines for one width and serves painting, height-for-width and the overflow
 * check from that cached result. Setters that alter the lines drop the cache, and the next caller
 * fills it again. The check runs later from the event loop, and a change in its outcome creates or
 * removes the tooltip; the setters only refresh one that is already due.
 */
#include "widgets/tooltip/text_halyx.h"

#include "widgets/tooltip/moving_tooltip.h"

#include <QEvent>
#include <QPainter>
#include <QTextLayout>
#include <QTextOption>
#include <QTimer>

#include <algorithm>
#include <cmath>

TextHalyx::TextHalyx(const QString& text, QWidget* parent) : QWidget(parent), text_(text) {
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void TextHalyx::setText(const QString& text) {
    if (text == text_) return;
    text_ = text;
    dropCachedLines();
    updateGeometry();
    update();
    scheduleOverflowCheck();
    // A shown tooltip keeps up with the text.
    if (MovingTooltip* tooltip = MovingTooltip::of(this)) tooltip->setText(text_);
}

void TextHalyx::setTextColor(std::optional<QColor> color) {
    color_ = std::move(color);
    update();
}

void TextHalyx::setAlignment(Qt::Alignment alignment) {
    alignment_ = alignment;
    update();
}

void TextHalyx::setMaxLines(int maxLines) {
    maxLines = std::max(0, maxLines);
    if (maxLines == maxLines_) return;
    maxLines_ = maxLines;
    dropCachedLines();
    updateGeometry();
    update();
    scheduleOverflowCheck();
}

void TextHalyx::setOverflow(Qt::TextElideMode overflow) {
    // The mode changes what the lines say but not how many there are, so neither the geometry nor
    // the overflow state needs another look.
    if (overflow != overflow_) dropCachedLines();
    overflow_ = overflow;
    update();
}

void TextHalyx::setWarningLevel(TooltipWarningLevel level) {
    if (level == warningLevel_) return;
    warningLevel_ = level;
    if (overflowing_) updateTooltip();
}

void TextHalyx::setTooltipMaxWidth(std::optional<int> maxWidth) {
    if (maxWidth == tooltipMaxWidth_) return;
    tooltipMaxWidth_ = maxWidth;
    if (overflowing_) updateTooltip();
}

const TextHalyx::Lines& TextHalyx::cachedLines(int width) const {
    width = std::max(1, width);
    // An empty cachedWidth_ differs from every width, so dropping the cache forces a new layout
    // here.
    if (cachedWidth_ != width) {
        cached_ = layoutLines(width);
        cachedWidth_ = width;
    }
    return cached_;
}

TextHalyx::Lines TextHalyx::layoutLines(int width) const {
    Lines result;
    width = std::max(1, width);
    const QFontMetrics metrics(font());
    QString text = text_;
    // QTextLayout breaks at the line separator, not at '\n'. The swap is one character for one, so
    // the positions it reports index `text` directly.
    text.replace(QLatin1Char('\n'), QChar::LineSeparator);
    QTextLayout layout(text, font());
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    int lastStart = 0;
    for (;;) {
        QTextLine line = layout.createLine();
        if (!line.isValid()) break;
        line.setLineWidth(width);
        // Tested only after another valid line was made: a text that fills the limit exactly is
        // not exceeded. With a limit of 2, it is the third line that ends the loop, without being
        // stored.
        if (maxLines_ > 0 && result.lines.size() == maxLines_) {
            result.exceeded = true;
            break;
        }
        lastStart = line.textStart();
        result.lines << text.mid(line.textStart(), line.textLength()).replace(QChar::LineSeparator, QLatin1Char(' '));
    }
    layout.endLayout();
    if (result.exceeded && !result.lines.isEmpty()) {
        // The last line shown carries the rest of the text, cut to the width.
        QString rest = text.mid(lastStart);
        // Later paragraphs run on in the same line: with a limit of 1, "a\nb\nc" becomes "a b c"
        // before it is cut.
        rest.replace(QChar::LineSeparator, QLatin1Char(' '));
        result.lines.back() = overflow_ == Qt::ElideNone ? rest : metrics.elidedText(rest, overflow_, width);
    }
    for (QString& line : result.lines) {
        while (line.endsWith(QLatin1Char(' ')) && overflow_ != Qt::ElideNone) line.chop(1);
    }
    return result;
}

// Asks for the width at which no paragraph wraps and one line per paragraph up to the limit: three
// paragraphs under a limit of 2 are two lines high. An empty text still splits into one empty
// paragraph, so it keeps the height of a line.
QSize TextHalyx::sizeHint() const {
    const QFontMetrics metrics(font());
    int widest = 0;
    const QStringList paragraphs = text_.split(QLatin1Char('\n'));
    for (const QString& paragraph : paragraphs) widest = std::max(widest, metrics.horizontalAdvance(paragraph));
    const int lines = maxLines_ > 0 ? std::min<int>(maxLines_, paragraphs.size()) : paragraphs.size();
    return {widest + 1, std::max(1, lines) * metrics.height()};
}

QSize TextHalyx::minimumSizeHint() const {
    // It may be narrowed down to its ellipsis.
    const QFontMetrics metrics(font());
    // A text narrower than the ellipsis keeps its own smaller width as the minimum.
    return {std::min(sizeHint().width(), metrics.horizontalAdvance(QChar(0x2026)) + 1), metrics.height()};
}

// A single line is equally high at every width, so layouts need not ask.
bool TextHalyx::hasHeightForWidth() const { return maxLines_ != 1; }

int TextHalyx::heightForWidth(int width) const {
    return std::max<int>(1, cachedLines(width).lines.size()) * QFontMetrics(font()).height();
}

void TextHalyx::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setFont(font());
    painter.setPen(color_.value_or(palette().color(QPalette::WindowText)));
    const QRect area = contentsRect();
    const Lines& laid = cachedLines(area.width());
    const QFontMetrics metrics(font());
    const int height = int(laid.lines.size()) * metrics.height();
    int y = area.top();
    // Lines taller than the area make the offset negative: 50 in 30 starts 10 above the top,
    // spilling equally at both ends.
    if (alignment_ & Qt::AlignVCenter) y += (area.height() - height) / 2;
    if (alignment_ & Qt::AlignBottom) y += area.height() - height;
    const Qt::Alignment horizontal = alignment_ & Qt::AlignHorizontal_Mask;
    // Without an ellipsis the last line holds all the remaining text and can be wider than the
    // area.
    if (overflow_ == Qt::ElideNone) painter.setClipRect(area);
    for (const QString& line : laid.lines) {
        painter.drawText(QRect(area.left(), y, area.width(), metrics.height()),
                         int(horizontal | Qt::AlignVCenter | Qt::TextSingleLine), line);
        y += metrics.height();
    }
}

void TextHalyx::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (firstShown_) return;
    firstShown_ = true;
    scheduleOverflowCheck();
}

void TextHalyx::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::FontChange) {
        dropCachedLines();
        updateGeometry();
        scheduleOverflowCheck();
    }
}

void TextHalyx::scheduleOverflowCheck() {
    // Before the first show the first check is still to come.
    if (!firstShown_ || checkPending_) return;
    checkPending_ = true;
    // The zero timer fires after the current handler returns, so several changes made in a row
    // share one check.
    QTimer::singleShot(0, this, &TextHalyx::checkOverflow);
}

void TextHalyx::checkOverflow() {
    checkPending_ = false;
    const bool exceeded = cachedLines(contentsRect().width()).exceeded;
    // Only a flip touches the tooltip; while the text stays cut, setText() passes new text on
    // itself.
    if (exceeded == overflowing_) return;
    overflowing_ = exceeded;
    updateTooltip();
}

void TextHalyx::updateTooltip() {
    if (!overflowing_) {
        // of() gives null when there is no tooltip, which delete accepts.
        delete MovingTooltip::of(this);
        return;
    }
    MovingTooltip::TextOptions options;
    options.maxWidth = tooltipMaxWidth_;
    options.warningLevel = warningLevel_;
    MovingTooltip::text(this, text_, options);
}

#include "moc_text_halyx.cpp"
