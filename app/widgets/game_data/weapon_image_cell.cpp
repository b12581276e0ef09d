/*
 * Loads a weapon's composite sprite in the background, paints it and animates its glow. A load
 * ends by storing the composite, setting the loaded flag and emitting `changed`; three hover and
 * display flags feed one animation, whose steps store the glow intensity and emit the same signal.
 * Painting only reads that stored state. WeaponMountIndicator keeps a hidden WeaponImageCell as
 * its loader and animator, listens to `changed`, and draws the cell's composite itself, turned.
 * The sprite's preview, its menu and the clipboard copy are made from the same composite on
 * demand.
 */
#include "widgets/game_data/weapon_image_cell.h"

#include "l10n/app_localizations.h"
#include "utils/platform/desktop_actions.h"
#include "widgets/context_menu/context_menu.h"
#include "widgets/context_menu/context_menu_region.h"
#include "widgets/controls/snack_bar.h"
#include "widgets/icons/halyx_icons.h"
#include "widgets/tooltip/moving_tooltip.h"

#include <QBuffer>
#include <QClipboard>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMimeData>
#include <QPainter>
#include <QVBoxLayout>

#include <qcoro/qcorotask.h>

#include <algorithm>

namespace {

// The length of a whole fade from 0 to 1; updateGlow shortens it for a partial one.
constexpr int glowMilliseconds = 180;

// The near-black of the sprite previews.
QColor previewBackground() { return QColor::fromRgbF(0.05f, 0.05f, 0.05f, 1.0f); }

// The composite at its own size on the preview's background, glow at full or none.
class CompositeView final : public QWidget {
public:
    CompositeView(WeaponComposite composite, QWidget* parent) : QWidget(parent), composite_(std::move(composite)) {
        // Reads the size from the member, since the parameter has been moved from by now. The
        // margin of 8 on each side turns a 40 by 20 composite into a 56 by 36 view.
        setFixedSize(composite_.size.toSize().grownBy(QMargins(8, 8, 8, 8)));
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.fillRect(rect(), previewBackground());
        // Steps over the margin added in the constructor, as a composite's layers are laid out
        // from (0, 0).
        painter.translate(8, 8);
        paintWeaponComposite(painter, composite_, 1.0);
    }

private:
    WeaponComposite composite_;
};

}  // namespace

// The two fits differ only for sprites smaller than the box. In a 56 by 56 box a 28 by 14 sprite
// could grow by min(2, 4) = 2: `contain` doubles it, `scaleDown` leaves it at 1. A 112 by 28
// sprite is halved by both.
void paintWeaponCompositeFitted(QPainter& painter, const QRectF& box, const WeaponComposite& composite,
                                WeaponImageFit fit, double glowIntensity) {
    // Has to come before the divisions by the composite's size.
    if (!composite.isDrawable()) return;
    const double scaleToFit = std::min(box.width() / composite.size.width(), box.height() / composite.size.height());
    const double scale = fit == WeaponImageFit::contain ? scaleToFit : std::min(1.0, scaleToFit);
    painter.save();
    // The painter applies these steps to the sprite in reverse: its middle is moved to the origin,
    // scaled there, and then placed on the middle of the box.
    painter.translate(box.center());
    painter.scale(scale, scale);
    painter.translate(-composite.size.width() / 2, -composite.size.height() / 2);
    paintWeaponComposite(painter, composite, glowIntensity);
    painter.restore();
}

WeaponImageCell::WeaponImageCell(Weapon weapon, WeaponImageFit fit, int size, QWidget* parent,
                                 ProviderContainer* container)
    : QWidget(parent), weapon_(std::move(weapon)), fit_(fit), size_(size), container_(container) {
    setObjectName(QStringLiteral("weaponImageCell"));
    setFixedSize(size, size);
    glow_.setDuration(glowMilliseconds);
    glow_.setStartValue(0.0);
    glow_.setEndValue(1.0);
    // Each step also emits `changed`, so a view that draws the composite itself follows the fade
    // frame by frame.
    connect(&glow_, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        glowIntensity_ = value.toDouble();
        update();
        emit changed();
    });
    new ContextMenuRegion(
        this, [this] { return contextMenu(); }, container_);
    // Asked for at hover time, so it sees the state of that moment. A cell still loading, or one
    // without base layers, yields null and no preview.
    MovingTooltip::framed(
        this, [this]() -> QWidget* { return loaded_ && !composite_.baseLayers.isEmpty() ? buildPreview() : nullptr; },
        MovingTooltip::FramedOptions{.backgroundColor = previewBackground(), .container = container_});
    startLoading();
}

WeaponImageCell::~WeaponImageCell() = default;

