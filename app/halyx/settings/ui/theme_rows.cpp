/*
 * Builds three settings rows whose dropdowns are thrown away and made again when the value they
 * show changes. The theme row listens to the theme manager's state; the font and language rows
 * listen to the stored settings. A choice goes out through `switchThemes` or `updateSettings`, and
 * the resulting change comes back through the listener, which makes the dropdown anew with the new
 * selection. The theme row also keeps its own idea of the chosen theme, so that a rebuild can tell
 * a switch it asked for from one made elsewhere. Its button actions are coroutines, and they must
 * check that the row still exists after waiting.
 */
#include "halyx/settings/ui/theme_rows.h"

#include "halyx/settings/app_settings_notifier.h"
#include "halyx/settings/ui/settings_page_controls.h"
#include "l10n/app_localizations.h"
#include "themes/theme_manager.h"
#include "themes/user_themes.h"
#include "utils/logging.h"
#include "utils/platform/desktop_actions.h"
#include "widgets/controls/control_theme.h"
#include "widgets/controls/dropdowns.h"
#include "widgets/controls/snack_bar.h"
#include "widgets/controls/theme_applier.h"
#include "widgets/icons/halyx_icons.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QPointer>
#include <QToolButton>

#include <chrono>

namespace {

// The theme's own colours as the entry's picture: its primary colour 40 by 20, then 8 on its
// secondary colour 20 by 20.
QIcon themeSwatches(const HalyxThemeData& data) {
    QPixmap picture(68, 20);
    // A new pixmap holds undefined pixels, so without this fill the 8 pixels between the two
    // swatches could show garbage.
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.fillRect(QRect(0, 0, 40, 20), data.colorScheme.primary);
    painter.fillRect(QRect(48, 0, 20, 20), data.colorScheme.secondary);
    return QIcon(picture);
}

// The entry previews its theme: text style, background and text colour come from that theme and
// not from the active one. Its value is the theme's id, which the dropdown's handler looks up
// again when the entry is picked.
DropdownEntry<QString> themeEntry(const HalyxTheme& theme, const QFont& base) {
    const HalyxThemeData data = convertToThemeData(theme);
    DropdownEntry<QString> entry{theme.displayName, theme.id, themeSwatches(data), std::nullopt};
    entry.font = data.textTheme.style(TextStyleRole::bodyLarge).toFont(base);
    entry.background = data.windowBackgroundColor;
    entry.foreground = data.colorScheme.onSurface;
    return entry;
}

// Its icon in the theme's on-surface colour, drawn again when the theme changes.
QToolButton* iconButton(ProviderContainer& container, const QString& objectName, const QString& icon,
                        const QString& tooltip) {
    // Made without a parent; the row becomes its owner when the constructor adds it to the layout.
    auto* button = new QToolButton;
    button->setObjectName(objectName);
    button->setAutoRaise(true);
    button->setIconSize(QSize(20, 20));
    followThemeColors(container, button, [button, icon] {
        button->setIcon(halyxIcon(icon, controlThemeData(button).colorScheme.onSurface, 20));
    });
    settingsTooltip(button, tooltip);
    return button;
}

// One element of the list, picked by the clock's microseconds.
template <class T>
const T& pickByClock(const QList<T>& items) {
    // The list must not be empty, as the modulo below would divide by zero; `pickRandom()` returns
    // early in that case. The result is a reference into the list, so the list has to outlive its
    // use.
    const auto now = std::chrono::system_clock::now().time_since_epoch();
    // Keeps the microseconds within the current millisecond, 0 to 999. With 437 and a list of 12
    // themes, 437 % 12 = 5 picks the sixth.
    const auto micros = std::chrono::duration_cast<std::chrono::microseconds>(now).count() % 1000;
    return items.at(qsizetype(micros % items.size()));
}

// The family a font choice previews in; none: the inherited font.
QFont fontPreview(AppFont font, const QFont& base) {
    // Starts from the row's font, so that only the family differs between the previews and size
    // and weight stay the same.
    QFont preview = base;
    switch (font) {
    case AppFont::system: return preview;
    case AppFont::roboto: preview.setFamilies({QStringLiteral("Roboto")}); break;
    case AppFont::inter: preview.setFamilies({QStringLiteral("Inter")}); break;
    case AppFont::openSans: preview.setFamilies({QStringLiteral("Open Sans")}); break;
    case AppFont::comicSans:
        // Qt tries the families in order, so Comic Neue serves where Comic Sans MS is not
        // installed.
        preview.setFamilies({QStringLiteral("Comic Sans MS"), QStringLiteral("Comic Neue")});
        break;
    }
    return preview;
}

}  // namespace

