/*
 * Builds a row of a painted box and a label in which the row, not the box, handles the pointer. A
 * tap works out the next value, stores it, repaints the box and then reports it. The box keeps no
 * state of its own: on each paint it reads the value, hover, scale and colour from its owner, so
 * whatever changes one of these has to call update() on the box.
 */
#include "widgets/controls/checkbox_with_label.h"

#include "widgets/controls/painters.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionButton>

// The box, painted by the style (scaled, in the active colour) and, for a glow, over a blurred
// copy of itself.
class CheckboxWithLabel::Box final : public QWidget {
public:
    explicit Box(CheckboxWithLabel* owner) : QWidget(owner), owner_(owner) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        // The theme's style sheet draws check boxes through rules for QCheckBox; a hidden one
        // lets this box look like every other check box of the window. A chosen active colour
        // reaches the box through the palette, so it shows where the theme has no such rule.
        styleProxy_ = new QCheckBox(this);
        styleProxy_->hide();
        // Rounded up so a fractional scale doesn't clip the edge: an indicator of 13 at scale 1.2
        // needs 15.6, so 16, and with a margin of 3 on both sides the box is 22 wide.
        const int side = int(std::ceil(indicatorSide() * owner_->options_.checkboxScale));
        setFixedSize(side + 2 * glowMargin(), side + 2 * glowMargin());
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        if (owner_->options_.blurCheckbox) {
            // Sized in device pixels, so the glow stays sharp enough on scaled screens: a box of
            // 32 at ratio 2 gets an image of 64.
            QImage image(size() * devicePixelRatioF(), QImage::Format_ARGB32_Premultiplied);
            image.setDevicePixelRatio(devicePixelRatioF());
            image.fill(Qt::transparent);
            {
                // The inner scope ends this painter before the image is read for the blur.
                QPainter imagePainter(&image);
                paintIndicator(imagePainter);
            }
            QImage glow = gaussianBlurred(image, 5 * devicePixelRatioF(), 5 * devicePixelRatioF());
            // Without the ratio the image would be drawn at its pixel size, twice too large at
            // ratio 2.
            glow.setDevicePixelRatio(devicePixelRatioF());
            painter.drawImage(QPointF(0, 0), glow);
        }
        paintIndicator(painter);
    }

private:
    int indicatorSide() const { return style()->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, styleProxy_); }
    // Room for the glow, else a little air between stacked rows and before the label.
    int glowMargin() const { return owner_->options_.blurCheckbox ? 8 : 3; }

    void paintIndicator(QPainter& painter) const {
        QStyleOptionButton option;
        option.initFrom(this);
        const std::optional<bool> value = owner_->options_.value;
        // No value shows as the partly checked state.
        option.state |= !value ? QStyle::State_NoChange : (*value ? QStyle::State_On : QStyle::State_Off);
        // The hover comes from the row, because the box is transparent to the mouse and cannot
        // notice it itself.
        if (owner_->isHovered()) option.state |= QStyle::State_MouseOver;
        if (owner_->options_.activeColor) {
            option.palette.setColor(QPalette::Highlight, *owner_->options_.activeColor);
        }
        const int side = indicatorSide();
        // The rectangle keeps the unscaled size because the painter does the scaling; enlarging
        // both would apply the scale twice.
        option.rect = QRect(0, 0, side, side);
        painter.save();
        painter.setRenderHint(QPainter::Antialiasing);
        // Moving before scaling keeps the margin itself unscaled, in line with the fixed size set
        // in the constructor.
        painter.translate(glowMargin(), glowMargin());
        painter.scale(owner_->options_.checkboxScale, owner_->options_.checkboxScale);
        style()->drawPrimitive(QStyle::PE_IndicatorCheckBox, &option, &painter, styleProxy_);
        painter.restore();
    }

    CheckboxWithLabel* owner_;
    QCheckBox* styleProxy_ = nullptr;
};

CheckboxWithLabel::CheckboxWithLabel(Options options, QWidget* parent) : TappableRow(parent), options_(std::move(options)) {
    setObjectName(QStringLiteral("checkboxWithLabel"));
    // Without tristate, a missing value becomes false here and in setValue, so such a box never
    // shows the partly checked state.
    if (!options_.tristate && !options_.value) options_.value = false;
    setShowsFeedback(options_.showSplash);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 7, 0);
    row->setSpacing(0);
    box_ = new Box(this);
    QWidget* label = options_.labelWidget;
    if (!label) {
        auto* text = new QLabel(options_.labelText);
        text->setTextFormat(Qt::PlainText);
        text->setAlignment(Qt::AlignCenter);
        if (options_.labelFont) text->setFont(*options_.labelFont);
        label = text;
    }
    // Lets clicks on the label fall through to the row.
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto* padded = new QWidget;
    auto* padding = new QHBoxLayout(padded);
    padding->setContentsMargins(options_.labelPadding);
    padding->addWidget(label, 1);
    padded->setAttribute(Qt::WA_TransparentForMouseEvents);
    // The wrapper's result goes into the row, while box_ still points at the inner box for
    // repaints.
    QWidget* checkbox = options_.checkWrapper ? options_.checkWrapper(box_) : box_;
    if (options_.flipCheckbox) {
        row->addWidget(padded, options_.expand ? 1 : 0);
        row->addWidget(checkbox, 0, Qt::AlignVCenter);
    } else {
        row->addWidget(checkbox, 0, Qt::AlignVCenter);
        row->addWidget(padded, options_.expand ? 1 : 0);
    }
    setSizePolicy(options_.expand ? QSizePolicy::Expanding : QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QWidget* CheckboxWithLabel::checkbox() const { return box_; }

// Changes the value without calling `onChanged`; an equal value returns early and causes no
// repaint.
void CheckboxWithLabel::setValue(std::optional<bool> value) {
    if (!options_.tristate && !value) value = false;
    if (value == options_.value) return;
    options_.value = value;
    box_->update();
}

std::optional<bool> CheckboxWithLabel::nextValue() const {
    const std::optional<bool> value = options_.value;
    if (!options_.tristate) return !value.value_or(false);
    if (!value) return true;
    if (*value) return false;
    return std::nullopt;
}

// The new value is stored before the callback runs, so a callback that reads value() already sees
// it.
void CheckboxWithLabel::tapped() {
    const std::optional<bool> next = nextValue();
    setValue(next);
    if (options_.onChanged) options_.onChanged(next);
}

// The box shows the hover too.
void CheckboxWithLabel::enterEvent(QEnterEvent* event) {
    TappableRow::enterEvent(event);
    box_->update();
}

void CheckboxWithLabel::leaveEvent(QEvent* event) {
    TappableRow::leaveEvent(event);
    box_->update();
}

#include "moc_checkbox_with_label.cpp"
