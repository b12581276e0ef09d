/*
 * Draws the state of a mod's update check in three forms: a row of small icons, a bell for muted
 * updates and a column of text lines. VersionCheckIcon works out its parts once, when it is built,
 * and rebuild() then chooses between them and the bell from the current metadata. The bell is a
 * child label in the layout, while the icons are painted by the widget from shown_, so measuring
 * and painting have to treat the two cases apart. The text readout is filled once in its
 * constructor and doesn't change afterwards.
 */
#include "widgets/mod_controls/ui/version_check_icon.h"
#include "widgets/controls/scaled_font.h"

#include "halyx/state/mod_state.h"
#include "widgets/controls/toolbar_style.h"
#include "utils/state/provider_container.h"
#include "widgets/controls/control_theme.h"
#include "widgets/controls/theme_applier.h"
#include "widgets/dialogs/common_dialogs.h"
#include "widgets/icons/halyx_icons.h"
#include "widgets/tooltip/moving_tooltip.h"
#include "widgets/layout/clear_layout.h"

#include <QFrame>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QStyle>
#include <QStyleOption>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// The side of an icon and also the step from one to the next: three parts make a row 60 wide.
constexpr int stateIconSize = 20;
const QString waitingDots = QStringLiteral("…");
const QColor alertOrange(0xFC, 0x63, 0x00);

QColor disabledColor(const HalyxThemeData& theme) { return colorWithOpacity(theme.colorScheme.onSurface, 0.38); }

// The colour as grey of the same luminance.
QColor inGreyScale(const QColor& color) {
    // The weights add up to 1, so white stays 255 and black 0. The orange above (252, 99, 0) gives
    // 53.6 + 70.8 + 0 = 124.4, so a grey of 124. The opacity is kept.
    const int grey = qRound(0.2126 * color.red() + 0.7152 * color.green() + 0.0722 * color.blue());
    return QColor(grey, grey, grey, color.alpha());
}

QLabel* iconLabel(const QString& name, const QColor& color, QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setObjectName(name);
    label->setFixedSize(stateIconSize, stateIconSize);
    // Rendered for the label's device pixel ratio, so the icon stays sharp on a scaled screen
    // while it still takes up 20 by 20.
    label->setPixmap(halyxIconPixmap(name, color, stateIconSize, label->devicePixelRatioF()));
    return label;
}

// Gives no metadata while the container has no loaded value, so callers needn't tell "still
// loading" apart from "nothing known about this mod".
std::optional<ModMetadata> metadataOf(ProviderContainer& container, const QString& modId) {
    const auto& metadata = container.read(ModState::modsMetadata);
    const ModsMetadata* loaded = metadata.valueOrNull();
    return loaded ? loaded->getMergedModMetadata(modId) : std::nullopt;
}

// Two different bells tell the two kinds of muting apart: one for all versions, the other for any
// other muted state. The tooltip puts the same into words.
QLabel* mutedBell(MutedUpdates muted, const std::optional<QString>& remoteVersionText, const HalyxThemeData& theme,
                  QWidget* parent) {
    QLabel* bell = iconLabel(QString::fromLatin1(muted == MutedUpdates::allVersions ? "bell-off" : "bell-paused"),
                             colorWithOpacity(theme.colorScheme.onSurface, 0.5), parent);
    MovingTooltip::text(bell, mutedUpdatesTooltip(muted, remoteVersionText));
    return bell;
}

}  // namespace

VersionCheckIcon* VersionCheckIcon::fromComparison(ProviderContainer& container,
                                                   const std::optional<VersionCheckComparison>& comparison,
                                                   const QString& modId, QWidget* parent) {
    return new VersionCheckIcon(container, VersionCheckView::of(comparison), modId, parent);
}

// The parts are computed from the members, not from the parameters, which have been moved from by
// then. This relies on view_ and modId_ being declared before parts_ in the class, as members are
// initialised in that order.
VersionCheckIcon::VersionCheckIcon(ProviderContainer& container, VersionCheckView view, QString modId, QWidget* parent)
    : QWidget(parent), container_(container), view_(std::move(view)), modId_(std::move(modId)),
      parts_(versionCheckIconParts(view_, modId_)) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    container_.listen(ModState::modsMetadata, this, [this](const AsyncValue<ModsMetadata>&) { rebuild(); });
    // In the theme's colours, again when it changes: a row built just before keeps its icons.
    followAppPalette(this, [this] { rebuild(); });
}

