/*
 * Builds the foldable group of theme modifiers: app icon, app name, launch button and the animated
 * background with its options. The controls hold no lasting state. Each choice goes through
 * write() into the settings, and a change of the modifiers or of the theme state makes the content
 * widget throw its controls away and build new ones from the current values. The rule for pressing
 * a glitter chip is a free function that works on plain lists, separate from the widgets.
 */
#include "halyx/settings/ui/theme_modifiers_section.h"

#include "halyx/settings/app_settings_notifier.h"
#include "halyx/settings/ui/settings_page_controls.h"
#include "l10n/app_localizations.h"
#include "themes/theme_manager.h"
#include "widgets/controls/checkbox_with_label.h"
#include "widgets/controls/control_theme.h"
#include "widgets/controls/dropdowns.h"
#include "widgets/controls/expansion_tile.h"
#include "widgets/icons/halyx_icons.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

// Works out the new list after a chip is pressed; no value for `pressed` means the "All" chip.
// With only sidebar stored, "All" gives all three places, and a second press gives an empty list.
// Pressing toolbar instead gives sidebar and toolbar, and pressing sidebar gives an empty list.
QList<GlitterLocation> glitterLocationsAfterPress(const QList<GlitterLocation>& stored,
                                                  std::optional<GlitterLocation> pressed) {
    const QList<GlitterLocation> all{GlitterLocation::sidebar, GlitterLocation::toolbar, GlitterLocation::tooltip};
    if (!pressed) {
        // Checks membership instead of comparing the lists, because the stored order follows the
        // order in which chips were pressed.
        const bool allOn = std::all_of(all.begin(), all.end(), [&](GlitterLocation l) { return stored.contains(l); });
        return allOn ? QList<GlitterLocation>() : all;
    }
    QList<GlitterLocation> next = stored;
    if (next.contains(*pressed)) {
        // Removes every occurrence, so a place stored twice is still switched off by one press.
        next.removeAll(*pressed);
    } else {
        next.append(*pressed);
    }
    return next;
}

namespace {

// The dash stands for "some but not all" and is used only by the "All" chip; a chip for a single
// place is either checked or empty.
enum class ChipMark { check, empty, dash };

// The check comes from the icon set, while the empty box and the dash are drawn by hand. The box
// covers 2 to 14 of the 16 pixels, and the dash runs from 5 to 11 at half height, so it sits in
// the middle of the box.
QIcon chipIcon(ChipMark mark, const QColor& color) {
    QPixmap picture(16, 16);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    if (mark == ChipMark::check) {
        painter.drawPixmap(0, 0, halyxIconPixmap(QStringLiteral("check"), color, 16, 1.0));
        return QIcon(picture);
    }
    painter.setPen(QPen(color, 1.5));
    painter.drawRoundedRect(QRectF(2, 2, 12, 12), 2, 2);
    if (mark == ChipMark::dash) painter.drawLine(QPointF(5, 8), QPointF(11, 8));
    return QIcon(picture);
}

// The button isn't checkable: its look is fixed when it is made, and a click alone doesn't change
// it. The new look comes with the rebuild that follows the write. The chipOn property makes the
// state readable from outside without looking at colours.
QPushButton* chip(const QString& objectName, const QString& label, bool on, ChipMark mark, const HalyxThemeData& theme) {
    auto* button = new QPushButton(label);
    button->setObjectName(objectName);
    button->setProperty("chipOn", on);
    const QColor iconColor = on ? theme.colorScheme.primary : colorWithOpacity(theme.colorScheme.onSurface, 0.5);
    const QColor border = on ? theme.colorScheme.primary : colorWithOpacity(theme.colorScheme.outline, 0.25);
    const QColor fill = on ? theme.colorScheme.primaryContainer : theme.colorScheme.surfaceContainer;
    button->setIcon(chipIcon(mark, iconColor));
    button->setIconSize(QSize(16, 16));
    button->setFont(theme.textTheme.style(TextStyleRole::labelMedium).toFont(button->font()));
    // The colours are written with their alpha channel. The plain form of the name would drop it,
    // and the 25 % outline of an unselected chip would become a solid line.
    button->setStyleSheet(QStringLiteral("QPushButton { border: 1px solid %1; border-radius: 8px; background: %2; padding: 4px 8px; }")
                              .arg(border.name(QColor::HexArgb), fill.name(QColor::HexArgb)));
    return button;
}

// The tooltip is set on the whole row, so it covers the label as well as the control.
QWidget* labelled(const QString& label, QWidget* control, const QString& tooltip) {
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    layout->addWidget(new QLabel(label));
    layout->addWidget(control);
    layout->addStretch(1);
    settingsTooltip(row, tooltip);
    return row;
}

template <class T>
DropdownEntry<T> plainEntry(const QString& label, T value) {
    return DropdownEntry<T>{label, value, QIcon(), std::nullopt};
}

// Rebuilt whenever the modifiers or the theme state change.
class ThemeModifiersContent final : public QWidget {
public:
    // The two listeners cover everything the controls are built from: the modifiers themselves,
    // and the theme state, which supplies the theme id and the list of themes. The call at the end
    // fills the section without waiting for a change.
    explicit ThemeModifiersContent(ProviderContainer& container) : container_(container) {
        layout_ = new QVBoxLayout(this);
        layout_->setContentsMargins(0, 0, 0, 0);
        container_.listen(themeModifiersProvider, this, [this](const ThemeModifiers&) { rebuild(); });
        container_.listen(AppState::themeData, this, [this](const AsyncValue<ThemeState>&) { rebuild(); });
        rebuild();
    }

private:
    // The modifiers are stored as JSON inside the settings, so a write decodes them, changes the
    // copy and encodes it again. It starts from the modifiers in the settings being updated and
    // not from those the controls were built with, so the fields that `change` leaves alone keep
    // their current values.
    void write(const std::function<void(ThemeModifiers&)>& change) {
        updateSettings(container_, [&change](Settings& s) {
            s.themeModifiers = toJson(themeModifiersFromJson(s.themeModifiers).copyWith(change));
        });
    }

