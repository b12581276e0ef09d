/*
 * Builds the dialog that shows what activating a profile would change, and starts the activation
 * when the user agrees. The state is read once, computeModProfileChanges turns it into a list of
 * changes, and that list decides everything else: the rows grouped by type, the section on missing
 * mods and versions, the button labels and the offer of a backup. ModProfileChangeTexts words the
 * rows, while the helpers at the top build the widgets. The activation itself is left to the
 * profiles' notifier, which gets the profile's id from the button's callback.
 */
#include "mod_profiles/ui/mod_profile_activation_dialog.h"

#include "halyx/state/mod_state.h"
#include "l10n/app_localizations.h"
#include "widgets/controls/control_theme.h"
#include "widgets/dialogs/common_dialogs.h"
#include "widgets/icons/halyx_icons.h"

#include <QApplication>
#include <QClipboard>
#include <QDialogButtonBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

constexpr int rowIconSize = 20;

QString versionText(const std::optional<Version>& version) {
    return version ? version->toString() : QStringLiteral("???");
}

// A missing variant and a variant without a version read the same, so a swap row has text on both
// sides of its arrow.
QString modInfoVersion(const std::shared_ptr<const ModVariant>& variant) {
    return variant && variant->modInfo.version ? variant->modInfo.version->toString() : appText("profiles.unknownVersion"_msg);
}

// Works on its own copy of the font, so the caller has to set the result on the widget. Pixel
// sizes are whole numbers in QFont, hence the rounding.
QFont sizedFont(QFont font, qreal pixels, bool bold) {
    font.setPixelSize(qRound(pixels));
    font.setBold(bold);
    return font;
}

QLabel* heading(const QString& text, qreal size) {
    auto* label = new QLabel(text);
    label->setTextFormat(Qt::PlainText);
    label->setFont(sizedFont(label->font(), size, true));
    return label;
}

// A status icon with its tooltip, the mod's icon when known, then the text.
QWidget* changeRow(const QString& iconName, const QString& tooltip, const std::optional<QString>& modIcon,
                   const QString& text, const QColor& iconColor, const QColor& textColor) {
    // The row has no parent yet; it gets one when the caller adds it to a layout.
    auto* row = new QWidget;
    row->setObjectName(QStringLiteral("profileChangeRow"));
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 2, 0, 2);
    layout->setSpacing(6);
    auto* status = new QLabel;
    status->setObjectName(QStringLiteral("profileChangeStatus"));
    // Drawn for the screen's pixel ratio, so the icon stays sharp on a scaled display.
    status->setPixmap(halyxIconPixmap(iconName, iconColor, rowIconSize, status->devicePixelRatioF()));
    status->setToolTip(tooltip);
    status->setFixedSize(rowIconSize, rowIconSize);
    layout->addWidget(status);
    if (modIcon) {
        const QPixmap image(*modIcon);
        // A path that can't be loaded as an image gives a null pixmap, and the row simply goes
        // without the mod's icon.
        if (!image.isNull()) {
            auto* icon = new QLabel;
            // Only the width is fixed: the height follows the image's proportions and can differ
            // from 20.
            icon->setPixmap(image.scaledToWidth(rowIconSize, Qt::SmoothTransformation));
            layout->addWidget(icon);
        }
    }
    auto* label = new QLabel(text);
    label->setObjectName(QStringLiteral("profileChangeText"));
    // Names come from other players' lists: never rich text.
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setFont(sizedFont(label->font(), 14, false));
    QPalette palette = label->palette();
    // WindowText is the palette role a QLabel draws its text with.
    palette.setColor(QPalette::WindowText, textColor);
    label->setPalette(palette);
    // The stretch gives the text all the width the icons leave, which it needs to wrap sensibly.
    layout->addWidget(label, 1);
    return row;
}

}  // namespace

// Tries the name of the enabled or highest variant, then that variant's id when the name is absent
// or empty. Without a mod, or with a mod that yields no variant, the mod id goes into the text for
// an unknown mod.
QString ModProfileChangeTexts::displayName(const ModChange& change) {
    if (change.mod) {
        if (const std::optional<ModVariant> shown = change.mod->findFirstEnabledOrHighestVersion()) {
            return shown->modInfo.name && !shown->modInfo.name->isEmpty() ? *shown->modInfo.name : shown->modInfo.id;
        }
    }
    return appText("profiles.unknownMod"_msg).arg(change.modId);
}

