/*
 * Builds the mods grid's text, date and icon cells, either as widgets or as painted cells that
 * need no widget. modsGridTextCells registers both kinds by column key; where a column has both,
 * the painter answers first and returns nothing to hand the mod over to the widget builder. The
 * builders run long after registration, so they capture their inputs by value. The version column
 * has its own widget, which measures its pieces once and chooses at each paint what fits its
 * width.
 */
#include "mod_manager/ui/mods_grid_cells.h"

#include "widgets/mod_controls/ui/mod_summary_widget.h"
#include "l10n/app_localizations.h"
#include "mod_manager/mod_data_issues.h"
#include "mod_manager/ui/mod_data_warning_icon.h"
#include "widgets/controls/plain_polish.h"
#include "widgets/mod_controls/ui/mod_pictures.h"
#include "widgets/tooltip/moving_tooltip.h"
#include "widgets/tooltip/text_halyx.h"

#include <QHBoxLayout>
#include <QVBoxLayout>
#include <QPainter>

#include <algorithm>
#include <numeric>

namespace {

// Shared by the name and game version cells, so that a mismatch looks the same in both columns.
const QColor incompatibleColor(0xFF, 0x63, 0x00);
const QColor warningColor(0xFD, 0xD4, 0x18);

TextHalyx* oneLine(const QString& text, std::optional<QColor> color = std::nullopt, QWidget* parent = nullptr) {
    auto* label = new TextHalyx(text, parent);
    label->setMaxLines(1);
    label->setOverflow(Qt::ElideRight);
    label->setTextColor(color);
    return label;
}

// Returns either the bare label or, with a data warning or a user colour, a row around it. Text,
// colour and tooltip come from one variant, the first enabled or else the highest version, so they
// can't disagree within a cell.
QWidget* nameCell(const Mod& mod, const ModsGridTextCellInputs& inputs, QWidget* parent) {
    const std::optional<ModVariant> variant = mod.findFirstEnabledOrHighestVersion();
    const QString name =
        variant && variant->modInfo.name ? *variant->modInfo.name : appText("modsPage.cell.noName"_msg);
    // Stays empty for a perfect match and for a mod without variants; the label then gets no
    // colour of its own.
    std::optional<QColor> color;
    if (variant) {
        switch (compareGameVersions(variant->modInfo.gameVersion, inputs.gameVersion)) {
        case GameCompatibility::incompatible: color = incompatibleColor; break;
        case GameCompatibility::warning: color = warningColor; break;
        case GameCompatibility::perfectMatch: break;
        }
    }
    // The container is part of the condition because the warning icon below dereferences it;
    // without one the check isn't run at all.
    const QList<ModDataIssue> issues = variant && inputs.showDataWarnings && inputs.container != nullptr
                                           ? checkModDataIssues(*variant)
                                           : QList<ModDataIssue>();
    const std::optional<ModMetadata> metadata =
        inputs.metadata ? inputs.metadata->getMergedModMetadata(mod.id()) : std::nullopt;
    const std::optional<QColor> userColor = metadata ? metadata->color : std::nullopt;
    const bool wrapped = !issues.isEmpty() || userColor;
    // Only the outermost widget takes the grid's parent. A wrapped label starts without one and is
    // adopted by the row when its layout takes it.
    TextHalyx* text = oneLine(name, color, wrapped ? nullptr : parent);
    // In a grid row, where no style rule names it.
    skipStylePolish(text);
    QFont font = text->font();
    font.setBold(true);
    text->setFont(font);

    QWidget* cell = text;
    if (wrapped) {
        // A row only where there is more than the text: most rows stay one label.
        cell = new QWidget(parent);
        auto* row = new QHBoxLayout(cell);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(8);
        if (!issues.isEmpty()) {
            // A nameless mod is named by its id here, which tells the user more than the cell's
            // "no name" text.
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
        // The card is built on hover, when the mod passed to this function may be gone, so the
        // variant is copied. The cell is kept as a pointer and its palette read only then, which
        // picks up colours the row was given after the cell was built.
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

QWidget* versionCell(const Mod& mod, QWidget* parent) {
    if (mod.modVariants().isEmpty()) return oneLine(QString(), std::nullopt, parent);
    // Mod versions are plain text: one painted line instead of rich text, cut as a whole.
    auto* line = new ModVersionLine(modVersionCellParts(mod), parent);
    // Taken now and copied into the tooltip's builder, which runs later and can't rely on the mod
    // reference.
    const QList<ModVersionCellPart> lines = modVersionTooltipLines(mod);
    MovingTooltip::framed(line, [lines]() -> QWidget* {
        auto* box = new QWidget;
        auto* column = new QVBoxLayout(box);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(0);
        for (const ModVersionCellPart& entry : lines) {
            TextHalyx* label = oneLine(entry.version);
            if (!entry.isEnabled) {
                QColor dimmed = label->palette().color(QPalette::WindowText);
                dimmed.setAlphaF(0.5f);
                label->setTextColor(dimmed);
            }
            column->addWidget(label);
        }
        return box;
    });
    return line;
}

// Serves the mods whose cell has a tooltip, which a painted text can't carry. The colour rule must
// stay the same as in the gameVersion painter below, or a mismatch would look different depending
// on which of the two draws it.
QWidget* gameVersionCell(const Mod& mod, const std::optional<QString>& gameVersion, QWidget* parent) {
    const ModGameVersionCell cell = modGameVersionCell(mod, gameVersion);
    TextHalyx* text =
        oneLine(cell.text, cell.isMismatch ? std::optional<QColor>(incompatibleColor) : std::nullopt, parent);
    if (cell.tooltip) text->setToolTip(*cell.tooltip);
    return text;
}

// A plain text the row draws itself: no widget, so nothing to build or polish per row.
OxleGridPaintedCell paintedLine(QString text, std::optional<QColor> color = std::nullopt) {
    return {std::move(text), std::nullopt, std::move(color)};
}

// A secondary text: the row's text colour at 80 %.
OxleGridPaintedCell paintedDimmedLine(QString text) {
    OxleGridPaintedCell cell = paintedLine(std::move(text));
    cell.opacity = 0.8;
    return cell;
}

}  // namespace

// Two versions become three pieces: the first version, a separator and the second version.
// Separators count as not enabled, so the search for the enabled piece can't stop at one. The
// accessible name lists every version, however much of the line is cut.
ModVersionLine::ModVersionLine(QList<ModVersionCellPart> parts, QWidget* parent)
    : QWidget(parent), parts_(std::move(parts)) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    // The versions and, dimmed like the versions not enabled, the separators between them.
    for (qsizetype i = 0; i < parts_.size(); ++i) {
        if (i > 0) pieces_.append({QStringLiteral(", "), false});
        pieces_.append(parts_[i]);
    }
    QStringList versions;
    for (const ModVersionCellPart& part : parts_) versions.append(part.version);
    setAccessibleName(versions.join(QStringLiteral(", ")));
}

// The pieces don't change after construction, so the font is what makes the widths stale; the size
// comparison covers the first call, when nothing is measured yet. The returned reference is to the
// cache itself, and a call after a font change rewrites it.
const QList<int>& ModVersionLine::pieceWidths() const {
    // Measured once per font: the size hint and every paint ask for the same pieces.
    if (piecesFont_ != font() || pieceWidths_.size() != pieces_.size()) {
        const QFontMetrics metrics = fontMetrics();
        pieceWidths_.clear();
        for (const ModVersionCellPart& piece : pieces_) pieceWidths_.append(metrics.horizontalAdvance(piece.version));
        piecesFont_ = font();
    }
    return pieceWidths_;
}

// Take versions 20 wide, separators 6 and an ellipsis 8, with the second of three versions
// enabled: 72 in all. Room 72 shows everything. Room 60 holds the 46 up to the enabled version
// plus the ellipsis, so the line keeps its order and ends in an ellipsis after the second
// separator. Room 50 is less than those 54, so only the enabled version and an ellipsis are shown.
QList<ModVersionCellPart> ModVersionLine::shownParts(int room) const {
    const QFontMetrics metrics = fontMetrics();
    const QList<ModVersionCellPart>& pieces = pieces_;
    const QList<int>& widths = pieceWidths();
    const auto widthOf = [&](qsizetype count) {
        int width = 0;
        for (qsizetype i = 0; i < count; ++i) width += widths[i];
        return width;
    };
    if (widthOf(pieces.size()) <= room) return pieces;

    const QString ellipsis(QChar(0x2026));
    const int ellipsisWidth = metrics.horizontalAdvance(ellipsis);
    // The enabled version comes whole: when the versions before it leave it no room, it goes first
    // and the ellipsis says there are more.
    const auto enabled =
        std::find_if(pieces.cbegin(), pieces.cend(), [](const ModVersionCellPart& piece) { return piece.isEnabled; });
    if (enabled != pieces.cend()) {
        const qsizetype through = enabled - pieces.cbegin() + 1;
        // The enabled version is returned whole even if the room is narrower than it alone; the
        // widget's edge then clips it.
        if (widthOf(through) + ellipsisWidth > room) return {*enabled, {ellipsis, false}};
    }
    QList<ModVersionCellPart> shown;
    int used = 0;
    for (qsizetype i = 0; i < pieces.size(); ++i) {
        const ModVersionCellPart& piece = pieces[i];
        const int width = widths[i];
        // Room for the ellipsis is held back at each piece, so that it still fits wherever the
        // line ends. The pieces together exceed the room here, so the loop ends at the cut below
        // and not by running out of pieces.
        if (used + width + ellipsisWidth <= room) {
            shown.append(piece);
            used += width;
            continue;
        }
        const QString cut = metrics.elidedText(piece.version, Qt::ElideRight, room - used);
        // The piece can fit by itself but not with an ellipsis after it: width 20 with 24 left and
        // an ellipsis of 8. It then comes back uncut, and showing it would hide that more versions
        // follow, so the ellipsis replaces it. An empty result means that not even a shortened
        // text fits.
        shown.append({cut.isEmpty() || cut == piece.version ? ellipsis : cut, piece.isEnabled});
        break;
    }
    return shown;
}

QString ModVersionLine::shownText() const {
    QString text;
    for (const ModVersionCellPart& piece : shownParts(width())) text += piece.version;
    return text;
}

QSize ModVersionLine::sizeHint() const {
    const QList<int>& widths = pieceWidths();
    return {std::accumulate(widths.cbegin(), widths.cend(), 0), fontMetrics().height()};
}

// No minimum width, so the column can be made narrower than the text; shownParts does the cutting.
QSize ModVersionLine::minimumSizeHint() const { return {0, fontMetrics().height()}; }

// No style rule names the line, and it draws itself.
bool ModVersionLine::event(QEvent* event) { return takePlainPolish(this, event) || QWidget::event(event); }

void ModVersionLine::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QFontMetrics metrics = fontMetrics();
    const QColor text = palette().color(QPalette::WindowText);
    QColor dimmed = text;
    // Half of the text colour's own alpha, so a row drawn in a translucent colour keeps the
    // contrast between enabled and other versions.
    dimmed.setAlphaF(text.alphaF() * 0.5f);
    // Centres the line: with height 30, font height 16 and ascent 12 the baseline is at 7 + 12 =
    // 19.
    const int baseline = (height() - metrics.height()) / 2 + metrics.ascent();
    // Shown whole, the pieces are those measured already; cut, the last one is new.
    const QList<int>& widths = pieceWidths();
    // Must be the same test as the first one in shownParts. Only when it holds do the shown pieces
    // match the measured widths index by index; a cut line may begin with the enabled version
    // instead.
    const bool whole = std::accumulate(widths.cbegin(), widths.cend(), 0) <= width();
    const QList<ModVersionCellPart> shown = shownParts(width());
    int x = 0;
    for (qsizetype i = 0; i < shown.size(); ++i) {
        const ModVersionCellPart& piece = shown[i];
        painter.setPen(piece.isEnabled ? text : dimmed);
        painter.drawText(x, baseline, piece.version);
        x += whole ? widths[i] : metrics.horizontalAdvance(piece.version);
    }
}

// The keys must match those of the grid's columns. The lambdas keep copies of what they need, so
// the inputs may go after this call, but the container they point to must outlive the cells.
ModsGridCellBuilders modsGridTextCells(const ModsGridTextCellInputs& inputs) {
    ModsGridCellBuilders builders;
    const std::optional<QString> gameVersion = inputs.gameVersion;
    builders.cells.insert(QStringLiteral("name"), [inputs](const Mod& mod, const CellBuilderModifiers& modifiers) {
        return nameCell(mod, inputs, modifiers.parent);
    });
    builders.painters.insert(QStringLiteral("author"), [](const Mod& mod, const CellBuilderModifiers&) {
        return std::optional(paintedDimmedLine(modAuthorCellText(mod)));
    });
    builders.cells.insert(QStringLiteral("version"), [](const Mod& mod, const CellBuilderModifiers& modifiers) {
        return versionCell(mod, modifiers.parent);
    });
    // Painted unless it carries the forced version's tooltip: then the built cell shows it.
    builders.painters.insert(
        QStringLiteral("gameVersion"),
        [gameVersion](const Mod& mod, const CellBuilderModifiers&) -> std::optional<OxleGridPaintedCell> {
            const ModGameVersionCell cell = modGameVersionCell(mod, gameVersion);
            if (cell.tooltip) return std::nullopt;
            return paintedLine(cell.text, cell.isMismatch ? std::optional<QColor>(incompatibleColor) : std::nullopt);
        });
    builders.cells.insert(QStringLiteral("gameVersion"),
                          [gameVersion](const Mod& mod, const CellBuilderModifiers& modifiers) {
                              return gameVersionCell(mod, gameVersion, modifiers.parent);
                          });
    builders.painters.insert(QStringLiteral("loadOrder"),
                             [loadOrder = inputs.loadOrder](const Mod& mod, const CellBuilderModifiers&) {
                                 // Goes by the mod's id in the load numbers copied at
                                 // registration; new numbers need new builders.
                                 return std::optional(paintedLine(loadOrderText(loadOrder, mod.id())));
                             });
    // The three date columns differ only in their key, which each painter keeps as its own string.
    // Each also shares ownership of the metadata, which may be null: the date lookup is then
    // handed a null pointer.
    for (const char* key : {"firstSeen", "lastEnabled", "lastUpdated"}) {
        const QString columnKey = QString::fromLatin1(key);
        builders.painters.insert(
            columnKey, [columnKey, metadata = inputs.metadata](const Mod& mod, const CellBuilderModifiers&) {
                return std::optional(
                    paintedDimmedLine(modsGridDateCellText(modsGridDateMillis(mod, columnKey, metadata.get()))));
            });
    }
    // The two icon cells of a mod that has neither icon show nothing: the row paints them empty
    // instead of building a widget that draws nothing.
    builders.painters.insert(QStringLiteral("icons"),
                             [](const Mod& mod, const CellBuilderModifiers&) -> std::optional<OxleGridPaintedCell> {
                                 // Picks the variant exactly as the icons builder below does. If
                                 // the two differed, a mod could be painted empty although its
                                 // widget would have had an icon to show.
                                 const std::optional<ModVariant> variant = mod.findFirstEnabledOrHighestVersion();
                                 const std::optional<QString> path = variant ? variant->iconFilePath() : std::nullopt;
                                 if (path && !path->isEmpty()) return std::nullopt;
                                 return OxleGridPaintedCell{};
                             });
    builders.painters.insert(QStringLiteral("modIcon"),
                             [](const Mod& mod, const CellBuilderModifiers&) -> std::optional<OxleGridPaintedCell> {
                                 const std::optional<ModVariant> variant = mod.findFirstEnabledOrHighestVersion();
                                 if (variant && ModTypeIcon::iconName(*variant)) return std::nullopt;
                                 return OxleGridPaintedCell{};
                             });
    builders.cells.insert(
        QStringLiteral("icons"), [](const Mod& mod, const CellBuilderModifiers& modifiers) -> QWidget* {
            return ModIcon::fromVariant(mod.findFirstEnabledOrHighestVersion(), 32, std::nullopt, modifiers.parent);
        });
    builders.cells.insert(QStringLiteral("modIcon"),
                          [](const Mod& mod, const CellBuilderModifiers& modifiers) -> QWidget* {
                              const std::optional<ModVariant> variant = mod.findFirstEnabledOrHighestVersion();
                              // ModTypeIcon needs a variant, so a mod without one gets an empty
                              // widget.
                              if (!variant) return new QWidget(modifiers.parent);
                              return new ModTypeIcon(*variant, modifiers.parent);
                          });
    return builders;
}