ThemeDropdownRow::ThemeDropdownRow(ProviderContainer& container, QWidget* parent)
    : QWidget(parent), container_(container) {
    setObjectName(QStringLiteral("themeRow"));
    layout_ = new QHBoxLayout(this);
    layout_->setContentsMargins(0, 0, 0, 0);
    layout_->setSpacing(0);
    auto* random = iconButton(container_, QStringLiteral("randomTheme"), QStringLiteral("assets/images/icon-dice.svg"),
                              appText("settingsPage.theme.random"_msg));
    // The task returned by the coroutine is dropped. QCoro starts a task at once and lets it run
    // on without its handle, so the action may finish after the row is gone.
    connect(random, &QToolButton::clicked, this, [this] { pickRandom(); });
    auto* copy = iconButton(container_, QStringLiteral("copyTheme"), QStringLiteral("assets/images/icon-copy.svg"),
                            appText("settingsPage.theme.copy"_msg));
    connect(copy, &QToolButton::clicked, this, [this] { copyCurrent(); });
    auto* open = iconButton(container_, QStringLiteral("openThemesFile"), QStringLiteral("folder"),
                            appText("settingsPage.theme.openFile"_msg).arg(UserThemes::file()));
    connect(open, &QToolButton::clicked, this, [] {
        if (!showInExplorer(UserThemes::file())) Fimber::w(QStringLiteral("Couldn't show the themes file."));
    });
    auto* reloadButton = iconButton(container_, QStringLiteral("reloadThemes"), QStringLiteral("refresh"),
                                    appText("settingsPage.theme.reload"_msg));
    connect(reloadButton, &QToolButton::clicked, this, [this] { reload(); });
    layout_->addSpacing(8);
    // Fixes the order of the buttons on screen; adding them to the layout also makes the row their
    // parent.
    for (QToolButton* button : {random, copy, open, reloadButton}) layout_->addWidget(button);
    layout_->addStretch(1);
    container_.listen(
        AppState::themeData, this, [this](const AsyncValue<ThemeState>&) { rebuild(); }, true);
}

void ThemeDropdownRow::rebuild() {
    const AsyncValue<ThemeState>& value = container_.read(AppState::themeData);
    // Null while the theme state holds no value. The rebuild goes on regardless and makes a
    // dropdown without entries, leaving the remembered choice as it was.
    const ThemeState* state = value.hasValue() ? value.valueOrNull() : nullptr;
    QList<HalyxTheme> userThemes;
    QList<HalyxTheme> builtIn;
    if (state) {
        for (const HalyxTheme& theme : state->availableThemes.themes())
            (theme.isUserTheme ? userThemes : builtIn).append(theme);
    }
    const HalyxThemeData& active = controlThemeData(this);
    const QColor headerColor = active.colorScheme.onSurfaceVariant.isValid() ? active.colorScheme.onSurfaceVariant
                                                                             : active.colorScheme.onSurface;
    // A group heading inside the list. It is disabled and carries an empty id, so it doesn't count
    // as a theme to choose.
    const auto header = [&](const QString& text) {
        DropdownEntry<QString> entry{text, QString(), QIcon(),
                                     active.textTheme.style(TextStyleRole::labelSmall).toFont(font())};
        entry.enabled = false;
        entry.foreground = headerColor;
        return entry;
    };
    QList<DropdownEntry<QString>> entries;
    // The headings appear only when there are user themes to set apart; otherwise the built-in
    // themes stand alone without one.
    if (!userThemes.isEmpty()) {
        entries.append(header(appText("settingsPage.theme.yourThemes"_msg)));
        for (const HalyxTheme& theme : userThemes) entries.append(themeEntry(theme, font()));
        entries.append(header(appText("settingsPage.theme.builtIn"_msg)));
    }
    for (const HalyxTheme& theme : builtIn) entries.append(themeEntry(theme, font()));

    // A theme switched elsewhere (the settings file changed, another control) is shown; only
    // the switch this list asked for keeps the list's own choice.
    if (state && shownCurrent_ && state->currentTheme.id != *shownCurrent_ &&
        state->currentTheme.id != picked_.value_or(remembered_ ? remembered_->id : QString())) {
        // Example: the list was built with A current and the user picks B. The rebuild finds B
        // current, which differs from A but equals `picked_`, so the choice stays. If another
        // control then switches to C, it matches neither the last build's B nor `picked_`, so both
        // memories are cleared and C is taken below.
        remembered_.reset();
        picked_.reset();
    }
    // Has to come after the comparison above, which needs the id from the previous build.
    if (state) shownCurrent_ = state->currentTheme.id;
    if (!remembered_ && state) remembered_ = state->currentTheme;
    std::optional<QString> selected = remembered_ ? std::optional<QString>(remembered_->id) : std::nullopt;
    // A pick from the list outranks the remembered theme, which may still be the one current
    // before the pick.
    if (picked_) selected = picked_;

    discardControl(dropdown_);
    dropdown_ = new HalyxDropdownMenu<QString>(entries, selected, [this](const QString& id) {
        // Reads the state afresh, since the themes may have changed after the list was built. An
        // id that is no longer there is ignored.
        const AsyncValue<ThemeState>& now = container_.read(AppState::themeData);
        const ThemeState* themes = now.hasValue() ? now.valueOrNull() : nullptr;
        const HalyxTheme* theme = themes ? themes->availableThemes.find(id) : nullptr;
        if (!theme) return;
        // Set before the switch is requested, so that a rebuild caused by the switch already
        // recognises the new theme as this list's own choice.
        picked_ = id;
        container_.notifier(AppState::themeData).switchThemes(*theme);
    });
    dropdown_->setObjectName(QStringLiteral("themeDropdown"));
    settingsTooltip(dropdown_, appText("settingsPage.theme.tooltip"_msg));
    // Index 0 puts each new dropdown back in front of the spacing, the buttons and the stretch.
    layout_->insertWidget(0, dropdown_);
}

