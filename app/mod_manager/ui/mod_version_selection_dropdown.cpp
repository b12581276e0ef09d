#include "mod_manager/ui/mod_version_selection_dropdown.h"

#include "halyx/app_state.h"
#include "halyx/settings/app_settings_notifier.h"
#include "halyx/state/mod_state.h"
#include "l10n/app_localizations.h"
#include "widgets/mod_controls/ui/mod_variant_switch.h"
#include "themes/theme_manager.h"
#include "utils/state/provider_container.h"
#include "widgets/context_menu/context_menu_widget.h"
#include "widgets/controls/control_theme.h"
#include "widgets/controls/disable.h"
#include "widgets/controls/plain_polish.h"
#include "widgets/icons/halyx_icons.h"
#include "widgets/tooltip/moving_tooltip.h"

#include <QEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>

#include <algorithm>

namespace {

constexpr int controlHeight = 32;
const QColor conflictRed = QColor::fromRgba(0xFFFF3A30);
const QColor errorOrange = QColor::fromRgba(0xFFFC6300);
const QColor versionWarningYellow = QColor::fromRgba(0xFFFDD418);

QColor blend(const QColor& from, const QColor& to, double towards) {
    return QColor::fromRgbF(
        from.redF() + (to.redF() - from.redF()) * towards, from.greenF() + (to.greenF() - from.greenF()) * towards,
        from.blueF() + (to.blueF() - from.blueF()) * towards, from.alphaF() + (to.alphaF() - from.alphaF()) * towards);
}

VersionControlColors colorsFor(const ModVersionSelection& s, const HalyxThemeData& theme, bool highContrast) {
    const HalyxColorScheme& scheme = theme.colorScheme;
    const bool rainbow = theme.extension.rainbowAccent;
    const QColor low = scheme.surfaceContainerLow.isValid() ? scheme.surfaceContainerLow : scheme.surface;
    VersionControlColors c;
    if (s.conflict) {
        c.background = conflictRed;
    } else if (!s.enabled) {
        c.background = low;
    } else if (rainbow) {
        c.background = scheme.surfaceContainerHigh;
    } else {
        c.background = highContrast ? scheme.secondary : blend(scheme.secondary, low, 0.9);
    }
    if (s.conflict) {
        c.foreground = darken(scheme.onSecondary, 20);
    } else {
        c.foreground = s.enabled && highContrast ? scheme.onSecondary : scheme.onSurface;
    }
    if (!rainbow) {
        if (s.incompatibleOrUnmet) {
            c.border = colorWithOpacity(errorOrange, s.enabled ? 0.8 : 0.4);
        } else if (s.conflict) {
            c.border = darken(errorOrange, 20);
        } else {
            c.border = darken(scheme.secondary, highContrast ? 20 : (s.enabled ? 1 : 30));
        }
    }
    c.sideBackground = lighten(c.background, s.enabled ? 8 : 6);
    c.sideDivider = darken(c.background, s.enabled ? 6 : 12);
    return c;
}

QString colorCss(const QColor& color) { return color.name(QColor::HexArgb); }

// The control's face, painted: a style sheet per control costs more than the rest of a grid
// row together. The rounded background with its border and, in the split form, the side part's
// own background behind a divider. It places its one or two buttons itself, as a row without
// spacing would: a layout per row asks the buttons for their size hints each time it is shown.
class VersionControlBar final : public QWidget {
public:
    VersionControlBar(const VersionControlColors& colors, int radius, int sideWidth, QWidget* parent)
        : QWidget(parent), colors_(colors), radius_(radius), sideWidth_(sideWidth) {}

