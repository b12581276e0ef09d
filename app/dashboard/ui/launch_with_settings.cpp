/*
 * Shows the launch options held in the app settings and writes the user's changes back to them. A
 * click or a finished edit goes to the settings notifier, mostly by way of storeLaunchSettings(),
 * and the listener on the settings then refreshes the widgets with syncControllerTexts() and
 * showSettings(). The game launcher's preferences are read once, at construction, and stand in for
 * launch values that the stored settings leave unset. Apart from that cycle, setGameRunning() dims
 * the card and blocks its input, using an opacity effect that is switched on just while the card
 * is not opaque.
 */
#include "dashboard/ui/launch_with_settings.h"

#include "halyx/app_state.h"
#include "halyx/settings/app_settings_notifier.h"
#include "halyx/settings/settings.h"
#include "halyx/shell/navigation.h"
#include "halyx/state/game_folder_chain.h"
#include "l10n/app_localizations.h"
#include "launcher/game_launch.h"
#include "utils/logging.h"
#include "widgets/controls/checkbox_with_label.h"
#include "widgets/controls/control_theme.h"
#include "widgets/controls/theme_applier.h"
#include "widgets/icons/halyx_icons.h"
#include "widgets/tooltip/moving_tooltip.h"

#include <QCheckBox>
#include <QDir>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <tuple>

namespace {

// The card's fade. At full opacity Qt's own effect draws the card straight onto the painter it
// holds, and a child with an effect of its own (the dimmed "Skip Launcher" box) then finds the
// window already taken and is not drawn at all. This fade always draws through its off-screen
// copy, so the frames where a fade starts or ends at full opacity show the whole card.
class CardFade final : public QGraphicsOpacityEffect {
public:
    using QGraphicsOpacityEffect::QGraphicsOpacityEffect;

protected:
    void draw(QPainter* painter) override {
        if (opacity() < 1.0) {
            QGraphicsOpacityEffect::draw(painter);
            return;
        }
        QPoint offset;
        // In device coordinates the copy matches the target's pixels, and offset receives the
        // place of its top left corner. NoPad keeps the copy to the card's own bounds.
        const QPixmap copy = sourcePixmap(Qt::DeviceCoordinates, &offset, QGraphicsEffect::NoPad);
        if (copy.isNull()) return;
        painter->save();
        // The copy and its offset are already in device coordinates. With the painter's transform
        // left in place they would be moved or scaled a second time. save() and restore() give the
        // transform back to whatever is painted next.
        painter->setWorldTransform(QTransform());
        painter->drawPixmap(offset, copy);
        painter->restore();
    }
};

// The experimental icon, tilted as a stamp would be.
QPixmap tiltedExperimentalIcon(qreal devicePixelRatio) {
    const QPixmap icon = halyxIconPixmap(QStringLiteral("assets/images/icon-experimental.svg"), QColor(0xFFFDD418), 20,
                                         devicePixelRatio);
    // size() counts device pixels, while the ratio set next makes the painter work in logical
    // ones. A pixmap of 40 by 40 pixels with a ratio of 2 is painted in coordinates from 0 to 20.
    // The ratio must be set before the painter is opened.
    QPixmap tilted(icon.size());
    tilted.setDevicePixelRatio(icon.devicePixelRatio());
    // A new QPixmap has undefined contents, which would show in the corners that the turned icon
    // does not cover.
    tilted.fill(Qt::transparent);
    QPainter painter(&tilted);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QSizeF size = icon.deviceIndependentSize();
    // Moving the origin to the centre, turning, and moving back rotates the icon about its middle;
    // without the moves it would swing around its top left corner. For a 20 by 20 icon the shift
    // is 10 each way, and the negative angle turns it anticlockwise.
    painter.translate(size.width() / 2, size.height() / 2);
    painter.rotate(-20);
    painter.translate(-size.width() / 2, -size.height() / 2);
    painter.drawPixmap(0, 0, icon);
    return tilted;
}

// Loading, failed and loaded without a path all become nullopt, so showSettings() has a single
// "missing" case to handle for each label.
std::optional<QString> loadedPath(ProviderContainer& container, const AsyncProvider<std::optional<QString>>& provider) {
    const auto& value = container.read(provider);
    return value.hasData() ? *value.valueOrNull() : std::nullopt;
}

// QLineEdit::setText() moves the cursor to the end and clears the selection and the undo history
// even when the text is the same, so an equal text is left alone.
void setTextIfDifferent(QLineEdit* field, const QString& text) {
    if (field->text() != text) field->setText(text);
}

QLabel* noteLabel(const QString& text, const QString& style) {
    auto* label = new QLabel(text);
    label->setWordWrap(true);
    label->setStyleSheet(style);
    return label;
}

// What the card shows of the settings, with the language of its texts.
auto launchCardSettings(const Settings& s) { return std::tuple(s.enableDirectLaunch, s.launchSettings, s.locale); }

}  // namespace