QCoro::Task<> ThemeDropdownRow::pickRandom() {
    // Taken before the first wait. The row can be destroyed while the switch is running, and this
    // pointer then turns null.
    QPointer<ThemeDropdownRow> self(this);
    ThemeManager& manager = container_.notifier(AppState::themeData);
    // Held as a local of the coroutine, so the reference from `pickByClock()` stays valid across
    // the wait.
    const QList<HalyxTheme> all = manager.allThemes().themes();
    if (all.isEmpty()) co_return;
    try {
        auto switching = manager.switchThemes(pickByClock(all));
        co_await switching;
    } catch (...) {
        // A failed switch is logged and the code goes on: the rebuild below then shows whatever
        // theme the manager has as current.
        Fimber::e(QStringLiteral("Couldn't switch themes."), std::current_exception());
    }
    if (!self) co_return;
    // With both memories empty, `rebuild()` takes the manager's current theme as the selection.
    // Without this, an earlier pick from the list would still be shown after the random switch.
    self->remembered_.reset();
    self->picked_.reset();
    self->rebuild();
}

QCoro::Task<> ThemeDropdownRow::copyCurrent() {
    QPointer<ThemeDropdownRow> self(this);
    const AsyncValue<ThemeState>& value = container_.read(AppState::themeData);
    if (!value.hasValue()) co_return;
    // Copied out of the state, so the clipboard text and the message name the same theme.
    const HalyxTheme theme = value.valueOrNull()->currentTheme;
    QGuiApplication::clipboard()->setText(UserThemes::asPasteableEntry(theme));
    if (!self) co_return;
    showSnackBar(self, appText("settingsPage.theme.copied"_msg).arg(theme.displayName), SnackBarType::info);
}

QCoro::Task<> ThemeDropdownRow::reload() {
    QPointer<ThemeDropdownRow> self(this);
    ThemeManager& manager = container_.notifier(AppState::themeData);
    ReloadedThemes reloaded;
    try {
        auto reloading = manager.reloadThemes();
        reloaded = co_await reloading;
    } catch (...) {
        Fimber::e(QStringLiteral("Couldn't reload themes."), std::current_exception());
        // A failed reload leaves the list and its selection untouched and shows no message; the
        // log has the reason.
        co_return;
    }
    if (!self) co_return;
    // Forgets the earlier choice, so the rebuilt list selects the manager's current theme as it
    // stands after the reload.
    self->remembered_.reset();
    self->picked_.reset();
    self->rebuild();
    // The first line gives the number of loaded themes and each problem follows on a line of its
    // own. One problem is enough to turn the message into a warning, even though themes were
    // loaded.
    QStringList lines{appText("settingsPage.theme.loaded"_msg).arg(reloaded.themes.size())};
    lines << reloaded.problems;
    showSnackBar(self, lines.join(QLatin1Char('\n')),
                 reloaded.problems.isEmpty() ? SnackBarType::info : SnackBarType::warn);
}

