/*
 * Lists mods as cards whose bars are scaled against the largest mod in the list. setMods() stores
 * the mods, finds that largest size and hands the scroll view one entry per mod, with a key, a
 * stamp and a height; the view gets its widgets by calling buildCard() with an index. mods_ and
 * most_ must therefore be up to date before the entries are set. Clicking a card opens its
 * breakdown, and its rescan button goes through rescanVramMod().
 */
#include "vram_estimator/ui/vram_bar_chart.h"

#include "halyx/app_state.h"
#include "halyx/state/mod_state.h"
#include "l10n/app_localizations.h"
#include "mod_manager/homebrew_grid/ui/oxlegrid_scroll_view.h"
#include "utils/number_utils.h"
#include "vram_estimator/ui/vram_rescan_button.h"
#include "vram_estimator/ui/vram_top_files.h"
#include "vram_estimator/ui/vram_ui_support.h"
#include "widgets/controls/control_theme.h"
#include "widgets/controls/progress_indicators.h"
#include "widgets/mod_controls/ui/mod_pictures.h"
#include "widgets/tooltip/moving_tooltip.h"

#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

namespace {

// Card heights in pixels; the taller one makes room for the second, thinner bar.
constexpr int cardHeight = 64;
constexpr int unreferencedCardHeight = 72;

// One mod's card; paints its bars as filled rectangles.
class BarCard final : public QWidget {
public:
    BarCard(double fraction, std::optional<double> unreferencedFraction, std::function<void()> onClick)
        : fraction_(fraction), unreferencedFraction_(unreferencedFraction), onClick_(std::move(onClick)) {
        setObjectName(QStringLiteral("vramBarCard"));
        setCursor(Qt::PointingHandCursor);
    }
    double fraction() const { return fraction_; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        const HalyxThemeData& theme = controlThemeData(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(theme.cardColor);
        painter.drawRoundedRect(rect().adjusted(0, 2, 0, -2), 8, 8);
        const QRectF track = barTrack();
        painter.setBrush(colorWithOpacity(theme.colorScheme.secondary, 0.6));
        // The fraction is a share of the track, which leaves 12 pixels free on each side: on a
        // card 400 wide the track is 376, so 0.5 paints 188.
        painter.drawRect(QRectF(track.left(), track.top(), track.width() * fraction_, 10));
        if (unreferencedFraction_) {
            painter.setBrush(colorWithOpacity(theme.colorScheme.onSurface, 0.35));
            painter.drawRect(QRectF(track.left(), track.top() + 12, track.width() * *unreferencedFraction_, 6));
        }
    }
    void mouseReleaseEvent(QMouseEvent* event) override {
        // A release outside the card does nothing, so a press can be taken back by dragging off
        // it.
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && onClick_) onClick_();
        QWidget::mouseReleaseEvent(event);
    }

private:
    // Puts the first bar at the same place in both kinds of card: a card 64 high without a second
    // bar gives 64 - 16 = 48, one 72 high with it gives 72 - 24 = 48. The first bar then covers 48
    // to 58 and the second, drawn 12 lower, 60 to 66.
    QRectF barTrack() const {
        const double bottom = unreferencedFraction_ ? height() - 24 : height() - 16;
        return QRectF(12, bottom, width() - 24, 10);
    }

    double fraction_;
    std::optional<double> unreferencedFraction_;
    std::function<void()> onClick_;
};

}  // namespace

// The variant is looked up among the mods known at the time of the call. If none matches, nothing
// is started.
void rescanVramMod(ProviderContainer& container, const VramMod& mod) {
    const std::optional<ModVariant> variant = rescanVariantOf(container.read(ModState::mods), mod);
    if (variant) startVramEstimateOf(container, {*variant});
}

