/*
 * Draws a faction's spawn weight as one row of coloured slices and works out each mod slice's
 * colour from that mod's icon. The constructor turns the summary into segments once; painting and
 * tooltips both take their positions from sliceEdges, so the two agree on where a slice lies. Icon
 * colours come through two providers, one from mod name to icon path and one from path to a colour
 * computed on a background pool. Until a colour arrives, or when the icon yields none, a mod slice
 * keeps the shade its segment came with.
 */
#include "faction_viewer/ui/vanilla_share_bar.h"
#include "widgets/controls/scaled_font.h"

#include "halyx/state/mod_state.h"
#include "l10n/app_localizations.h"
#include "themes/palette_theme.h"
#include "utils/background_pool.h"
#include "widgets/controls/control_theme.h"
#include "widgets/dialogs/common_dialogs.h"

#include <QEvent>
#include <QHelpEvent>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QToolTip>
#include <QVBoxLayout>
#include <QtConcurrent>

#include <qcoro/qcorofuture.h>

#include <map>
#include <memory>

namespace {

constexpr float minimumSliceSaturation = 0.2f;

// Runs on a pool thread, so it works only from the path it is given. An unreadable image, a
// palette without colours and a standard exception all end as none, which the bar treats as "keep
// the shade".
std::optional<QColor> iconColourOf(const QString& path) {
    try {
        const QImage image(path);
        if (image.isNull()) return std::nullopt;
        const ColorPalette palette = extractPalette(image, 8);
        // The most common colour that is a colour at all: an icon's grey or black backdrop and
        // its white letters would make every such mod's slice the same grey (VIC's crest, orange
        // stripes on dark grey, came out grey). A wholly grey icon keeps its grey.
        std::optional<QColor> colour;
        for (const PaletteSwatch& swatch : palette.swatches) {
            if (swatch.color.hslSaturationF() >= minimumSliceSaturation) {
                colour = swatch.color;
                break;
            }
        }
        // Reached when no swatch is saturated enough: the dominant colour is preferred, the
        // vibrant one used only when there is no dominant.
        if (!colour) colour = palette.dominantColor ? palette.dominantColor : palette.vibrantColor;
        if (!colour) return std::nullopt;
        float hue = 0;
        float saturation = 0;
        float lightness = 0;
        float alpha = 0;
        colour->getHslF(&hue, &saturation, &lightness, &alpha);
        // Only the lightness changes: 0.1 becomes 0.4, 0.9 becomes 0.75 and 0.5 stays as it is.
        return QColor::fromHslF(hue, saturation, std::clamp(lightness, 0.4f, 0.75f), alpha);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

}  // namespace

const Provider<QHash<QString, QString>> modIconPathsProvider(QStringLiteral("_modIconPathsProvider"), [](Ref& ref) {
    QHash<QString, QString> paths;
    for (const Mod& mod : ref.watch(ModState::mods)) {
        const std::optional<ModVariant> variant = mod.findFirstEnabledOrHighestVersion();
        if (!variant) continue;
        // This text must equal the source of a mod's segment, as watchIconColours looks the icon
        // up by it. The id stands in only for a missing name; a name that is present but empty
        // drops the mod below.
        const QString name = variant->modInfo.name.value_or(variant->modInfo.id);
        const std::optional<QString> icon = variant->iconFilePath();
        if (!name.isEmpty() && icon && !icon->isEmpty()) paths.insert(name, *icon);
    }
    return paths;
});

const AsyncProvider<std::optional<QColor>>& modIconColorProvider(const QString& iconPath) {
    // Static, so every bar shares one family and the returned reference does not point into a
    // local that ends with the call.
    static const ProviderFamily<QString, AsyncProvider<std::optional<QColor>>> family([](const QString& path) {
        return std::make_unique<AsyncProvider<std::optional<QColor>>>(
            QStringLiteral("_modIconColorProvider"), [path](Ref&) -> QCoro::Task<std::optional<QColor>> {
                // Started apart from the co_await: GCC 12 destroys a temporary of a co_await's own
                // expression (this lambda and its copied path) twice.
                QFuture<std::optional<QColor>> reading =
                    QtConcurrent::run(&backgroundPool(), [path] { return iconColourOf(path); });
                co_return co_await reading;
            });
    });
    return family(iconPath);
}

// The segments are built from summary_, not from the parameter, which has been moved from by then;
// this relies on summary_ being declared before segments_. The bar is at least 1 pixel high.
VanillaShareBar::VanillaShareBar(ProviderContainer& container, FactionSpawnSummary summary, int height,
                                 QColor factionColor, QString factionName, bool showLabel, QWidget* parent)
    : QWidget(parent), container_(container), summary_(std::move(summary)), barHeight_(std::max(height, 1)),
      factionColor_(factionColor), segments_(shareBarSegments(summary_, factionColor, factionName)) {
    setObjectName(QStringLiteral("vanillaShareBar"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    if (showLabel) {
        const std::optional<double> share = summary_.vanillaShare();
        label_ = new QLabel(share ? appText("factions.share.label"_msg).arg(formatShare(*share))
                                  : appText("factions.share.labelNone"_msg));
        label_->setObjectName(QStringLiteral("vanillaShareLabel"));
        label_->setTextFormat(Qt::PlainText);
        label_->setToolTip(vanillaShareTooltip(summary_));
        QFont small = label_->font();
        small = scaledFont(small, 0.85);
        label_->setFont(small);
        QPalette muted = label_->palette();
        muted.setColor(QPalette::WindowText, controlThemeData(this).colorScheme.onSurfaceVariant);
        label_->setPalette(muted);
        layout->addWidget(label_);
    }
    // Reserves the strip that barRect paints into, so the layout's height covers the bar as well
    // as the label.
    layout->addSpacing(barHeight_);
    setMouseTracking(true);
    watchIconColours();
}

// Must run after segments_ is filled. The colours are kept by segment index, which stays valid
// because the segments do not change after construction. The icon paths are read once here; only
// the colours are listened to.
void VanillaShareBar::watchIconColours() {
    const QHash<QString, QString> paths = container_.read(modIconPathsProvider);
    for (int index = 0; index < segments_.size(); ++index) {
        if (segments_.at(index).kind != ShareBarSegment::Kind::mod) continue;
        const auto path = paths.constFind(segments_.at(index).source);
        if (path == paths.constEnd()) continue;
        const auto& provider = modIconColorProvider(*path);
        const auto take = [this, index](const AsyncValue<std::optional<QColor>>& value) {
            // Two levels of "nothing": the pointer is null while there is no value, and the
            // optional inside is empty when the icon gave no colour. Either way the slice keeps
            // its shade.
            const std::optional<QColor>* colour = value.valueOrNull();
            if (colour && *colour) {
                iconColours_.insert(index, **colour);
                update();
            }
        };
        // Takes the present value first, since a colour that is already loaded may bring no
        // further change to listen for.
        take(container_.read(provider));
        container_.listen(provider, this, [take](const auto&, const auto& next) { take(next); });
    }
}

// An index outside the segments gives an invalid colour. Theme colours are looked up on each call,
// so they are not stored with the segments.
QColor VanillaShareBar::segmentColor(int index) const {
    if (index < 0 || index >= segments_.size()) return {};
    const ShareBarSegment& segment = segments_.at(index);
    const QColor foreground = controlThemeData(this).colorScheme.onSurface;
    switch (segment.kind) {
    case ShareBarSegment::Kind::vanilla: return foreground;
    case ShareBarSegment::Kind::unattributed: {
        QColor faint = foreground;
        faint.setAlphaF(0.25f);
        return faint;
    }
    case ShareBarSegment::Kind::mod: return iconColours_.value(index, segment.shade);
    }
    return segment.shade;
}

// The bar sits at the bottom edge: a widget 20 high with a bar of 6 has it from y 14, below the
// label if there is one.
QRect VanillaShareBar::barRect() const { return QRect(0, height() - barHeight_, width(), barHeight_); }

QList<std::pair<int, int>> VanillaShareBar::sliceEdges() const {
    QList<std::pair<int, int>> edges;
    if (segments_.isEmpty()) return edges;
    int flexTotal = 0;
    for (const ShareBarSegment& segment : segments_) flexTotal += segment.flex;
    // A hairline between slices.
    const int gaps = int(segments_.size()) - 1;
    const int usable = std::max(0, width() - gaps);
    int left = 0;
    int flexSoFar = 0;
    for (const ShareBarSegment& segment : segments_) {
        flexSoFar += segment.flex;
        // Rounds the running total rather than each slice, so rounding errors do not add up: three
        // equal slices over 100 usable pixels end at 33, 67 and 100 before the index is added,
        // where rounding each alone would reach only 99.
        const int right = int(std::lround(double(usable) * flexSoFar / flexTotal)) + int(edges.size());
        edges.append({left, std::max(left, right)});
        left = right + 1;
    }
    return edges;
}

// Looks at x alone; a caller that cares whether the point is on the bar vertically checks that
// itself, as event does.
int VanillaShareBar::segmentAt(int x) const {
    const QList<std::pair<int, int>> edges = sliceEdges();
    for (int index = 0; index < edges.size(); ++index) {
        if (x >= edges.at(index).first && x <= edges.at(index).second) return index;
    }
    return -1;
}

void VanillaShareBar::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRect bar = barRect();
    QPainterPath rounded;
    rounded.addRoundedRect(QRectF(bar), bar.height() / 2.0, bar.height() / 2.0);
    // The slices are plain rectangles; this clip alone gives the bar its round ends, so it has to
    // be set before any fill.
    painter.setClipPath(rounded);
    if (segments_.isEmpty()) {
        QColor faint = controlThemeData(this).colorScheme.onSurface;
        faint.setAlphaF(0.12f);
        painter.fillRect(bar, faint);
        return;
    }
    const QList<std::pair<int, int>> edges = sliceEdges();
    for (int index = 0; index < edges.size(); ++index) {
        const auto [left, right] = edges.at(index);
        painter.fillRect(QRect(left, bar.top(), right - left + 1, bar.height()), segmentColor(index));
    }
}

bool VanillaShareBar::event(QEvent* event) {
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        // Two extra pixels above and below count as the bar, which makes a thin one easier to hit.
        const int index = barRect().adjusted(0, -2, 0, 2).contains(help->pos()) ? segmentAt(help->pos().x()) : -1;
        if (index >= 0) {
            // Mod names come from the mods: shown as written.
            QToolTip::showText(help->globalPos(),
                               Qt::convertFromPlainText(segments_.at(index).tooltip, Qt::WhiteSpaceNormal), this);
        } else {
            QToolTip::hideText();
            // An ignored tooltip event goes on to the parent widget, which can then show its own.
            event->ignore();
        }
        return true;
    }
    return QWidget::event(event);
}

// Only the width is chosen here; the height comes from the layout, and the Fixed vertical policy
// makes it the actual height.
QSize VanillaShareBar::sizeHint() const { return {160, QWidget::sizeHint().height()}; }

QSize VanillaShareBar::minimumSizeHint() const { return {24, QWidget::minimumSizeHint().height()}; }

#include "moc_vanilla_share_bar.cpp"
