/*
 * Turns a list of mods into a ring chart and keeps one entry per slice in parallel lists for start
 * angle, span, badge and colour, all indexed like `visible_`. `setMods` fills these lists, and
 * painting, hit testing and badge placement read them. Angles do not depend on the widget's size,
 * so a resize only moves the badges, while `pieRect` works out the ring's square afresh on each
 * call. A left click goes from the pointer's position through `sliceAt` to a slice index and on to
 * that mod's context menu.
 */
#include "vram_estimator/ui/vram_pie_chart.h"

#include "halyx/state/mod_state.h"
#include "l10n/app_localizations.h"
#include "utils/number_utils.h"
#include "vram_estimator/ui/vram_bar_chart.h"
#include "vram_estimator/ui/vram_top_files.h"
#include "vram_estimator/ui/vram_ui_support.h"
#include "widgets/context_menu/context_menu_widget.h"
#include "widgets/controls/control_theme.h"
#include "widgets/icons/halyx_icons.h"
#include "widgets/mod_controls/ui/mod_pictures.h"
#include "widgets/tooltip/moving_tooltip.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <cmath>
#include <numbers>

namespace {

constexpr double ringWidth = 50;
constexpr double badgeSize = 32;
// A slice narrower than this has no room for a badge or a title; a thousand of them would only
// pile up on each other.
constexpr double labelledSpan = 4;

// A disc in the slice's darker shade, for a mod without an icon.
class Disc final : public QWidget {
public:
    explicit Disc(QColor color) : color_(std::move(color)) { setFixedSize(int(badgeSize), int(badgeSize)); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(color_);
        painter.drawEllipse(rect());
    }

private:
    QColor color_;
};

// The name falls back to the mod's id. A mod without a version gets an empty string there, and the
// size stands on a second line.
QString sliceTitle(const VramMod& mod) {
    const QString version = mod.info.modInfo.version ? mod.info.modInfo.version->toString() : QString();
    return mod.info.modInfo.name.value_or(mod.info.modId()) + QLatin1Char(' ') + version + QLatin1Char('\n') +
           bytesAsReadableMB(mod.bytesNotIncludingGraphicsLib());
}

}  // namespace

VramPieChart::VramPieChart(ProviderContainer& container, QWidget* parent) : QWidget(parent), container_(container) {
    setObjectName(QStringLiteral("vramPieChart"));
    setMinimumSize(320, 260);
}

// The first slice starts at 90 degrees, the top of the ring, and each next one starts lower by the
// span before it, which runs clockwise. Mods of 300 and 100 bytes get spans of 270 and 90 and
// starts of 90 and -180. The spans must be ready before the badge loop, which reads them.
void VramPieChart::setMods(QList<VramModPtr> mods) {
    visible_ = pieVisibleMods(mods);
    qint64 total = 0;
    for (const VramModPtr& mod : visible_) total += mod->bytesNotIncludingGraphicsLib();
    starts_.clear();
    spans_.clear();
    double angle = 90;
    for (const VramModPtr& mod : visible_) {
        const double span = total > 0 ? 360.0 * double(mod->bytesNotIncludingGraphicsLib()) / double(total) : 0;
        starts_.append(angle);
        spans_.append(span);
        angle -= span;
    }
    // Entries for narrow slices are null, which qDeleteAll accepts.
    qDeleteAll(badges_);
    badges_.clear();
    // `sliceColors` returns `colors_` as it is when its length matches `visible_`. Without this
    // clear, a new list of the same length would keep the colours of the old mods.
    colors_.clear();
    colors_ = sliceColors();
    const QList<Mod> allMods = container_.read(ModState::mods);
    ProviderContainer* owner = &container_;
    for (qsizetype i = 0; i < visible_.size(); ++i) {
        // The null entry keeps the indices of `badges_` in step with `visible_`.
        if (spans_[i] < labelledSpan) {
            badges_.append(nullptr);
            continue;
        }
        const VramModPtr mod = visible_[i];
        const std::optional<ModVariant> variant = rescanVariantOf(allMods, *mod);
        // The two branches create different widget classes, so one is cast to give the expression
        // the common type QWidget*.
        QWidget* badge = variant && variant->iconFilePath()
                             ? static_cast<QWidget*>(new ModIcon(variant->iconFilePath(), badgeSize))
                             : new Disc(swatchShade900(generateColorFromText(
                                   mod->info.zuliId(), controlThemeData(this).colorScheme.primary)));
        badge->setParent(this);
        badge->setObjectName(QStringLiteral("vramPieBadge"));
        FramedTooltipOptions options;
        options.container = owner;
        // The tooltip is built on hover from its own copy of the mod pointer, not from an index
        // that a later `setMods` could shift. The graphics settings are read at that moment too.
        MovingTooltip::framed(
            badge, [owner, mod] { return buildVramTopFilesTableWidget(*mod, owner->read(graphicsLibConfigProvider)); },
            options);
        // A child added to a parent that is already visible stays hidden until it is shown.
        badge->show();
        badges_.append(badge);
    }
    placeBadges();
    update();
}

