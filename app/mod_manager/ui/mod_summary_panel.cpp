/*
 * Builds a scrolling details column for one mod and throws its contents away and refills them on
 * each change. The constructor makes the lasting frame, scroll area and column, subscribes to the
 * providers, then calls rebuild(), which the listeners and setMod() call too. rebuild() first
 * swaps in the current copy of the mod, then adds the sections from top to bottom, leaving out
 * several of those that have no data. Small label helpers give the sections one look, and
 * DependentsListWidget turns a list of dependent mods into one label per line. Widgets inside the
 * column live until the next rebuild, so pointers to them must not be kept across one.
 */
#include "mod_manager/ui/mod_summary_panel.h"

#include "halyx/state/game_folder_chain.h"
#include "halyx/state/mod_state.h"
#include "l10n/app_localizations.h"
#include "mod_manager/mod_summary.h"
#include "mod_manager/mod_sort_values.h"
#include "widgets/open_web_address.h"
#include "mod_manager/version_checker_notifier.h"
#include "utils/constants.h"
#include "utils/state/provider_container.h"
#include "widgets/controls/control_theme.h"
#include "widgets/icons/halyx_icons.h"
#include "widgets/layout/clear_layout.h"
#include "widgets/mod_controls/ui/mod_pictures.h"
#include "widgets/tooltip/moving_tooltip.h"

#include <QDateTime>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

// Both colors are written as 0xAARRGGBB and are fully opaque here; rebuild() lowers the alpha when
// it tints a dependency line.
const QColor summaryWarningYellow = QColor::fromRgba(0xFFFDD418);
const QColor summaryErrorOrange = QColor::fromRgba(0xFFFC6300);

// Base of the other label helpers. Plain text format matters because names, authors and
// descriptions come from mod data: with Qt's automatic detection, markup in them would be rendered
// instead of shown as typed. Without a parent, the label gets its owner once it is put into a
// layout that belongs to a widget.
QLabel* selectableLabel(const QString& text, QWidget* parent = nullptr) {
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    return label;
}

QLabel* heading(const QString& text) {
    QLabel* label = selectableLabel(text);
    QFont font = label->font();
    font.setWeight(QFont::Bold);
    label->setFont(font);
    return label;
}

// Fades text through the alpha of the palette's text color, written into a style sheet as
// #AARRGGBB. An opacity of 0.92 gives an alpha byte of 0xEB, and 0.8 gives 0xCC. The color is
// fixed when the label is made, so a different palette shows up only in labels made later.
QLabel* value(const QString& text, double opacity = 0.92) {
    QLabel* label = selectableLabel(text);
    QColor color = label->palette().windowText().color();
    color.setAlphaF(opacity);
    label->setStyleSheet(QStringLiteral("color: %1;").arg(color.name(QColor::HexArgb)));
    return label;
}

QLabel* monospace(const QString& text) {
    QLabel* label = selectableLabel(text);
    label->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    return label;
}

// Takes milliseconds since the Unix epoch and formats them in the user's local time zone.
QString timeText(qint64 millis) {
    return Constants::dateTimeFormat().format(QDateTime::fromMSecsSinceEpoch(millis).toLocalTime());
}

}  // namespace

// The labels are made once, here, and do not follow later changes; the panel makes a new widget on
// each rebuild instead. lines() reads the members, which matters because the parameters have
// already been moved from when the body runs.
DependentsListWidget::DependentsListWidget(QList<Mod> dependents, QString dependencyModId, QList<Mod> allMods,
                                           double textOpacity, QWidget* parent)
    : QWidget(parent), dependents_(std::move(dependents)), dependencyModId_(std::move(dependencyModId)),
      allMods_(std::move(allMods)) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    for (const QString& line : lines()) column->addWidget(value(line, textOpacity));
}

QStringList DependentsListWidget::lines() const {
    QStringList all;
    for (const Mod& dependent : dependents_) all.append(dependentLine(dependent, dependencyModId_));
    return all;
}

