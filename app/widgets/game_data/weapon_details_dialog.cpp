/*
 * Builds the page that describes one weapon and opens it in a window-modal dialog with paging.
 * showWeaponDetailsDialog finds the weapon's place in the list and gives DialogPager a callback,
 * which builds a body for the weapon being shown through buildWeaponDetailsDialogBody. That body
 * stacks the info pane, whose last part is the chip sections, above a row of buttons. The close
 * callback travels the same way down, from the dialog through the pager's callback to the header
 * icon and the bottom button. The body knows nothing of the dialog around it, so another dialog
 * can host it with its own controls and close callback.
 */
#include "widgets/game_data/weapon_details_dialog.h"

#include "l10n/app_localizations.h"
#include "themes/theme_conversion.h"
#include "utils/number_utils.h"
#include "utils/platform/desktop_actions.h"
#include "utils/string_utils.h"
#include "widgets/dialogs/common_dialogs.h"
#include "widgets/game_data/details_dialog_parts.h"
#include "widgets/game_data/game_data_card_parts.h"
#include "widgets/game_data/weapon_codex_card.h"
#include "widgets/icons/halyx_icons.h"
#include "widgets/layout/dialog_pager.h"
#include "widgets/layout/flow_layout.h"
#include "widgets/mod_sources/ui/mod_data_file_menu.h"
#include "widgets/tooltip/moving_tooltip.h"

#include <QDesktopServices>
#include <QDialog>
#include <QFileInfo>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

namespace {

// Used for the picture's box, the caption's width and the caption's elision, so the text stays as
// wide as the picture above it.
constexpr int tileSide = 56;

QFont weaponDialogFont(const HalyxThemeData& theme, TextStyleRole role) {
    return theme.textTheme.style(role).toFont(QApplication::font());
}

// The image file fitted into 56 by 56, its name below; a click shows it in the file manager.
class SpriteTile final : public QWidget {
public:
    // The image is read and decoded right here while the dialog is being built, once for each
    // tile, so large or numerous sprites lengthen the opening.
    SpriteTile(const QString& file, const HalyxThemeData& theme, QWidget* parent) : QWidget(parent), file_(file) {
        setObjectName(QStringLiteral("weaponSpriteTile"));
        setCursor(Qt::PointingHandCursor);
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(4);
        auto* picture = new QLabel;
        picture->setFixedSize(tileSide, tileSide);
        picture->setAlignment(Qt::AlignCenter);
        const QImage image(file);
        // A file that cannot be read gives a null image; the label keeps its fixed size, so the
        // tile stays in line with the others and still shows its name. Otherwise the longer side
        // becomes 56: 128 by 32 turns into 56 by 14, and a small 14 by 28 is enlarged to 28 by 56.
        if (!image.isNull()) {
            picture->setPixmap(
                QPixmap::fromImage(image.scaled(tileSide, tileSide, Qt::KeepAspectRatio, Qt::SmoothTransformation)));
        }
        MovingTooltip::image(picture, file);
        column->addWidget(picture, 0, Qt::AlignHCenter);
        // The text after the last backslash: the file's name.
        const QString name = QFileInfo(QString(file).replace(QLatin1Char('\\'), QLatin1Char('/'))).fileName();
        auto* caption = new QLabel;
        // Plain text keeps a file name with markup characters from being read as rich text.
        caption->setTextFormat(Qt::PlainText);
        // The font has to be set before the text, because the elision below measures with the
        // caption's own font metrics.
        caption->setFont(weaponDialogFont(theme, TextStyleRole::labelSmall));
        caption->setFixedWidth(tileSide);
        caption->setAlignment(Qt::AlignHCenter);
        caption->setText(caption->fontMetrics().elidedText(name, Qt::ElideRight, tileSide));
        column->addWidget(caption);
    }

protected:
    // Qt sends the release to the widget that took the press even when the pointer has since moved
    // off it. The check against the rectangle therefore lets the user cancel a click by dragging
    // away before letting go.
    void mouseReleaseEvent(QMouseEvent* event) override {
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) showInExplorer(file_);
        QWidget::mouseReleaseEvent(event);
    }

private:
    QString file_;
};

