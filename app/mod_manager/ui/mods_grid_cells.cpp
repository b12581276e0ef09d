#include "mod_manager/ui/mods_grid_cells.h"

#include "widgets/mod_controls/ui/mod_summary_widget.h"
#include "l10n/app_localizations.h"
#include "mod_manager/mod_data_issues.h"
#include "mod_manager/ui/mod_data_warning_icon.h"
#include "widgets/mod_controls/ui/mod_pictures.h"
#include "widgets/tooltip/moving_tooltip.h"
#include "widgets/tooltip/text_halyx.h"

#include <QHBoxLayout>
#include <QPainter>

namespace {

const QColor incompatibleColor(0xFF, 0x63, 0x00);
const QColor warningColor(0xFD, 0xD4, 0x18);

TextHalyx* oneLine(const QString& text, std::optional<QColor> color = std::nullopt) {
    auto* label = new TextHalyx(text);
    label->setMaxLines(1);
    label->setOverflow(Qt::ElideRight);
    label->setTextColor(color);
    return label;
}

// A secondary text: the label colour at 80 %.
TextHalyx* dimmedLine(const QString& text) {
    TextHalyx* label = oneLine(text);
    QColor color = label->palette().color(QPalette::WindowText);
    color.setAlphaF(0.8f);
    label->setTextColor(color);
    return label;
}

QWidget* nameCell(const Mod& mod, const ModsGridTextCellInputs& inputs) {
    const std::optional<ModVariant> variant = mod.findFirstEnabledOrHighestVersion();
    const QString name =
        variant && variant->modInfo.name ? *variant->modInfo.name : appText("modsPage.cell.noName"_msg);
    std::optional<QColor> color;
    if (variant) {
        switch (compareGameVersions(variant->modInfo.gameVersion, inputs.gameVersion)) {
        case GameCompatibility::incompatible: color = incompatibleColor; break;
        case GameCompatibility::warning: color = warningColor; break;
        case GameCompatibility::perfectMatch: break;
        }
    }
    TextHalyx* text = oneLine(name, color);
    QFont font = text->font();
    font.setBold(true);
    text->setFont(font);

    const QList<ModDataIssue> issues = variant && inputs.showDataWarnings && inputs.container != nullptr
                                           ? checkModDataIssues(*variant)
                                           : QList<ModDataIssue>();
    const std::optional<ModMetadata> metadata =
        inputs.metadata ? inputs.metadata->getMergedModMetadata(mod.id()) : std::nullopt;
    const std::optional<QColor> userColor = metadata ? metadata->color : std::nullopt;
    QWidget* cell = text;
    if (!issues.isEmpty() || userColor) {
        // A row only where there is more than the text: most rows stay one label.
        cell = new QWidget;
        auto* row = new QHBoxLayout(cell);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(8);
        if (!issues.isEmpty()) {
            const QString shownName = variant && variant->modInfo.name ? *variant->modInfo.name : mod.id();
            row->addWidget(new ModDataWarningIcon(*inputs.container, shownName, issues));
        }
        if (userColor) row->addWidget(new ModColorBar(*userColor));
        row->addWidget(text, 1);
    }
    if (variant && inputs.container) {
        // The dashboard's hover card of the mod, built only when it shows, without the icon tip.
        FramedTooltipOptions options;
        options.container = inputs.container;
        const GameCompatibility compatibility = compareGameVersions(variant->modInfo.gameVersion, inputs.gameVersion);
        ProviderContainer* container = inputs.container;
        MovingTooltip::framed(
            cell,
            [container, variant = *variant, color, compatibility, cell]() -> QWidget* {
                auto* summary = new ModSummaryWidget(*container, variant,
                                                     color.value_or(cell->palette().color(QPalette::WindowText)),
                                                     compatibility, /*showIconTip=*/false);
                summary->setFixedWidth(400);
                return summary;
            },
            options);
    }
    return cell;
}

QWidget* versionCell(const Mod& mod) {
    if (mod.modVariants().isEmpty()) return oneLine(QString());
    // One label with the enabled version in full colour and the rest dimmed would need rich
    // text; mod versions are plain text, so the parts are separate labels.
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    const QList<ModVersionCellPart> parts = modVersionCellParts(mod);
    for (qsizetype i = 0; i < parts.size(); ++i) {
        const QString text = parts[i].version + (i + 1 < parts.size() ? QStringLiteral(", ") : QString());
        TextHalyx* label = oneLine(text);
        if (!parts[i].isEnabled) {
            QColor dimmed = label->palette().color(QPalette::WindowText);
            dimmed.setAlphaF(0.5f);
            label->setTextColor(dimmed);
        }
        layout->addWidget(label);
    }
    layout->addStretch(1);
    return row;
}

QWidget* gameVersionCell(const Mod& mod, const std::optional<QString>& gameVersion) {
    const ModGameVersionCell cell = modGameVersionCell(mod, gameVersion);
    TextHalyx* text = oneLine(cell.text, cell.isMismatch ? std::optional<QColor>(incompatibleColor) : std::nullopt);
    if (cell.tooltip) text->setToolTip(*cell.tooltip);
    return text;
}

}  // namespace

ModsGridCellBuilders modsGridTextCells(const ModsGridTextCellInputs& inputs) {
    ModsGridCellBuilders builders;
    const std::optional<QString> gameVersion = inputs.gameVersion;
    builders.cells.insert(QStringLiteral("name"),
                          [inputs](const Mod& mod, const CellBuilderModifiers&) { return nameCell(mod, inputs); });
    builders.cells.insert(QStringLiteral("author"), [](const Mod& mod, const CellBuilderModifiers&) -> QWidget* {
        return dimmedLine(modAuthorCellText(mod));
    });
    builders.cells.insert(QStringLiteral("version"),
                          [](const Mod& mod, const CellBuilderModifiers&) { return versionCell(mod); });
    builders.cells.insert(QStringLiteral("gameVersion"), [gameVersion](const Mod& mod, const CellBuilderModifiers&) {
        return gameVersionCell(mod, gameVersion);
    });
    builders.cells.insert(QStringLiteral("loadOrder"),
                          [loadOrder = inputs.loadOrder](const Mod& mod, const CellBuilderModifiers&) -> QWidget* {
                              return oneLine(loadOrderText(loadOrder, mod.id()));
                          });
    for (const char* key : {"firstSeen", "lastEnabled", "lastUpdated"}) {
        const QString columnKey = QString::fromLatin1(key);
        builders.cells.insert(
            columnKey,
            [columnKey, metadata = inputs.metadata](const Mod& mod, const CellBuilderModifiers&) -> QWidget* {
                return dimmedLine(modsGridDateCellText(modsGridDateMillis(mod, columnKey, metadata.get())));
            });
    }
    builders.cells.insert(QStringLiteral("icons"), [](const Mod& mod, const CellBuilderModifiers&) -> QWidget* {
        return ModIcon::fromVariant(mod.findFirstEnabledOrHighestVersion(), 32);
    });
    builders.cells.insert(QStringLiteral("modIcon"), [](const Mod& mod, const CellBuilderModifiers&) -> QWidget* {
        const std::optional<ModVariant> variant = mod.findFirstEnabledOrHighestVersion();
        if (!variant) return new QWidget;
        return new ModTypeIcon(*variant);
    });
    return builders;
}