// Brings muted_, the layout and shown_ into line with the current metadata and theme. After it,
// either muted_ is set, the layout holds the bell and shown_ is empty, or muted_ is empty and
// shown_ has one entry for each handled part. sizeHint() and paintEvent() rely on this.
void VersionCheckIcon::rebuild() {
    const std::optional<QString> remoteVersion = view_.remoteVersionText();
    muted_ = mutedUpdatesOf(metadataOf(container_, modId_), remoteVersion);
    QLayout* row = layout();
    // Either form may be showing from the last run, so both are emptied before one is filled;
    // otherwise a second bell would join the first at a theme change.
    clearLayout(row, {.deleteNow = true});
    shown_.clear();
    const HalyxThemeData& theme = controlThemeData(this);
    if (muted_) {
        row->addWidget(mutedBell(*muted_, remoteVersion, theme, this));
        // QLayout has no addSpacing(); the cast holds because the constructor installed a
        // QHBoxLayout.
        static_cast<QHBoxLayout*>(row)->addSpacing(6);
    } else {
        const auto pixmap = [this](const QString& name, const QColor& color) {
            return ShownPart{halyxIconPixmap(name, color, stateIconSize, devicePixelRatioF()), {}};
        };
        for (const VersionCheckIconPart part : parts_) {
            switch (part) {
            case VersionCheckIconPart::directDownload:
                shown_.append(pixmap(QStringLiteral("download"), theme.colorScheme.secondary));
                break;
            case VersionCheckIconPart::updatePage:
                shown_.append(pixmap(QStringLiteral("assets/images/icon-update-badge.svg"), theme.colorScheme.secondary));
                break;
            case VersionCheckIconPart::upToDate:
                shown_.append(pixmap(QStringLiteral("check"), colorWithOpacity(disabledColor(theme), 0.5)));
                break;
            case VersionCheckIconPart::checkFailed:
                shown_.append(pixmap(QStringLiteral("error-outline"),
                                     colorWithOpacity(QColor::fromRgba(warningYellow), 0.5)));
                break;
            case VersionCheckIconPart::noVersionChecker:
                shown_.append(pixmap(QStringLiteral("assets/images/icon-help.svg"),
                                     inGreyScale(colorWithOpacity(disabledColor(theme), 0.35))));
                break;
            case VersionCheckIconPart::waiting:
                // The null pixmap is the sign for the dots: sizeHint() and paintEvent() test for
                // it and use the text colour only then.
                shown_.append({{}, inGreyScale(colorWithOpacity(disabledColor(theme), 0.35))});
                break;
            }
        }
    }
    // The painted icons aren't in the layout, so the widget itself has to announce that its size
    // hint may have changed, and then ask for a repaint.
    updateGeometry();
    update();
}

// Worked out from the widget's current font at each call; measuring and painting both go through
// here, so the dots are drawn in the font they were measured in.
QFont VersionCheckIcon::waitingFont() const { return scaledFont(font(), 1.15); }

// Measured and drawn as a row of 20-wide labels would be: the icons 20 high and centred, the
// dots centred in the row's whole height, which is their text's when that is taller.
QSize VersionCheckIcon::sizeHint() const {
    // The base class asks the layout, which holds the bell and its spacing while muted: 20 + 6 =
    // 26 wide.
    if (muted_) return QWidget::sizeHint();
    int height = 0;
    for (const ShownPart& part : shown_) {
        const int partHeight =
            part.pixmap.isNull()
                ? QFontMetrics(waitingFont()).boundingRect(QRect(0, 0, 2000, 2000), 0, waitingDots).height()
                : stateIconSize;
        height = std::max(height, partHeight);
    }
    // A download icon beside dots whose text is 22 high gives 40 by 22; without parts the size is
    // 0 by 0.
    return {int(shown_.size()) * stateIconSize, height};
}

QSize VersionCheckIcon::minimumSizeHint() const { return muted_ ? QWidget::minimumSizeHint() : sizeHint(); }

void VersionCheckIcon::paintEvent(QPaintEvent*) {
    // Also the muted case: the bell is a child widget and paints itself.
    if (shown_.isEmpty()) return;
    QPainter painter(this);
    QStyleOption option;
    option.initFrom(this);
    int x = 0;
    for (const ShownPart& part : shown_) {
        if (part.pixmap.isNull()) {
            QPalette palette = this->palette();
            // drawItemText() takes its colour from a palette role, so the part's colour is put
            // into a copy of the widget's palette.
            palette.setColor(QPalette::WindowText, part.textColor);
            painter.setFont(waitingFont());
            style()->drawItemText(&painter, QRect(x, 0, stateIconSize, height()), Qt::AlignCenter, palette,
                                  isEnabled(), waitingDots, QPalette::WindowText);
        } else {
            const QPixmap pixmap =
                isEnabled() ? part.pixmap : style()->generatedIconPixmap(QIcon::Disabled, part.pixmap, &option);
            // Centres the icon vertically: in a row 30 high it starts at y = 5.
            const QRect box(x, (height() - stateIconSize) / 2, stateIconSize, stateIconSize);
            style()->drawItemPixmap(&painter, box, Qt::AlignLeft | Qt::AlignVCenter, pixmap);
        }
        x += stateIconSize;
    }
}