QList<QColor> VramPieChart::sliceColors() const {
    if (colors_.size() == visible_.size() && !visible_.isEmpty()) return colors_;
    QList<QColor> colors;
    const QColor primary = controlThemeData(this).colorScheme.primary;
    for (const VramModPtr& mod : visible_)
        colors.append(swatchShade700(generateColorFromText(mod->info.zuliId(), primary)));
    return colors;
}

QRectF VramPieChart::pieRect() const {
    // Below 16 of space, an area of aspect 1.3 holding a square inset by 32, and room for the
    // titles that stand a ring's width outside it.
    const double areaWidth = std::min<double>(width(), (height() - 16) * 1.3);
    const double areaHeight = areaWidth / 1.3;
    // The side loses 32 on both edges, then a ring's width plus 24 on both edges for the titles,
    // and never falls below 0. In a widget of 800 by 600 the area is 759.2 by 584, so the side is
    // 584 - 64 - 148 = 372 and the square starts at (214, 122).
    const double side = std::max(0.0, std::min(areaWidth, areaHeight) - 64 - 2 * (ringWidth + 24));
    return QRectF((width() - side) / 2, 16 + (areaHeight - side) / 2, side, side);
}

// The point lies halfway through the span and halfway across the ring. The sine is negated because
// widget y grows downwards. A slice starting at 90 with a span of 180 has its middle at 0 degrees,
// the right side. `index` must be a valid slice.
QPointF VramPieChart::sliceMiddle(int index) const {
    const QRectF pie = pieRect();
    const double radius = pie.width() / 2 - ringWidth / 2;
    const double angle = (starts_.at(index) - spans_.at(index) / 2) * std::numbers::pi / 180.0;
    return pie.center() + QPointF(std::cos(angle) * radius, -std::sin(angle) * radius);
}

int VramPieChart::sliceAt(QPointF point) const {
    const QRectF pie = pieRect();
    const QPointF d = point - pie.center();
    const double distance = std::hypot(d.x(), d.y());
    // The hole and everything outside the ring belong to no slice.
    if (distance > pie.width() / 2 || distance < pie.width() / 2 - ringWidth) return -1;
    double angle = std::atan2(-d.y(), d.x()) * 180.0 / std::numbers::pi;
    for (qsizetype i = 0; i < starts_.size(); ++i) {
        // Slices run clockwise from their start angle.
        double from = std::fmod(starts_[i] - angle + 720.0, 360.0);
        // `from` is how far clockwise the point lies from the slice's start: with a start of 90
        // and a point at 180 degrees, the left side, it is 630 mod 360 = 270. On a shared border
        // the earlier slice wins.
        if (from <= spans_[i]) return int(i);
    }
    return -1;
}