void WeaponImageCell::setWeapon(Weapon weapon) {
    // Compared before the member is overwritten. The new weapon is stored even without a reload,
    // because the preview's title and the menu's file come from it.
    const bool reload = weapon.id != weapon_.id || weaponSpriteKey(weapon) != weaponSpriteKey(weapon_);
    weapon_ = std::move(weapon);
    if (!reload) return;
    // Clearing both keeps the former weapon's sprite from being painted, previewed or copied while
    // the new one loads.
    composite_ = {};
    loaded_ = false;
    update();
    startLoading();
}

void WeaponImageCell::setFit(WeaponImageFit fit) {
    if (fit_ == fit) return;
    fit_ = fit;
    update();
}

void WeaponImageCell::setHovering(bool hovering) {
    if (hovering_ == hovering) return;
    hovering_ = hovering;
    updateGlow();
}

void WeaponImageCell::setAlwaysShowGlow(bool always) {
    if (alwaysShowGlow_ == always) return;
    alwaysShowGlow_ = always;
    updateGlow();
}

ContextMenu WeaponImageCell::contextMenu() const {
    ContextMenu menu;
    const QColor iconColor = palette().color(QPalette::WindowText);
    if (const auto file = spriteFile()) {
        menu.entries.append(std::make_shared<MenuItem>(
            appText("weapons.sprite.openFolder"_msg), [file] { showInExplorer(*file); },
            halyxIcon(QStringLiteral("assets/images/icon-folder-open.svg"), iconColor, 18)));
    }
    const QIcon copy = halyxIcon(QStringLiteral("assets/images/icon-copy.svg"), iconColor, 18);
    // The menu's actions may run after the cell is gone; the guarded pointer then makes them do
    // nothing.
    const QPointer<const WeaponImageCell> self(this);
    const auto copyAction = [self](bool withGlow) {
        return [self, withGlow] {
            if (self) self->copySpriteToClipboard(withGlow);
        };
    };
    // This is also the case while the sprite is loading. The single copy item then has no effect,
    // since an empty composite renders to a null image.
    if (composite_.glowLayers.isEmpty()) {
        menu.entries.append(std::make_shared<MenuItem>(appText("weapons.sprite.copy"_msg), copyAction(false), copy));
    } else {
        menu.entries.append(
            std::make_shared<MenuItem>(appText("weapons.sprite.copyNoGlow"_msg), copyAction(false), copy));
        menu.entries.append(std::make_shared<MenuItem>(appText("weapons.sprite.copyWithGlow"_msg), copyAction(true),
                                                       halyxIcon(QStringLiteral("sparkle"), iconColor, 18)));
    }
    return menu;
}

std::optional<QString> WeaponImageCell::spriteFile() const {
    if (weapon_.mainSprite()) return weapon_.mainSprite();
    if (!weapon_.allSpriteFiles().isEmpty()) return weapon_.allSpriteFiles().first();
    return std::nullopt;
}

void WeaponImageCell::startLoading() {
    // With load 1 under way, a new weapon starts load 2. If load 1 finishes last, it finds 2 in
    // the cell instead of its own 1 and drops its result.
    const int serial = ++loadSerial_;
    // The lambda captures nothing on purpose: the lambda object is gone after the first
    // suspension, while parameters are copied into the coroutine's frame and stay valid.
    [](QPointer<WeaponImageCell> cell, int serial, Weapon weapon) -> QCoro::Task<> {
        WeaponComposite composite = co_await loadWeaponComposite(std::move(weapon));
        // A newer weapon's load, or a cell gone meanwhile, keeps what it has.
        if (!cell || cell->loadSerial_ != serial) co_return;
        cell->composite_ = std::move(composite);
        cell->loaded_ = true;
        cell->update();
        emit cell->changed();
    }(this, serial, weapon_);
}

void WeaponImageCell::updateGlow() {
    // Any one of the three reasons keeps the glow on, so leaving the cell does not fade it out
    // while its row is still hovered.
    const double target = alwaysShowGlow_ || pointerInside_ || hovering_ ? 1.0 : 0.0;
    // Already on the way to this target; restarting would only reset the easing. The next line
    // covers an idle glow that is already there.
    if (glow_.state() == QAbstractAnimation::Running && glow_.endValue().toDouble() == target) return;
    if (glow_.state() != QAbstractAnimation::Running && glowIntensity_ == target) return;
    glow_.stop();
    // Starts at the present intensity, so a fade reversed midway does not jump.
    glow_.setStartValue(glowIntensity_);
    glow_.setEndValue(target);
    // Keeps the speed even: from 0.25 up to 1 takes 180 * 0.75 = 135 ms, and back down to 0 takes
    // 45 ms. The lower limit of 1 avoids a duration of zero.
    glow_.setDuration(std::max(1, static_cast<int>(glowMilliseconds * std::abs(target - glowIntensity_))));
    glow_.start();
}

