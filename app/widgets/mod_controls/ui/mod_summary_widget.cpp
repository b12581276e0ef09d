/*
 * Builds a mod's summary as one column of labels and replaces the whole column whenever something
 * it depends on changes. The constructor listens to the four providers that rebuild() reads, and
 * each change runs rebuild() again from the start. The mod, its compatibility and its colour are
 * fixed at construction; the installed mods, the enabled mods, the version checks and the game
 * version are read afresh each time. body_ holds the current column and is null while the required
 * data is not there, which texts() also relies on.
 */
#include "widgets/mod_controls/ui/mod_summary_widget.h"

#include "dashboard/mod_summary_lines.h"
#include "halyx/state/game_folder_chain.h"
#include "halyx/state/mod_state.h"
#include "l10n/app_localizations.h"
#include "mod_manager/version_checker_notifier.h"
#include "utils/state/provider_container.h"
#include "widgets/controls/control_theme.h"
#include "widgets/tooltip/mod_tooltip_fancy_title_header.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QVBoxLayout>

namespace {

// Both carry full alpha in the top byte, which QColor::fromRgba keeps.
constexpr QRgb summaryWarningYellow = 0xFFFDD418;
constexpr QRgb summaryAlertOrange = 0xFFFC6300;

// Makes one wrapped label. maxLines of 0 means no limit; otherwise the text is cut at its own line
// breaks and the label's height is capped as well.
QLabel* summaryLabel(const QString& text, std::optional<QColor> color = std::nullopt, bool bold = false,
                     int maxLines = 0) {
    auto* label = new QLabel;
    // Names, authors and descriptions come from mods, so any markup in them is shown as written
    // instead of being rendered.
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    QString shown = text;
    if (maxLines > 0) {
        const QStringList lines = text.split(QLatin1Char('\n'));
        // Only line breaks in the text count here: five lines with maxLines 4 become the first
        // four and an ellipsis. A single long line that wraps passes uncut, and the height limit
        // below cuts it off without an ellipsis.
        if (lines.size() > maxLines) shown = lines.mid(0, maxLines).join(QLatin1Char('\n')) + QStringLiteral("…");
        // With a line spacing of 16 and maxLines 4 the limit is 16 * 4 + 2 = 66 pixels.
        label->setMaximumHeight(label->fontMetrics().lineSpacing() * maxLines + 2);
    }
    label->setText(shown);
    if (bold) {
        QFont font = label->font();
        font.setBold(true);
        label->setFont(font);
    }
    if (color) {
        QPalette palette = label->palette();
        palette.setColor(QPalette::WindowText, *color);
        label->setPalette(palette);
    }
    return label;
}

}  // namespace

ModSummaryWidget::ModSummaryWidget(ProviderContainer& container, ModVariant variant, QColor compatibilityColor,
                                   GameCompatibility compatibility, bool showIconTip, QWidget* parent)
    : QWidget(parent), container_(container), variant_(std::move(variant)), compatibilityColor_(compatibilityColor),
      compatibility_(compatibility), showIconTip_(showIconTip) {
    setObjectName(QStringLiteral("modSummary"));
    column_ = new QVBoxLayout(this);
    column_->setContentsMargins(0, 0, 0, 0);
    // These four are the providers that rebuild() reads. If it comes to read another, that one
    // needs a listener here too, or the card goes stale when it changes.
    container_.listen(ModState::modVariants, static_cast<QObject*>(this), [this](const auto&) { rebuild(); });
    container_.listen(ModState::enabledModsFile, static_cast<QObject*>(this), [this](const auto&) { rebuild(); });
    container_.listen(versionCheckResultsProvider, static_cast<QObject*>(this), [this](const auto&) { rebuild(); });
    container_.listen(GameFolderChain::starsectorVersion, static_cast<QObject*>(this),
                      [this](const auto&) { rebuild(); });
    // Shows what is already known without waiting for a first change.
    rebuild();
}

QStringList ModSummaryWidget::texts() const {
    QStringList texts;
    if (!body_) return texts;
    for (const QLabel* label : body_->findChildren<QLabel*>()) {
        // Skips labels without text, such as the one that holds the icon's pixmap or an empty
        // description.
        if (!label->text().isEmpty()) texts.append(label->text());
    }
    return texts;
}

