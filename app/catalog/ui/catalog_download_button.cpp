/*
 * Turns a catalog entry, the installed mod and an update check into a single action widget. The
 * constructor resolves the choice once and derives label, icon, colours and tooltip from it. It
 * then either leaves a fixed-size pill for paintEvent() to draw, or builds a child button whose
 * click goes through press(). A click runs a download, opens a web page or toggles a menu of equal
 * downloads, and both download paths end in run(). The choice is not resolved again later, so a
 * change in the entry's state calls for a new widget.
 */
#include "catalog/ui/catalog_download_button.h"

#include "l10n/app_localizations.h"
#include "utils/search/download_source_hint.h"
#include "widgets/app_icon.h"
#include "widgets/context_menu/context_menu_widget.h"
#include "catalog/ui/catalog_theme.h"
#include "widgets/controls/control_theme.h"
#include "widgets/icons/halyx_icons.h"
#include "widgets/mod_controls/ui/mod_download_button.h"
#include "widgets/mod_controls/ui/version_check_icon.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>

namespace {

constexpr int catalogPillHeight = 28;
constexpr int catalogButtonHeight = 30;
constexpr int catalogButtonIcon = 14;

QColor withOpacity(QColor color, double opacity) {
    color.setAlphaF(color.alphaF() * opacity);
    return color;
}

}  // namespace