LaunchWithSettings::LaunchWithSettings(ProviderContainer& container,
                                       std::function<StarsectorVanillaLaunchPreferences()> readPreferences,
                                       const std::function<QWidget*()>& launchButton, QWidget* parent)
    : QWidget(parent), container_(container) {
    setObjectName(QStringLiteral("launchWithSettings"));
    // A failed read is logged and leaves preferences_ empty. The card still works then: the custom
    // block stays hidden and there are no fallback values.
    try {
        preferences_ = readPreferences ? readPreferences() : readLauncherPreferencesFromPlatform();
    } catch (...) {
        Fimber::e(QStringLiteral("Failed to get default Starsector launch prefs"), std::current_exception());
    }

    fade_ = new CardFade(this);
    fade_->setOpacity(1.0);
    // The widget takes ownership of the effect, so fade_ is a plain pointer that lives as long as
    // the card keeps this effect.
    setGraphicsEffect(fade_);
    fade_->setEnabled(false);
    fading_ = new QPropertyAnimation(fade_, "opacity", this);
    fading_->setDuration(200);
    // A fade that ends at 1.0 turns the effect off. One that ends at 0.5 has to leave it on, or
    // the card would jump back to full opacity. Stopping a fade halfway does not emit finished, so
    // this does not interfere when setGameRunning() replaces a running fade.
    connect(fading_, &QPropertyAnimation::finished, this, [this] { fade_->setEnabled(fade_->opacity() < 1.0); });

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(8, 8, 8, 8);
    auto* top = new QHBoxLayout;
    top->addStretch(1);
    // "Skip Launcher" with its label before the box; while on, the tilted experimental icon
    // follows the label and the box glows.
    auto* label = new QWidget;
    auto* labelRow = new QHBoxLayout(label);
    labelRow->setContentsMargins(0, 0, 4, 0);
    labelRow->setSpacing(4);
    auto* labelText = new QLabel(appText("dashboard.skipLauncher"_msg));
    labelRow->addWidget(labelText);
    experimental_ = new QLabel;
    experimental_->setObjectName(QStringLiteral("experimentalIcon"));
    experimental_->setPixmap(tiltedExperimentalIcon(devicePixelRatioF()));
    labelRow->addWidget(experimental_);
    CheckboxWithLabel::Options skipOptions;
    skipOptions.labelWidget = label;
    skipOptions.flipCheckbox = true;
    skipOptions.expand = false;
    skipOptions.blurCheckbox = true;
    skipOptions.activeColor = QColor(Qt::white);
    skipOptions.onChanged = [this](std::optional<bool> value) {
        // An absent value counts as off.
        const bool checked = value.value_or(false);
        // The callback receives settings and returns a changed copy, so the other fields pass
        // through as they are. checked is captured by value because the update is not waited for.
        container_.notifier(appSettings).updateUnawaited([checked](const Settings& settings) {
            Settings changed = settings;
            changed.enableDirectLaunch = checked;
            return changed;
        });
    };
    skipLauncher_ = new CheckboxWithLabel(skipOptions);
    skipLauncher_->setObjectName(QStringLiteral("skipLauncher"));
    skipLauncherFade_ = new QGraphicsOpacityEffect(skipLauncher_);
    skipLauncher_->setGraphicsEffect(skipLauncherFade_);
    // The warning in the theme's error colour, on the tooltip card's rounded corners.
    FramedTooltipOptions warningOptions;
    warningOptions.backgroundColor = controlThemeData(this).colorScheme.error;
    warningOptions.builtOnShowing = false;
    warningOptions.container = &container_;
    MovingTooltip::framed(
        skipLauncher_,
        [this] {
            auto* text = new QLabel(appText("dashboard.skipLauncherTooltip"_msg));
            text->setTextFormat(Qt::PlainText);
            // A style sheet: the tooltip card recolours its content's palette for contrast.
            text->setStyleSheet(
                QStringLiteral("color: %1;").arg(controlThemeData(this).colorScheme.onError.name(QColor::HexArgb)));
            return text;
        },
        warningOptions);
    top->addWidget(skipLauncher_);
    column->addLayout(top);

    // The factory is called once, and the layout makes its button a child of the card.
    if (launchButton) column->addWidget(launchButton(), 0, Qt::AlignHCenter);

    auto* exeRow = new QHBoxLayout;
    exeRow->addStretch(1);
    executable_ = new QLabel;
    executable_->setObjectName(QStringLiteral("gameExecutable"));
    // Plain text, because QLabel otherwise guesses the format and could take a folder named
    // "<b>demo" for markup. The version and the mods folder are set up the same way.
    executable_->setTextFormat(Qt::PlainText);
    auto* edit = new QToolButton;
    edit->setObjectName(QStringLiteral("changeExecutable"));
    edit->setAutoRaise(true);
    followThemeColors(container_, edit, [edit] {
        edit->setIcon(halyxIcon(QStringLiteral("edit"), controlThemeData(edit).colorScheme.onSurface, 16));
    });
    edit->setToolTip(appText("dashboard.changeExecutable"_msg));
    connect(edit, &QToolButton::clicked, this, [this] {
        // The click changes no page itself; it just places a request in shared state.
        container_.notifier(AppState::navigationRequest)
            .set(NavigationRequest{HalyxTools::settings, QStringLiteral("settings.starsectorLauncher")});
    });
    exeRow->addWidget(executable_);
    exeRow->addWidget(edit);
    exeRow->addStretch(1);
    column->addLayout(exeRow);
    version_ = new QLabel;
    version_->setTextFormat(Qt::PlainText);
    version_->setAlignment(Qt::AlignCenter);
    column->addWidget(version_);
    modsFolder_ = new QLabel;
    modsFolder_->setTextFormat(Qt::PlainText);
    modsFolder_->setAlignment(Qt::AlignCenter);
    modsFolder_->setWordWrap(true);
    column->addWidget(modsFolder_);

    custom_ = new QWidget;
    custom_->setObjectName(QStringLiteral("customLaunchSettings"));
    auto* customColumn = new QVBoxLayout(custom_);
    customColumn->setContentsMargins(0, 0, 0, 0);
    auto* boxes = new QHBoxLayout;
    fullscreen_ = new QCheckBox(appText("dashboard.fullscreen"_msg));
    sound_ = new QCheckBox(appText("dashboard.sound"_msg));
    boxes->addStretch(1);
    boxes->addWidget(fullscreen_);
    boxes->addWidget(sound_);
    boxes->addStretch(1);
    customColumn->addLayout(boxes);
    // clicked is emitted for the user's action but not for setChecked(), so the refresh in
    // showSettings() does not write the settings again. With toggled, each refresh that changes a
    // box would store a value the user never chose.
    connect(fullscreen_, &QCheckBox::clicked, this,
            [this](bool checked) { storeLaunchSettings([checked](LaunchSettings& s) { s.isFullscreen = checked; }); });
    connect(sound_, &QCheckBox::clicked, this,
            [this](bool checked) { storeLaunchSettings([checked](LaunchSettings& s) { s.hasSound = checked; }); });
    auto* resolution = new QHBoxLayout;
    width_ = new QLineEdit;
    height_ = new QLineEdit;
    for (QLineEdit* field : {width_, height_}) {
        field->setFixedWidth(50);
        // Limits typing to digits within the range: 99999 is accepted, while 100000 and a minus
        // sign are refused.
        field->setValidator(new QIntValidator(0, 99999, field));
        // Typed text is stored when the field is submitted or loses focus.
        connect(field, &QLineEdit::editingFinished, this, [this] { storeResolution(); });
    }
    width_->setObjectName(QStringLiteral("launchWidth"));
    height_->setObjectName(QStringLiteral("launchHeight"));
    width_->setPlaceholderText(appText("dashboard.width"_msg));
    height_->setPlaceholderText(appText("dashboard.height"_msg));
    resolution->addStretch(1);
    resolution->addWidget(width_);
    resolution->addWidget(new QLabel(QStringLiteral(" x ")));
    resolution->addWidget(height_);
    resolution->addStretch(1);
    customColumn->addLayout(resolution);
    clear_ = new QPushButton(appText("dashboard.clearLaunchSettings"_msg));
    clear_->setObjectName(QStringLiteral("clearLaunchSettings"));
    clear_->setFlat(true);
    clear_->setCursor(Qt::PointingHandCursor);
    clear_->setToolTip(appText("dashboard.clearLaunchSettingsTooltip"_msg));
    // Assigning a fresh LaunchSettings drops the stored values together, so the boxes and both
    // resolution fields go back to the launcher's preferences once the listener runs.
    connect(clear_, &QPushButton::clicked, this,
            [this] { storeLaunchSettings([](LaunchSettings& s) { s = LaunchSettings{}; }); });
    customColumn->addWidget(clear_, 0, Qt::AlignHCenter);
    column->addWidget(custom_);

    notes_ = new QWidget;
    auto* notesColumn = new QVBoxLayout(notes_);
    notesColumn->setContentsMargins(0, 0, 0, 0);
    // At 80 % through their colours: an opacity effect inside the card's own cross-fade is not
    // drawn at all.
    const QColor noteColor = colorWithOpacity(palette().color(QPalette::WindowText), 0.8);
    // The last number is the alpha on a scale of 255, so 160 is about 63 %.
    const QString warningStyle = QStringLiteral("color: rgba(253, 212, 24, 160);");
    notesColumn->addWidget(noteLabel(appText("dashboard.launchNote"_msg),
                                     QStringLiteral("color: %1;").arg(noteColor.name(QColor::HexArgb))));
    notesColumn->addWidget(noteLabel(appText("dashboard.launchWarning"_msg), warningStyle));
    notesColumn->addWidget(noteLabel(appText("dashboard.launchIssues"_msg), warningStyle));
    column->addWidget(notes_);
    column->addStretch(1);

    container_.listen(settingsSelector<&launchCardSettings>(), static_cast<QObject*>(this), [this](const auto&) {
        syncControllerTexts();
        showSettings();
    });
    // These values load in their own time, and each one refreshes the labels when it arrives.
    // showSettings() is called without syncControllerTexts() on purpose of keeping the two fields
    // untouched: a path that finishes loading must not replace a half-typed number.
    for (const AsyncProvider<std::optional<QString>>* provider :
         {&GameFolderChain::gameExecutable, &GameFolderChain::starsectorVersion, &GameFolderChain::modsFolder,
          &GameFolderChain::gameFolder}) {
        container_.listen(*provider, static_cast<QObject*>(this), [this](const auto&) { showSettings(); });
    }
    // The listeners report changes, so the state that already exists is drawn by hand once. Both
    // calls need the widgets above and therefore come last.
    syncControllerTexts();
    showSettings();
}