void VramPieChart::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF pie = pieRect();
    // At this size the ring would leave no hole, so `inner` would be empty or inverted.
    if (pie.width() <= ringWidth * 2) return;
    const QList<QColor>& colors = colors_;
    const QRectF inner = pie.adjusted(ringWidth, ringWidth, -ringWidth, -ringWidth);
    for (qsizetype i = 0; i < visible_.size(); ++i) {
        // One pixel of space between slices.
        const double gap =
            visible_.size() > 1 ? std::min(spans_[i] / 2, 1.0 * 180.0 / (std::numbers::pi * pie.width() / 2)) : 0;
        QPainterPath path;
        // The outer arc runs clockwise, the inner one runs back, and the straight sides come from
        // arcTo joining the two and from closing the path. `gap` is taken off both ends: on a ring
        // 360 wide it is about 0.32 degrees. Capping it at half the span keeps the sweep from
        // turning negative.
        path.arcMoveTo(pie, starts_[i] - gap);
        path.arcTo(pie, starts_[i] - gap, -(spans_[i] - 2 * gap));
        path.arcTo(inner, starts_[i] - spans_[i] + gap, spans_[i] - 2 * gap);
        path.closeSubpath();
        painter.fillPath(path, colors[i]);
    }
    QFont font = painter.font();
    font.setPointSize(12);
    font.setWeight(QFont::Bold);
    painter.setFont(font);
    // This equals the outer radius plus one ring's width: for a pie 372 wide, 136 + 100 = 186 +
    // 50. Titles get a loop of their own so that no later slice is painted over them.
    const double titleRadius = inner.width() / 2 + 2 * ringWidth;
    for (qsizetype i = 0; i < visible_.size(); ++i) {
        if (spans_[i] < labelledSpan) continue;
        const double angle = (starts_[i] - spans_[i] / 2) * std::numbers::pi / 180.0;
        const QPointF at = pie.center() + QPointF(std::cos(angle) * titleRadius, -std::sin(angle) * titleRadius);
        const QRectF box(at.x() - 90, at.y() - 20, 180, 40);
        // The translucent copy, one pixel down and right, is a shadow that keeps the title
        // readable on the background.
        painter.setPen(QColor(0, 0, 0, 160));
        painter.drawText(box.translated(1, 1), Qt::AlignCenter, sliceTitle(*visible_[i]));
        painter.setPen(controlThemeData(this).colorScheme.onSurface);
        painter.drawText(box, Qt::AlignCenter, sliceTitle(*visible_[i]));
    }
}

void VramPieChart::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    placeBadges();
}

void VramPieChart::placeBadges() {
    for (qsizetype i = 0; i < badges_.size() && i < starts_.size(); ++i) {
        if (badges_[i] == nullptr) continue;
        const QPointF middle = sliceMiddle(int(i));
        badges_[i]->setGeometry(int(middle.x() - badgeSize / 2), int(middle.y() - badgeSize / 2), int(badgeSize),
                                int(badgeSize));
    }
}

void VramPieChart::mouseReleaseEvent(QMouseEvent* event) {
    const int index = sliceAt(event->position());
    if (event->button() == Qt::LeftButton && index >= 0 && index < visible_.size()) {
        // The menu is placed in window coordinates, while the event's position is relative to this
        // widget.
        showSliceMenu(index, mapTo(window(), event->position().toPoint()));
    }
    QWidget::mouseReleaseEvent(event);
}

// The mod pointer is copied because the list may be replaced before the entry is chosen. During a
// scan the single entry has an empty action and serves as a notice; a state that is still loading
// counts as not scanning.
void VramPieChart::showSliceMenu(int index, QPoint windowPosition) {
    const VramModPtr mod = visible_.at(index);
    const VramEstimatorManagerState* state = vramState(container_);
    const bool scanning = state && state->isScanning;
    ContextMenu menu;
    menu.position = QPointF(windowPosition);
    ProviderContainer* owner = &container_;
    const QIcon icon = halyxIcon(QStringLiteral("refresh"), controlThemeData(this).iconColor, 18);
    if (scanning) {
        menu.entries.append(
            std::make_shared<MenuItem>(appText("vramPage.scanInProgress"_msg), std::function<void()>(), icon));
    } else {
        menu.entries.append(std::make_shared<MenuItem>(
            appText("vramPage.rescanNamed"_msg).arg(mod->info.modInfo.name.value_or(mod->info.modId())),
            [owner, mod] { rescanVramMod(*owner, *mod); }, icon));
    }
    openContextMenu(this, menu, {}, owner);
}