void ModSummaryWidget::rebuild() {
    // Deleted at once, not later, so that the old column has left the layout before the new one is
    // added. The pointer is cleared before the early return below, since texts() and the next
    // rebuild() use it.
    delete body_;
    body_ = nullptr;
    const auto& variants = container_.read(ModState::modVariants);
    const auto& enabledFile = container_.read(ModState::enabledModsFile);
    // The enabled-mods file's first value is a stand-in until the file has been read.
    if (!variants.hasData() || !enabledFile.hasData() ||
        !container_.notifier(ModState::enabledModsFile).hasReadFile()) {
        return;
    }
    const QList<ModVariant>& allVariants = *variants.valueOrNull();
    QStringList enabledIds;
    QSet<QString> installed;
    for (const ModVariant& installedVariant : allVariants) installed.insert(installedVariant.modInfo.id);
    for (const QString& id : enabledFile.valueOrNull()->enabledMods) {
        // Keeps the file's order but drops ids with no installed variant: with a and b enabled and
        // only a installed, the list is just a.
        if (installed.contains(id)) enabledIds.append(id);
    }
    const auto& version = container_.read(GameFolderChain::starsectorVersion);
    // An unknown game version does not hold back the card: its line stays empty and the dependency
    // check is given no version.
    const std::optional<QString> gameVersion = version.hasData() ? *version.valueOrNull() : std::nullopt;

    body_ = new QWidget;
    auto* column = new QVBoxLayout(body_);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);

    // Header: icon, name, id • version.
    auto* titleBox = new QWidget;
    auto* titleRow = new QHBoxLayout(titleBox);
    titleRow->setContentsMargins(0, 0, 0, 0);
    const std::optional<QString> iconPath = variant_.iconFilePath();
    if (iconPath) {
        auto* icon = new QLabel;
        icon->setFixedWidth(40);
        icon->setPixmap(QPixmap(*iconPath).scaledToWidth(40, Qt::SmoothTransformation));
        titleRow->addWidget(icon);
    }
    auto* names = new QVBoxLayout;
    names->addWidget(summaryLabel(modSummaryName(variant_), std::nullopt, true));
    names->addWidget(summaryLabel(modSummaryIdLine(variant_)));
    titleRow->addLayout(names, 1);
    column->addWidget(new ModTooltipFancyTitleHeader(iconPath, titleBox, &container_));

    const QColor primary = controlThemeData(this).colorScheme.primary;
    const auto& checks = container_.read(versionCheckResultsProvider);
    const VersionCheckComparison comparison =
        updateCheck(variant_, checks.valueOrNull() ? std::optional(*checks.valueOrNull()) : std::nullopt);
    // -1 means that the installed version is the older one. Other results add no notice.
    if (comparison.comparisonInt == -1) {
        const QString remote = comparison.remoteVersionString().value_or(QString());
        const QString local =
            variant_.versionCheckerVersion() ? variant_.versionCheckerVersion()->toString() : QString();
        column->addWidget(summaryLabel(appText("dashboard.newVersion"_msg).arg(remote), primary));
        column->addWidget(summaryLabel(appText("dashboard.summaryCurrentVersion"_msg).arg(local), primary));
    }
    // The author's heading is left out with its text, while the description's heading below stays
    // even when there is no description.
    if (variant_.modInfo.author) {
        column->addWidget(summaryLabel(appText("dashboard.author"_msg), std::nullopt, true));
        column->addWidget(summaryLabel(*variant_.modInfo.author, std::nullopt, false, 3));
    }
    column->addWidget(summaryLabel(appText("dashboard.description"_msg), std::nullopt, true));
    column->addWidget(summaryLabel(variant_.modInfo.description.value_or(QString()), std::nullopt, false, 4));
    column->addWidget(summaryLabel(appText("dashboard.requiredGameVersion"_msg), std::nullopt, true));
    column->addWidget(summaryLabel(variant_.modInfo.gameVersion.value_or(QString()), compatibilityColor_));
    // The heading uses the warning yellow (253, 212, 24 is FDD418) at alpha 204 of 255, which is
    // 80 %; the version below it is opaque.
    if (variant_.modInfo.originalGameVersion) {
        column->addWidget(summaryLabel(appText("dashboard.originalGameVersion"_msg),
                                       QColor::fromRgba(qRgba(253, 212, 24, 204)), true));
        column->addWidget(summaryLabel(*variant_.modInfo.originalGameVersion, QColor::fromRgba(summaryWarningYellow)));
    }
    column->addWidget(summaryLabel(appText("dashboard.gameVersion"_msg), std::nullopt, true));
    column->addWidget(summaryLabel(gameVersion.value_or(QString())));
    if (compatibility_ == GameCompatibility::incompatible) {
        column->addWidget(summaryLabel(appText("dashboard.incompatible"_msg), compatibilityColor_));
    }
    const QList<ModSummaryDependencyLine> dependencies =
        modSummaryDependencyLines(variant_, allVariants, enabledIds, gameVersion);
    bool versionWarning = false;
    if (!dependencies.isEmpty()) {
        column->addWidget(summaryLabel(appText("dashboard.requiredMods"_msg), std::nullopt, true));
        for (const ModSummaryDependencyLine& line : dependencies) {
            using Kind = ModDependencySatisfiedState::Kind;
            // States not named below keep the label's normal colour. Yellow marks a version
            // warning or a disabled mod, orange an invalid version or a missing mod.
            std::optional<QColor> color;
            if (line.state == Kind::versionWarning || line.state == Kind::disabled)
                color = QColor::fromRgba(summaryWarningYellow);
            if (line.state == Kind::versionInvalid || line.state == Kind::missing)
                color = QColor::fromRgba(summaryAlertOrange);
            // Remembered across the loop so that the explanation appears once below the list,
            // however many lines have the warning. A disabled mod is yellow too but does not set
            // it.
            versionWarning = versionWarning || line.state == Kind::versionWarning;
            column->addWidget(summaryLabel(line.text, color));
        }
    }
    if (versionWarning) {
        column->addWidget(
            summaryLabel(appText("dashboard.dependencyVersionWarning"_msg), QColor::fromRgba(summaryAlertOrange)));
    }
    if (showIconTip_ && !iconPath) {
        QLabel* tip = summaryLabel(appText("dashboard.iconTip"_msg),
                                   colorWithOpacity(palette().color(QPalette::WindowText), 0.6));
        QFont italic = tip->font();
        italic.setItalic(true);
        tip->setFont(italic);
        column->addWidget(tip);
    }
    // The body has no parent until this call hands it to the widget, so a return added above this
    // line would have to deal with it.
    column_->addWidget(body_);
}

#include "moc_mod_summary_widget.cpp"