CatalogDownloadButton::CatalogDownloadButton(ProviderContainer& container, const ModRepoEntry& entry,
                                             const std::optional<Mod>& installedMod,
                                             const std::optional<VersionCheckComparison>& updateCheck,
                                             CatalogOpenUrl openUrl, const std::optional<ForumLlmMod>& llmMod,
                                             bool updateMuted, QWidget* parent)
    : QWidget(parent), container_(container), entry_(entry), updateCheck_(updateCheck), openUrl_(std::move(openUrl)),
      choice_(resolveCatalogDownload(entry, installedMod, updateCheck, llmMod, updateMuted)) {
    setObjectName(QStringLiteral("catalogDownloadButton"));
    // The labels read the same in both languages; the hints are translated.
    const HalyxThemeData& theme = catalogTheme(container_, this);
    const HalyxThemeExtension& status = theme.extension;
    struct Look {
        const char* label;
        const char* icon;
        QColor background;
        QColor foreground;
        QString tooltip;
    };
    // The same fallback stands in catalogButtonStyleSheet(); the two must agree, or background_
    // and the sheet would differ for an entry without a download.
    const QColor disabledSurface =
        theme.colorScheme.surfaceContainer.isValid() ? theme.colorScheme.surfaceContainer : theme.colorScheme.surface;
    // Called on the spot, so that one switch sets all five values together. noDownloadLink breaks
    // out to the return below the switch, which also serves any value the cases do not name.
    const auto look = [&]() -> Look {
        switch (choice_.state) {
        case CatalogDownloadState::updateDirectDownload:
        case CatalogDownloadState::updateWebsite:
            // The tooltip stays empty here because an update shows the version readout set up
            // further down.
            return {"Update", "arrow-upward", theme.colorScheme.primary, theme.colorScheme.onPrimary, {}};
        case CatalogDownloadState::installedEnabled:
            return {"Installed", "check", withOpacity(status.success, 0.85), status.onSuccess,
                    appText("catalog.button.installedEnabledTip"_msg)};
        case CatalogDownloadState::installedDisabled:
            return {"Installed", "check", withOpacity(status.neutral, 0.7), status.onNeutral,
                    appText("catalog.button.installedDisabledTip"_msg)};
        case CatalogDownloadState::notInstalledDirectDownload:
            return {"Install", "download", status.info, status.onInfo,
                    (choice_.oneClickInstall ? appText("catalog.button.downloadOneClickTip"_msg)
                                             : appText("catalog.button.downloadTip"_msg))
                        .arg(entry.name)};
        case CatalogDownloadState::notInstalledWebsite:
            return {"Get", "open-in-browser", status.info, status.onInfo,
                    appText("catalog.button.openDownloadPage"_msg)};
        case CatalogDownloadState::noDownloadLink: break;
        }
        return {"Install", "download", withOpacity(disabledSurface, 0.5),
                withOpacity(theme.colorScheme.onSurface, 0.38), appText("catalog.button.noDownload"_msg)};
    }();
    label_ = QString::fromLatin1(look.label);
    icon_ = QString::fromLatin1(look.icon);
    background_ = look.background;
    foreground_ = look.foreground;
    tooltip_ = look.tooltip;
    // Replaces whatever the state chose. For an update this text is kept in tooltip_ only, as the
    // options below take tooltipText just for the other states.
    if (choice_.offersMenu()) tooltip_ = appText("catalog.button.severalDownloads"_msg);

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // The pill has no child widget: button_ stays null, the layout stays empty and paintEvent()
    // draws everything.
    if (choice_.isInstalledPill()) {
        setToolTip(tooltip_);
        QFont bold = font();
        bold.setBold(true);
        bold.setPixelSize(11);
        setFont(bold);
        // Left margin, icon, gap, text and right margin: 12 + 14 + 4 + text + 12. A label 50
        // pixels wide gives a pill of 92 by 28. paintEvent() uses the same offsets, so change both
        // together.
        setFixedSize(12 + catalogButtonIcon + 4 + QFontMetrics(bold).horizontalAdvance(label_) + 12, catalogPillHeight);
        return;
    }

    ModDownloadButtonOptions options;
    options.label = label_;
    options.idleIcon = halyxIcon(icon_, foreground_, catalogButtonIcon);
    options.onPressed = [this] { press(); };
    options.variant = ModDownloadButtonVariant::filled;
    options.spinnerColor = foreground_;
    options.spinnerSize = 14;
    // With a menu on offer a click only opens that menu and no download has begun, so the pending
    // mark is asked for only when there is none.
    options.marksPending = choice_.isDirect() && !choice_.offersMenu();
    const bool updating = choice_.state == CatalogDownloadState::updateDirectDownload ||
                          choice_.state == CatalogDownloadState::updateWebsite;
    if (!updating) options.tooltipText = tooltip_;
    if (updating && updateCheck_) {
        // A copy for the callback, which runs after the constructor has returned. It is made only
        // when a check exists, so the callback may dereference it without asking again.
        const std::optional<VersionCheckComparison> check = updateCheck_;
        options.tooltipContent = [&container, check]() -> QWidget* {
            auto* readout = new VersionCheckTextReadout(container, check->comparisonInt, check->localVersionCheck(),
                                                        check->remoteVersionCheck, true);
            readout->setFixedWidth(400);
            return readout;
        };
    }
    button_ = new ModDownloadButton(container, choice_.target, std::move(options), this);
    button_->setFixedHeight(catalogButtonHeight);
    QFont font = button_->font();
    font.setBold(true);
    font.setPixelSize(11);
    button_->setFont(font);
    button_->setIconSize(QSize(catalogButtonIcon, catalogButtonIcon));
    // The colours come from a sheet on the button alone: a sheet on the grid would restyle
    // every widget of every card each time a row of cards enters or leaves the view.
    const bool update = choice_.state == CatalogDownloadState::updateDirectDownload ||
                        choice_.state == CatalogDownloadState::updateWebsite;
    // The value picks the rule in catalogButtonStyleSheet() and must be one of its names. Set it
    // before the sheet: Qt does not restyle a widget by itself when a property used in a selector
    // changes later.
    button_->setProperty("catalogLook", update                                                  ? "update"
                                        : choice_.state == CatalogDownloadState::noDownloadLink ? "none"
                                                                                                : "info");
    if (choice_.isDirect() && choice_.oneClickInstall) {
        // The app's own emblem says that the download installs in one click.
        button_->setIcon(QIcon());
        button_->setProperty("catalogOneClick", true);
        auto* emblem =
            new HalyxAppIcon(container, catalogButtonIcon, catalogButtonIcon, foreground_, std::nullopt, button_);
        // Centres the emblem by height, (30 - 14) / 2 = 8, at 8 pixels from the left. The sheet's
        // left padding of 26 is 8 + 14 plus a gap of 4 before the label.
        emblem->move(8, (catalogButtonHeight - catalogButtonIcon) / 2);
    }
    button_->setStyleSheet(catalogButtonStyleSheet(theme));
    if (choice_.state == CatalogDownloadState::noDownloadLink) button_->setEnabled(false);
    layout->addWidget(button_);
}

