#include "mod_manager/ui/mods_grid_cells.h"

#include "l10n/app_localizations.h"
#include "widgets/mod_controls/ui/mod_pictures.h"
#include "widgets/tooltip/text_halyx.h"

#include <QHBoxLayout>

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

QWidget* nameCell(const Mod& mod, const std::optional<QString>& gameVersion) {
    const std::optional<ModVariant> variant = mod.findFirstEnabledOrHighestVersion();
    const QString name = variant && variant->modInfo.name ? *variant->modInfo.name : appText("modsPage.cell.noName"_msg);
    std::optional<QColor> color;
    if (variant) {
        switch (compareGameVersions(variant->modInfo.gameVersion, gameVersion)) {
        case GameCompatibility::incompatible: color = incompatibleColor; break;
        case GameCompatibility::warning: color = warningColor; break;
        case GameCompatibility::perfectMatch: break;
        }
    }
    TextHalyx* text = oneLine(name, color);
    QFont font = text->font();
    font.setBold(true);
    text->setFont(font);
    return text;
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

ModsGridCellBuilders modsGridTextCells(const std::optional<QString>& gameVersion, QHash<QString, int> loadOrder) {
    ModsGridCellBuilders builders;
    builders.cells.insert(QStringLiteral("name"), [gameVersion](const Mod& mod, const CellBuilderModifiers&) {
        return nameCell(mod, gameVersion);
    });
    builders.cells.insert(QStringLiteral("author"), [](const Mod& mod, const CellBuilderModifiers&) -> QWidget* {
        return oneLine(modAuthorCellText(mod));
    });
    builders.cells.insert(QStringLiteral("version"),
                          [](const Mod& mod, const CellBuilderModifiers&) { return versionCell(mod); });
    builders.cells.insert(QStringLiteral("gameVersion"), [gameVersion](const Mod& mod, const CellBuilderModifiers&) {
        return gameVersionCell(mod, gameVersion);
    });
    builders.cells.insert(QStringLiteral("loadOrder"),
                          [loadOrder = std::move(loadOrder)](const Mod& mod, const CellBuilderModifiers&) -> QWidget* {
                              return oneLine(loadOrderText(loadOrder, mod.id()));
                          });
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