VramBarChart::VramBarChart(ProviderContainer& container, OpenBreakdown openBreakdown, QWidget* parent)
    : QWidget(parent), container_(container), openBreakdown_(std::move(openBreakdown)) {
    setObjectName(QStringLiteral("vramBarChart"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    list_ = new OxleGridScrollView;
    list_->setObjectName(QStringLiteral("vramBarList"));
    list_->setHeaderHeight(0);
    list_->setScrollbarConfig(
        ScrollbarConfig{ScrollbarVisibility::never, ScrollbarVisibility::always, ScrollbarVisibility::never});
    layout->addWidget(list_);
    empty_ = new ThemedCircularProgressIndicator;
    layout->addWidget(empty_, 0, Qt::AlignCenter);
    empty_->hide();
}

void VramBarChart::setMods(QList<VramModPtr> mods) {
    mods_ = std::move(mods);
    // Reset first so that the scale can also shrink when the largest mod leaves the list.
    most_ = 0;
    for (const VramModPtr& mod : mods_) most_ = std::max(most_, mod->bytesNotIncludingGraphicsLib());
    list_->setVisible(!mods_.isEmpty());
    empty_->setVisible(mods_.isEmpty());
    const VramEstimatorManagerState* state = vramState(container_);
    const bool scanning = state && state->isScanning;
    QVector<OxleGridScrollView::Entry> entries;
    entries.reserve(mods_.size());
    for (const VramModPtr& mod : mods_) {
        const bool rescanning = state && isRescanningMod(*state, *mod);
        // The stamp is what a card shows: the scan it shows, its share and the scan state.
        const std::uint64_t stamp =
            (quintptr(mod.get()) * 31 + std::uint64_t(barFraction(mod->bytesNotIncludingGraphicsLib(), most_) * 1e6)) *
                4 +
            (scanning ? 2 : 0) + (rescanning ? 1 : 0);
        // Multiplying by 4 leaves the stamp's two lowest bits for the flags: 2 for a run in
        // progress, 1 for this mod being rescanned, 3 for both. The share counts in millionths, so
        // 0.25 adds 250000, and a new largest mod alters the stamps of the others as their shares
        // change.
        entries.append({mod->info.zuliId(), stamp, mod->unreferencedImages ? unreferencedCardHeight : cardHeight});
    }
    // The index passed back refers to mods_, which is why the entries are replaced whenever the
    // list is.
    list_->setEntries(std::move(entries), [this](int index) { return buildCard(index); });
}

QWidget* VramBarChart::card(int index) const { return list_->entryWidget(index); }

QWidget* VramBarChart::buildCard(int index) {
    // The handlers below capture this pointer rather than the index, so they still mean the same
    // mod after setMods() has replaced the list.
    const VramModPtr mod = mods_.at(index);
    const qint64 bytes = mod->bytesNotIncludingGraphicsLib();
    std::optional<double> unreferenced;
    // Under one byte there is no second bar, though the card stays tall because setMods() goes by
    // unreferencedImages alone. The second bar uses the same scale as the first, so their lengths
    // can be compared.
    if (mod->unreferencedImages && mod->unreferencedBytesNotIncludingGraphicsLib() >= 1) {
        unreferenced = barFraction(mod->unreferencedBytesNotIncludingGraphicsLib(), most_);
    }
    auto* card = new BarCard(barFraction(bytes, most_), unreferenced, [this, mod] {
        if (openBreakdown_) openBreakdown_(mod);
    });
    card->setParent(list_->entryParent());
    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(12, 6, 6, 0);
    auto* row = new QHBoxLayout;
    row->setSpacing(8);
    const std::optional<ModVariant> variant = rescanVariantOf(container_.read(ModState::mods), *mod);
    // Without a matching variant or an icon path no space is kept, and the texts start at the left
    // edge.
    if (variant && variant->iconFilePath()) row->addWidget(new ModIcon(variant->iconFilePath(), 28));
    auto* texts = new QVBoxLayout;
    texts->setSpacing(0);
    QLabel* name = vramLabel(mod->info.formattedName(), {.role = TextStyleRole::bodyMedium, .weight = 600}, list_);
    name->setObjectName(QStringLiteral("vramCardName"));
    name->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    texts->addWidget(name);
    auto* bytesRow = new QHBoxLayout;
    QLabel* size = vramLabel(bytesAsReadableMB(bytes), {.role = TextStyleRole::bodySmall}, list_);
    size->setObjectName(QStringLiteral("vramCardBytes"));
    bytesRow->addWidget(size);
    if (const std::optional<QString> label = unreferencedLabel(*mod)) {
        QLabel* extra = vramLabel(*label, {.role = TextStyleRole::labelSmall, .opacity = 0.6, .italic = true}, list_);
        extra->setObjectName(QStringLiteral("vramCardUnreferenced"));
        MovingTooltip::text(extra, appText("vramPage.unreferencedAdvisory"_msg));
        bytesRow->addWidget(extra);
    }
    bytesRow->addStretch(1);
    texts->addLayout(bytesRow);
    row->addLayout(texts, 1);
    const VramEstimatorManagerState* state = vramState(container_);
    const bool scanning = state && state->isScanning;
    ProviderContainer* owner = &container_;
    // During a run !scanning is false for every card, not just for the mod being rescanned. The
    // flags in the stamp mark the cards as changed when a run starts or ends.
    auto* rescan = new VramRescanButton(state && isRescanningMod(*state, *mod), !scanning,
                                        [owner, mod] { rescanVramMod(*owner, *mod); });
    row->addWidget(rescan, 0, Qt::AlignTop);
    column->addLayout(row);
    column->addStretch(1);
    FramedTooltipOptions options;
    options.container = owner;
    // The table is built when the tooltip asks for it and reads the GraphicsLib settings then, so
    // a change to them needs no new card.
    MovingTooltip::framed(
        card, [owner, mod] { return buildVramTopFilesTableWidget(*mod, owner->read(graphicsLibConfigProvider)); },
        options);
    return card;
}
