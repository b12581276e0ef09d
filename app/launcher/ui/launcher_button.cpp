/*
 * Draws the launch button, as an animated icon or as text, keeps it in step with the running game,
 * the settings and the theme, and starts a launch when it is clicked. Changes in the container
 * lead to refresh, which reads the state again, stores whether the game runs and passes colours
 * and texts to the one control that exists. The icon mixes its two animations into a style, and
 * paintStarsectorIcon turns that style into pixels, reusing blurred shadows and letter outlines
 * from two caches shared by the icons. The tooltip is built from a separate snapshot through
 * tooltipInputs. A click goes through activate, which refuses while the game runs or a launch has
 * just begun.
 */
#include "launcher/ui/launcher_button.h"

#include "halyx/settings/app_settings_notifier.h"
#include "halyx/settings/settings.h"
#include "halyx/state/game_folder_chain.h"
#include "halyx/state/mod_state.h"
#include "l10n/app_localizations.h"
#include "launcher/game_launch.h"
#include "launcher/ui/launch_precheck_dialog.h"
#include "themes/theme_manager.h"
#include "themes/theme_modifiers.h"
#include "widgets/controls/hint_font.h"
#include "widgets/controls/toolbar_style.h"
#include "utils/logging.h"
#include "vmparams/vmparams_manager.h"
#include "widgets/controls/control_theme.h"
#include "widgets/controls/disable.h"
#include "widgets/controls/painters.h"
#include "widgets/controls/font_substitutions.h"
#include "widgets/tooltip/moving_tooltip.h"
#include "widgets/controls/theme_applier.h"
#include "widgets/tooltip/rainbow_border.h"

#include <QEasingCurve>
#include <QHash>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <algorithm>
#include <vector>

