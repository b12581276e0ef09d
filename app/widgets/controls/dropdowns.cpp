/*
 * Draws two looks of dropdown by hand on top of QComboBox, which still supplies the model, the
 * popup list and the keyboard navigation. The popup overrides record whether the list is open and
 * ask for a repaint; paintEvent turns that flag into the arrow's direction and the field's border.
 * Sizing measures the entries once and keeps the result in hint_ until the model, font, style or
 * placeholder changes. sizeHint and paintEvent share the same paddings, so a change to one needs a
 * matching change in the other.
 */
#include "widgets/controls/dropdowns.h"

#include "widgets/controls/control_theme.h"

#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QStandardItemModel>
#include <QStyle>

namespace {
constexpr int fieldHeight = 30;
constexpr int iconSide = 18;
}  // namespace

DropdownMenuBase::DropdownMenuBase(Look look, std::optional<QColor> borderColor, QWidget* parent)
    : QComboBox(parent), look_(look), borderColor_(std::move(borderColor)) {
    setObjectName(look == Look::outlinedField ? QStringLiteral("halyxDropdownMenu") : QStringLiteral("halyxDropdownButton"));
    const HalyxTextTheme& text = controlThemeData(this).textTheme;
    setFont(text.style(look == Look::outlinedField ? TextStyleRole::labelLarge : TextStyleRole::labelMedium).toFont(font()));
    setIconSize(QSize(iconSide, iconSide));
    setCursor(Qt::PointingHandCursor);
    setSizeAdjustPolicy(QComboBox::AdjustToContents);
    // Only drops the cached size; the next sizeHint call measures again, so filling a list entry
    // by entry does not measure it at each step.
    const auto forget = [this] { hint_.reset(); };
    connect(model(), &QAbstractItemModel::rowsInserted, this, forget);
    connect(model(), &QAbstractItemModel::rowsRemoved, this, forget);
    connect(model(), &QAbstractItemModel::dataChanged, this, forget);
    connect(model(), &QAbstractItemModel::modelReset, this, forget);
    connect(model(), &QAbstractItemModel::layoutChanged, this, forget);
}

void DropdownMenuBase::changeEvent(QEvent* event) {
    // Dropped before the base class handles the event, so a size asked for during that handling is
    // already measured with the new font.
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange) hint_.reset();
    QComboBox::changeEvent(event);
}

QSize DropdownMenuBase::sizeHint() const {
    // The placeholder is compared here because changing it sends none of the model signals that
    // clear the cache.
    if (hint_ && hint_->placeholder == placeholderText()) return hint_->size;
    int widest = fontMetrics().horizontalAdvance(placeholderText());
    bool anyIcon = false;
    for (int i = 0; i < count(); ++i) {
        widest = std::max(widest, fontMetrics().horizontalAdvance(itemText(i)));
        anyIcon = anyIcon || !itemIcon(i).isNull();
    }
    const int padding = look_ == Look::outlinedField ? 8 + 8 : 8 + 4;
    // Left and right padding, the icon with its gap of 8, the widest text, a gap of 8 and the
    // arrow. An outlined field with icons and a widest text of 100 gets 16 + 26 + 100 + 8 + 18 =
    // 168. One entry with an icon is enough to reserve the icon's room.
    const int width = padding + (anyIcon ? iconSide + 8 : 0) + widest + 8 + iconSide;
    const QSize size(
        width, look_ == Look::outlinedField ? fieldHeight : std::max(fieldHeight - 6, fontMetrics().height() + 8));
    hint_ = Hint{size, placeholderText()};
    return size;
}

void DropdownMenuBase::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const HalyxColorScheme& scheme = controlThemeData(this).colorScheme;
    const QRectF area = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    if (look_ == Look::outlinedField) {
        QColor border = borderColor_.value_or(scheme.outlineVariant);
        double width = 1;
        if (!isEnabled()) {
            border = colorWithOpacity(border, 0.4);
            width = borderColor_ ? 2 : 1;
        } else if (hasFocus() || popupOpen_) {
            border = scheme.primary;
        }
        painter.setPen(QPen(border, width));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(area, 10, 10);
    } else if (underMouse()) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(colorWithOpacity(scheme.onSurface, 0.08));
        painter.drawRoundedRect(area, 6, 6);
    }
    const int left = 8;
    const int right = look_ == Look::outlinedField ? 8 : 4;
    int x = left;
    const QColor foreground = isEnabled() ? scheme.onSurface : colorWithOpacity(scheme.onSurface, 0.38);
    if (currentIndex() >= 0 && !itemIcon(currentIndex()).isNull()) {
        itemIcon(currentIndex()).paint(&painter, QRect(x, (height() - iconSide) / 2, iconSide, iconSide));
        x += iconSide + 8;
    }
    painter.setPen(foreground);
    const QString shown = currentIndex() >= 0 ? currentText() : placeholderText();
    if (currentIndex() < 0) painter.setPen(colorWithOpacity(scheme.onSurface, 0.6));
    // Stops 4 short of the arrow. In the 168 wide field with an icon, x is 34 and the text gets
    // 168 - 34 - 8 - 18 - 4 = 104, enough for the widest entry of 100.
    painter.drawText(QRect(x, 0, width() - x - right - iconSide - 4, height()),
                     Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine, shown);
    // The arrow: down while closed, up while the list is open.
    const QPointF centre(width() - right - iconSide / 2.0, height() / 2.0);
    QPainterPath arrow;
    const double half = 4;
    if (popupOpen_) {
        arrow.moveTo(centre + QPointF(-half, half / 2));
        arrow.lineTo(centre + QPointF(0, -half / 2));
        arrow.lineTo(centre + QPointF(half, half / 2));
    } else {
        arrow.moveTo(centre + QPointF(-half, -half / 2));
        arrow.lineTo(centre + QPointF(0, half / 2));
        arrow.lineTo(centre + QPointF(half, -half / 2));
    }
    arrow.closeSubpath();
    painter.setPen(Qt::NoPen);
    painter.setBrush(foreground);
    painter.drawPath(arrow);
}

void DropdownMenuBase::keyPressEvent(QKeyEvent* event) {
    // Typed letters neither filter nor jump: only the navigation keys reach the combo box.
    if (!event->text().isEmpty() && event->text().at(0).isPrint() && event->key() != Qt::Key_Space) {
        // Ignored rather than swallowed, so Qt offers the key to the parent widget. Space counts
        // as printable too, but is let through because the combo box opens its list with it.
        event->ignore();
        return;
    }
    QComboBox::keyPressEvent(event);
}

void DropdownMenuBase::showPopup() {
    popupOpen_ = true;
    update();
    QComboBox::showPopup();
}

void DropdownMenuBase::hidePopup() {
    popupOpen_ = false;
    update();
    QComboBox::hidePopup();
}

void DropdownMenuBase::disableItem(int index) {
    // Works on the standard item model that QComboBox has by default; with another kind of model,
    // or an index without an item, nothing changes.
    if (auto* items = qobject_cast<QStandardItemModel*>(model())) {
        if (QStandardItem* item = items->item(index)) item->setFlags(item->flags() & ~(Qt::ItemIsEnabled | Qt::ItemIsSelectable));
    }
}

bool DropdownMenuBase::isItemEnabled(int index) const {
    if (auto* items = qobject_cast<QStandardItemModel*>(model())) {
        if (QStandardItem* item = items->item(index)) return item->flags().testFlag(Qt::ItemIsEnabled);
    }
    // An index without an item, or a model of another kind, counts as not enabled.
    return false;
}

#include "moc_dropdowns.cpp"
