/*
 * Paints the eye and runs the watcher behind it. The setting, the mod list, the core folder and
 * the show event all lead to rebuild(), which reads the current state afresh and either restarts
 * the watcher or stops it. The look follows enabled_ alone: restyle() sets the caption and asks
 * for a repaint, and paintEvent() draws the eye, with a glow when enabled. Hiding the widget stops
 * the polls directly.
 */
#include "rules_autofresh/ui/rules_hot_reload_view.h"

#include "halyx/settings/app_settings_notifier.h"
#include "halyx/settings/settings.h"
#include "halyx/state/game_folder_chain.h"
#include "halyx/state/mod_state.h"
#include "utils/game/game_folder_paths.h"
#include "widgets/controls/control_theme.h"
#include "widgets/controls/painters.h"
#include "widgets/icons/halyx_icons.h"
#include "widgets/controls/theme_applier.h"

#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace {

constexpr int eyeSize = 24;
constexpr int glowMargin = 8;

}  // namespace

RulesHotReload::RulesHotReload(ProviderContainer& container, bool showLabel, int pollIntervalMillis, QWidget* parent)
    : QWidget(parent), container_(container), watcher_(new RulesHotReloadWatcher(pollIntervalMillis, this)) {
    setObjectName(QStringLiteral("rulesHotReloadEye"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, eyeSize, 0, 0);  // the eye is painted in the top margin
    column->setSpacing(0);
    caption_ = new QLabel(QStringLiteral("rules.csv"));
    caption_->setObjectName(QStringLiteral("rulesHotReloadCaption"));
    caption_->setAlignment(Qt::AlignHCenter);
    column->addWidget(caption_);
    setShowLabel(showLabel);
    // 24 + 2 * 8 = 40 pixels, which leaves the glow its margin on both sides of the eye.
    setMinimumWidth(eyeSize + 2 * glowMargin);

    container_.listen(settingsSelector<&Settings::isRulesHotReloadEnabled>(), static_cast<QObject*>(this),
                      [this](bool on) {
                          // An unchanged value must not restart the polls. enabled_ is set before
                          // the two calls because both read it.
                          if (on == enabled_) return;
                          enabled_ = on;
                          restyle();
                          rebuild();
                      });
    container_.listen(ModState::modVariants, static_cast<QObject*>(this), [this](const auto&) { rebuild(); });
    container_.listen(GameFolderChain::gameCoreFolder, static_cast<QObject*>(this), [this](const auto&) { rebuild(); });
    connect(watcher_, &RulesHotReloadWatcher::touched, this, [this] { update(); });
    // Must come before restyle(), which picks colours by it. The polls don't start here, as the
    // widget isn't visible during construction; showEvent() starts them.
    enabled_ = container_.read(appSettings).isRulesHotReloadEnabled;
    followThemeColors(container_, this, [this] { restyle(); });
    restyle();
}

void RulesHotReload::setShowLabel(bool showLabel) { caption_->setVisible(showLabel); }

QColor RulesHotReload::currentColor() const {
    const HalyxColorScheme& scheme = controlThemeData(this).colorScheme;
    return enabled_ ? scheme.primary : scheme.onSurface;
}

void RulesHotReload::restyle() {
    QFont font = controlThemeData(this).textTheme.style(TextStyleRole::labelMedium).toFont(caption_->font());
    caption_->setFont(font);
    const QColor color = colorWithOpacity(currentColor(), enabled_ ? 1.0 : 0.5);
    // HexArgb keeps the alpha channel. The default name format would drop it and show a disabled
    // caption at full strength.
    caption_->setStyleSheet(QStringLiteral("color: %1;").arg(color.name(QColor::HexArgb)));
    update();
}

void RulesHotReload::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Qt already reports the widget as visible when it delivers this event, so the visibility
    // check in rebuild() passes.
    rebuild();
}

void RulesHotReload::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    watcher_->stop();
}

void RulesHotReload::rebuild() {
    if (!enabled_ || !isVisible()) {
        watcher_->stop();
        return;
    }
    const auto& variants = container_.read(ModState::modVariants);
    // Until the mod list has a value, an empty list is watched: no file is polled, yet the watcher
    // counts as watching. The listener on the list rebuilds once mods arrive.
    const QList<ModVariant> installed = variants.hasValue() ? *variants.valueOrNull() : QList<ModVariant>();
    const auto& core = container_.read(GameFolderChain::gameCoreFolder);
    std::optional<QString> coreRules;
    // Two levels are checked: whether the provider has data, and whether that data names a folder.
    // Without a core file the watch still runs, and changes are counted but touch nothing.
    if (core.hasData() && *core.valueOrNull()) coreRules = getRulesCsvInModFolder(**core.valueOrNull());
    watcher_->watch(modRulesFiles(installed), coreRules);
}

void RulesHotReload::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const qreal ratio = devicePixelRatioF();
    painter.setOpacity(enabled_ ? 1.0 : 0.5);
    const QPixmap eye = halyxIconPixmap(QStringLiteral("eye"), currentColor(), eyeSize, ratio);
    const QRectF target((width() - eyeSize) / 2.0, 0, eyeSize, eyeSize);
    if (enabled_) {
        // The glow: a blurred copy under the sharp eye.
        const int margin = glowMargin;
        // The canvas is sized in device pixels: at ratio 2 the 40 by 40 area takes 80 by 80. The
        // margin gives the blur room to spread beyond the eye.
        QImage canvas(QSize(eyeSize + 2 * margin, eyeSize + 2 * margin) * ratio, QImage::Format_ARGB32_Premultiplied);
        canvas.setDevicePixelRatio(ratio);
        canvas.fill(Qt::transparent);
        {
            // The inner scope ends this painter before the canvas is read for the blur.
            QPainter copy(&canvas);
            copy.drawPixmap(QPointF(margin, margin), eye);
        }
        // The blur works on device pixels, so its strength grows with the ratio, 4 at ratio 1 and
        // 8 at ratio 2, and looks the same on each screen.
        QImage glow = gaussianBlurred(canvas, 8 * ratio / 2, 8 * ratio / 2);
        glow.setDevicePixelRatio(ratio);
        // The eye sits 8 pixels inside the canvas, so moving the image back by the margin puts the
        // glow right under the sharp eye.
        painter.drawImage(target.topLeft() - QPointF(margin, margin), glow);
    }
    // size() counts device pixels, as the source rectangle does: at ratio 2 a 48 by 48 pixmap
    // fills the 24 by 24 target.
    painter.drawPixmap(target, eye, QRectF(QPointF(0, 0), QSizeF(eye.size())));
}

#include "moc_rules_hot_reload_view.cpp"