    // Gives null as long as there is no theme state to show, and callers must check for it. The
    // pointer refers to a value held elsewhere, so rebuild() fetches it anew each time and doesn't
    // store it.
    const ThemeState* themeState() const {
        const AsyncValue<ThemeState>& value = container_.read(AppState::themeData);
        return value.hasValue() ? value.valueOrNull() : nullptr;
    }

    // Replaces the whole content instead of updating single controls, since one change can add or
    // remove controls: switching the glitter on brings in three more pickers. Anything a control
    // remembers only for itself is lost here, so lasting choices have to go through write().
    void rebuild() {
        // The old controls may be the ones whose signal led here: out of the section at once,
        // deleted once that signal is done.
        discardControl(content_);
        content_ = new QWidget;
        layout_->addWidget(content_);
        auto* column = new QVBoxLayout(content_);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(8);

        const ThemeModifiers modifiers = container_.read(themeModifiersProvider);
        const ThemeState* state = themeState();
        // Without a theme state the id is empty, and the section is still built; it is built again
        // when the theme state changes.
        const QString themeId = state ? state->currentTheme.id : QString();
        // The checkbox shows this result for the current theme and not the raw enableGlitter
        // field, whereas a click stores an explicit true or false in that field.
        const bool motesOn = modifiers.motesEnabled(themeId);

        auto* firstRow = new QWidget;
        auto* firstLayout = new QHBoxLayout(firstRow);
        firstLayout->setContentsMargins(0, 0, 0, 0);
        firstLayout->setSpacing(16);
        firstLayout->addWidget(appIconDropdown(modifiers));
        firstLayout->addWidget(appNameDropdown(modifiers));
        firstLayout->addStretch(1);
        column->addWidget(firstRow);
        column->addWidget(launchButtonDropdown(modifiers));

        CheckboxWithLabel::Options glitter;
        glitter.labelText = appText("settingsPage.modifiers.glitter"_msg);
        glitter.value = motesOn;
        glitter.expand = false;
        // Only writes the choice. The pickers below appear or disappear when the changed modifiers
        // lead to the next rebuild().
        glitter.onChanged = [this](std::optional<bool> value) {
            const bool on = value.value_or(false);
            write([on](ThemeModifiers& m) { m.enableGlitter = on; });
        };
        auto* glitterBox = new CheckboxWithLabel(glitter);
        glitterBox->setObjectName(QStringLiteral("animatedBackgrounds"));
        settingsTooltip(glitterBox, appText("settingsPage.modifiers.glitterTooltip"_msg));
        column->addWidget(glitterBox);

        // These pickers exist only while the motes are on. Their stored values aren't touched when
        // the motes are switched off, so the earlier choices show again when they are switched
        // back on.
        if (motesOn) {
            auto* motes = new QWidget;
            motes->setObjectName(QStringLiteral("motesPickers"));
            auto* motesLayout = new QVBoxLayout(motes);
            motesLayout->setContentsMargins(16, 0, 0, 0);
            motesLayout->setSpacing(8);
            motesLayout->addWidget(backgroundStylePicker(modifiers));
            motesLayout->addWidget(glitterLocationsPicker(modifiers));
            motesLayout->addWidget(glitterColorDropdown(modifiers, state));
            column->addWidget(motes);
        }
    }