    void setButtons(QAbstractButton* main, QAbstractButton* side) {
        main_ = main;
        side_ = side;
        placeButtons();
    }

protected:
    // No style rule names the bar, and it paints itself.
    bool event(QEvent* event) override { return takePlainPolish(this, event) || QWidget::event(event); }
    void resizeEvent(QResizeEvent* event) override {
        QWidget::resizeEvent(event);
        placeButtons();
    }
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF box = QRectF(rect()).adjusted(1, 1, -1, -1);
        QPainterPath shape;
        shape.addRoundedRect(box, radius_, radius_);
        painter.fillPath(shape, colors_.background);
        if (sideWidth_ > 0) {
            painter.save();
            painter.setClipPath(shape);
            const double left = box.right() - sideWidth_;
            painter.fillRect(QRectF(left, box.top(), sideWidth_ + 1, box.height()), colors_.sideBackground);
            painter.setPen(QPen(colors_.sideDivider, 1));
            painter.drawLine(QPointF(left, box.top()), QPointF(left, box.bottom()));
            painter.restore();
        }
        if (colors_.border.isValid()) {
            painter.setPen(QPen(colors_.border, 2));
            painter.setBrush(Qt::NoBrush);
            painter.drawPath(shape);
        }
    }

private:
    void placeButtons() {
        if (main_ == nullptr) return;
        const int width = this->width();
        if (side_ == nullptr) {
            main_->setGeometry(0, 0, width, height());
            return;
        }
        // The side part keeps its square; the main part takes the rest. Too narrow for both,
        // the two share the shortfall, as a row layout shares it below its items' minimums.
        int mainWidth = width - sideWidth_;
        if (width < 2 * sideWidth_) {
            const int mainMinimum = main_->minimumSizeHint().width();
            const int fewest = std::min(mainMinimum, sideWidth_);
            if (width < mainMinimum + sideWidth_) {
                mainWidth = 2 * fewest >= width ? std::min(mainMinimum, fewest - (2 * fewest - width) / 2)
                                                : std::min(mainMinimum, width - fewest);
            }
        }
        main_->setGeometry(0, 0, mainWidth, height());
        side_->setGeometry(mainWidth, 0, sideWidth_, height());
    }

    VersionControlColors colors_;
    int radius_;
    int sideWidth_;
    QPointer<QAbstractButton> main_;
    QPointer<QAbstractButton> side_;
};

// A button drawn only as its text or icon in `color`, on the bar's face.
void makeFaceButton(QAbstractButton* button, const QColor& color) {
    QPalette palette = button->palette();
    for (QPalette::ColorRole role : {QPalette::ButtonText, QPalette::WindowText, QPalette::Text}) {
        palette.setColor(role, color);
    }
    palette.setColor(QPalette::Button, Qt::transparent);
    button->setPalette(palette);
    button->setAutoFillBackground(false);
}

const QFont& versionControlFont(bool split) {
    static const QFont whole = [] {
        QFont font(QStringLiteral("Orbitron"));
        font.setWeight(QFont::Black);
        return font;
    }();
    static const QFont smaller = [] {
        QFont font = whole;
        font.setPixelSize(14);
        return font;
    }();
    return split ? smaller : whole;
}

}  // namespace

ModVersionSelectionDropdown::ModVersionSelectionDropdown(ProviderContainer& container, Mod mod, double width,
                                                         QWidget* parent)
    : QWidget(parent), container_(container), mod_(std::move(mod)), width_(width) {
    container_.listen(ModState::modCompatibility, this, [this](const auto&) { rebuildIfChanged(); });
    container_.listen(settingsSelector<&Settings::modsGridHighContrastEnableButton>(), this,
                      [this](bool) { rebuildIfChanged(); });
    container_.listen(AppState::themeData, this, [this](const auto&) { rebuildIfChanged(); });
    rebuild();
}

bool ModVersionSelectionDropdown::isUsable() const { return disable_ && disable_->isChildEnabled(); }

void ModVersionSelectionDropdown::setWidth(double width) {
    if (width == width_) return;
    width_ = width;
    // Only the bar's size depends on the width.
    if (bar_ != nullptr) {
        bar_->setFixedSize(qMax(0, qRound(width_)), bar_->height());
        updateGeometry();
        return;
    }
    rebuild();
}

