/*
 * Builds the settings page as one scrolling column and connects its controls to the stored
 * settings. The constructor reads the stored window scale, then asks the section builders for
 * their widgets and stacks them from top to bottom. The checkboxes made here take a pair of
 * functions, one reading a field from the settings and one writing it, and leave the rest to
 * settingsCheckbox. The window scale works differently: typing changes only a number held by the
 * page, and the Apply button checks that number and stores it. Free functions do the conversion
 * between text, percent and factor, so they work without a page.
 */
#include "halyx/settings/ui/settings_page.h"

#include "widgets/feature_parts.h"
#include "halyx/settings/app_settings_notifier.h"
#include "halyx/settings/ui/companion_and_misc_sections.h"
#include "halyx/settings/ui/game_paths_widget.h"
#include "halyx/settings/ui/mod_organization_section.h"
#include "halyx/settings/ui/settings_page_controls.h"
#include "halyx/settings/ui/settings_page_parts.h"
#include "halyx/settings/ui/theme_modifiers_section.h"
#include "halyx/settings/ui/theme_rows.h"
#include "l10n/app_localizations.h"
#include "utils/constants.h"
#include "utils/logging.h"
#include "widgets/controls/checkbox_with_label.h"
#include "widgets/controls/control_theme.h"
#include "widgets/controls/expansion_tile.h"
#include "widgets/controls/labelled_rows.h"
#include "widgets/icons/halyx_icons.h"
#include "widgets/controls/theme_applier.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTransform>
#include <QVBoxLayout>

// Reads the text as a percentage, so "125" gives 1.25. Text that is no number, such as an empty
// field or "12x", gives back lastNumber, which lets a half-typed entry pass without losing the
// last usable value. The range isn't checked here: "5" gives 0.05, and applicableScaleFactor()
// refuses it later.
double scaleFactorOfText(const QString& text, double lastNumber) {
    bool ok = false;
    const double number = text.trimmed().toDouble(&ok);
    return ok ? number / 100.0 : lastNumber;
}

// Both ends are allowed, so 50 % and 300 % pass while 49.9 % (0.499) is refused. A value outside
// the range is turned down and not moved to the nearest limit. NaN fails both comparisons and is
// refused too.
std::optional<double> applicableScaleFactor(double factor) {
    if (factor >= 0.5 && factor <= 3.0) return factor;
    return std::nullopt;
}

// The text is rounded to one decimal, so a factor of 1.3333 shows as "133.3". The factor itself
// keeps its full precision until the user edits the field.
QString scaleTextOf(double factor) { return QString::number(factor * 100.0, 'f', 1); }

namespace {

// The stretch takes up the rest of the row, so the child keeps its preferred width at the left
// edge instead of being pulled across the whole section.
QWidget* leftAligned(QWidget* child) {
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(child);
    layout->addStretch(1);
    return row;
}

// The experimental mark after the preview label: the icon colour at 80 %, tilted, in the theme
// in force.
QWidget* experimentalLabel(ProviderContainer& container, const QString& text) {
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    layout->addWidget(new QLabel(text));
    auto* picture = new QLabel;
    picture->setObjectName(QStringLiteral("experimentalIcon"));
    // The colour is baked into the pixmap, so a different theme colour needs a new drawing. That
    // is why the whole drawing sits in the callback and isn't done once beside it.
    followThemeColors(container, picture, [picture] {
        const QPixmap icon = halyxIconPixmap(QStringLiteral("assets/images/icon-experimental.svg"),
                                             colorWithOpacity(controlThemeData(picture).iconColor, 0.8), 20, 1.0);
        // A negative angle tilts the icon counter-clockwise. The turned pixmap grows to hold its
        // corners: a 20 pixel square at 15 degrees needs about 24.5 pixels each way, so the label
        // ends up slightly larger than the icon.
        picture->setPixmap(icon.transformed(QTransform().rotate(-15), Qt::SmoothTransformation));
    });
    layout->addWidget(picture);
    return row;
}

}  // namespace