    // Offers the icons in the order of the list below, not in the order of the enum. A new icon
    // has to be added here by hand before the user can choose it.
    QWidget* appIconDropdown(const ThemeModifiers& modifiers) {
        const QList<std::pair<AppIconOverride, QString>> order{
            {AppIconOverride::defaultIcon, appText("settingsPage.modifiers.followTheme"_msg)},
            {AppIconOverride::halyx, QStringLiteral("Halyx")},
            {AppIconOverride::pride, appText("settingsPage.modifiers.rainbow"_msg)},
            {AppIconOverride::hegemony, QStringLiteral("Hegemony")},
            {AppIconOverride::bi, alternativeAppName(AppNameOverride::bi)},
            {AppIconOverride::sindrian, QStringLiteral("Sindrian Diktat")},
            {AppIconOverride::independents, QStringLiteral("Independents")},
            {AppIconOverride::pirates, QStringLiteral("Pirates")},
            {AppIconOverride::luddicChurch, QStringLiteral("Luddic Church")},
            {AppIconOverride::luddicPath, QStringLiteral("Luddic Path")},
            {AppIconOverride::remnants, QStringLiteral("[REDACTED]")},
            {AppIconOverride::player, appText("settingsPage.modifiers.player"_msg)},
            {AppIconOverride::lionsGuard, QStringLiteral("Lion's Guard")},
            {AppIconOverride::knightsOfLudd, QStringLiteral("Knights of Ludd")},
            {AppIconOverride::derelict, QStringLiteral("Derelict")},
            {AppIconOverride::mercenary, QStringLiteral("Mercenary")},
        };
        QList<DropdownEntry<AppIconOverride>> entries;
        for (const auto& [value, label] : order) entries.append(plainEntry(label, value));
        // The chosen value arrives by reference, so the inner function takes a copy of it. The
        // same pattern is used by the other dropdowns.
        auto* dropdown = new HalyxDropdownMenu<AppIconOverride>(entries, modifiers.appIconOverride, [this](const AppIconOverride& v) {
            write([v](ThemeModifiers& m) { m.appIconOverride = v; });
        });
        dropdown->setObjectName(QStringLiteral("appIconDropdown"));
        return labelled(appText("settingsPage.modifiers.appIcon"_msg), dropdown,
                        appText("settingsPage.modifiers.appIconTooltip"_msg));
    }

    // Most labels come from alternativeAppName(), so their texts are kept in one place. The entry
    // for remnants is the exception and shows a fixed text instead. As with the icons, the order
    // is set here and a new name must be added by hand.
    QWidget* appNameDropdown(const ThemeModifiers& modifiers) {
        QList<DropdownEntry<AppNameOverride>> entries{
            plainEntry(appText("settingsPage.modifiers.followTheme"_msg), AppNameOverride::defaultName),
            plainEntry(QStringLiteral("Halyx"), AppNameOverride::halyx),
        };
        for (AppNameOverride name : {AppNameOverride::hegemony, AppNameOverride::bi, AppNameOverride::sindrian,
                                     AppNameOverride::independents, AppNameOverride::pirates, AppNameOverride::luddicChurch,
                                     AppNameOverride::luddicPath}) {
            entries.append(plainEntry(alternativeAppName(name), name));
        }
        entries.append(plainEntry(QStringLiteral("[REDACTED]"), AppNameOverride::remnants));
        entries.append(plainEntry(alternativeAppName(AppNameOverride::player), AppNameOverride::player));
        entries.append(plainEntry(alternativeAppName(AppNameOverride::knightsOfLudd), AppNameOverride::knightsOfLudd));
        auto* dropdown = new HalyxDropdownMenu<AppNameOverride>(entries, modifiers.appNameOverride, [this](const AppNameOverride& v) {
            write([v](ThemeModifiers& m) { m.appNameOverride = v; });
        });
        dropdown->setObjectName(QStringLiteral("appNameDropdown"));
        return labelled(appText("settingsPage.modifiers.appName"_msg), dropdown,
                        appText("settingsPage.modifiers.appNameTooltip"_msg));
    }