// content_ and column_ have to exist before the first rebuild(), which clears and refills the
// column, so the frame is set up before the listeners and the first fill comes last.
ModSummaryPanel::ModSummaryPanel(ProviderContainer& container, Mod mod, std::function<void()> onClose, QWidget* parent)
    : QFrame(parent), container_(container), mod_(std::move(mod)), onClose_(std::move(onClose)) {
    setObjectName(QStringLiteral("modSummaryPanel"));
    setFixedWidth(panelWidth);
    setFrameShape(QFrame::NoFrame);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new QScrollArea;
    // Lets the content take the viewport's width, so long labels wrap inside the panel instead of
    // widening the content past it.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    outer->addWidget(scroll);
    content_ = new QWidget;
    column_ = new QVBoxLayout(content_);
    column_->setContentsMargins(16, 16, 16, 16);
    column_->setSpacing(16);
    scroll->setWidget(content_);
    const QString borderColor = controlThemeData(this).colorScheme.outlineVariant.name(QColor::HexArgb);
    // The selector names this object, which keeps the border off the child widgets. The right side
    // has no border and no rounding.
    setStyleSheet(QStringLiteral("#modSummaryPanel { border: 1px solid %1; border-right: none; "
                                 "border-top-left-radius: 8px; border-bottom-left-radius: 8px; }")
                      .arg(borderColor));

    // The new value is ignored, so one generic lambda can serve providers of different types;
    // rebuild() reads what it needs from the container itself.
    auto watch = [this](const auto&) { rebuild(); };
    container_.listen(ModState::modVariants, this, watch);
    container_.listen(ModState::enabledModsFile, this, watch);
    container_.listen(ModState::mods, this, watch);
    container_.listen(GameFolderChain::starsectorVersion, this, watch);
    container_.listen(versionCheckResultsProvider, this, watch);
    container_.listen(ModState::modsMetadata, this, watch);
    rebuild();
}

// The mod passed in mainly supplies the id: rebuild() replaces it with the list's entry of the
// same id, if there is one.
void ModSummaryPanel::setMod(Mod mod) {
    mod_ = std::move(mod);
    rebuild();
}

std::optional<QString> ModSummaryPanel::getIconPath() const {
    const std::optional<ModVariant> displayed = mod_.findFirstEnabledOrHighestVersion();
    return displayed ? displayed->iconFilePath() : std::nullopt;
}

// Walks the content's object tree, in which children come in the order they were added, so the
// result depends on rebuild() adding sections in display order. Empty texts are skipped, which
// leaves out the close button, since it has only an icon.
QStringList ModSummaryPanel::texts() const {
    QStringList all;
    for (const QObject* child : content_->findChildren<QObject*>()) {
        if (const auto* label = qobject_cast<const QLabel*>(child)) {
            if (!label->text().isEmpty()) all.append(label->text());
        } else if (const auto* button = qobject_cast<const QPushButton*>(child)) {
            if (!button->text().isEmpty()) all.append(button->text());
        }
    }
    return all;
}