void ModVersionSelectionDropdown::rebuildIfChanged() {
    const ModVersionSelection selection = modVersionSelection(mod_, container_.read(ModState::modCompatibility));
    const bool highContrast = container_.read(appSettings).modsGridHighContrastEnableButton;
    const VersionControlColors colors = colorsFor(selection, controlThemeData(this), highContrast);
    const bool rainbow = controlThemeData(this).extension.rainbowAccent;
    if (bar_ != nullptr && selection == selection_ && colors == colors_ && rainbow == rainbow_) return;
    rebuild();
}

void ModVersionSelectionDropdown::rebuild() {
    selection_ = modVersionSelection(mod_, container_.read(ModState::modCompatibility));
    const bool highContrast = container_.read(appSettings).modsGridHighContrastEnableButton;
    colors_ = colorsFor(selection_, controlThemeData(this), highContrast);
    const bool rainbow = controlThemeData(this).extension.rainbowAccent;
    rainbow_ = rainbow;

    if (disable_) {
        // A rebuild may run inside a click on the old bar: take it off now, delete it later.
        disable_->hide();
        disable_->setParent(nullptr);
        disable_->deleteLater();
    }
    main_ = nullptr;
    side_ = nullptr;
    // The bar and its buttons are made inside the control: a widget made without a parent is set
    // up as a window first, and styled again once moved in.
    bar_ = new VersionControlBar(colors_, rainbow ? 4 : 6, selection_.splitForm ? controlHeight : 0, this);
    bar_->setObjectName(QStringLiteral("versionControlBar"));
    bar_->setFixedSize(qMax(0, qRound(width_)), controlHeight);

    main_ = new QPushButton(selection_.mainLabel, bar_);
    main_->setObjectName(QStringLiteral("versionMainButton"));
    main_->setFlat(true);
    main_->setCursor(Qt::PointingHandCursor);
    main_->setFixedHeight(controlHeight);
    main_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    main_->setFont(versionControlFont(selection_.splitForm));
    makeFaceButton(main_, colors_.foreground);
    // Drawn on the bar's face, and named by no style rule.
    skipButtonStylePolish(main_);
    if (selection_.conflict) {
        main_->setIcon(halyxIcon(QStringLiteral("assets/images/icon-warning.svg"), colors_.foreground, 20));
        main_->setIconSize(QSize(20, 20));
    }
    if (!selection_.mainTooltip.isEmpty())
        MovingTooltip::text(main_, selection_.mainTooltip, {.container = &container_});
    connect(main_, &QPushButton::clicked, this, [this] { pressMain(); });

    if (selection_.splitForm) {
        side_ = new QToolButton(bar_);
        side_->setFixedSize(controlHeight, controlHeight);
        side_->setCursor(Qt::PointingHandCursor);
        side_->setAutoRaise(true);
        makeFaceButton(side_, colors_.foreground);
        skipButtonStylePolish(side_);
        if (selection_.upgradeTarget) {
            side_->setObjectName(QStringLiteral("versionUpgradeButton"));
            side_->setIcon(halyxIcon(QStringLiteral("assets/images/icon-swap-upgrade.svg"), colors_.foreground, 16));
            side_->setIconSize(QSize(16, 16));
            MovingTooltip::text(side_, selection_.upgradeTooltip, {.container = &container_});
        } else {
            side_->setObjectName(QStringLiteral("versionListButton"));
            side_->setIcon(halyxIcon(QStringLiteral("arrow-drop-down"), colors_.foreground, 24));
            side_->setIconSize(QSize(24, 24));
            MovingTooltip::text(side_, appText("modVersion.tooltip.selectDifferent"_msg), {.container = &container_});
        }
        connect(side_, &QToolButton::clicked, this, [this] { pressSide(); });
    }
    static_cast<VersionControlBar*>(bar_)->setButtons(main_, side_);

    // The bar is the control's own and has no effect of its own: it takes the dimming itself.
    disable_ = new Disable(bar_, selection_.usable, this, Disable::Dims::child);
    skipStylePolish(disable_);
    // On the wrapper, which sees the pointer even while it keeps it from a dimmed bar: the tooltip
    // is what says why the bar is dimmed.
    if (!selection_.tooltip.isEmpty()) {
        MovingTooltip::text(
            disable_, selection_.tooltip,
            {.warningLevel = selection_.tooltipIsWarning ? TooltipWarningLevel::warning : TooltipWarningLevel::none,
             .container = &container_});
    }
    disable_->setGeometry(rect());
    if (isVisible()) disable_->show();
    updateGeometry();
}

