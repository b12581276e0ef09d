/*
 * Draws and lays out the header above a group, builds its menu, and wraps a header so that dragged
 * rows can be dropped on it. The style decides the metrics, and the card and content rectangles,
 * the layout and the painting all work from them. Layout runs once at the end of the constructor
 * and again on each resize, and painting a line reads the name's geometry from it to place the
 * divider. The view does not flip its own collapsed state: a click passes the opposite of the
 * value it was built with to the callback. The drop wrapper keeps the header and a tint layer at
 * its own size and offers drag events to the shared drop handler before the usual handling.
 */
#include "mod_manager/homebrew_grid/ui/oxlegrid_group_row.h"

#include "l10n/app_localizations.h"
#include "mod_manager/homebrew_grid/ui/oxlegrid_header_menu.h"
#include "mod_manager/homebrew_grid/ui/oxlegrid_layout_updates.h"
#include "widgets/category_icon_widget.h"
#include "widgets/context_menu/menu_icons.h"
#include "widgets/controls/control_theme.h"
#include "widgets/controls/theme_applier.h"
#include "widgets/icons/halyx_icons.h"
#include "widgets/tooltip/text_halyx.h"

#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace {

// Sizes of each style's parts.
struct StyleMetrics {
    QMargins cardMargin;
    QMargins padding;
    int iconSize;
    int iconGap;
    int squareSize;
    int squareRadius;
    int squareGap;
    int partGap;
    bool isCard;
};

// The margins and padding here depend on the heights in oxleGridGroupHeaderHeight. The content
// comes out 28 high for large (44 - 8 - 8), 29 for medium (32 - 3) and 28 for small, so the
// chevron box of 24 fits in each. Change the two together.
StyleMetrics metricsOf(GroupHeaderStyle style) {
    switch (style) {
    case GroupHeaderStyle::large: return {{4, 4, 4, 4}, {4, 4, 4, 4}, 24, 6, 20, 4, 8, 4, true};
    case GroupHeaderStyle::medium: return {{8, 2, 8, 1}, {4, 0, 4, 0}, 16, 4, 12, 2, 6, 4, true};
    case GroupHeaderStyle::small: break;
    }
    // small leaves the switch for this return, so the function ends with a value on every path,
    // while a switch without a default still lets the compiler warn about a new style.
    return {{8, 0, 8, 0}, {0, 0, 0, 0}, 16, 4, 12, 2, 6, 0, false};
}

constexpr int chevronBox = 24;
constexpr int chevronSize = 16;
constexpr double cardRadius = 6;
// A line's text has room before and after it.
constexpr int lineTextBefore = 4;
constexpr int lineTextAfter = 8;
// The overlay of a line sits this much further left, on a padded box, so the line stops short.
constexpr int lineOverlayShift = 16;
constexpr int lineOverlayPadding = 8;

// A rounded square in the group colour where a group has a colour but no icon.
class ColorSquare final : public QWidget {
public:
    ColorSquare(QColor color, int size, int radius, QWidget* parent)
        : QWidget(parent), color_(std::move(color)), radius_(radius) {
        setObjectName(QStringLiteral("groupColorSquare"));
        setFixedSize(size, size);
        // The square takes no mouse events, so a click on it counts as a click on the header.
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()), radius_, radius_);
        painter.fillPath(path, color_);
    }

private:
    QColor color_;
    int radius_;
};

// The box a line's overlay sits on, so the line does not run under it.
class SurfaceBox final : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override {
        // The colour is read at each paint and not stored, so a repaint under another theme uses
        // that theme's surface.
        QPainter(this).fillRect(rect(), controlThemeData(this).colorScheme.surface);
    }
};

}  // namespace

int oxleGridGroupHeaderHeight(GroupHeaderStyle style) {
    switch (style) {
    case GroupHeaderStyle::large: return 44;
    case GroupHeaderStyle::medium: return 32;
    case GroupHeaderStyle::small: break;
    }
    return 28;
}

GroupHeaderStyle oxleGridGroupHeaderStyle(const OxleGridState& state, std::optional<GroupHeaderStyle> styleOverride) {
    if (styleOverride) return *styleOverride;
    return state.groupingSetting ? state.groupingSetting->headerStyle : GroupHeaderStyle::small;
}