QString ModProfileChangeTexts::changeRow(const ModChange& change) {
    // Enabling names the variant to come, disabling the one that goes. A swap shows both versions
    // around one name: from 1.0 to 1.2 it reads "1.0 Alpha Ships → 1.2".
    switch (change.changeType) {
        case ModChangeType::enable:
            return change.toVariant ? change.toVariant->modInfo.formattedNameVersion() : displayName(change);
        case ModChangeType::disable:
            return change.fromVariant ? change.fromVariant->modInfo.formattedNameVersion() : displayName(change);
        case ModChangeType::swap:
            return modInfoVersion(change.fromVariant) + QLatin1Char(' ') + displayName(change) + QStringLiteral(" → ") +
                   modInfoVersion(change.toVariant);
        case ModChangeType::missingMod:
        case ModChangeType::missingVariant: return displayName(change);
    }
    // Each case above returns, so this is reached just by a value outside them.
    return displayName(change);
}

QString ModProfileChangeTexts::missingVersionRow(const ModChange& change) {
    const QString wanted = versionText(change.modProfileVariant ? change.modProfileVariant->version : std::nullopt);
    if (change.toVariantAlternate) {
        std::optional<Version> alternate = change.toVariantAlternate->versionCheckerVersion();
        if (!alternate) alternate = change.toVariantAlternate->modInfo.version;
        return appText("profiles.activate.versionSubstituted"_msg).arg(wanted, displayName(change), versionText(alternate));
    }
    return appText("profiles.activate.versionNotAvailable"_msg).arg(wanted, displayName(change));
}

QString ModProfileChangeTexts::missingClipboardText(const QList<ModChange>& changes) {
    QStringList lines;
    // The outer loop puts the missing mods before the missing versions, whatever their order in
    // `changes`; within each type that order is kept.
    for (const ModChangeType type : {ModChangeType::missingMod, ModChangeType::missingVariant}) {
        for (const ModChange& change : changes) {
            // Without the profile's own entry there is no name or version to copy, so such a
            // change gets no line.
            if (change.changeType != type || !change.modProfileVariant) continue;
            const ShallowModVariant& entry = *change.modProfileVariant;
            const QString name = entry.modName && !entry.modName->isEmpty() ? *entry.modName : entry.modId;
            lines.append(name + QStringLiteral(" - ") + versionText(entry.version));
        }
    }
    return lines.join(u'\n');
}