QSize ModVersionSelectionDropdown::sizeHint() const {
    return disable_ != nullptr ? disable_->sizeHint().expandedTo(disable_->minimumSize()) : QSize();
}

QSize ModVersionSelectionDropdown::minimumSizeHint() const {
    return disable_ != nullptr ? disable_->minimumSizeHint().expandedTo(disable_->minimumSize()) : QSize();
}

bool ModVersionSelectionDropdown::event(QEvent* event) {
    // No style rule names the control, and it draws nothing itself.
    if (takePlainPolish(this, event)) return true;
    // The wrapper's size changed (a new width): the cell places the control again.
    if (event->type() == QEvent::LayoutRequest) updateGeometry();
    return QWidget::event(event);
}

void ModVersionSelectionDropdown::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (disable_ != nullptr) disable_->setGeometry(rect());
}

void ModVersionSelectionDropdown::pressMain() { startModVariantSwitch(container_, this, mod_, selection_.mainAction); }

void ModVersionSelectionDropdown::pressSide() {
    if (selection_.upgradeTarget) {
        startModVariantSwitch(container_, this, mod_, selection_.upgradeTarget);
        return;
    }
    ContextMenu menu = versionMenu();
    menu.position = QPointF(side_->mapTo(window(), QPoint(side_->width() - 120, side_->height())));
    openContextMenu(this, std::move(menu), {}, &container_);
}

ContextMenu ModVersionSelectionDropdown::versionMenu() {
    // The row, and this control with it, is built again while the menu is open (its hover state
    // changes as the menu covers it): the entries act on the mod, and tell the window.
    ProviderContainer* container = &container_;
    const QPointer<QWidget> host(window());
    auto switchTo = [container, host, mod = mod_](std::optional<ModVariant> variant) {
        startModVariantSwitch(*container, host, mod, std::move(variant));
    };
    ContextMenuEntries entries;
    if (selection_.listOffersDisable) {
        entries.append(
            std::make_shared<MenuItem>(appText("modVersion.disable"_msg), [switchTo] { switchTo(std::nullopt); }));
    }
    for (const VersionListEntry& entry : selection_.listEntries) {
        auto item = std::make_shared<MenuItem>(entry.label, [switchTo, variant = entry.variant] { switchTo(variant); });
        item->value = entry.variant.zuliId();
        if (entry.tint != VersionEntryTint::none) {
            const QColor tint = entry.tint == VersionEntryTint::error ? errorOrange : versionWarningYellow;
            item->leading = [tint] {
                auto* dot = new QWidget;
                dot->setFixedSize(8, 8);
                dot->setStyleSheet(QStringLiteral("background: %1; border-radius: 4px;").arg(colorCss(tint)));
                return dot;
            };
        }
        item->padding = QMargins(8, 14, 8, 14);
        entries.append(item);
    }
    ContextMenu menu;
    menu.entries = entries;
    menu.maxWidth = 120;
    menu.look = ContextMenuLook::popupMenu;
    return menu;
}

#include "moc_mod_version_selection_dropdown.cpp"