ContextMenuEntries buildOxleGridGroupHeaderMenuEntries(const QList<OxleGridGroupChoice>& groups,
                                                       const OxleGridState& state,
                                                       const UpdateGridState& updateGridState) {
    ContextMenuEntries entries = buildOxleGridGroupingMenuEntries(groups, state, updateGridState);
    const QColor iconColor = oxleGridMenuIconColor(nullptr);
    // The check mark follows the grid's setting, not a header's own override. On a subgroup header
    // that is drawn as a line by override, the menu still marks the style chosen for the main
    // headers.
    const GroupHeaderStyle current = oxleGridGroupHeaderStyle(state, std::nullopt);
    ContextMenuEntries styles;
    const std::pair<GroupHeaderStyle, MessageId> choices[] = {
        {GroupHeaderStyle::large, "gridHeaders.groupHeader.tallCard"_msg},
        {GroupHeaderStyle::medium, "gridHeaders.groupHeader.shortCard"_msg},
        {GroupHeaderStyle::small, "gridHeaders.groupHeader.line"_msg},
    };
    for (const auto& [style, label] : choices) {
        styles.append(std::make_shared<MenuItem>(
            appText(label),
            [updateGridState, style] {
                // Tested when the entry is chosen, because calling an empty std::function throws.
                if (!updateGridState) return;
                // The new state is worked out from the state handed in at that moment, not from
                // the one the menu was built with, so changes made in between are kept.
                updateGridState([style](const OxleGridState& s) -> std::optional<OxleGridState> {
                    return withHeaderStyle(s, style);
                });
            },
            style == current ? iconWhenShown([iconColor] { return menuCheckMarkIcon(iconColor, 20); }) : QIcon()));
    }
    // The icons are drawn when the menu opens: every header built describes its menu.
    auto headerStyle = std::make_shared<MenuItem>(
        appText("gridHeaders.groupHeader.headerStyle"_msg), std::function<void()>{},
        iconWhenShown([iconColor] { return halyxIcon(QStringLiteral("view-agenda"), iconColor, 20); }));
    headerStyle->items = styles;
    entries.append(headerStyle);
    return entries;
}

// ---- OxleGridGroupHeaderView ----

OxleGridGroupHeaderView::OxleGridGroupHeaderView(Look look, std::function<void(bool)> onCollapse, QWidget* overlay,
                                                 double overlayLeft, QWidget* parent)
    : QWidget(parent), look_(std::move(look)), onCollapse_(std::move(onCollapse)), overlay_(overlay),
      overlayLeft_(overlayLeft) {
    setObjectName(QStringLiteral("oxleGridGroupHeader"));
    setCursor(Qt::PointingHandCursor);
    setFixedHeight(oxleGridGroupHeaderHeight(look_.style));
    const HalyxThemeData& theme = controlThemeData(this);
    const StyleMetrics metrics = metricsOf(look_.style);

    chevron_ = new QLabel(this);
    chevron_->setObjectName(QStringLiteral("groupChevron"));
    chevron_->setFixedSize(chevronBox, chevronBox);
    chevron_->setAlignment(Qt::AlignCenter);
    chevron_->setAttribute(Qt::WA_TransparentForMouseEvents);
    // Tinted in the theme in force, and again when another theme is applied.
    const auto tintChevron = [this] {
        chevron_->setPixmap(
            halyxIconPixmap(look_.isCollapsed ? QStringLiteral("chevron-right") : QStringLiteral("expand-more"),
                            controlThemeData(this).iconColor, chevronSize, devicePixelRatioF()));
    };
    followAppPalette(chevron_, tintChevron);

    // An icon wins over the colour, which is then only passed along to the icon widget. With
    // neither, mark_ stays null and the layout gives it no room.
    if (look_.icon) {
        mark_ = categoryIconWidget(*look_.icon, look_.color, metrics.iconSize, this);
        mark_->setAttribute(Qt::WA_TransparentForMouseEvents);
    } else if (look_.color) {
        mark_ = new ColorSquare(*look_.color, metrics.squareSize, metrics.squareRadius, this);
    }

    text_ = new TextHalyx(shownText(), this);
    text_->setObjectName(QStringLiteral("groupName"));
    text_->setMaxLines(1);
    text_->setOverflow(Qt::ElideRight);
    HalyxTextStyle style = theme.textTheme.style(TextStyleRole::labelMedium);
    style.family = QStringLiteral("Roboto");
    // The font has to be set before layOutParts runs, because the name is measured with the
    // label's font there.
    text_->setFont(style.toFont(font()));

    if (overlay_ != nullptr) {
        if (look_.style == GroupHeaderStyle::small) {
            overlayBox_ = new SurfaceBox(this);
            // Taking a parent hands over ownership: the box owns the overlay and the header owns
            // the box, so all of them are deleted with the header.
            overlay_->setParent(overlayBox_);
            overlay_->move(lineOverlayPadding, 0);
        } else {
            overlay_->setParent(this);
        }
    }
    layOutParts();
}

QString OxleGridGroupHeaderView::shownText() const {
    // One line: a name that holds line breaks (an author field may) reads as one.
    return QStringLiteral("%1 (%2)").arg(look_.name.simplified()).arg(look_.itemCount);
}

QSize OxleGridGroupHeaderView::sizeHint() const { return {200, oxleGridGroupHeaderHeight(look_.style)}; }