QWidget* buildMutedUpdatesIcon(ProviderContainer& container, const QString& modId,
                               const std::optional<QString>& remoteVersionText, QWidget* parent) {
    // The metadata is read once and nothing listens for later changes, so the caller has to build
    // the bell again to follow them; VersionCheckIcon does that by itself.
    const std::optional<MutedUpdates> muted = mutedUpdatesOf(metadataOf(container, modId), remoteVersionText);
    if (!muted) return nullptr;
    return mutedBell(*muted, remoteVersionText, controlThemeData(parent), parent);
}

VersionCheckTextReadout::VersionCheckTextReadout(ProviderContainer& container, std::optional<int> comparisonInt,
                                                 std::optional<VersionCheckerInfo> local,
                                                 std::optional<RemoteVersionCheckResult> remote, bool isTooltip,
                                                 QWidget* parent)
    : QWidget(parent),
      lines_(versionCheckReadoutLines(VersionCheckView{comparisonInt, std::move(local), std::move(remote)}, isTooltip,
                                      appNameWithModifiers(container))) {
    using Kind = VersionCheckReadoutLine::Kind;
    const HalyxThemeData& theme = controlThemeData(this);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    QFont monospace(QStringLiteral("Roboto Mono"));
    // If the named face isn't installed, the hint makes Qt look for another monospace one.
    monospace.setStyleHint(QFont::Monospace);
    monospace.setPixelSize(13);
    for (const VersionCheckReadoutLine& line : std::as_const(lines_)) {
        if (line.kind == Kind::divider) {
            auto* divider = new QFrame(this);
            divider->setFrameShape(QFrame::HLine);
            column->addWidget(divider);
            // A divider has no text, so it is finished here; its case in the switch below only
            // completes the list of kinds.
            continue;
        }
        auto* text = new QLabel(line.text, this);
        // By default QLabel guesses whether its text is rich text; plain format shows any markup
        // in a line as typed.
        text->setTextFormat(Qt::PlainText);
        text->setWordWrap(true);
        // The dialog's readout can be selected and copied; a tooltip's cannot be reached.
        if (!isTooltip) text->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
        // Starts from the label's own font and palette, so a kind changes only what sets it apart
        // and plain text keeps both.
        QFont font = text->font();
        QPalette palette = text->palette();
        // Stays null for the kinds without an icon, whose label goes straight into the column; a
        // name puts the label into a row behind that icon.
        const char* iconName = nullptr;
        switch (line.kind) {
        case Kind::title:
            font = scaledFont(font, 1.15);
            font.setBold(true);
            palette.setColor(QPalette::WindowText, theme.colorScheme.primary);
            break;
        case Kind::remoteVersion:
            font = monospace;
            font.setBold(true);
            iconName = "upcoming";
            break;
        case Kind::localVersion:
            font = monospace;
            iconName = "assets/images/icon-not-upcoming.svg";
            break;
        case Kind::downloadLink: iconName = "download"; break;
        case Kind::note: font.setItalic(true); break;
        case Kind::alertTitle:
            font.setBold(true);
            palette.setColor(QPalette::WindowText, alertOrange);
            break;
        case Kind::alertText: palette.setColor(QPalette::WindowText, alertOrange); break;
        case Kind::tabular:
        case Kind::errorMessage:
            // Figures of one width: Qt 6.4 has no font features, so the monospace face.
            font = monospace;
            break;
        case Kind::text:
        case Kind::divider: break;
        }
        text->setFont(font);
        text->setPalette(palette);
        // Keeps a long error from stretching the whole readout.
        if (line.kind == Kind::errorMessage) text->setMaximumHeight(120);
        if (!iconName) {
            column->addWidget(text);
            continue;
        }
        auto* row = new QHBoxLayout;
        row->setSpacing(6);
        row->addWidget(iconLabel(QString::fromLatin1(iconName), theme.iconColor, this));
        // The text takes all the width beside the icon, and wraps within it.
        row->addWidget(text, 1);
        column->addLayout(row);
    }
}

#include "moc_version_check_icon.cpp"