// Two overloads under one name let the chip lists below mix real and whole figures without caring
// which type a field has.
QString dialogNum(const std::optional<double>& value) { return detailsFmtNum(value); }
QString dialogNum(const std::optional<qint64>& value) { return detailsFmtNum(value); }
// A missing text becomes an empty string, so the callers need no check of their own.
QString dialogTitled(const std::optional<QString>& text) { return text ? toTitleCase(*text) : QString(); }

// Adds the sections from top to bottom in call order. The figures in the fixed lists are handed
// over even when the weapon has no value for them; the optional entries of the accuracy and misc
// sections are appended only when there is something to tell.
void addChipSections(QVBoxLayout* column, const HalyxThemeData& theme, const Weapon& w) {
    addDetailsChipSection(column, theme, appText("weapons.dialog.combat"_msg),
                          {{appText("weapons.dialog.dmgShot"_msg), dialogNum(w.damagePerShot)},
                           {appText("weapons.dialog.dmgSec"_msg), dialogNum(w.damagePerSecond)},
                           {appText("weapons.dialog.emp"_msg), dialogNum(w.emp)},
                           {appText("weapons.dialog.impact"_msg), dialogNum(w.impact)},
                           {appText("weapons.dialog.range"_msg), dialogNum(w.range)},
                           {appText("weapons.dialog.turnRate"_msg), dialogNum(w.turnRate)},
                           {appText("weapons.dialog.op"_msg), dialogNum(w.ops)}});
    addDetailsChipSection(column, theme, appText("weapons.dialog.fireMechanics"_msg),
                          {{appText("weapons.dialog.ammo"_msg), dialogNum(w.ammo)},
                           {appText("weapons.dialog.ammoSec"_msg), dialogNum(w.ammoPerSec)},
                           {appText("weapons.dialog.reloadSize"_msg), dialogNum(w.reloadSize)},
                           {appText("weapons.dialog.energyShot"_msg), dialogNum(w.energyPerShot)},
                           {appText("weapons.dialog.energySec"_msg), dialogNum(w.energyPerSecond)},
                           {appText("weapons.dialog.chargeup"_msg), dialogNum(w.chargeup)},
                           {appText("weapons.dialog.chargedown"_msg), dialogNum(w.chargedown)},
                           {appText("weapons.dialog.burstSize"_msg), dialogNum(w.burstSize)},
                           {appText("weapons.dialog.burstDelay"_msg), dialogNum(w.burstDelay)}});
    // Kept as a named list, unlike the sections above, because one more entry may follow before it
    // is handed over.
    QList<std::pair<QString, QString>> accuracy{
        {appText("weapons.dialog.minSpread"_msg), dialogNum(w.minSpread)},
        {appText("weapons.dialog.maxSpread"_msg), dialogNum(w.maxSpread)},
        {appText("weapons.dialog.spreadShot"_msg), dialogNum(w.spreadPerShot)},
        {appText("weapons.dialog.spreadDecay"_msg), dialogNum(w.spreadDecayPerSec)},
        {appText("weapons.dialog.afAccBonus"_msg), dialogNum(w.autofireAccBonus)}};
    // Both a missing value and zero leave the chip out; 15 would add it as the sixth entry of the
    // section.
    if (w.extraArcForAI && *w.extraArcForAI > 0) {
        accuracy.append({appText("weapons.dialog.extraArc"_msg), dialogNum(w.extraArcForAI)});
    }
    addDetailsChipSection(column, theme, appText("weapons.dialog.accuracy"_msg), accuracy);
    addDetailsChipSection(column, theme, appText("weapons.dialog.projectile"_msg),
                          {{appText("weapons.dialog.beamSpeed"_msg), dialogNum(w.beamSpeed)},
                           {appText("weapons.dialog.projSpeed"_msg), dialogNum(w.projSpeed)},
                           {appText("weapons.dialog.launchSpeed"_msg), dialogNum(w.launchSpeed)},
                           {appText("weapons.dialog.flightTime"_msg), dialogNum(w.flightTime)},
                           {appText("weapons.dialog.projHp"_msg), dialogNum(w.projHitpoints)}});
    QList<std::pair<QString, QString>> misc{{appText("weapons.dialog.tier"_msg), dialogNum(w.tier)},
                                            {appText("weapons.dialog.rarity"_msg), dialogNum(w.rarity)},
                                            {appText("weapons.dialog.baseValue"_msg), asCredits(w.baseValue)}};
    // Missing counts as false, and false adds no chip, so the entry is seen only with the answer
    // yes.
    if (w.noDPSInTooltip.value_or(false)) {
        misc.append({appText("weapons.dialog.noDps"_msg), appText("weapons.dialog.yes"_msg)});
    }
    // Appends to `misc` through the reference capture, so the calls below set the order of the
    // chips. A missing text and an empty one are both skipped.
    const auto text = [&](MessageId label, const std::optional<QString>& value) {
        if (value && !value->isEmpty()) misc.append({appText(label), *value});
    };
    text("weapons.dialog.hints"_msg, w.hints);
    text("weapons.dialog.tags"_msg, w.tags);
    text("weapons.dialog.groupTag"_msg, w.groupTag);
    text("weapons.dialog.forWeaponTooltip"_msg, w.forWeaponTooltip);
    text("weapons.dialog.primaryRole"_msg, w.primaryRoleStr);
    text("weapons.dialog.speed"_msg, w.speedStr);
    text("weapons.dialog.tracking"_msg, w.trackingStr);
    text("weapons.dialog.turnRateText"_msg, w.turnRateStr);
    text("weapons.dialog.accuracyText"_msg, w.accuracyStr);
    addDetailsChipSection(column, theme, appText("weapons.dialog.misc"_msg), misc);
}