double LaunchWithSettings::opacity() const { return fade_->opacity(); }

// Repeated calls with the same state do not restart the fade, so the caller need not remember what
// it last passed.
void LaunchWithSettings::setGameRunning(bool running) {
    const double target = running ? 0.5 : 1.0;
    const bool fading = fading_->state() == QAbstractAnimation::Running;
    // During a fade the target is compared with where the card is heading, and at rest with where
    // it stands. With the opacity at 0.7 on its way to 0.5, another call with running true changes
    // nothing, while running false sees 0.5 against 1.0 and starts a new fade. The exact
    // comparison works because 0.5 and 1.0 have exact binary forms.
    const bool settled = fading ? fading_->endValue().toDouble() == target : fade_->opacity() == target;
    if (!settled) {
        fading_->stop();
        // The effect draws the card through an off-screen copy: only while it is not opaque.
        fade_->setEnabled(true);
        // Starting from the present opacity avoids a jump when a fade is reversed halfway; the
        // reversed fade still takes the full duration.
        fading_->setStartValue(fade_->opacity());
        fading_->setEndValue(target);
        fading_->start();
    }
    // Input is blocked or released at once, without waiting for the fade. The attribute keeps
    // mouse events from the card and its children, and disabling the card also shuts out the
    // keyboard.
    setAttribute(Qt::WA_TransparentForMouseEvents, running);
    setEnabled(!running);
}

