/*
 * Draws one mod as a dashboard row with a box to switch it on or off. The shown variant, its
 * compatibility and the row's widgets are settled in the constructor from a copy of the mod;
 * afterwards the look is what changes. applyLook() first paints the row without icon colours and
 * runs again when requestPalette() obtains a palette, from the cache at once or from a task later.
 * A click goes to toggleMod(), which works from its arguments and the container alone, checks for
 * a missing dependency and starts the switch.
 */
#include "dashboard/ui/mod_list_basic_entry.h"

#include "changelogs/mod_changelogs.h"
#include "widgets/mod_controls/ui/mod_summary_widget.h"
#include "widgets/mod_controls/ui/version_check_icon.h"
#include "halyx/settings/app_settings_notifier.h"
#include "halyx/settings/settings.h"
#include "halyx/state/game_folder_chain.h"
#include "halyx/state/mod_state.h"
#include "l10n/app_localizations.h"
#include "widgets/mod_controls/ui/mod_variant_switch.h"
#include "mod_manager/version_checker_notifier.h"
#include "themes/theme_conversion.h"
#include "utils/state/provider_container.h"
#include "widgets/controls/checkbox_with_label.h"
#include "widgets/controls/control_theme.h"
#include "widgets/controls/disable.h"
#include "widgets/controls/snack_bar.h"
#include "widgets/mod_controls/ui/mod_pictures.h"
#include "widgets/mod_controls/ui/mod_update_icon.h"
#include "widgets/tooltip/moving_tooltip.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QVBoxLayout>

#include <qcoro/qcorotask.h>

namespace {

// The mod's name on one line, fading out at its end when it does not fit.
class FadingName final : public QWidget {
public:
    explicit FadingName(QString text, QWidget* parent = nullptr) : QWidget(parent), text_(std::move(text)) {
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
        // The name is painted by hand, so a screen reader would find no text here without this.
        setAccessibleName(text_);
    }
    const QString& text() const { return text_; }
    // Without a colour the name uses the palette's text colour at the time of painting.
    void setLook(std::optional<QColor> color, double opacity, bool struckThrough) {
        color_ = color;
        opacity_ = opacity;
        QFont changed = font();
        changed.setStrikeOut(struckThrough);
        setFont(changed);
        update();
    }
    QSize sizeHint() const override { return {fontMetrics().horizontalAdvance(text_), fontMetrics().height()}; }
    // A minimum width of 0 lets the layout squeeze the name below its text width, which is the
    // case where the fade applies.
    QSize minimumSizeHint() const override { return {0, fontMetrics().height()}; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setOpacity(opacity_);
        const QColor color = color_.value_or(palette().color(QPalette::WindowText));
        const int textWidth = fontMetrics().horizontalAdvance(text_);
        if (textWidth <= width()) {
            painter.setPen(color);
        } else {
            // The last 24 pixels fade to nothing.
            QLinearGradient fade(QPointF(std::max(0, width() - 24), 0), QPointF(width(), 0));
            // In a row 200 pixels wide the gradient runs from 176 to 200, and the text before 176
            // keeps the full colour. A widget narrower than 24 pixels fades from its left edge.
            fade.setColorAt(0, color);
            QColor clear = color;
            clear.setAlpha(0);
            fade.setColorAt(1, clear);
            // Text is drawn with the pen, so the gradient has to go in as the pen's brush.
            painter.setPen(QPen(QBrush(fade), 1));
        }
        painter.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text_);
    }

private:
    QString text_;
    std::optional<QColor> color_;
    double opacity_ = 1.0;
};

// The first variant is a fallback for when the mod offers neither an enabled nor a highest one.
// Only a mod without variants can end in nullopt.
std::optional<ModVariant> rowVariantOf(const Mod& mod) {
    if (std::optional<ModVariant> shown = mod.findFirstEnabledOrHighestVersion()) return shown;
    if (!mod.modVariants().isEmpty()) return mod.modVariants().first();
    return std::nullopt;
}

// Also nullopt while the version is loading or when reading it failed.
std::optional<QString> gameVersionOf(ProviderContainer& container) {
    const auto& version = container.read(GameFolderChain::starsectorVersion);
    return version.hasData() ? *version.valueOrNull() : std::nullopt;
}

}  // namespace