// Returns the pane without a parent; the caller's layout adopts it. From top to bottom it holds
// the header, the sprite strip, the codex card, the mod sources, the text rows and the chips.
QWidget* buildInfoPane(ProviderContainer& container, const HalyxThemeData& theme, const Weapon& w, QWidget* controls,
                       const std::function<void()>& close) {
    auto* pane = new QWidget;
    auto* column = new QVBoxLayout(pane);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* header = new QHBoxLayout;
    auto* titles = new QVBoxLayout;
    titles->setSpacing(0);
    auto* title = new QLabel;
    title->setObjectName(QStringLiteral("weaponDialogTitle"));
    title->setTextFormat(Qt::PlainText);
    title->setFont(weaponDialogFont(theme, TextStyleRole::titleLarge));
    title->setText(w.displayName());
    // A label that does not wrap normally demands the full width of its text. The explicit minimum
    // overrides that, so a long weapon name is cut off instead of pushing the controls and the
    // close icon out of the header.
    title->setMinimumWidth(40);
    auto* id = new QLabel(w.id);
    id->setObjectName(QStringLiteral("weaponDialogId"));
    id->setTextFormat(Qt::PlainText);
    id->setFont(weaponDialogFont(theme, TextStyleRole::labelSmall));
    titles->addWidget(title);
    titles->addWidget(id);
    // The stretch of 1 gives the titles all spare width, which holds the controls and the close
    // icon at the right edge.
    header->addLayout(titles, 1);
    // Once the header joins the pane's layout the controls become a child of this pane, so they
    // live and die with this body.
    if (controls) header->addWidget(controls, 0, Qt::AlignVCenter);
    auto* closeIcon = new QToolButton;
    closeIcon->setObjectName(QStringLiteral("weaponDialogCloseIcon"));
    closeIcon->setIcon(halyxIcon(QStringLiteral("close"), theme.colorScheme.onSurface, 20));
    closeIcon->setToolTip(appText("weapons.dialog.close"_msg));
    closeIcon->setAutoRaise(true);
    // The connection stores its own copy of `close`, so the caller's function object need not
    // outlive this call; with the button as context the connection ends when the button is
    // destroyed.
    QObject::connect(closeIcon, &QToolButton::clicked, closeIcon, close);
    header->addWidget(closeIcon, 0, Qt::AlignVCenter);
    column->addLayout(header);
    column->addSpacing(8);

    auto* strip = new QWidget;
    strip->setObjectName(QStringLiteral("weaponSpriteStrip"));
    auto* tiles = new FlowLayout(8, 8, strip);
    // The flow layout wraps the tiles onto further rows when the strip is too narrow. The strip is
    // the parent of each tile and frees them.
    for (const QString& file : w.allSpriteFiles()) tiles->addWidget(new SpriteTile(file, theme, strip));
    column->addWidget(strip);
    column->addSpacing(8);

    column->addWidget(WeaponCodexCard::create(container, w, false));
    auto* divider = new QFrame;
    divider->setFrameShape(QFrame::HLine);
    column->addWidget(divider);

    const auto& variant = w.modVariant();
    // The label given along with the mod sources: the mod's name, its id when it has no name, and
    // the vanilla text when the weapon belongs to no mod. A mod with the id "abc" and no name
    // gives "abc".
    const QString fallback =
        variant ? variant->modInfo.name.value_or(variant->modInfo.id) : appText("weapons.filter.vanilla"_msg);
    column->addWidget(mergeModSourcesView(w.modSources.get(), fallback, appText("weapons.dialog.weaponFile"_msg)));
    column->addSpacing(8);
    column->addWidget(detailsKv(appText("weapons.dialog.type"_msg), dialogTitled(w.weaponType), theme));
    column->addWidget(detailsKv(appText("weapons.dialog.size"_msg), dialogTitled(w.size), theme));
    column->addWidget(detailsKv(appText("weapons.dialog.techManufacturer"_msg), w.techManufacturer, theme));
    column->addWidget(detailsKv(appText("weapons.dialog.specClass"_msg), w.specClass, theme));
    column->addWidget(detailsKv(appText("weapons.dialog.rawType"_msg), w.type, theme));
    addChipSections(column, theme, w);
    return pane;
}

