/*
 * Builds a small column of a title, a note and a table of one mod's heaviest images, with the
 * graphics settings passed on to the choice of images.
 */
#include "vram_estimator/ui/vram_top_files.h"

#include "l10n/app_localizations.h"
#include "vram_estimator/ui/vram_ui_support.h"
#include "vram_estimator/vram_page_model.h"

#include <QVBoxLayout>

// The block is returned without a parent, so the caller must give it one or delete it. Its layout
// makes the labels children of the block.
QWidget* buildVramTopFilesTableWidget(const VramMod& mod, const std::optional<GraphicsLibConfig>& config) {
    auto* block = new QWidget;
    block->setObjectName(QStringLiteral("vramTopFiles"));
    auto* column = new QVBoxLayout(block);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    column->addWidget(
        vramLabel(appText("vramPage.topFilesTitle"_msg), {.role = TextStyleRole::labelLarge, .weight = 500}));
    column->addWidget(vramLabel(appText("vramPage.topFilesNote"_msg), {.role = TextStyleRole::labelMedium}));
    QLabel* table = vramLabel(heaviestImagesTable(mod.topImagesByBytesUsed(config)),
                              {.role = TextStyleRole::bodyMedium, .monospace = true, .pointSize = 14});
    table->setObjectName(QStringLiteral("vramTopFilesTable"));
    column->addWidget(table);
    return block;
}