// shown_ is computed from mod_ and not from the parameter, which has been moved from by then. This
// relies on mod_ being declared before shown_ in the class, since members are initialised in order
// of declaration.
ModListBasicEntry::ModListBasicEntry(ProviderContainer& container, Mod mod, bool isGameRunning, QWidget* parent)
    : QWidget(parent), container_(container), mod_(std::move(mod)), isGameRunning_(isGameRunning),
      shown_(rowVariantOf(mod_)) {
    setObjectName(QStringLiteral("modListBasicEntry"));
    setFixedHeight(rowHeight);
    if (shown_) compatibility_ = compareGameVersions(shown_->modInfo.gameVersion, gameVersionOf(container_));

    auto* label = new QWidget;
    auto* line = new QHBoxLayout(label);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(4);
    const std::optional<QString> icon = shown_ ? shown_->iconFilePath() : std::nullopt;
    if (icon) {
        line->addWidget(new ModIcon(icon, rowHeight));
    } else {
        // The gap takes the place of the icon, so names start in line whether or not a mod has
        // one.
        line->addSpacing(rowHeight);
    }
    const auto& metadata = container_.read(ModState::modsMetadata);
    // Until the metadata has loaded, the row is built without a colour bar.
    if (metadata.hasData()) {
        const std::optional<ModMetadata> merged = metadata.valueOrNull()->getMergedModMetadata(mod_.id());
        if (merged && merged->color) {
            colorBar_ = new ModColorBar(*merged->color);
            colorBar_->setObjectName(QStringLiteral("modColorBar"));
            line->addWidget(colorBar_);
        }
    }
    // A variant without a name shows its id, and a mod without variants shows the mod's own id.
    const QString nameText = shown_ ? shown_->modInfo.name.value_or(shown_->modInfo.id) : mod_.id();
    name_ = new FadingName(nameText);
    name_->setObjectName(QStringLiteral("modName"));
    line->addWidget(name_, 1);
    line->addSpacing(4);
    version_ = new QLabel;
    version_->setObjectName(QStringLiteral("modVersion"));
    const QString versionText = shown_ && shown_->modInfo.version ? shown_->modInfo.version->toString() : QString();
    // The text is cut to the same 75 pixels that limit the label, so a long version ends in an
    // ellipsis rather than being clipped; the tooltip holds it in full.
    version_->setText(version_->fontMetrics().elidedText(versionText, Qt::ElideRight, 75));
    version_->setMaximumWidth(75);
    version_->setToolTip(versionText);
    line->addWidget(version_);

    CheckboxWithLabel::Options options;
    options.labelWidget = label;
    options.value = isChecked();
    options.showSplash = true;
    options.checkWrapper = [isGameRunning](QWidget* box) { return new Disable(box, !isGameRunning); };
    // The box shows what the state holds; the click goes to the mod manager, and the row is
    // built again from what the state says afterwards.
    options.onChanged = [this](std::optional<bool>) {
        checkbox_->setValue(isChecked());
        toggleMod(container_, this, mod_, isGameRunning_);
    };
    checkbox_ = new CheckboxWithLabel(std::move(options));
    checkbox_->setObjectName(QStringLiteral("modToggle"));

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 4, 0);
    row->setSpacing(4);
    row->addWidget(checkbox_, 1);
    // The update icon and the hover summary both need a variant's data, so a row without one has
    // neither.
    if (shown_) {
        // While no check results are there, updateCheck() is given nullopt in their place.
        const AsyncValue<VersionCheckerState>& checks = container_.read(versionCheckResultsProvider);
        const std::optional<VersionCheckComparison> comparison =
            updateCheck(mod_, checks.valueOrNull() ? std::optional(*checks.valueOrNull()) : std::nullopt);
        ModUpdateIconOptions iconOptions;
        iconOptions.comparison = comparison;
        iconOptions.changelogUrl =
            comparison ? getChangelogUrl(comparison->localVersionCheck(), comparison->remoteVersionCheck)
                       : std::nullopt;
        iconOptions.enabled = !isGameRunning_;
        iconOptions.spinnerSize = 22;
        iconOptions.tooltipPosition = TooltipPosition::topLeft;
        // When there is a comparison, the variant it was made for is used ahead of the shown one,
        // so the icon and its result speak of the same variant.
        updateIcon_ = new ModUpdateIcon(container_, mod_, comparison ? comparison->variant.modInfo : shown_->modInfo,
                                        iconOptions);
        row->addWidget(updateIcon_);

        // The mod's summary while the row is hovered.
        FramedTooltipOptions hover;
        hover.position = TooltipPosition::topLeft;
        hover.container = &container_;
        // The builder runs later, on hover. A QPointer reads as null once the row is destroyed,
        // where a captured this would dangle.
        QPointer<ModListBasicEntry> self(this);
        MovingTooltip::framed(
            label,
            [self]() -> QWidget* {
                if (!self || !self->shown_) return nullptr;
                // Read when the summary is built, so it uses the colour that a palette may have
                // changed since construction.
                const QColor status = self->look_.statusColor.value_or(controlThemeData(self).colorScheme.onSurface);
                auto* summary =
                    new ModSummaryWidget(self->container_, *self->shown_, status, self->compatibility_, true);
                summary->setFixedWidth(400);
                return summary;
            },
            hover);
    }
    // The order gives the row a complete look at once; requestPalette() may then replace it,
    // immediately or later.
    applyLook();
    requestPalette();
}

// Looks further than the icon drawn in the row: if the shown variant has none, the first variant's
// icon is used, so a row can take its colours from there.
std::optional<QString> ModListBasicEntry::getIconPath() const {
    if (shown_) {
        if (std::optional<QString> path = shown_->iconFilePath()) return path;
    }
    if (!mod_.modVariants().isEmpty()) return mod_.modVariants().first().iconFilePath();
    return std::nullopt;
}

