/*
 * Shows a choice as buttons laid edge to edge, each of which paints its own fill, icon and label.
 * A click first goes through setSelectedIndex(), which sets the checked state of all buttons, and
 * then through segmentChosen(), which tells the subclass. Selecting from code takes the first step
 * only, so it reports nothing. The switcher paints the outline and the dividers itself; as child
 * widgets are painted after their parent, the fill of a chosen segment covers them.
 */
#include "widgets/controls/mode_switcher.h"

#include "widgets/controls/control_theme.h"
#include "widgets/tooltip/moving_tooltip.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>

namespace {
// Shared by the outline and the outer ends of the segments, so that the fill follows the frame.
constexpr double outlineRadius = 15;
}

// Checkable but not exclusive by itself: the owner keeps exactly one segment checked.
class ModeSwitcherBase::SegmentButton final : public QAbstractButton {
public:
    SegmentButton(ModeSwitcherBase* owner, Segment segment, bool iconsOnly, bool first, bool last)
        : QAbstractButton(owner), segment_(std::move(segment)), iconsOnly_(iconsOnly), first_(first), last_(last) {
        setText(segment_.label);
        setCheckable(true);
        setCursor(Qt::PointingHandCursor);
        // Makes Qt repaint the button when the pointer enters or leaves, which the hover tint in
        // paintEvent() relies on.
        setAttribute(Qt::WA_Hover);
        if (iconsOnly_) MovingTooltip::text(this, segment_.label);
    }

    QSize sizeHint() const override {
        // Compact: 2 less each way than the toolkit's 40-high segments.
        int width = 24;
        // 24 is the padding of 12 on both sides. An icon with a label 50 wide gives 24 + 26 + 50 =
        // 100, an icon alone 42.
        if (!segment_.icon.isNull()) width += 18 + (iconsOnly_ ? 0 : 8);
        if (!iconsOnly_) {
            // Measured in bold even when not chosen, so the width stays the same when the choice
            // moves.
            QFont bold = font();
            bold.setBold(true);
            width += QFontMetrics(bold).horizontalAdvance(segment_.label);
        }
        return {width, 32};
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const HalyxColorScheme& scheme = controlThemeData(this).colorScheme;
        QPainterPath shape;
        const QRectF area = QRectF(rect()).adjusted(first_ ? 0.5 : 0, 0.5, last_ ? -0.5 : 0, -0.5);
        shape.addRoundedRect(area, outlineRadius, outlineRadius);
        // Only the outer ends are round.
        QPainterPath square;
        // This rectangle stops 15 short of an outer end and reaches the edge elsewhere, so the
        // union squares off the inner corners. A middle segment becomes a plain rectangle, and a
        // single segment keeps both ends round.
        square.addRect(area.adjusted(first_ ? outlineRadius : 0, 0, last_ ? -outlineRadius : 0, 0));
        shape = shape.united(square);
        if (isChecked()) painter.fillPath(shape, scheme.primary);
        if (underMouse()) painter.fillPath(shape, colorWithOpacity(scheme.primary, 0.10));
        const QColor foreground = isChecked() ? scheme.onPrimary : scheme.onSurface;
        int x = 12;
        if (!segment_.icon.isNull()) {
            const QPixmap pixmap = segment_.icon.pixmap(QSize(18, 18), devicePixelRatioF());
            QImage tinted = pixmap.toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
            {
                QPainter tint(&tinted);
                // Source-in keeps the icon's alpha and replaces its colours with the foreground,
                // so the icon matches the label in either state. The inner block ends this painter
                // before the image is drawn.
                tint.setCompositionMode(QPainter::CompositionMode_SourceIn);
                tint.fillRect(tinted.rect(), foreground);
            }
            const int left = iconsOnly_ ? (width() - 18) / 2 : x;
            painter.drawImage(QRectF(left, (height() - 18) / 2.0, 18, 18), tinted);
            // 18 for the icon and 8 for the gap, the same amounts as in sizeHint(); the label then
            // starts at 38.
            x += 26;
        }
        if (iconsOnly_) return;
        QFont text = font();
        text.setWeight(isChecked() ? QFont::Bold : QFont::Normal);
        painter.setFont(text);
        painter.setPen(foreground);
        painter.drawText(QRect(x, 0, width() - x - 12, height()), Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine,
                         segment_.label);
    }

private:
    Segment segment_;
    bool iconsOnly_;
    bool first_;
    bool last_;
};

ModeSwitcherBase::ModeSwitcherBase(QList<Segment> segments, int selected, bool iconsOnly, QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("modeSwitcher"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    for (qsizetype i = 0; i < segments.size(); ++i) {
        auto* button = new SegmentButton(this, segments.at(i), iconsOnly, i == 0, i == segments.size() - 1);
        connect(button, &QAbstractButton::clicked, this, [this, index = int(i)] {
            // No empty choice: clicking the chosen segment keeps it chosen.
            setSelectedIndex(index);
            // Called after the selection has moved, so a handler that reads the selected index
            // sees the new one. A click on the segment already chosen is reported too.
            segmentChosen(index);
        });
        buttons_ << button;
        row->addWidget(button);
    }
    // Safe to call here because it does not reach segmentChosen(), which is still pure virtual
    // while the base is being constructed.
    setSelectedIndex(selected);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

// An index out of range gives null.
QAbstractButton* ModeSwitcherBase::segmentButton(int index) const { return buttons_.value(index); }

void ModeSwitcherBase::setSelectedIndex(int index) {
    // Without segments the upper bound below would be -1, and std::clamp is undefined when it lies
    // under the lower one.
    if (buttons_.isEmpty()) return;
    // Out of range moves to the nearest end: with three segments, 7 becomes 2 and -1 becomes 0.
    selected_ = std::clamp(index, 0, int(buttons_.size()) - 1);
    for (qsizetype i = 0; i < buttons_.size(); ++i) buttons_.at(i)->setChecked(i == selected_);
}

void ModeSwitcherBase::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const HalyxColorScheme& scheme = controlThemeData(this).colorScheme;
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(scheme.primaryContainer, 1));
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), outlineRadius, outlineRadius);
    // Dividers between segments.
    for (qsizetype i = 1; i < buttons_.size(); ++i) {
        // Half a pixel in, so that the 1 wide line fills the first pixel column of the segment
        // instead of straddling two.
        const double x = buttons_.at(i)->geometry().left() + 0.5;
        painter.drawLine(QPointF(x, 0), QPointF(x, height()));
    }
}

#include "moc_mode_switcher.cpp"