    QWidget* launchButtonDropdown(const ThemeModifiers& modifiers) {
        const QList<DropdownEntry<LaunchButtonOverride>> entries{
            plainEntry(appText("settingsPage.modifiers.default"_msg), LaunchButtonOverride::defaultStyle),
            plainEntry(appText("settingsPage.modifiers.rainbow"_msg), LaunchButtonOverride::pride),
        };
        auto* dropdown = new HalyxDropdownMenu<LaunchButtonOverride>(
            entries, modifiers.launchButtonOverride,
            [this](const LaunchButtonOverride& v) { write([v](ThemeModifiers& m) { m.launchButtonOverride = v; }); });
        dropdown->setObjectName(QStringLiteral("launchButtonDropdown"));
        return labelled(appText("settingsPage.modifiers.launchButton"_msg), dropdown,
                        appText("settingsPage.modifiers.launchButtonTooltip"_msg));
    }

    QWidget* backgroundStylePicker(const ThemeModifiers& modifiers) {
        QList<DropdownEntry<BackgroundStyle>> entries;
        // The entries come from the enum itself, so a new style appears here without a change to
        // this method, provided that label() has a text for it.
        for (BackgroundStyle style : enumMembers<BackgroundStyle>()) entries.append(plainEntry(label(style), style));
        auto* dropdown = new HalyxDropdownMenu<BackgroundStyle>(entries, modifiers.backgroundStyle, [this](const BackgroundStyle& v) {
            write([v](ThemeModifiers& m) { m.backgroundStyle = v; });
        });
        dropdown->setObjectName(QStringLiteral("backgroundStyleDropdown"));
        return labelled(appText("settingsPage.modifiers.backgroundStyle"_msg), dropdown,
                        appText("settingsPage.modifiers.backgroundStyleTooltip"_msg));
    }

    // Builds one chip for each place and an "All" chip in front. A press computes the next list
    // with glitterLocationsAfterPress() and writes it whole, replacing the stored one.
    QWidget* glitterLocationsPicker(const ThemeModifiers& modifiers) {
        const HalyxThemeData& theme = controlThemeData(this);
        const QList<GlitterLocation>& stored = modifiers.glitterLocations;
        // Must name the same places as the list in glitterLocationsAfterPress() and the chips
        // below. If they differed, the mark on "All" would no longer match what pressing it does.
        const QList<GlitterLocation> all{GlitterLocation::sidebar, GlitterLocation::toolbar, GlitterLocation::tooltip};
        const bool allOn = std::all_of(all.begin(), all.end(), [&](GlitterLocation l) { return stored.contains(l); });
        const bool noneOn = std::none_of(all.begin(), all.end(), [&](GlitterLocation l) { return stored.contains(l); });
        auto* row = new QWidget;
        row->setObjectName(QStringLiteral("glitterLocations"));
        auto* layout = new QHBoxLayout(row);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(4);
        // Takes a copy of the stored list, because the chips outlive the modifiers that rebuild()
        // passes in. The copy doesn't go stale for long: a change of the modifiers replaces these
        // chips with new ones that hold the new list.
        auto press = [this, stored](std::optional<GlitterLocation> location) {
            const QList<GlitterLocation> next = glitterLocationsAfterPress(stored, location);
            write([next](ThemeModifiers& m) { m.glitterLocations = next; });
        };
        // With one or two places stored, the chip has the dash but the colours of an unselected
        // chip, and pressing it switches all three on. Only with all three stored does it show the
        // check, and then a press clears the list.
        QPushButton* allChip = chip(QStringLiteral("glitterChip-all"), appText("settingsPage.modifiers.all"_msg), allOn,
                                    allOn ? ChipMark::check : (noneOn ? ChipMark::empty : ChipMark::dash), theme);
        connect(allChip, &QPushButton::clicked, this, [press] { press(std::nullopt); });
        layout->addWidget(allChip);
        const QList<std::pair<GlitterLocation, QString>> chips{
            {GlitterLocation::sidebar, appText("settingsPage.modifiers.sidebar"_msg)},
            {GlitterLocation::toolbar, appText("settingsPage.modifiers.toolbar"_msg)},
            {GlitterLocation::tooltip, appText("settingsPage.modifiers.tooltips"_msg)},
        };
        for (const auto& [location, text] : chips) {
            const bool on = stored.contains(location);
            QPushButton* button = chip(QStringLiteral("glitterChip-") + enumName(location), text, on,
                                       on ? ChipMark::check : ChipMark::empty, theme);
            connect(button, &QPushButton::clicked, this, [press, location] { press(location); });
            layout->addWidget(button);
        }
        layout->addStretch(1);
        return row;
    }