QWidget* createFontDropdownRow(ProviderContainer& container, QWidget* parent) {
    auto* holder = new QWidget(parent);
    holder->setObjectName(QStringLiteral("fontRow"));
    auto* layout = new QHBoxLayout(holder);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    layout->addWidget(new QLabel(appText("settingsPage.font.label"_msg)));
    layout->addStretch(1);
    settingsTooltip(holder, appText("settingsPage.font.tooltip"_msg));
    // Made afresh for every stored font, so it always shows the stored one.
    auto build = [&container, holder, layout](AppFont stored) {
        // The old dropdown is found by its object name, so the name set on the new one below must
        // stay the same. At the first build there is none to find.
        discardControl(holder->findChild<QWidget*>(QStringLiteral("fontDropdown")));
        const QFont base = holder->font();
        QList<DropdownEntry<AppFont>> entries;
        const auto entry = [&](AppFont font, const QString& label) {
            DropdownEntry<AppFont> item{label, font, QIcon(), fontPreview(font, base)};
            entries.append(item);
        };
        entry(AppFont::system, appText("settingsPage.font.system"_msg));
        entry(AppFont::roboto, QStringLiteral("Roboto"));
        entry(AppFont::inter, QStringLiteral("Inter"));
        entry(AppFont::openSans, QStringLiteral("Open Sans"));
        entry(AppFont::comicSans, QStringLiteral("Comic Sans"));
        // Decodes the stored modifiers, changes the font and encodes them again inside the update,
        // so the other modifiers keep the values they have at that moment.
        auto* dropdown = new HalyxDropdownMenu<AppFont>(entries, stored, [&container](const AppFont& font) {
            updateSettings(container, [font](Settings& s) {
                s.themeModifiers = toJson(
                    themeModifiersFromJson(s.themeModifiers).copyWith([font](ThemeModifiers& m) { m.font = font; }));
            });
        });
        dropdown->setObjectName(QStringLiteral("fontDropdown"));
        // The enum's value serves as the row number here. The entries above must therefore be
        // added in the order of `AppFont`, or the tooltip lands on another font.
        dropdown->setItemData(int(AppFont::comicSans), QStringLiteral("ಠ_ಠ"), Qt::ToolTipRole);
        // Index 1 lies between the label and the stretch.
        layout->insertWidget(1, dropdown);
    };
    container.listen(
        themeModifiersProvider, holder, [build](const ThemeModifiers& modifiers) { build(modifiers.font); }, true);
    return holder;
}

QWidget* createLanguageDropdownRow(ProviderContainer& container, QWidget* parent) {
    // The empty code stands for following the system's language, which the settings store as no
    // locale at all.
    const QList<std::pair<QString, QString>> items{
        {QString(), appText("settingsPage.language.system"_msg)},
        {QStringLiteral("en"), QStringLiteral("English")},
        {QStringLiteral("zh"), QStringLiteral("简体中文")},
    };
    auto* holder = new QWidget(parent);
    holder->setObjectName(QStringLiteral("languageRow"));
    auto* layout = new QHBoxLayout(holder);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    layout->addWidget(new QLabel(appText("settingsPage.language.label"_msg)));
    layout->addStretch(1);
    settingsTooltip(holder, appText("settingsPage.language.tooltip"_msg));
    // Captures the items by value, because the listener goes on using them after this function has
    // returned.
    auto build = [&container, holder, layout, items](const std::optional<QString>& stored) {
        discardControl(holder->findChild<QWidget*>(QStringLiteral("languageDropdown")));
        auto* dropdown =
            new HalyxDropdownButton<QString>(items, stored.value_or(QString()), [&container](const QString& code) {
                // The reverse of `value_or` above: picking 简体中文 stores "zh", while the system
                // entry's empty code is stored as no value rather than as an empty text.
                const std::optional<QString> locale = code.isEmpty() ? std::nullopt : std::optional<QString>(code);
                updateSettings(container, [locale](Settings& s) { s.locale = locale; });
            });
        dropdown->setObjectName(QStringLiteral("languageDropdown"));
        dropdown->setSizeAdjustPolicy(QComboBox::AdjustToContents);
        layout->insertWidget(1, dropdown);
    };
    container.listen(
        settingsSelector<&Settings::locale>(), holder, [build](const std::optional<QString>& locale) { build(locale); },
        true);
    return holder;
}

#include "moc_theme_rows.cpp"
