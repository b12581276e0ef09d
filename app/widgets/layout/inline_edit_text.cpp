/*
 * Switches one text between a read-only row and an editing row, kept as pages 0 and 1 of a stacked
 * layout. The line edit on page 1 holds the text even in read mode, and showReadMode copies it,
 * trimmed, into the label on page 0. Entering an edit saves the field's text; confirming compares
 * the field with that copy, and cancelling writes it back. Mouse clicks on the label and Escape in
 * the field arrive through one event filter on the outer widget.
 */
#include "widgets/layout/inline_edit_text.h"

#include "l10n/app_localizations.h"
#include "widgets/layout/layout_icons.h"
#include "widgets/tooltip/moving_tooltip.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QStackedLayout>
#include <QTimer>
#include <QToolButton>

#include <algorithm>

// The value in read mode: cut with an ellipsis when too long (the whole text then in its tooltip)
// and underlined with a dotted line.
class InlineEditValue final : public QLabel {
public:
    InlineEditValue() {
        setObjectName(QStringLiteral("value"));
        setTextFormat(Qt::PlainText);
        setCursor(Qt::PointingHandCursor);
        // With the width hint ignored, a long value cannot widen the row; it takes the width left
        // over and is cut to fit.
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    }
    void setValue(const QString& text, bool underlined) {
        underlined_ = underlined;
        setText(text);
        updateCut();
    }
    // A minimum width of 0 lets the row shrink below the full text's width; only the height is
    // still asked for.
    QSize minimumSizeHint() const override { return {0, QLabel::minimumSizeHint().height()}; }

protected:
    void resizeEvent(QResizeEvent* event) override {
        QLabel::resizeEvent(event);
        updateCut();
    }
    // Draws the cut text itself, because the base class would draw the whole text.
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        const QFontMetrics metrics(font());
        const QRect area = contentsRect();
        // Centres the line of text vertically: with a height of 20, an ascent of 12 and a descent
        // of 4 the baseline is 14 below the top, so the text fills 2 to 18.
        const int baseline = area.top() + (area.height() + metrics.ascent() - metrics.descent()) / 2;
        painter.setPen(palette().color(foregroundRole()));
        painter.drawText(QPoint(area.left(), baseline), shown_);
        if (!underlined_) return;
        QPen dots(palette().color(foregroundRole()), 1.5, Qt::DotLine);
        painter.setPen(dots);
        // Kept inside the contents area, so that the dots still show when the label is hardly
        // taller than its text.
        const int y = std::min(baseline + metrics.underlinePos() + 1, area.bottom());
        painter.drawLine(area.left(), y, area.left() + metrics.horizontalAdvance(shown_), y);
    }

private:
    // Depends on the text, the font and the width. It runs after setValue and after each resize; a
    // font set alone does not bring it up to date.
    void updateCut() {
        shown_ = QFontMetrics(font()).elidedText(text(), Qt::ElideRight, std::max(contentsRect().width(), 0));
        setToolTip(shown_ == text() ? QString() : text());
        update();
    }

    QString shown_;
    bool underlined_ = false;
};

namespace {

QToolButton* inlineEditButton(const char* name, LayoutIcon icon, MessageId tooltip) {
    auto* button = new QToolButton;
    button->setObjectName(QLatin1String(name));
    button->setAutoRaise(true);
    showLayoutIcon(button, icon);
    button->setIconSize(QSize(14, 14));
    button->setToolTip(appText(tooltip));
    MovingTooltip::followToolTip(button);
    return button;
}

QLabel* inlineEditLabel(const QString& text) {
    auto* label = new QLabel(text);
    label->setTextFormat(Qt::PlainText);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    QFont font = label->font();
    font.setWeight(QFont::Thin);
    label->setFont(font);
    return label;
}

}  // namespace