void ModSummaryPanel::rebuild() {
    // Mods can change under the panel (a switch, a rescan): show the list's current copy.
    const QList<Mod> mods = container_.read(ModState::mods);
    // If the list has no mod with this id, the loop changes nothing and the panel goes on showing
    // the last copy it had.
    for (const Mod& current : mods) {
        if (current.id() == mod_.id()) {
            mod_ = current;
            break;
        }
    }
    clearLayout(column_);
    // Both buttons belonged to the column just cleared. Resetting them here means closeButton()
    // and forumButton() return null rather than a stale pointer, even when the early return below
    // leaves the column empty.
    close_ = nullptr;
    forum_ = nullptr;
    // Two variants are in play: the highest version supplies the texts, icon and dependencies,
    // while the enabled one, if there is one, decides who counts as a dependent. With 1.0 enabled
    // and 1.2 also installed, the header describes 1.2 and the dependents are worked out for 1.0.
    const std::optional<ModVariant> shown = mod_.findHighestVersion();
    const std::optional<ModVariant> displayed = mod_.findFirstEnabledOrHighestVersion();
    if (!shown || !displayed) return;
    // A reference into the local shown, so it holds until this function returns; lambdas that run
    // later must not capture it.
    const ModInfo& info = shown->modInfo;

    // Header card: icon, name, and the close button at its top right.
    auto* header = new QWidget;
    header->setObjectName(QStringLiteral("modSummaryHeader"));
    auto* headerRow = new QHBoxLayout(header);
    headerRow->setContentsMargins(0, 0, 0, 0);
    auto* identity = new QVBoxLayout;
    if (const std::optional<QString> icon = shown->iconFilePath()) {
        identity->addWidget(new ModIcon(icon, 48));
    } else {
        // Same height as the icon, so the name sits about as far down with or without one.
        identity->addSpacing(48);
    }
    QLabel* name = selectableLabel(info.name.value_or(appText("modSummary.noName"_msg)));
    QFont nameFont(QStringLiteral("Orbitron"));
    nameFont.setBold(true);
    nameFont.setPixelSize(20);
    name->setFont(nameFont);
    identity->addWidget(name);
    headerRow->addLayout(identity, 1);
    close_ = new QPushButton(halyxIcon(QStringLiteral("close"), palette().windowText().color(), 20), QString());
    close_->setObjectName(QStringLiteral("modSummaryClose"));
    close_->setFlat(true);
    MovingTooltip::text(close_, appText("modSummary.close"_msg), {.container = &container_});
    connect(close_, &QPushButton::clicked, this, [this] {
        // Calling an empty std::function throws, so a panel made without a close handler simply
        // ignores the click.
        if (onClose_) onClose_();
    });
    headerRow->addWidget(close_, 0, Qt::AlignTop);
    column_->addWidget(header);

    auto* divider = new QFrame;
    divider->setFrameShape(QFrame::HLine);
    column_->addWidget(divider);

    // An id of "abc" with version 1.2 reads "abc 1.2"; without a version, just the id and the
    // space remain.
    column_->addWidget(monospace(info.id + QLatin1Char(' ') + (info.version ? info.version->toString() : QString())));
    column_->addWidget(monospace(appText("modSummary.starsector"_msg).arg(info.gameVersion.value_or(QString()))));

    if (info.isUtility || info.isTotalConversion) {
        auto* typeRow = new QHBoxLayout;
        typeRow->addWidget(new ModTypeIcon(*shown));
        // A mod flagged as both is labeled a total conversion.
        QLabel* type = selectableLabel(info.isTotalConversion ? appText("modSummary.totalConversion"_msg)
                                                              : appText("modSummary.utility"_msg));
        MovingTooltip::text(type, ModTypeIcon::getTooltipText(*shown), {.container = &container_});
        typeRow->addWidget(type, 1);
        column_->addLayout(typeRow);
    }

    // The forum button needs a whole chain to hold: a check result is present, it has an entry for
    // the highest version, that entry has a remote version, and its thread id yields an address.
    // If any link is missing, forum_ stays null.
    const AsyncValue<VersionCheckerState>& checks = container_.read(versionCheckResultsProvider);
    if (const VersionCheckerState* state = checks.valueOrNull()) {
        const auto found = state->versionCheckResultsByZuliId.constFind(shown->zuliId());
        if (found != state->versionCheckResultsByZuliId.cend() && found->remoteVersionWithFallback()) {
            if (const std::optional<QString> address =
                    forumThreadAddress(found->remoteVersionWithFallback()->modThreadId)) {
                const QColor primary = controlThemeData(this).colorScheme.primary;
                forum_ = new QPushButton(halyxIcon(QStringLiteral("assets/images/icon-web.svg"), primary, 20),
                                         appText("modSummary.forumThread"_msg));
                forum_->setObjectName(QStringLiteral("modSummaryForum"));
                MovingTooltip::text(forum_, *address, {.container = &container_});
                // The address is captured by value because the optional it comes from is gone by
                // the time of a click.
                connect(forum_, &QPushButton::clicked, this, [this, address = *address] {
                    openWebAddress(this, address, appText("missingDependency.unsafeAddress"_msg));
                });
                // Left alignment keeps the button at its own width instead of stretching it across
                // the column.
                column_->addWidget(forum_, 0, Qt::AlignLeft);
            }
        }
    }

    column_->addWidget(heading(appText("modSummary.versions"_msg)));
    column_->addWidget(value(summaryVersionsText(mod_)));
    if (info.author && !info.author->isEmpty()) {
        column_->addWidget(heading(appText("modSummary.author"_msg)));
        column_->addWidget(value(*info.author));
    }
    const AsyncValue<ModsMetadata>& metadataValue = container_.read(ModState::modsMetadata);
    if (const ModsMetadata* metadata = metadataValue.valueOrNull()) {
        // The entry is looked up by mod id, not by variant, so the dates are the same whichever
        // version is shown. The last enabled row is left out when that date is absent.
        if (const std::optional<ModMetadata> entry = metadata->getMergedModMetadata(mod_.id())) {
            auto* firstSeen = new QHBoxLayout;
            QLabel* firstSeenLabel = heading(appText("modSummary.firstSeen"_msg));
            firstSeen->addWidget(firstSeenLabel);
            firstSeen->addWidget(value(timeText(entry->firstSeen)), 1);
            MovingTooltip::text(firstSeenLabel, appText("modSummary.firstSeen.tooltip"_msg),
                                {.container = &container_});
            column_->addLayout(firstSeen);
            if (entry->lastEnabled) {
                auto* lastEnabled = new QHBoxLayout;
                QLabel* lastEnabledLabel = heading(appText("modSummary.lastEnabled"_msg));
                lastEnabled->addWidget(lastEnabledLabel);
                lastEnabled->addWidget(value(timeText(*entry->lastEnabled)), 1);
                MovingTooltip::text(lastEnabledLabel, appText("modSummary.lastEnabled.tooltip"_msg),
                                    {.container = &container_});
                column_->addLayout(lastEnabled);
            }
        }
    }
    if (info.description && !info.description->isEmpty()) {
        column_->addWidget(heading(appText("modSummary.description"_msg)));
        column_->addWidget(value(*info.description));
    }

    const AsyncValue<QList<ModVariant>>& variants = container_.read(ModState::modVariants);
    const AsyncValue<EnabledMods>& enabledFile = container_.read(ModState::enabledModsFile);
    // Both values are needed before dependencies can be judged. The flag also guards the
    // dereferences below, and until it is true the dependencies section is left out rather than
    // claiming there are none.
    const bool loaded = variants.hasValue() && enabledFile.hasValue();
    const QList<ModVariant> allVariants = loaded ? *variants.valueOrNull() : QList<ModVariant>();
    const QStringList enabledIds = loaded ? enabledFile.valueOrNull()->enabledMods : QStringList();
    if (loaded) {
        column_->addWidget(heading(appText("modSummary.dependencies"_msg)));
        const AsyncValue<std::optional<QString>>& gameVersion = container_.read(GameFolderChain::starsectorVersion);
        // An unknown game version is passed on as nullopt and does not hold the section back.
        const std::optional<QString> game = gameVersion.hasValue() ? *gameVersion.valueOrNull() : std::nullopt;
        const QList<SummaryDependencyLine> lines = summaryDependencyLines(*shown, allVariants, enabledIds, game);
        if (lines.isEmpty()) column_->addWidget(value(appText("modSummary.none"_msg)));
        for (const SummaryDependencyLine& line : lines) {
            QLabel* label = value(line.text);
            if (line.tint != SummaryLineTint::none) {
                QColor tint = line.tint == SummaryLineTint::error ? summaryErrorOrange : summaryWarningYellow;
                tint.setAlphaF(0.92);
                // Replaces the sheet set by value(), so the tint repeats the 0.92 alpha to match
                // the untinted lines.
                label->setStyleSheet(QStringLiteral("color: %1;").arg(tint.name(QColor::HexArgb)));
            }
            label->setObjectName(QStringLiteral("modSummaryDependency"));
            column_->addWidget(label);
        }
    }

    const QList<ModVariant> dependents =
        loaded ? calculateDependents(*displayed, allVariants, enabledIds) : QList<ModVariant>();
    // The dependents arrive as variants and are grouped into mods before being split into enabled
    // and disabled ones.
    const SplitDependents split = splitDependents(getAsMods(dependents, mods));
    column_->addWidget(heading(appText("modSummary.dependents"_msg)));
    // Looks at enabled dependents only, so a mod with nothing but disabled ones gets this sentence
    // and the disabled list under it.
    if (split.enabled.isEmpty()) {
        column_->addWidget(
            value(appText("modSummary.noDependents"_msg).arg(info.name.value_or(appText("modSummary.noName"_msg)))));
    }
    if (!split.enabled.isEmpty()) column_->addWidget(new DependentsListWidget(split.enabled, mod_.id(), mods, 0.92));
    if (!split.disabled.isEmpty()) {
        QLabel* disabledHeading = heading(appText("modSummary.disabledDependents"_msg));
        // Smaller and lighter than the other headings, and its list is fainter at 0.8, which marks
        // the group as secondary.
        QFont font = disabledHeading->font();
        font.setPixelSize(14);
        font.setWeight(QFont::DemiBold);
        disabledHeading->setFont(font);
        column_->addWidget(disabledHeading);
        column_->addWidget(new DependentsListWidget(split.disabled, mod_.id(), mods, 0.8));
    }
    // Takes up the spare height at the bottom, so a short panel keeps its sections together at the
    // top.
    column_->addStretch(1);
}

#include "moc_mod_summary_panel.cpp"