// A menu goes before the primary candidate, so with several equal downloads the user picks one.
// The installed states and noDownloadLink fall to the default and do nothing.
void CatalogDownloadButton::press() {
    switch (choice_.state) {
    case CatalogDownloadState::updateDirectDownload:
    case CatalogDownloadState::notInstalledDirectDownload:
        if (choice_.offersMenu()) {
            toggleMenu();
        } else if (choice_.primary) {
            run(*choice_.primary);
        }
        break;
    case CatalogDownloadState::updateWebsite:
    case CatalogDownloadState::notInstalledWebsite:
        // An update known with no address to open leaves nothing to do.
        if (choice_.browse && openUrl_) openUrl_(choice_.browse->url);
        break;
    default: break;
    }
}

// Shared end of a direct click and of the menu's items, so both pass the same name and source
// hint.
void CatalogDownloadButton::run(const DownloadCandidate& candidate) {
    executeDownloadCandidate(this, container_, candidate, openUrl_, entry_.name,
                             DownloadSourceHint::fromModRepoEntry(entry_), true);
}

// Writes one rule for each catalogLook value. The :disabled selector repeats the colours so that a
// disabled button keeps its look, and the 15px radius is half the button's height of 30, which
// rounds the ends fully.
QString catalogButtonStyleSheet(const HalyxThemeData& theme) {
    const HalyxThemeExtension& status = theme.extension;
    const QColor surface =
        theme.colorScheme.surfaceContainer.isValid() ? theme.colorScheme.surfaceContainer : theme.colorScheme.surface;
    const auto look = [](const char* name, const QColor& background, const QColor& foreground) {
        // HexArgb keeps the alpha in the colour's name; the default format drops it and would turn
        // the faded "none" look opaque.
        return QStringLiteral(
                   "QPushButton[catalogLook=\"%1\"], QPushButton[catalogLook=\"%1\"]:disabled"
                   " { background: %2; color: %3; border: none; border-radius: 15px; padding: 0 8px; }\n")
            .arg(QString::fromLatin1(name), background.name(QColor::HexArgb), foreground.name(QColor::HexArgb));
    };
    // The one-click rule comes last on purpose: at equal specificity the later rule wins, so its
    // left padding replaces the 8px from the look.
    return look("update", theme.colorScheme.primary, theme.colorScheme.onPrimary) +
           look("info", status.info, status.onInfo) +
           look("none", withOpacity(surface, 0.5), withOpacity(theme.colorScheme.onSurface, 0.38)) +
           QStringLiteral("QPushButton[catalogOneClick=\"true\"] { padding-left: 26px; }\n");
}

// The QPointer turns null once the menu object is destroyed, so a closed and deleted menu reads as
// none.
ContextMenuRoute* CatalogDownloadButton::openedMenu() const { return menu_; }

// A second press while the menu is still there closes it instead of opening another.
void CatalogDownloadButton::toggleMenu() {
    if (menu_) {
        menu_->close();
        menu_ = nullptr;
        return;
    }
    ContextMenu menu;
    // Each item holds its own copy of the candidate and a guarded pointer to this widget.
    for (const DownloadCandidate& candidate : choice_.tieSet) {
        menu.entries.append(std::make_shared<DownloadCandidateMenuItem>(
            container_, candidate, choice_.target, [this, candidate, guard = QPointer<CatalogDownloadButton>(this)] {
                // The card may have replaced this button while the menu was open, so the guard is
                // tested before the member call.
                if (guard) run(candidate);
            }));
    }
    // The menu's place is given in window coordinates: the widget's lower left corner.
    menu.position = QPointF(mapTo(window(), QPoint(0, height())));
    menu_ = openContextMenu(this, std::move(menu), {}, &container_);
}

// Draws the pill only; in the other states the child button paints itself.
void CatalogDownloadButton::paintEvent(QPaintEvent* event) {
    if (!choice_.isInstalledPill()) {
        QWidget::paintEvent(event);
        return;
    }
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(background_);
    // A radius of 14, half the pill's height of 28, makes both ends half circles.
    painter.drawRoundedRect(rect(), catalogPillHeight / 2.0, catalogPillHeight / 2.0);
    const int top = (height() - catalogButtonIcon) / 2;
    // The pixel ratio is read at each paint, so the icon is drawn for the screen the pill is on at
    // that time.
    painter.drawPixmap(12, top, halyxIconPixmap(icon_, foreground_, catalogButtonIcon, devicePixelRatioF()));
    painter.setFont(font());
    painter.setPen(foreground_);
    painter.drawText(QRect(12 + catalogButtonIcon + 4, 0, width(), height()), Qt::AlignVCenter | Qt::AlignLeft, label_);
}

#include "moc_catalog_download_button.cpp"