// The least width is 0, so a narrow grid can squeeze the header below the width of its name, which
// layOutParts then shortens.
QSize OxleGridGroupHeaderView::minimumSizeHint() const { return {0, oxleGridGroupHeaderHeight(look_.style)}; }

QRect OxleGridGroupHeaderView::cardRect() const { return rect().marginsRemoved(metricsOf(look_.style).cardMargin); }

QRect OxleGridGroupHeaderView::contentRect() const { return cardRect().marginsRemoved(metricsOf(look_.style).padding); }

// Places the parts from left to right, with x as the running left edge. In a large header with an
// icon the content starts at 8, the chevron takes it to 36 (24 + 4) and the icon to 66 (24 + 6),
// where the name begins. In a small one the steps are 8, 32, 52, and then 56 after the extra room
// before a line's text.
void OxleGridGroupHeaderView::layOutParts() {
    const StyleMetrics metrics = metricsOf(look_.style);
    const QRect content = contentRect();
    // The top of a part `height` high, centred on the content.
    const auto topFor = [&content](int height) { return content.top() + (content.height() - height) / 2; };
    int x = content.left();
    chevron_->move(x, topFor(chevronBox));
    x += chevronBox + metrics.partGap;
    if (mark_ != nullptr) {
        mark_->move(x, topFor(mark_->height()));
        const bool isIcon = look_.icon.has_value();
        // The step uses the metrics and not the mark's own width, so names line up under each
        // other in headers with the same style and kind of mark.
        x += (isIcon ? metrics.iconSize + metrics.iconGap : metrics.squareSize + metrics.squareGap);
    }
    if (!metrics.isCard) x += lineTextBefore;
    // The name gives way to the room, the count never does.
    const int room = std::max(0, content.right() + 1 - x);
    const QString count = QStringLiteral(" (%1)").arg(look_.itemCount);
    const QFontMetrics textMetrics(text_->font());
    QString shown = shownText();
    // With a room of 100, a full text of 140 and a count of 30, the name is cut to 70 and the
    // count follows it whole. If the count alone exceeds the room, the name gets a width of 0.
    if (textMetrics.horizontalAdvance(shown) > room) {
        const int nameRoom = std::max(0, room - textMetrics.horizontalAdvance(count));
        shown = textMetrics.elidedText(look_.name.simplified(), Qt::ElideRight, nameRoom) + count;
    }
    if (text_->text() != shown) text_->setText(shown);
    const int textHeight = text_->sizeHint().height();
    // The label is made no wider than its text, because paintEvent starts the divider right after
    // the label's right edge.
    const int textWidth = std::max(0, std::min(text_->sizeHint().width(), room));
    text_->setGeometry(x, topFor(textHeight), textWidth, textHeight);

    if (overlay_ != nullptr) {
        // A plain widget has no size hint: its fixed or minimum size stands in.
        QSize size = overlay_->sizeHint().isValid() ? overlay_->sizeHint() : overlay_->minimumSize();
        // The maximum is applied last, so it wins if it conflicts with the minimum. A fixed size
        // sets both and comes through unchanged, apart from the height, which is then capped so
        // the overlay stays inside the content.
        size = size.expandedTo(overlay_->minimumSize()).boundedTo(overlay_->maximumSize());
        size.setHeight(std::min(size.height(), content.height()));
        const int left = content.left() + int(std::lround(overlayLeft_));
        if (overlayBox_ != nullptr) {
            // With content starting at 8 and an overlayLeft_ of 100, left is 108: the box starts
            // at 92 and the overlay, 8 inside it, at 100. The box ends where the overlay does, so
            // the padding is on the left only.
            overlayBox_->setGeometry(left - lineOverlayShift, 0, size.width() + lineOverlayPadding, height());
            overlay_->setGeometry(lineOverlayPadding, (height() - size.height()) / 2, size.width(), size.height());
            overlayBox_->raise();
        } else {
            overlay_->setGeometry(left, topFor(size.height()), size.width(), size.height());
            overlay_->raise();
        }
    }
}

void OxleGridGroupHeaderView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    layOutParts();
}