// The folder of the csv file, then the folder of the ".wpn" file when it is another.
void openWeaponFolders(const Weapon& w) {
    QString opened;
    // The csv file comes first, so its folder is the one opened when both files share it. For
    // "/m/data/a.csv" and "/m/data/b.wpn" the second folder equals `opened` and is skipped; a
    // missing file is passed over.
    for (const std::optional<QString>& file : {w.csvFile, w.wpnFile}) {
        if (!file) continue;
        const QString folder = QFileInfo(*file).absolutePath();
        if (folder == opened) continue;
        opened = folder;
        openModDataFile(folder);
    }
}

}  // namespace

QWidget* buildWeaponDetailsDialogBody(ProviderContainer& container, const Weapon& weapon, QWidget* controls,
                                      const std::function<void()>& close) {
    // Resolved once here and handed down, so the header, tiles, rows and chips of one body all use
    // the same theme.
    const HalyxThemeData theme = gameDataCardTheme(container);
    auto* content = new QWidget;
    content->setObjectName(QStringLiteral("weaponDetailsBody"));
    content->setMaximumWidth(600);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(16, 16, 16, 16);
    column->addWidget(buildInfoPane(container, theme, weapon, controls, close));
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(4);
    // The helper may return null, in which case the row simply lacks that button.
    if (QWidget* wpn = buildOpenModDataFileButton(weapon.wpnFiles, appText("weapons.dialog.openWpn"_msg))) {
        buttons->addWidget(wpn);
    }
    if (QWidget* csv = buildOpenModDataFileButton(weapon.csvFiles, appText("weapons.dialog.openCsv"_msg),
                                                  ModDataFileNotes::oneWins())) {
        buttons->addWidget(csv);
    }
    if (!weapon.allSpriteFiles().isEmpty()) {
        auto* folders = new QToolButton;
        folders->setObjectName(QStringLiteral("weaponDataFolders"));
        folders->setIcon(
            halyxIcon(QStringLiteral("assets/images/icon-folder-open.svg"), theme.colorScheme.onSurface, 20));
        folders->setToolTip(appText("weapons.dialog.openFolders"_msg));
        // The weapon is captured by value because the click comes long after this function has
        // returned, when the caller's reference may no longer be valid.
        QObject::connect(folders, &QToolButton::clicked, folders, [weapon] { openWeaponFolders(weapon); });
        buttons->addWidget(folders);
    }
    // Takes up the free space, so the file buttons stay at the left and the close button at the
    // right.
    buttons->addStretch(1);
    auto* closeButton = new QPushButton(appText("weapons.dialog.close"_msg));
    closeButton->setObjectName(QStringLiteral("weaponDialogClose"));
    closeButton->setFlat(true);
    QObject::connect(closeButton, &QPushButton::clicked, closeButton, close);
    buttons->addWidget(closeButton);
    column->addLayout(buttons);
    // The scrolling wrapper is what the caller gets, not `content` itself; look the inner widget
    // up by its object name when it is needed.
    return dialogScrollingBody(content);
}

