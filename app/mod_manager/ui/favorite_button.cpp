/*
 * Draws a clickable heart whose state mirrors the mods metadata. A click asks the metadata
 * notifier for a change and leaves favorite_ alone; the metadata listener is what sets favorite_
 * and repaints. Hovering is told from outside through setRowHovered and only affects whether an
 * outline heart is painted.
 */
#include "mod_manager/ui/favorite_button.h"

#include "halyx/state/mod_state.h"
#include "utils/state/provider_container.h"
#include "widgets/controls/control_theme.h"
#include "widgets/controls/plain_polish.h"
#include "widgets/icons/halyx_icons.h"

#include <QMouseEvent>
#include <QPainter>

namespace {

constexpr int heartSize = 20;

// Metadata that has not loaded and a mod without an entry both count as not a favourite.
bool isFavoriteIn(const AsyncValue<ModsMetadata>& metadata, const QString& modId) {
    const ModsMetadata* value = metadata.valueOrNull();
    if (!value) return false;
    const std::optional<ModMetadata> entry = value->getMergedModMetadata(modId);
    return entry && entry->isFavorited;
}

}  // namespace

FavoriteButton::FavoriteButton(ProviderContainer& container, Mod mod, QWidget* parent)
    : QWidget(parent), container_(container), mod_(std::move(mod)) {
    setMinimumSize(heartSize, heartSize);
    setCursor(Qt::PointingHandCursor);
    container_.listen(
        ModState::modsMetadata, this,
        [this](const AsyncValue<ModsMetadata>& metadata) {
            favorite_ = isFavoriteIn(metadata, mod_.id());
            update();
        },
        true);
}

void FavoriteButton::setRowHovered(bool hovered) {
    if (rowHovered_ == hovered) return;
    rowHovered_ = hovered;
    update();
}

void FavoriteButton::toggle() {
    auto updating = container_.notifier(ModState::modsMetadata)
                        .updateModUserMetadata(mod_.id(), [](const ModMetadata& entry) {
                            // Flips the value in the entry handed in, not favorite_, so the result
                            // rests on the stored state rather than on what was last painted.
                            ModMetadata next = entry;
                            next.isFavorited = !entry.isFavorited;
                            return next;
                        });
    Q_UNUSED(updating);
}

// No style rule names the heart, and it draws itself.
bool FavoriteButton::event(QEvent* event) { return takePlainPolish(this, event) || QWidget::event(event); }

void FavoriteButton::paintEvent(QPaintEvent*) {
    // Nothing is painted, but the widget keeps its size, so the column does not shift when the
    // heart appears.
    if (!showsHeart()) return;
    const HalyxColorScheme& scheme = controlThemeData(this).colorScheme;
    const QPixmap heart =
        favorite_ ? halyxIconPixmap(QStringLiteral("favorite"), scheme.secondary, heartSize, devicePixelRatioF())
                  : halyxIconPixmap(QStringLiteral("favorite-border"), scheme.primary, heartSize, devicePixelRatioF());
    QPainter painter(this);
    painter.setOpacity(0.6);
    // Centres the heart: in a widget 40 wide it starts at x 10.
    painter.drawPixmap((width() - heartSize) / 2, (height() - heartSize) / 2, heart);
}

void FavoriteButton::mouseReleaseEvent(QMouseEvent* event) {
    // Letting go outside the widget cancels the click.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) toggle();
}

#include "moc_favorite_button.cpp"