namespace {

// What the button and its tooltip show of the settings: the look and name the theme modifiers
// give, and how the game is started.
struct LauncherButtonSettings {
    Json themeModifiers;
    bool useCustomGameExePath = false;
    bool enableDirectLaunch = false;
    bool operator==(const LauncherButtonSettings&) const = default;
};

// Reduces the settings to the parts that matter here; the constructor listens to this selection
// instead of to the whole settings.
LauncherButtonSettings launcherButtonSettings(const Settings& settings) {
    return {settings.themeModifiers, settings.useCustomGameExePath, settings.enableDirectLaunch};
}

// Blends each channel in a straight line, alpha included: an amount of 0 gives the first colour
// and 1 the second. Channels 0 and 255 at 0.5 give 127.5, rounded to 128.
QColor mix(const QColor& from, const QColor& to, double amount) {
    const auto channel = [amount](int a, int b) { return int(std::lround(a + (b - a) * amount)); };
    return QColor(channel(from.red(), to.red()), channel(from.green(), to.green()), channel(from.blue(), to.blue()),
                  channel(from.alpha(), to.alpha()));
}

// A scheme may leave this colour unset, which shows as an invalid QColor; the plain surface colour
// then stands in.
QColor surfaceContainerOf(const HalyxColorScheme& scheme) {
    return scheme.surfaceContainer.isValid() ? scheme.surfaceContainer : scheme.surface;
}

QFont orbitron(double size) {
    QFont font(substituteFontFamily(QStringLiteral("Orbitron")));
    // Qt accepts only pixel sizes above zero, so tiny or negative sizes end up as 1.
    font.setPixelSize(std::max(1, int(std::lround(size))));
    font.setWeight(QFont::Black);
    return font;
}

// The glow of the icon's box: a rounded box blurred. Each paint asks for two (the glow and the
// tight shadow) and a hover steps the glow's blur through a few values: the last few looks are
// kept, so a repaint blurs nothing again.
QImage glowImage(QSizeF box, double radius, double blur, const QColor& color, int spread, qreal ratio) {
    // Holds everything that affects the pixels. A new drawing parameter has to be added here too,
    // or an image made for another value would be returned.
    struct Key {
        QSizeF box;
        double radius, blur;
        QRgb color;
        int spread;
        qreal ratio;
        bool operator==(const Key&) const = default;
    };
    struct Entry {
        Key key;
        QImage image;
    };
    constexpr std::size_t kept = 8;
    // Shared by all callers and not locked, so this must be called from one thread only.
    static std::vector<Entry> recent;  // most recently used first
    const Key key{box, radius, blur, color.rgba(), spread, ratio};
    const auto found = std::find_if(recent.begin(), recent.end(), [&key](const Entry& e) { return e.key == key; });
    if (found != recent.end()) {
        // Moves the hit to the front and keeps the order of the rest: A, B, C with a hit on C
        // becomes C, A, B.
        std::rotate(recent.begin(), found, found + 1);
        return recent.front().image;
    }
    // Leaves room for the blur to fade out on every side. A blur of 10 and a spread of 2 give a
    // margin of 32, so a box 40 wide needs an image 104 wide, or 208 pixels at a ratio of 2.
    const int margin = int(std::ceil(blur * 3 + spread));
    QImage image(
        QSize(int(std::ceil((box.width() + 2 * margin) * ratio)), int(std::ceil((box.height() + 2 * margin) * ratio))),
        QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        // The inner block ends the painter before the image is read for blurring.
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        // Drawing is in logical units, scaled by hand. The image gets its device pixel ratio only
        // after the blur; set earlier, the painter would apply the ratio a second time.
        painter.scale(ratio, ratio);
        painter.setPen(Qt::NoPen);
        painter.setBrush(color);
        painter.drawRoundedRect(
            QRectF(margin - spread, margin - spread, box.width() + 2 * spread, box.height() + 2 * spread),
            radius + spread, radius + spread);
    }
    // Half the blur, converted to device pixels, is used in both directions: a blur of 10 at a
    // ratio of 2 gives 10. Without blur the sharp image is used as it is.
    QImage blurred = blur > 0 ? gaussianBlurred(image, blur * ratio / 2, blur * ratio / 2) : image;
    blurred.setDevicePixelRatio(ratio);
    // Drops the entry unused for longest before adding one, so the list never exceeds eight.
    if (recent.size() == kept) recent.pop_back();
    recent.insert(recent.begin(), Entry{key, blurred});
    return blurred;
}

// The letter's outline at a font size, laid out once: the shaping is the costly part of a paint.
QPainterPath starsectorLetter(const QFont& font) {
    // Grows by one entry for each distinct font and is never emptied. The press animation scales
    // the painter and not the font, so it adds no entries.
    static QHash<QString, QPainterPath> laidOut;
    const QString key = font.key();
    if (const auto found = laidOut.constFind(key); found != laidOut.cend()) return found.value();
    QPainterPath letter;
    // Laid out with its baseline at the origin; the caller centres it by its bounds.
    letter.addText(0, 0, font, QStringLiteral("S"));
    laidOut.insert(key, letter);
    return letter;
}

QLabel* tooltipLabel(const QString& name, const QString& text, const QFont& font, const QColor& color,
                     Qt::TextFormat format) {
    auto* label = new QLabel(text);
    label->setObjectName(name);
    label->setTextFormat(format);
    label->setFont(font);
    label->setStyleSheet(QStringLiteral("color: %1;").arg(color.name(QColor::HexArgb)));
    return label;
}

}  // namespace

// Derives the icon's colours from the theme. With the rainbow on, the glow and the letter take the
// neutral surface text colour so they don't compete with it, and the border is absent because the
// rainbow frame takes its place.
StarsectorIconColors starsectorIconColors(const HalyxThemeData& theme, std::optional<QColor> backgroundColor,
                                          bool rainbow) {
    const HalyxColorScheme& scheme = theme.colorScheme;
    const QColor glow = rainbow ? scheme.onSurface : scheme.primary;
    const QColor tint = scheme.surfaceTint.isValid() ? scheme.surfaceTint : scheme.primary;
    return StarsectorIconColors{
        .background = backgroundColor.value_or(surfaceContainerOf(scheme)),
        .border = rainbow ? std::nullopt : std::optional<QColor>(darken(scheme.primary, 15)),
        .glow = glow,
        .tightShadow = mix(QColor(Qt::black), glow, 0.5),
        .letterOutline = darken(tint, 70),
        .letterFill = rainbow ? scheme.onSurface : darken(scheme.primary, 5),
    };
}