InlineEditText::InlineEditText(const QString& label, const QString& text, QWidget* parent) : QWidget(parent) {
    modes_ = new QStackedLayout(this);
    modes_->setContentsMargins(0, 0, 0, 0);

    auto* read = new QWidget;
    auto* readRow = new QHBoxLayout(read);
    readRow->setContentsMargins(0, 0, 0, 0);
    readRow->setSpacing(0);
    readRow->addWidget(inlineEditLabel(label));
    value_ = new InlineEditValue;
    // The label has no click signal, so eventFilter watches its mouse releases.
    value_->installEventFilter(this);
    MovingTooltip::followToolTip(value_);
    readRow->addWidget(value_, 1);
    readRow->addSpacing(4);
    editButton_ = inlineEditButton("edit", LayoutIcon::edit, "layout.inlineEdit.edit"_msg);
    readRow->addWidget(editButton_);
    connect(editButton_, &QToolButton::clicked, this, &InlineEditText::enterEditMode);
    modes_->addWidget(read);

    auto* edit = new QWidget;
    auto* editRow = new QHBoxLayout(edit);
    editRow->setContentsMargins(0, 0, 0, 0);
    editRow->setSpacing(0);
    editRow->addWidget(inlineEditLabel(label));
    field_ = new QLineEdit(text);
    field_->setObjectName(QStringLiteral("field"));
    field_->installEventFilter(this);
    editRow->addWidget(field_, 1);
    editRow->addSpacing(4);
    QToolButton* confirmButton = inlineEditButton("confirm", LayoutIcon::check, "layout.inlineEdit.confirm"_msg);
    QToolButton* cancelButton = inlineEditButton("cancelEdit", LayoutIcon::close, "layout.inlineEdit.cancel"_msg);
    editRow->addWidget(confirmButton);
    editRow->addWidget(cancelButton);
    connect(confirmButton, &QToolButton::clicked, this, &InlineEditText::confirm);
    connect(field_, &QLineEdit::returnPressed, this, &InlineEditText::confirm);
    connect(cancelButton, &QToolButton::clicked, this, &InlineEditText::cancel);
    modes_->addWidget(edit);

    showReadMode();
}

QString InlineEditText::text() const { return field_->text(); }

// During an edit only the field changes: the label waits for the return to read mode, and the text
// saved for cancelling stays the one from the start of the edit.
void InlineEditText::setText(const QString& text) {
    field_->setText(text);
    if (!editing_) showReadMode();
}

void InlineEditText::enterEditMode() {
    // Must be taken before the user can type, since both the comparison in confirm and the restore
    // in cancel rely on it.
    savedValue_ = field_->text();
    editing_ = true;
    modes_->setCurrentIndex(1);
    // Focus after the switch has been laid out, and only while the editor is still there.
    QPointer<QLineEdit> field = field_;
    // If the edit ends before this runs, the field is hidden again and takes no focus.
    QTimer::singleShot(0, field_, [field] {
        if (field && field->isVisible()) field->setFocus(Qt::OtherFocusReason);
    });
}

// Does nothing outside an edit, so a second call cannot emit again. The comparison uses the
// untrimmed text: going from "a" to "a " emits `changed`, though read mode shows the same value.
void InlineEditText::confirm() {
    if (!editing_) return;
    editing_ = false;
    // Read mode is back before the signal goes out, so a listener finds isEditing() false and the
    // new value shown.
    showReadMode();
    if (field_->text() != savedValue_) emit changed();
}

void InlineEditText::cancel() {
    if (!editing_) return;
    // Restored before showReadMode, which takes the label's text from the field.
    field_->setText(savedValue_);
    editing_ = false;
    showReadMode();
}

// Trims only what is shown: a field holding two spaces gives the "empty" text, thin, italic and
// without underline, while text() still returns the two spaces.
void InlineEditText::showReadMode() {
    const QString trimmed = field_->text().trimmed();
    QFont font = value_->font();
    font.setWeight(trimmed.isEmpty() ? QFont::Thin : QFont::Bold);
    font.setItalic(trimmed.isEmpty());
    // The font goes first, because setValue measures the text with it to decide where to cut.
    value_->setFont(font);
    value_->setValue(trimmed.isEmpty() ? appText("layout.inlineEdit.empty"_msg) : trimmed, !trimmed.isEmpty());
    modes_->setCurrentIndex(0);
}

bool InlineEditText::eventFilter(QObject* watched, QEvent* event) {
    // Acts on the release of the left button only; other buttons go on to the label.
    if (watched == value_ && event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        enterEditMode();
        return true;
    }
    // Escape ends the edit only, not the dialog around it.
    if (watched == field_ && (event->type() == QEvent::KeyPress || event->type() == QEvent::ShortcutOverride) &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
        // Qt asks with ShortcutOverride before it looks for a shortcut. Accepting that makes
        // Escape arrive here as a normal key press, which then does the cancelling; stopping both
        // keeps the key from the widgets around.
        if (event->type() == QEvent::KeyPress) cancel();
        event->accept();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

#include "moc_inline_edit_text.cpp"