// Takes the list by value, so the dialog pages through its own copy and later changes to the
// caller's list do not reach it.
QDialog* showWeaponDetailsDialog(QWidget* context, ProviderContainer& container, const Weapon& weapon,
                                 QList<Weapon> weapons) {
    int start = -1;
    for (qsizetype index = 0; index < weapons.size(); ++index) {
        // Weapons are matched by id and the first match wins. With the ids a, b, c, opening b
        // gives a start of 1. The page then shows the list's entry, not the `weapon` argument,
        // should the two differ.
        if (weapons[index].id == weapon.id) {
            start = int(index);
            break;
        }
    }
    // Covers an empty list as well as one without the weapon; either way the pager gets exactly
    // one entry and a valid start.
    if (start < 0) {
        weapons = {weapon};
        start = 0;
    }
    QDialog* dialog = createEmptyDialog(context, std::nullopt);
    dialog->setObjectName(QStringLiteral("weaponDetailsDialog"));
    auto* layout = new QVBoxLayout(dialog);
    layout->setContentsMargins(0, 0, 0, 0);
    // Turns null when the dialog is destroyed, so a close callback that outlives it does nothing.
    const QPointer<QDialog> guard(dialog);
    // The callback runs again for other pages while the dialog is open and holds `container` by
    // reference, so the container must outlive the dialog. The list is moved only now, after the
    // search above has finished with it.
    auto* pager = DialogPager::over(
        std::move(weapons), start,
        [&container, guard](const Weapon& shown, QWidget* controls) {
            return buildWeaponDetailsDialogBody(container, shown, controls, [guard] {
                if (guard) guard->reject();
            });
        },
        dialog);
    layout->addWidget(pager);
    // Without a context there is no window to measure, and the dialog keeps the size its layout
    // gives it.
    if (QWidget* window = context ? context->window() : nullptr) {
        // 16 from the window's edges, and no wider than the body needs.
        const QSize room = window->size() - QSize(32, 32);
        dialog->setMaximumSize(room);
        // A window of 1280 by 800 leaves room for 1248 by 768, so the dialog becomes 632 by 768; a
        // window of 500 by 400 gives 468 by 368. The height always takes all the room, and longer
        // bodies scroll.
        dialog->resize(std::min(room.width(), 632), room.height());
    }
    // Blocks input to the parent window without a nested event loop, so the caller goes on at once
    // and may connect to the returned dialog.
    dialog->open();
    return dialog;
}