void paintStarsectorIcon(QPainter& painter, const QRectF& area, const StarsectorIconStyle& style,
                         const HalyxThemeData& theme) {
    const StarsectorIconColors colors = starsectorIconColors(theme, style.backgroundColor, style.rainbow);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // Moves the origin to the centre before scaling, so a pressed icon shrinks towards its middle
    // and the shapes below can use coordinates around zero.
    painter.translate(area.center());
    painter.scale(style.scale, style.scale);
    const QRectF box(-style.width / 2, -style.height / 2, style.width, style.height);
    const qreal ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;

    // The glow, then the tight shadow, under the box.
    QColor glow = colors.glow;
    // Multiplies the existing alpha, so a glow colour that is already translucent gets fainter
    // still.
    glow.setAlphaF(glow.alphaF() * 0.25);
    const auto drawShadow = [&](const QColor& color, double blur, int spread) {
        const QImage image = glowImage(box.size(), 6, blur, color, spread, ratio);
        // Converts the image's pixel size back to logical units, so the shadow covers the same
        // area at any screen scale.
        const QSizeF size = QSizeF(image.size()) / ratio;
        painter.drawImage(QRectF(-size.width() / 2, -size.height() / 2, size.width(), size.height()), image);
    };
    drawShadow(glow, style.glowRadius, 2);
    drawShadow(colors.tightShadow, 4, 1);

    if (colors.border) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(*colors.border);
        painter.drawRoundedRect(box.adjusted(-2, -2, 2, 2), 8, 8);  // drawn outside the box
    }
    painter.setPen(Qt::NoPen);
    // Covers the inside of the border shape, leaving a ring 2 wide around the box.
    painter.setBrush(colors.background);
    painter.drawRoundedRect(box, 6, 6);

    const QFont font = orbitron(style.letterSize.value_or(22));
    QPainterPath letter = starsectorLetter(font);
    const QRectF bounds = letter.boundingRect();
    // Centres the letter by its real outline, not by font metrics, which include side and line
    // spacing; the configured offset is added on top.
    letter.translate(-bounds.center() + style.letterOffset);
    QPen outline(colors.letterOutline, 2.5);
    outline.setJoinStyle(Qt::RoundJoin);
    // Stroked before it is filled: the fill hides the inner half of the 2.5 wide pen and leaves
    // 1.25 visible outside the letter. The other order would make the letter thinner.
    painter.strokePath(letter, outline);
    painter.fillPath(letter, colors.letterFill);

    if (style.rainbow) {
        // The pen is 2 wide and centred 3 outside the box, so the frame covers the band from 2 to
        // 4 outside it.
        const QRectF frame = box.adjusted(-3, -3, 3, 3);
        QLinearGradient gradient(frame.topLeft(), frame.topRight());
        const QList<QColor> rainbow = rainbowBorderColors(0.8);
        // Spreads the colours evenly from left to right; five colours would sit at 0, 0.25, 0.5,
        // 0.75 and 1. The division needs a list of at least two.
        for (qsizetype i = 0; i < rainbow.size(); ++i)
            gradient.setColorAt(double(i) / (rainbow.size() - 1), rainbow[i]);
        painter.setPen(QPen(QBrush(gradient), 2));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(frame, 8, 8);
    }
    painter.restore();
}

StarsectorIcon::StarsectorIcon(StarsectorIconStyle style, QWidget* parent) : QWidget(parent), style_(style) {
    setObjectName(QStringLiteral("starsectorIcon"));
}

void StarsectorIcon::setIconStyle(const StarsectorIconStyle& style) {
    style_ = style;
    update();
}

QSize StarsectorIcon::sizeHint() const {
    // Room for the glow around the box.
    return QSize(int(std::ceil(style_.width)) + 16, int(std::ceil(style_.height)) + 16);
}

void StarsectorIcon::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    paintStarsectorIcon(painter, rect(), style_, controlThemeData(this));
}