QDialog* createModProfileActivationDialog(ProviderContainer& container, const ModProfile& profile, QWidget* parent) {
    const QList<Mod> mods = container.read(ModState::mods);
    const auto& variantsValue = container.read(ModState::modVariants);
    // Variants that are still loading or failed to load count as an empty list, so the dialog can
    // be built at any time.
    const QList<ModVariant> allVariants = variantsValue.hasValue() ? *variantsValue.valueOrNull() : QList<ModVariant>();
    const QList<ModChange> changes = ModProfileManagerNotifier::computeModProfileChanges(
        profile, mods, allVariants, container.read(ModState::enabledModVariants));

    QHash<QString, std::optional<QString>> iconPaths;
    // The icon of a mod's highest version stands for the mod in each of its rows, whichever
    // version the row is about.
    for (const Mod& mod : mods) {
        if (const std::optional<ModVariant> highest = mod.findHighestVersion()) iconPaths.insert(mod.id(), highest->iconFilePath());
    }
    // Keeps the order of `changes`. An empty result is what hides a group or a heading below.
    const auto ofType = [&changes](ModChangeType type) {
        QList<ModChange> found;
        for (const ModChange& change : changes) {
            if (change.changeType == type) found.append(change);
        }
        return found;
    };
    const QList<ModChange> missingMods = ofType(ModChangeType::missingMod);
    const QList<ModChange> missingVariants = ofType(ModChangeType::missingVariant);
    // Also switches the label of the activate button and adds the backup button further down.
    const bool missing = !missingMods.isEmpty() || !missingVariants.isEmpty();

    const HalyxThemeData& theme = controlThemeData(parent);
    // A theme may leave either colour unset, which shows as an invalid QColor; the general surface
    // colour steps in.
    const QColor iconColor = colorWithOpacity(theme.iconColor.isValid() ? theme.iconColor : theme.colorScheme.onSurface, 0.8);
    const QColor textColor = theme.colorScheme.onSurfaceVariant.isValid() ? theme.colorScheme.onSurfaceVariant
                                                                          : theme.colorScheme.onSurface;
    const auto rowFor = [&](const ModChange& change, const QString& icon, const QString& tooltip, const QString& text) {
        // A mod that isn't in `iconPaths`, such as one not installed, yields an empty optional and
        // thus a row without its icon.
        return changeRow(icon, tooltip, iconPaths.value(change.modId), text, iconColor, textColor);
    };

    auto* body = new QWidget;
    body->setObjectName(QStringLiteral("profileActivationBody"));
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    // A profile that changes nothing gets one sentence in place of the rows, but keeps its
    // activate button.
    if (changes.isEmpty()) {
        auto* identical = new QLabel(appText("profiles.activate.identical"_msg));
        identical->setObjectName(QStringLiteral("profileActivationIdentical"));
        identical->setWordWrap(true);
        column->addWidget(identical);
    } else {
        column->addWidget(heading(appText("profiles.activate.changesHeading"_msg), 16));
        // The order here is the order on screen. Missing mods and versions aren't among the
        // groups; they have their own section below.
        const struct {
            ModChangeType type;
            const char* icon;
            QString tooltip;
        } groups[] = {{ModChangeType::enable, "check", appText("profiles.activate.enabling"_msg)},
                      {ModChangeType::disable, "close", appText("profiles.activate.disabling"_msg)},
                      {ModChangeType::swap, "assets/images/icon-swap.svg", appText("profiles.activate.swapping"_msg)}};
        for (const auto& group : groups) {
            const QList<ModChange> rows = ofType(group.type);
            // An empty box would still take up the column's spacing of 8 on either side.
            if (rows.isEmpty()) continue;
            auto* box = new QWidget;
            auto* boxLayout = new QVBoxLayout(box);
            boxLayout->setContentsMargins(0, 0, 0, 0);
            boxLayout->setSpacing(0);
            for (const ModChange& change : rows) {
                boxLayout->addWidget(rowFor(change, QLatin1String(group.icon), group.tooltip, ModProfileChangeTexts::changeRow(change)));
            }
            column->addWidget(box);
        }
        if (missing) {
            auto* section = new QWidget;
            section->setObjectName(QStringLiteral("profileMissingSection"));
            auto* sectionLayout = new QVBoxLayout(section);
            sectionLayout->setContentsMargins(0, 0, 0, 0);
            sectionLayout->setSpacing(0);
            if (!missingMods.isEmpty()) {
                sectionLayout->addWidget(heading(appText("profiles.activate.missingModsHeading"_msg), 18));
                sectionLayout->addSpacing(8);
                for (const ModChange& change : missingMods) {
                    sectionLayout->addWidget(rowFor(change, QStringLiteral("assets/images/icon-warning.svg"),
                                                    appText("profiles.activate.missingModTooltip"_msg),
                                                    appText("profiles.activate.modMissing"_msg).arg(change.modId)));
                }
            }
            // A gap is needed only between the two blocks, not when one stands alone.
            if (!missingMods.isEmpty() && !missingVariants.isEmpty()) sectionLayout->addSpacing(8);
            if (!missingVariants.isEmpty()) {
                sectionLayout->addWidget(heading(appText("profiles.activate.missingVersionsHeading"_msg), 18));
                sectionLayout->addSpacing(8);
                for (const ModChange& change : missingVariants) {
                    // An installed alternate changes the icon, the tooltip and the row's wording,
                    // but the change still counts as missing for the section and the buttons.
                    const bool substituted = change.toVariantAlternate != nullptr;
                    sectionLayout->addWidget(rowFor(
                        change, substituted ? QStringLiteral("assets/images/icon-swap-upgrade.svg") : QStringLiteral("assets/images/icon-warning.svg"),
                        substituted ? appText("profiles.activate.versionSubstitutedTooltip"_msg)
                                    : appText("profiles.activate.versionMissingTooltip"_msg),
                        ModProfileChangeTexts::missingVersionRow(change)));
                }
            }
            sectionLayout->addSpacing(24);
            auto* copy = new QPushButton(appText("profiles.activate.copyMissing"_msg));
            copy->setObjectName(QStringLiteral("profileCopyMissing"));
            copy->setFlat(false);
            // Made now and copied into the callback, because `changes` is gone by the time the
            // button is clicked.
            const QString clipboardText = ModProfileChangeTexts::missingClipboardText(changes);
            QObject::connect(copy, &QPushButton::clicked, copy, [clipboardText] {
                QGuiApplication::clipboard()->setText(clipboardText);
            });
            sectionLayout->addWidget(copy, 0, Qt::AlignLeft);
            sectionLayout->addSpacing(8);
            // Entries are lost when a mod is missing altogether or a missing version has no
            // alternate. Two missing versions that both have one bring no warning; if one of them
            // has none, it appears.
            bool discards = !missingMods.isEmpty();
            for (const ModChange& change : missingVariants) discards = discards || !change.toVariantAlternate;
            if (discards) {
                auto* warning = new QLabel(appText("profiles.activate.discardWarning"_msg));
                warning->setObjectName(QStringLiteral("profileDiscardWarning"));
                warning->setWordWrap(true);
                warning->setFont(sizedFont(warning->font(), 14, true));
                sectionLayout->addWidget(warning);
            }
            column->addWidget(section);
        }
    }
    // Takes up the spare height, so a short list stays at the top.
    column->addStretch();

    // The callbacks run after this function has returned, so they hold a copy of the id rather
    // than the `profile` reference. The container is held by plain pointer and must outlive the
    // dialog.
    const QString profileId = profile.id;
    ProviderContainer* owner = &container;
    QList<DialogAction> actions{{appText("profiles.cancel"_msg), nullptr},
                                {missing ? appText("profiles.activate.activateIgnoring"_msg) : appText("profiles.activate.activate"_msg),
                                 [owner, profileId] { owner->notifier(modProfilesProvider).activateModProfile(profileId); }}};
    if (missing) {
        // Captures the whole profile, not just its id, since the clone is made from it as it was
        // when the dialog was built. The clone is requested before the activation.
        actions.append({appText("profiles.activate.backUpAndActivate"_msg), [owner, profile] {
                            auto& notifier = owner->notifier(modProfilesProvider);
                            notifier.cloneModProfile(profile);
                            notifier.activateModProfile(profile.id);
                        }});
    }
    QDialog* dialog = createAlertDialog(parent, AlertDialogOptions{.title = appText("profiles.activate.title"_msg).arg(profile.name),
                                                                    .widget = body,
                                                                    .actions = actions});
    dialog->setObjectName(QStringLiteral("profileActivationDialog"));
    // The buttons' icons: a warning on an activation that drops mods, the clone icon on the
    // backup.
    for (QPushButton* button : dialog->findChildren<QPushButton*>()) {
        // Buttons are recognised by their label, so this comparison has to come before the "&" is
        // doubled below; a label holding one would no longer equal its text.
        if (missing && button->text() == appText("profiles.activate.activateIgnoring"_msg)) {
            button->setIcon(halyxIcon(QStringLiteral("assets/images/icon-warning.svg"), iconColor, 18));
        } else if (button->text() == appText("profiles.activate.backUpAndActivate"_msg)) {
            button->setIcon(halyxIcon(QStringLiteral("assets/images/icon-clone.svg"), iconColor, 18));
        }
        // "&" is shown as itself, not taken as a shortcut mark.
        button->setText(button->text().replace(QLatin1Char('&'), QStringLiteral("&&")));
    }
    // A starting size: low for the single sentence, taller when there are rows to show.
    dialog->resize(560, changes.isEmpty() ? 180 : 480);
    return dialog;
}

void showActivateDialog(ProviderContainer& container, const ModProfile& profile, QWidget* context) {
    // The widget serves as the dialog's parent and as the source of its theme; without one nothing
    // is shown.
    if (context == nullptr) return;
    showDialog(createModProfileActivationDialog(container, profile, context));
}