    // The menu works with plain strings while the setting is optional, so an empty string stands
    // for "no theme chosen". It is the value of the first entry, a missing key is turned into it
    // for display, and choosing it clears the key again.
    QWidget* glitterColorDropdown(const ThemeModifiers& modifiers, const ThemeState* state) {
        QList<DropdownEntry<QString>> entries{plainEntry(appText("settingsPage.modifiers.default"_msg), QString())};
        // Until the theme state is there, the menu offers only the default entry. The themes are
        // added by the rebuild that follows a change of the theme state.
        if (state) {
            for (const HalyxTheme& theme : state->availableThemes.themes()) {
                const HalyxThemeData data = convertToThemeData(theme);
                // Room for two squares of 16 pixels, the primary and the secondary colour, with a
                // transparent gap of 4 between them: 16 + 4 + 16 = 36.
                QPixmap swatches(36, 16);
                swatches.fill(Qt::transparent);
                QPainter painter(&swatches);
                painter.fillRect(QRect(0, 0, 16, 16), data.colorScheme.primary);
                painter.fillRect(QRect(20, 0, 16, 16), data.colorScheme.secondary);
                painter.end();
                entries.append(DropdownEntry<QString>{theme.displayName, theme.id, QIcon(swatches), std::nullopt});
            }
        }
        auto* dropdown = new HalyxDropdownMenu<QString>(entries, modifiers.glitterThemeKey.value_or(QString()),
                                                         [this](const QString& id) {
                                                             const std::optional<QString> key =
                                                                 id.isEmpty() ? std::nullopt : std::optional<QString>(id);
                                                             write([key](ThemeModifiers& m) { m.glitterThemeKey = key; });
                                                         });
        dropdown->setObjectName(QStringLiteral("glitterColorDropdown"));
        return labelled(appText("settingsPage.modifiers.color"_msg), dropdown,
                        appText("settingsPage.modifiers.colorTooltip"_msg));
    }

    ProviderContainer& container_;
    QVBoxLayout* layout_;
    // Null before the first rebuild(), and it becomes null by itself if the widget is deleted
    // elsewhere, so discardControl() is never handed a dangling pointer.
    QPointer<QWidget> content_;
};

}  // namespace

// The content is created at once, although the tile starts folded, so it follows changes of the
// modifiers and the theme from the beginning.
QWidget* createThemeModifiersSection(ProviderContainer& container, QWidget* parent) {
    HalyxExpansionTile::Options options;
    options.title = appText("settingsPage.modifiers.title"_msg);
    options.subtitle = appText("settingsPage.modifiers.subtitle"_msg);
    options.children = {new ThemeModifiersContent(container)};
    options.initiallyExpanded = false;
    auto* tile = new HalyxExpansionTile(options, parent);
    tile->setObjectName(QStringLiteral("themeModifiersSection"));
    // A fixed width keeps the tile from changing its size when a rebuild swaps in wider or
    // narrower controls.
    tile->setFixedWidth(600);
    return tile;
}