// Returns a widget without a parent, which the caller has to take over. While the game runs it
// holds a single line, since launch details don't matter then.
QWidget* buildLauncherTooltip(const LauncherTooltipInputs& inputs, const HalyxThemeData& theme) {
    const HalyxColorScheme& scheme = theme.colorScheme;
    QFont base = theme.textTheme.style(TextStyleRole::labelLarge).toFont(QFont());
    auto* content = new QWidget;
    content->setObjectName(QStringLiteral("launcherTooltip"));
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    if (inputs.running) {
        column->addWidget(tooltipLabel(QStringLiteral("launcherTooltipTitle"), appText("launch.button.gameRunning"_msg),
                                       base, scheme.onSurface, Qt::PlainText));
        return content;
    }
    QFont title = base;
    title.setPixelSize(16);
    title.setWeight(QFont::Bold);
    column->addWidget(tooltipLabel(QStringLiteral("launcherTooltipTitle"),
                                   appText("launch.button.launchVersion"_msg).arg(inputs.gameVersion), title,
                                   scheme.onSurface, Qt::PlainText));
    QString body;
    // The body is rich text, so each inserted text is escaped; a file name containing "&" or "<"
    // would otherwise be read as markup. Without a known executable the bold name is simply empty.
    if (inputs.useCustomGameExePath) {
        const QString name = inputs.gameExecutable ? QFileInfo(*inputs.gameExecutable).fileName() : QString();
        body += appText("launch.button.executable"_msg).toHtmlEscaped() + QStringLiteral("<b>") + name.toHtmlEscaped() +
                QStringLiteral("</b><br>");
    }
    const QString ram = inputs.ramInMb ? *inputs.ramInMb : appText("launch.button.unknownRam"_msg);
    body += appText("launch.button.ram"_msg).toHtmlEscaped() + QStringLiteral("<b>") + ram.toHtmlEscaped() +
            QStringLiteral(" MB</b>");
    column->addWidget(tooltipLabel(QStringLiteral("launcherTooltipBody"), body, base, scheme.onSurface, Qt::RichText));
    const QFont italic = hintFont(base);
    QColor faded = scheme.onSurface;
    faded.setAlpha(180);
    column->addWidget(tooltipLabel(QStringLiteral("launcherTooltipTip"),
                                   appText("launch.button.tip"_msg).arg(inputs.appName), italic, faded, Qt::PlainText));
    if (inputs.enableDirectLaunch) {
        column->addSpacing(8);
        column->addWidget(tooltipLabel(QStringLiteral("launcherTooltipWarning"),
                                       appText("launch.button.directLaunchWarning"_msg), italic,
                                       QColor(0xFD, 0xD4, 0x18, 200), Qt::PlainText));
    }
    return content;
}