// The order matters here: pendingScaleFactor_ must hold the stored factor before
// interfaceSection() runs, because scaleRow() fills the text field from it.
SettingsPage::SettingsPage(ProviderContainer& container, int pageMargin, QWidget* parent)
    : QWidget(parent), container_(container) {
    setObjectName(QStringLiteral("settingsPage"));
    // The scale field starts from the stored factor, read once.
    pendingScaleFactor_ = container_.read(appSettings).windowScaleFactor;

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(pageMargin, pageMargin, pageMargin, 0);
    scroll_ = new QScrollArea;
    scroll_->setObjectName(QStringLiteral("settingsScroll"));
    scroll_->setWidgetResizable(true);
    scroll_->setFrameShape(QFrame::NoFrame);
    // A bar that is always there keeps the width of the column constant, so the controls don't
    // shift sideways when an expanding tile makes the page taller than the window.
    scroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    outer->addWidget(scroll_);

    auto* column = new QWidget;
    column->setObjectName(QStringLiteral("settingsColumn"));
    auto* layout = new QVBoxLayout(column);
    // The bottom margin belongs to the scrolled column, while the outer layout has none. The
    // content therefore scrolls right down to the page's edge, and the gap appears only after the
    // last section.
    layout->setContentsMargins(0, 0, 0, pageMargin);
    layout->setSpacing(0);

    // The section column gives each child its preferred width; the panel's note wraps only
    // when it is given the panel's full width.
    auto* gamePaths = new GamePathsWidget(container_);
    gamePaths->setMinimumWidth(700);
    auto* starsector = new SettingsGroup(appText("settingsPage.section.game"_msg), {gamePaths}, 16);
    starsector->setObjectName(QStringLiteral("starsectorSection"));
    layout->addWidget(starsector);
    layout->addWidget(updatesSection());
    layout->addWidget(interfaceSection());
    layout->addWidget(createModOrganizationSection(container_));
    layout->addWidget(createCompanionModSection(container_));
    layout->addWidget(createMiscSection(container_, createLinkRegistrationButton(container_, nullptr)));
    layout->addWidget(aiSection());
    layout->addWidget(settingsGap(20));
    layout->addWidget(debuggingTile());
    // The column is stretched to at least the height of the viewport, so this takes the spare
    // height and keeps the sections together at the top.
    layout->addStretch(1);
    // The scroll area takes ownership of the column and, through it, of every section placed
    // above.
    scroll_->setWidget(column);
}

QWidget* SettingsPage::updatesSection() {
    auto* previews = settingsCheckbox(
        container_, {.objectName = QStringLiteral("updateToPrereleases"),
                     .labelWidget = experimentalLabel(container_, appText("settingsPage.previews"_msg)),
                     .read = [](const Settings& s) { return s.updateToPrereleases; },
                     .write = [](Settings& s, bool on) { s.updateToPrereleases = on; },
                     .tooltip = appText("settingsPage.previewsTooltip"_msg)});

    auto* buttons = new QWidget;
    auto* row = new QHBoxLayout(buttons);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    row->addWidget(createCheckForUpdatesButton(container_, nullptr));
    auto* changelog = new QPushButton(appText("settingsPage.showChangelog"_msg));
    changelog->setObjectName(QStringLiteral("showChangelog"));
    connect(changelog, &QPushButton::clicked, this, [this] {
        // With previews off the changelog starts at the running version's entry.
        const bool previews = container_.read(appSettings).updateToPrereleases;
        // The local shared pointer keeps the parts alive for the length of the call. The changelog
        // function may be empty, and then the click does nothing.
        const std::shared_ptr<const FeatureParts> parts = featureParts(container_);
        if (parts->showHalyxChangelog) {
            parts->showHalyxChangelog(this,
                                      previews ? std::nullopt : std::optional<Version>(Constants::currentVersion()));
        }
    });
    row->addWidget(changelog);
    row->addStretch(1);

    auto* group = new SettingsGroup(appText("settingsPage.section.updates"_msg),
                                    {leftAligned(previews), settingsGap(8), buttons}, 16);
    group->setObjectName(QStringLiteral("updatesSection"));
    return group;
}

QWidget* SettingsPage::interfaceSection() {
    QList<QWidget*> children{
        new ThemeDropdownRow(container_),      settingsGap(8), createFontDropdownRow(container_),       settingsGap(8),
        createLanguageDropdownRow(container_), settingsGap(8), createThemeModifiersSection(container_), settingsGap(16),
    };
    // One row of the table below. The pointer to member names the field that the checkbox both
    // reads and writes, so the two directions can't drift apart.
    struct Visibility {
        const char* objectName;
        QString label;
        bool Settings::*field;
        QString tooltip;
    };
    const QList<Visibility> boxes{
        {"showForceUpdateWarning", appText("settingsPage.showForceUpdateWarning"_msg),
         &Settings::showForceUpdateWarning, appText("settingsPage.showForceUpdateWarningTooltip"_msg)},
        {"showDonationButton", appText("settingsPage.showDonationButton"_msg), &Settings::showDonationButton,
         appText("settingsPage.showDonationButtonTooltip"_msg)},
        {"showReportBugButton", appText("settingsPage.showReportBugButton"_msg), &Settings::showReportBugButton,
         appText("settingsPage.showReportBugButtonTooltip"_msg)},
        {"showLayoutToggle", appText("settingsPage.showLayoutToggle"_msg), &Settings::showLayoutToggle, QString()},
        {"useTopToolbar", appText("settingsPage.useTopToolbar"_msg), &Settings::useTopToolbar, QString()},
    };
    for (const Visibility& box : boxes) {
        // The two functions below outlive this loop and its table, so they capture a copy of the
        // member pointer and not a reference to the row.
        const auto field = box.field;
        children.append(
            leftAligned(settingsCheckbox(container_, {.objectName = QLatin1String(box.objectName),
                                                      .label = box.label,
                                                      .read = [field](const Settings& s) { return s.*field; },
                                                      .write = [field](Settings& s, bool on) { s.*field = on; },
                                                      .tooltip = box.tooltip})));
    }
    children.append(settingsGap(24));
    children.append(scaleRow());
    auto* group = new SettingsGroup(appText("settingsPage.section.interface"_msg), children, 16);
    group->setObjectName(QStringLiteral("interfaceSection"));
    return group;
}