// A row without a variant counts as unchecked.
bool ModListBasicEntry::isChecked() const { return shown_ && mod_.isEnabled(*shown_); }

// Can run any number of times, since it computes the look afresh from the setting, the theme and
// palette_. The two palette colours stay empty when colourful rows are off, no palette has
// arrived, or no theme can be made from it.
void ModListBasicEntry::applyLook() {
    const bool colorful = container_.read(appSettings).dashboardModListColorful;
    const HalyxThemeData& theme = controlThemeData(this);
    std::optional<QColor> paletteOnSurface;
    std::optional<QColor> paletteSurface;
    if (colorful && palette_) {
        if (const std::optional<HalyxTheme> iconTheme = toHalyxTheme(palette_, theme.colorScheme)) {
            const HalyxColorScheme scheme = convertToThemeData(*iconTheme).colorScheme;
            paletteOnSurface = scheme.onSurface;
            paletteSurface = scheme.surface;
        }
    }
    // The large label style is drawn in the on-surface colour.
    look_ =
        dashboardModRowLook(compatibility_, colorful, theme.colorScheme.onSurface, paletteOnSurface, paletteSurface);
    // name_ is assigned once, in the constructor, and always to a FadingName, so the unchecked
    // cast holds. Putting another widget there would break it.
    static_cast<FadingName*>(name_)->setLook(look_.nameColor, look_.nameOpacity, look_.struckThrough);
    QPalette versionPalette = version_->palette();
    QColor versionColor = theme.colorScheme.onSurface;
    // Halves the alpha that the theme colour already has: 0.8 becomes 0.4.
    versionColor.setAlphaF(versionColor.alphaF() * 0.5F);
    versionPalette.setColor(QPalette::WindowText, versionColor);
    version_->setPalette(versionPalette);
    // The background is painted by paintEvent() from look_, so a change of look needs a repaint of
    // the row itself and not just of its labels.
    update();
}

void ModListBasicEntry::requestPalette() {
    const std::optional<QString> path = getIconPath();
    if (!path || path->isEmpty()) return;
    // A cached palette is applied within this call, so a row that is built again does not first
    // appear in its plain colours.
    if (std::optional<ColorPalette> cached = ModIconPalettes::cached(*path)) {
        palette_ = std::move(cached);
        applyLook();
        return;
    }
    // Made once per icon for the whole run; the row takes it when it arrives.
    QCoro::Task<std::optional<ColorPalette>> generating = ModIconPalettes::generatePalette(path);
    // With the row as context, the callback is dropped if the row is destroyed before the palette
    // is ready.
    QCoro::connect(std::move(generating), this, [this](const std::optional<ColorPalette>& made) {
        // No palette could be made, so the row keeps the look it has.
        if (!made) return;
        palette_ = made;
        applyLook();
    });
}

// Without a background the row paints nothing and what lies behind shows through. The child
// widgets are painted after this and lie on top.
void ModListBasicEntry::paintEvent(QPaintEvent*) {
    if (!look_.background) return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(*look_.background);
    painter.drawRoundedRect(rect(), 4, 4);
}

void ModListBasicEntry::toggleMod(ProviderContainer& container, QWidget* host, const Mod& mod, bool isGameRunning) {
    // Holds for every caller, whatever its own control lets through while the game runs.
    if (isGameRunning) return;
    const auto& variants = container.read(ModState::modVariants);
    const auto& enabledIds = container.read(ModState::enabledModIds);
    // Variants or enabled ids that are not there yet are passed as empty lists, and the decision
    // is made on those.
    const DashboardModToggle toggle = dashboardModToggle(
        mod, variants.valueOrNull() ? *variants.valueOrNull() : QList<ModVariant>(),
        enabledIds.valueOrNull() ? *enabledIds.valueOrNull() : QStringList(), gameVersionOf(container));
    // A missing dependency ends the attempt with a message, and nothing is switched. The message
    // names the dependency first, then the mod, whose name is left blank if it has none.
    if (toggle.blockedBy) {
        const std::optional<ModVariant> shown = rowVariantOf(mod);
        const QString name = shown ? shown->modInfo.name.value_or(QString()) : QString();
        showSnackBar(host, appText("dashboard.missingDependency"_msg).arg(*toggle.blockedBy, name),
                     SnackBarType::error);
        return;
    }
    const auto& modsFolder = container.read(GameFolderChain::modsFolder);
    // hasData() has to be asked first, because the second test dereferences the value. With no
    // mods folder known, the click ends here without a message.
    if (!modsFolder.hasData() || !*modsFolder.valueOrNull()) return;
    // The manager reports its own failures as a notice.
    startModVariantSwitch(container, host, mod, toggle.variant);
}

#include "moc_mod_list_basic_entry.cpp"