void WeaponImageCell::enterEvent(QEnterEvent* event) {
    QWidget::enterEvent(event);
    if (composite_.glowLayers.isEmpty()) return;
    pointerInside_ = true;
    updateGlow();
}

void WeaponImageCell::leaveEvent(QEvent* event) {
    QWidget::leaveEvent(event);
    if (!pointerInside_) return;
    pointerInside_ = false;
    updateGlow();
}

void WeaponImageCell::paintEvent(QPaintEvent*) {
    // The cell stays blank during a load, so the icon for a missing picture appears only once the
    // load has ended without one.
    if (!loaded_) return;
    QPainter painter(this);
    if (!composite_.isDrawable()) {
        // Half the cell but at least 12: a cell of 56 gets an icon of 28, one of 20 gets 12.
        const int icon = std::max(12, size_ / 2);
        const QPixmap pixmap = halyxIconPixmap(QStringLiteral("image-not-supported"),
                                               palette().color(QPalette::WindowText), icon, devicePixelRatioF());
        painter.drawPixmap(QPoint((width() - icon) / 2, (height() - icon) / 2), pixmap);
        return;
    }
    paintWeaponCompositeFitted(painter, QRectF(rect()), composite_, fit_, glowIntensity_);
}

QWidget* WeaponImageCell::buildPreview() const {
    auto* preview = new QWidget;
    auto* column = new QVBoxLayout(preview);
    column->setContentsMargins(0, 0, 0, 0);
    auto* title = new QLabel(weapon_.displayName());
    title->setTextFormat(Qt::PlainText);
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);
    title->setStyleSheet(QStringLiteral("color: white;"));
    column->addWidget(title);
    auto* row = new QHBoxLayout;
    // A copy, so clearing its glow leaves the cell's own composite intact. The view paints any
    // glow at full, which makes removing the layers the way to show the sprite without it.
    WeaponComposite plain = composite_;
    plain.glowLayers.clear();
    row->addWidget(new CompositeView(std::move(plain), preview));
    if (!composite_.glowLayers.isEmpty()) row->addWidget(new CompositeView(composite_, preview));
    column->addLayout(row);
    return preview;
}

void WeaponImageCell::copySpriteToClipboard(bool withGlow) const {
    const QImage image = renderWeaponComposite(composite_, withGlow);
    if (image.isNull()) return;
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    // Encoding comes before the clipboard is touched, so a failure leaves the clipboard's contents
    // as they were.
    if (!image.save(&buffer, "PNG")) return;
    auto* data = new QMimeData;
    data->setData(QStringLiteral("image/png"), png);
    // The clipboard takes ownership of the mime data, so it must not be deleted here.
    QGuiApplication::clipboard()->setMimeData(data);
    showSnackBar(const_cast<WeaponImageCell*>(this),
                 withGlow ? appText("weapons.sprite.copiedWithGlow"_msg) : appText("weapons.sprite.copied"_msg),
                 SnackBarType::info);
}

WeaponMountIndicator::WeaponMountIndicator(const Weapon& weapon, QWidget* parent, ProviderContainer* container)
    : QWidget(parent), mountType_(weaponMountType(weapon)), slotSize_(weaponSlotSize(weapon)) {
    setObjectName(QStringLiteral("weaponMountIndicator"));
    setFixedSize(80, 80);
    // Without sprite layers `cell_` stays null, which the event handlers check, and the badge
    // shows the mount outline alone.
    if (!weapon.spriteLayers().isEmpty()) {
        // Loads and animates the sprite; the badge draws it turned, which a widget cannot be.
        cell_ = new WeaponImageCell(weapon, WeaponImageFit::contain, 56, this, container);
        cell_->hide();
        connect(cell_, &WeaponImageCell::changed, this, qOverload<>(&QWidget::update));
    }
}

void WeaponMountIndicator::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    paintWeaponMount(painter, QRectF(rect()), mountType_, slotSize_);
    if (!cell_ || !cell_->isLoaded()) return;
    // With the origin on the badge's middle, the box from -28 to 28 turns about its own centre.
    // The mount is painted first and restores the painter, so the turn affects the sprite alone.
    painter.translate(QRectF(rect()).center());
    painter.rotate(45.0);
    paintWeaponCompositeFitted(painter, QRectF(-28, -28, 56, 56), cell_->composite(), WeaponImageFit::contain,
                               cell_->glowIntensity());
}

// The hidden cell receives no pointer events of its own, so the badge passes its hover on to start
// and end the glow.
void WeaponMountIndicator::enterEvent(QEnterEvent* event) {
    QWidget::enterEvent(event);
    if (cell_) cell_->setHovering(true);
}

void WeaponMountIndicator::leaveEvent(QEvent* event) {
    QWidget::leaveEvent(event);
    if (cell_) cell_->setHovering(false);
}

#include "moc_weapon_image_cell.cpp"