// Needs pendingScaleFactor_ to be set already. The row is the one control here with a separate
// Apply step, because a scale written at each key press would pass through unwanted values: typing
// "150" goes through 0.01 and 0.15 before it reaches 1.5.
QWidget* SettingsPage::scaleRow() {
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    auto* label = new QLabel(appText("settingsPage.scaleLabel"_msg));
    scaleField_ = new QLineEdit(scaleTextOf(pendingScaleFactor_));
    scaleField_->setObjectName(QStringLiteral("scaleField"));
    scaleField_->setFixedWidth(90);
    settingsTooltip(scaleField_, appText("settingsPage.scaleTooltip"_msg));
    // textEdited reports only the user's own typing, not text set by the program. If "150" becomes
    // "150x", the pending factor stays at 1.5, and Apply would store that.
    connect(scaleField_, &QLineEdit::textEdited, this,
            [this](const QString& text) { pendingScaleFactor_ = scaleFactorOfText(text, pendingScaleFactor_); });
    auto* apply = new QPushButton(appText("settingsPage.applyScale"_msg));
    apply->setObjectName(QStringLiteral("applyScale"));
    settingsTooltip(apply, appText("settingsPage.applyScaleTooltip"_msg), TooltipWarningLevel::warning);
    connect(apply, &QPushButton::clicked, this, [this] { applyScale(); });
    layout->addWidget(label);
    layout->addSpacing(4);
    layout->addWidget(scaleField_);
    layout->addWidget(new QLabel(QStringLiteral("%")));
    layout->addSpacing(8);
    layout->addWidget(apply);
    layout->addStretch(1);
    return row;
}

// Stores the pending factor if it is in range. Otherwise it returns without a message, and both
// the stored setting and the text in the field stay as they are.
void SettingsPage::applyScale() {
    const std::optional<double> factor = applicableScaleFactor(pendingScaleFactor_);
    if (!factor) return;
    Fimber::i(QStringLiteral("Setting window scale to ") + QString::number(*factor));
    const double value = *factor;
    updateSettings(container_, [value](Settings& s) { s.windowScaleFactor = value; });
}

// The checkbox says "disable" while the setting says "enable", so both functions negate: a stored
// true shows as unticked, and ticking the box stores false. Changing only one of them would make
// the box show the opposite of what was clicked.
QWidget* SettingsPage::aiSection() {
    auto* box = settingsCheckbox(container_, {.objectName = QStringLiteral("disableAiFeatures"),
                                              .label = appText("settingsPage.disableAi"_msg),
                                              .read = [](const Settings& s) { return !s.enableAiFeatures; },
                                              .write = [](Settings& s, bool on) { s.enableAiFeatures = !on; },
                                              .tooltip = appText("settingsPage.disableAiTooltip"_msg)});
    auto* group = new SettingsGroup(appText("settingsPage.section.ai"_msg), {leftAligned(box)}, 16);
    group->setObjectName(QStringLiteral("aiSection"));
    return group;
}

QWidget* SettingsPage::debuggingTile() {
    auto* leading = new QLabel;
    // Drawing at the widget's own pixel ratio keeps the 20 pixel icon sharp on scaled displays.
    leading->setPixmap(halyxIconPixmap(QStringLiteral("bug"), colorWithOpacity(controlThemeData(this).iconColor, 0.7),
                                       20, devicePixelRatioF()));
    auto* body = new QWidget;
    auto* bodyLayout = new QVBoxLayout(body);
    bodyLayout->setContentsMargins(8, 0, 8, 0);
    // The debug section is created together with the page, even though its tile starts folded.
    // Work done in its constructor therefore happens whether or not the user opens it.
    bodyLayout->addWidget(createSettingsDebugSection(container_, nullptr));
    HalyxExpansionTile::Options options;
    options.leading = leading;
    options.title = appText("settingsPage.debug.title"_msg);
    options.subtitle = appText("settingsPage.debug.subtitle"_msg);
    options.children = {body};
    options.initiallyExpanded = false;
    auto* tile = new HalyxExpansionTile(options);
    tile->setObjectName(QStringLiteral("debuggingTile"));
    return tile;
}

#include "moc_settings_page.cpp"