// Redraws the card from the current state apart from the width and height fields, which belong to
// syncControllerTexts().
void LaunchWithSettings::showSettings() {
    const Settings& settings = container_.read(appSettings);
    const bool direct = settings.enableDirectLaunch;
    skipLauncher_->setValue(direct);
    experimental_->setVisible(direct);
    skipLauncherFade_->setOpacity(direct ? 1.0 : 0.8);
    // At full opacity the effect is switched off, so the box is then painted directly.
    skipLauncherFade_->setEnabled(!direct);

    const std::optional<QString> exe = loadedPath(container_, GameFolderChain::gameExecutable);
    const std::optional<QString> folder = loadedPath(container_, GameFolderChain::gameFolder);
    // With the folder "/games/demo" and the executable "/games/demo/bin/run" the label reads
    // "bin/run". An executable without a known folder is shown with its whole path.
    executable_->setText(!exe     ? appText("dashboard.noGameExe"_msg)
                         : folder ? QDir(*folder).relativeFilePath(*exe)
                                  : *exe);
    const std::optional<QString> version = loadedPath(container_, GameFolderChain::starsectorVersion);
    version_->setText(version ? *version : appText("dashboard.versionUnknown"_msg));
    const std::optional<QString> mods = loadedPath(container_, GameFolderChain::modsFolder);
    modsFolder_->setText(mods ? QDir::toNativeSeparators(*mods) : appText("dashboard.noModsFolder"_msg));

    // Without the launcher's preferences the custom block is empty.
    custom_->setVisible(direct && preferences_.has_value());
    // Unlike the custom block, the notes do not depend on the launcher's preferences.
    notes_->setVisible(direct);
    if (preferences_) {
        const LaunchSettings stored = launchSettingsFromJson(settings.launchSettings);
        // A stored value wins even when it is false: a stored false against a preference of true
        // leaves the box unticked, and only an unset value takes the preference.
        fullscreen_->setChecked(stored.isFullscreen.value_or(preferences_->isFullscreen));
        sound_->setChecked(stored.hasSound.value_or(preferences_->hasSound));
    }
}