// The animated icon: hover brightens the box and widens the glow, a press shrinks it.
class LauncherButton::IconControl final : public QWidget {
public:
    IconControl(const LauncherButtonConfig& config, std::function<void()> onTap)
        : config_(config), onTap_(std::move(onTap)) {
        setObjectName(QStringLiteral("launcherIcon"));
        setCursor(Qt::PointingHandCursor);
        // Adds 8 on each side for the glow, as StarsectorIcon does in its size hint.
        setFixedSize(int(std::ceil(config.iconWidth)) + 16, int(std::ceil(config.iconHeight)) + 16);
        // Both animations run from 0 to 1 in 100 ms and only request repaints. Their progress
        // stays linear; the easing is applied in currentStyle, so a reversal halfway continues
        // from the same look.
        for (QVariantAnimation** animation : {&hover_, &press_}) {
            *animation = new QVariantAnimation(this);
            (*animation)->setDuration(100);
            (*animation)->setStartValue(0.0);
            (*animation)->setEndValue(1.0);
            connect(*animation, &QVariantAnimation::valueChanged, this, [this] { update(); });
        }
    }
    void setLook(QColor base, bool rainbow) {
        base_ = base;
        rainbow_ = rainbow;
        update();
    }
    // Computes the look from the animations' current values. At rest the glow radius is 2, halfway
    // through the hover 6 and at its end 10, with a tenth of the primary colour mixed into the
    // box. A full press scales the icon to 0.95.
    StarsectorIconStyle currentStyle(const HalyxThemeData& theme) const {
        const double hover = hover_->currentValue().toDouble();
        const double press = press_->currentValue().toDouble();
        StarsectorIconStyle style;
        style.backgroundColor = mix(base_, mix(base_, theme.colorScheme.primary, 0.1), hover);
        style.glowRadius = 2 + 8 * QEasingCurve(QEasingCurve::InOutCubic).valueForProgress(hover);
        style.letterSize = config_.letterSize;
        style.height = config_.iconHeight;
        style.width = config_.iconWidth;
        style.letterOffset = config_.letterOffset;
        style.rainbow = rainbow_;
        style.scale = 1.0 - 0.05 * QEasingCurve(QEasingCurve::OutCubic).valueForProgress(press);
        return style;
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        const HalyxThemeData& theme = controlThemeData(this);
        paintStarsectorIcon(painter, rect(), currentStyle(theme), theme);
    }
    void enterEvent(QEnterEvent*) override { play(hover_, QAbstractAnimation::Forward); }
    void leaveEvent(QEvent*) override {
        play(hover_, QAbstractAnimation::Backward);
        play(press_, QAbstractAnimation::Backward);
    }
    void mousePressEvent(QMouseEvent* event) override {
        if (event->button() == Qt::LeftButton) play(press_, QAbstractAnimation::Forward);
    }
    void mouseReleaseEvent(QMouseEvent* event) override {
        if (event->button() != Qt::LeftButton) return;
        play(press_, QAbstractAnimation::Backward);
        // Only a release inside the icon counts as a click, so dragging away before letting go
        // cancels it.
        if (rect().contains(event->position().toPoint()) && onTap_) onTap_();
    }

private:
    static void play(QVariantAnimation* animation, QAbstractAnimation::Direction direction) {
        // Already moving the right way: starting again would only disturb the motion.
        if (animation->direction() == direction && animation->state() == QAbstractAnimation::Running) return;
        // Read before the restart because start() jumps to the beginning of the chosen direction.
        // Leaving 60 ms into the hover therefore plays back from 60 to 0, not from 100.
        const int at = animation->currentTime();
        animation->stop();
        animation->setDirection(direction);
        animation->start();
        // Continue from where the other direction was.
        animation->setCurrentTime(direction == QAbstractAnimation::Forward ? at
                                                                           : (at == 0 ? animation->duration() : at));
    }

    LauncherButtonConfig config_;
    std::function<void()> onTap_;
    QVariantAnimation* hover_ = nullptr;
    QVariantAnimation* press_ = nullptr;
    // Invalid until setLook is first called, which the button's constructor does through its
    // closing refresh.
    QColor base_;
    bool rainbow_ = false;
};

LauncherButton::LauncherButton(ProviderContainer& container, LauncherButtonConfig config, QWidget* parent)
    : QWidget(parent), container_(container), config_(config) {
    setObjectName(QStringLiteral("launcherButton"));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // Exactly one of the two controls is made, and the other pointer must stay null, because
    // refresh tests the pointers to see what to style.
    if (config.showTextButton) {
        text_ = new QPushButton;
        text_->setObjectName(QStringLiteral("launcherTextButton"));
        text_->setCursor(Qt::PointingHandCursor);
        connect(text_, &QPushButton::clicked, this, [this] { activate(); });
        control_ = text_;
    } else {
        icon_ = new IconControl(config, [this] { activate(); });
        control_ = icon_;
    }
    // Made inside the button, which it fills: a wrapper moved in would be styled again whole.
    disable_ = new Disable(control_, true, this);
    layout->addWidget(disable_);

    // On the wrapper: the disabled control takes no pointer input, and "Game is running" must
    // still show.
    MovingTooltip::FramedOptions options;
    options.container = &container_;
    // The content comes from a callback, so it reflects the state at the time it is built and not
    // at construction.
    MovingTooltip::framed(
        disable_, [this] { return buildLauncherTooltip(tooltipInputs(), controlThemeData(this)); }, options);

    // Generic, so one handler fits listeners of different value types. It ignores the value passed
    // in, as refresh reads what it needs from the container.
    const auto refreshLater = [this](const auto&) { refresh(); };
    container_.listen(ModState::gameRunningChecker, static_cast<QObject*>(this), refreshLater);
    container_.listen(settingsSelector<&launcherButtonSettings>(), static_cast<QObject*>(this), refreshLater);
    container_.listen(GameFolderChain::starsectorVersion, static_cast<QObject*>(this), refreshLater);
    container_.listen(GameFolderChain::gameExecutable, static_cast<QObject*>(this), refreshLater);
    container_.listen(currentRamAmountInMb, static_cast<QObject*>(this), refreshLater);
    followThemeColors(container_, this, [this] { refresh(); });
    // Must come after the control and its wrapper exist, since refresh uses the wrapper without a
    // null test.
    refresh();
}