void OxleGridGroupHeaderView::paintEvent(QPaintEvent*) {
    const HalyxThemeData& theme = controlThemeData(this);
    const StyleMetrics metrics = metricsOf(look_.style);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor hoverShade = colorWithOpacity(theme.colorScheme.onSurface, 0.08);
    if (metrics.isCard) {
        const QRectF card = QRectF(cardRect());
        // An elevated card: a faint shadow under a card-coloured face.
        QPainterPath shadow;
        // The shadow is the same shape one lower. In the medium style the card ends at 31 of 32,
        // so the shadow just fits in the bottom margin of 1.
        shadow.addRoundedRect(card.translated(0, 1), cardRadius, cardRadius);
        painter.fillPath(shadow, QColor(0, 0, 0, 40));
        QPainterPath face;
        face.addRoundedRect(card, cardRadius, cardRadius);
        painter.fillPath(face, theme.cardColor);
        if (hovering_) painter.fillPath(face, hoverShade);
        return;
    }
    if (hovering_) painter.fillRect(rect(), hoverShade);
    const QRect content = contentRect();
    const int lineStart = text_->geometry().right() + 1 + lineTextAfter;
    // A name that fills the room puts lineStart past the content's right edge, and no line is
    // drawn.
    if (lineStart < content.right()) {
        // The half pixel puts a pen of width 1 on the middle of a pixel row; without it
        // antialiasing would smear the line over two rows.
        const double y = content.center().y() + 0.5;
        painter.setPen(QPen(theme.colorScheme.outlineVariant, 1));
        painter.drawLine(QPointF(lineStart, y), QPointF(content.right() + 1, y));
    }
}

void OxleGridGroupHeaderView::enterEvent(QEnterEvent* event) {
    QWidget::enterEvent(event);
    hovering_ = true;
    update();
}

void OxleGridGroupHeaderView::leaveEvent(QEvent* event) {
    QWidget::leaveEvent(event);
    hovering_ = false;
    // The press is forgotten along with the hover, so a later release does not count as a click.
    pressed_ = false;
    update();
}

void OxleGridGroupHeaderView::mousePressEvent(QMouseEvent* event) {
    // Other buttons go on to the parent. The left press stays accepted, as mouse events arrive,
    // which is what brings the matching release to this widget.
    if (event->button() != Qt::LeftButton) return event->ignore();
    pressed_ = true;
}

void OxleGridGroupHeaderView::mouseReleaseEvent(QMouseEvent* event) {
    // A click needs the press to have begun here and the release to fall inside. It is worked out
    // before pressed_ is cleared on the next line.
    const bool tapped = pressed_ && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint());
    pressed_ = false;
    if (!tapped) return event->ignore();
    // The callback is the last step, with pressed_ already cleared, so nothing in the view is
    // touched after it returns.
    if (onCollapse_) onCollapse_(!look_.isCollapsed);
}

// ---- DragTargetGroupHeader ----

namespace {

// A faint wash over the header, white in a dark theme and black otherwise, at an alpha of 20 out
// of 255. It starts hidden and lets mouse events through, so the header beneath still gets its
// hovers and clicks.
class TintLayer final : public QWidget {
public:
    explicit TintLayer(QWidget* parent) : QWidget(parent) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        hide();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        const bool dark = controlThemeData(this).brightness == Brightness::dark;
        QPainter(this).fillRect(rect(), dark ? QColor(255, 255, 255, 20) : QColor(0, 0, 0, 20));
    }
};

}  // namespace

DragTargetGroupHeader::DragTargetGroupHeader(QWidget* header, OxleGridDropTarget target, DragHoverLabel* hoverLabel,
                                             QWidget* parent)
    : QWidget(parent), header_(header), target_(std::move(target)), hoverLabel_(hoverLabel) {
    tint_ = new TintLayer(this);
    setObjectName(QStringLiteral("dragTargetGroupHeader"));
    setAcceptDrops(true);
    // The header must not be null. The wrapper becomes its parent and so its owner.
    header_->setParent(this);
    // Changing a widget's parent hides it, so it has to be shown again.
    header_->show();
    // The tint was made before the header joined the wrapper, so without this the header would lie
    // on top of it.
    tint_->raise();
    setMinimumHeight(header_->minimumSizeHint().height());
}

QSize DragTargetGroupHeader::sizeHint() const { return header_->sizeHint(); }

QSize DragTargetGroupHeader::minimumSizeHint() const { return header_->minimumSizeHint(); }

bool DragTargetGroupHeader::event(QEvent* event) {
    const QEvent::Type type = event->type();
    const bool isDrag =
        type == QEvent::DragEnter || type == QEvent::DragMove || type == QEvent::DragLeave || type == QEvent::Drop;
    // The four kinds of drag event go to one handler with one callback, which keeps tinted_ and
    // the visible layer in step. An event the handler does not take falls through to
    // QWidget::event.
    if (isDrag && handleOxleGridDropEvent(event, target_, hoverLabel_, [this](bool hovered) {
            tinted_ = hovered;
            tint_->setVisible(hovered);
            tint_->raise();
        }))
        return true;
    return QWidget::event(event);
}

void DragTargetGroupHeader::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // The wrapper has no layout, so both children are sized by hand, and the tint covers exactly
    // what the header does.
    header_->setGeometry(rect());
    tint_->setGeometry(rect());
}

#include "moc_oxlegrid_group_row.cpp"