// Each field is settled on its own, stored value first. With the launcher at "1920x1080", a stored
// width of 2560 and no stored height, the fields show 2560 and 1080. value() returns an empty
// string for a part that does not exist, so absent preferences or a text without "x" do not read
// past the list.
void LaunchWithSettings::syncControllerTexts() {
    const LaunchSettings stored = launchSettingsFromJson(container_.read(appSettings).launchSettings);
    const QStringList parts = preferences_ ? preferences_->resolution.split(QLatin1Char('x')) : QStringList();
    const QString width = stored.resolutionWidth ? QString::number(*stored.resolutionWidth) : parts.value(0);
    const QString height = stored.resolutionHeight ? QString::number(*stored.resolutionHeight) : parts.value(1);
    setTextIfDifferent(width_, width);
    setTextIfDifferent(height_, height);
}

// The boxes, the clear button and the resolution fields all store through here. The launch
// settings are decoded from the settings handed to the callback, changed and encoded again, so
// whatever change leaves alone is kept.
void LaunchWithSettings::storeLaunchSettings(const std::function<void(LaunchSettings&)>& change) {
    // change is copied into the callback because the update is not waited for and may outlast this
    // call. For the same reason the callers' lambdas capture their values by copy.
    container_.notifier(appSettings).updateUnawaited([change](const Settings& settings) {
        Settings changed = settings;
        LaunchSettings launch = launchSettingsFromJson(changed.launchSettings);
        change(launch);
        changed.launchSettings = toJson(launch);
        return changed;
    });
}

void LaunchWithSettings::storeResolution() {
    // Text that is no number, the empty text included, gives nullopt, while "0" is a number and
    // gives 0.
    const auto valueOf = [](const QLineEdit* field) -> std::optional<qint64> {
        bool ok = false;
        const qint64 value = field->text().trimmed().toLongLong(&ok);
        return ok ? std::optional<qint64>(value) : std::nullopt;
    };
    const std::optional<qint64> width = valueOf(width_);
    const std::optional<qint64> height = valueOf(height_);
    const LaunchSettings stored = launchSettingsFromJson(container_.read(appSettings).launchSettings);
    // The signal also comes when a field loses focus without an edit, and this avoids a needless
    // write. Only stored values count here: if nothing is stored and the fields show the
    // launcher's 1920 and 1080, leaving a field does store both numbers.
    if (stored.resolutionWidth == width && stored.resolutionHeight == height) return;
    // An emptied field clears its value; the other keeps what it stored.
    const bool widthEmpty = width_->text().isEmpty();
    const bool heightEmpty = height_->text().isEmpty();
    // The results are taken by value, so the callback does not look at the fields again when it
    // runs.
    storeLaunchSettings([=](LaunchSettings& s) {
        // Text that is neither empty nor a number meets neither condition and leaves the stored
        // value as it was.
        if (widthEmpty || width) s.resolutionWidth = width;
        if (heightEmpty || height) s.resolutionHeight = height;
    });
}

#include "moc_launch_with_settings.cpp"