LauncherButton::~LauncherButton() = default;

QWidget* LauncherButton::tooltipTarget() const { return disable_; }

// Collects the values for one tooltip. The running state is the one stored by refresh, so tooltip
// and button agree.
LauncherTooltipInputs LauncherButton::tooltipInputs() const {
    const Settings& settings = container_.read(appSettings);
    LauncherTooltipInputs inputs;
    inputs.running = running_;
    const auto& version = container_.read(GameFolderChain::starsectorVersion);
    // Two levels can be empty: the value may not be loaded, or it may be loaded and hold no
    // version. In both cases the version keeps its default.
    if (version.hasData() && *version.valueOrNull()) inputs.gameVersion = **version.valueOrNull();
    inputs.useCustomGameExePath = settings.useCustomGameExePath;
    const auto& executable = container_.read(GameFolderChain::gameExecutable);
    if (executable.hasData()) inputs.gameExecutable = *executable.valueOrNull();
    inputs.ramInMb = container_.read(currentRamAmountInMb);
    inputs.enableDirectLaunch = settings.enableDirectLaunch;
    inputs.appName = appNameWithModifiers(container_);
    return inputs;
}

void LauncherButton::refresh() {
    // Only a check that found the game counts: while the first check runs, or when no
    // detector could decide, the button stays usable.
    const AsyncValue<GameRunningCheck>& check = container_.read(ModState::gameRunningChecker);
    // Stored first, because the enabled state, the icon's colour and the label below follow from
    // it, as do later clicks and tooltips.
    running_ = check.hasValue() && check.valueOrNull()->isRunning();
    disable_->setChildEnabled(!running_);
    const HalyxThemeData& theme = controlThemeData(this);
    const Settings& settings = container_.read(appSettings);
    // Either source is enough: the launch button's own modifier or a theme with a rainbow accent.
    const bool rainbow =
        themeModifiersFromJson(settings.themeModifiers).launchButtonOverride == LaunchButtonOverride::pride ||
        theme.extension.rainbowAccent;
    if (icon_) {
        QColor disabled = theme.colorScheme.onSurface;
        disabled.setAlphaF(0.38);
        // A running game is shown by replacing the box colour with a faded one; the icon keeps its
        // size and its letter.
        icon_->setLook(running_ ? disabled : surfaceContainerOf(theme.colorScheme), rainbow);
    }
    if (text_) {
        const HalyxColorScheme& scheme = theme.colorScheme;
        text_->setText(appText(running_ ? "launch.button.running"_msg : "launch.button.launch"_msg));
        QFont font = orbitron(27);
        text_->setFont(font);
        // Set again at each refresh because the colours are written into the style text and would
        // otherwise stay those of the previous theme.
        text_->setStyleSheet(
            QStringLiteral("QPushButton { background: %1; color: %2; border: 2px solid %1;"
                           " border-radius: 6px; padding: 4px 16px; }")
                .arg(scheme.secondary.name(QColor::HexArgb), scheme.onSecondary.name(QColor::HexArgb)));
    }
}

void LauncherButton::activate() {
    // Repeats the running test although the control is disabled then, and stops a quick second
    // click before it runs the precheck and opens another dialog.
    if (running_ || launchStartedRecently()) return;
    // Passes this widget as the context for a possible dialog. The task is not awaited; launchGame
    // logs its own failures.
    auto launching = launchGame(container_, this);
    Q_UNUSED(launching);
}

#include "moc_launcher_button.cpp"
