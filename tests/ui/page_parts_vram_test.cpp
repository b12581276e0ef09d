/*
 * Follows the mod context menu's VRAM entry all the way to the estimator. The test puts one
 * enabled mod with one image on disk, takes the start callback from the outside parts, builds the
 * menu with it and selects the entry. The outcome is read from the estimator's state in the
 * container, so the menu only triggers the scan.
 */
#include "ui/page_parts.h"

#include "halyx/app_state.h"
#include "halyx/state/mod_state.h"
#include "mod_manager/ui/mod_context_menu.h"
#include "mod_manager/ui/mod_menus_test_support.h"
#include "mod_manager/ui/mods_grid_page_hooks.h"
#include "utils/store/generic_settings_manager.h"
#include "vram_estimator/vram_estimator_state.h"

#include <gtest/gtest.h>

namespace {

class PagePartsVramTest : public ModManagerWindowFixture {
protected:
    void TearDown() override {
        // Settings writes may still be queued here, so they finish before the base fixture tears
        // down.
        waitForTask(GenericAsyncSettingsManagerBase::flushAllPendingWrites());
        ModManagerWindowFixture::TearDown();
    }
};

// Searches only the given level of entries. Entries that are not a MenuItem fail the cast and are
// skipped, and the first matching label wins.
MenuItem* vramMenuItem(const ContextMenuEntries& entries, const QString& label) {
    for (const auto& entry : entries) {
        auto* item = dynamic_cast<MenuItem*>(entry.get());
        if (item && item->label == label) return item;
    }
    return nullptr;
}

TEST_F(PagePartsVramTest, TheModMenuEstimatesTheVramOfThatVariantThroughTheEstimator) {
    addVariant(QStringLiteral("Solo"), QStringLiteral("mod_info.json"),
               R"({"id": "solo", "name": "Solo", "version": "3.0", "gameVersion": "0.98a"})");
    // A 64 x 64 PNG's header.
    QByteArray png = QByteArray::fromHex("89504E470D0A1A0A0000000D494844520000004000000040080600000000000000");
    QDir().mkpath(mods + QStringLiteral("/Solo/graphics"));
    QFile image(mods + QStringLiteral("/Solo/graphics/a.png"));
    ASSERT_TRUE(image.open(QIODevice::WriteOnly));
    image.write(png);
    // Closing flushes the bytes to disk before the scan can read them.
    image.close();
    writeEnabledMods({QStringLiteral("solo")});
    start();

    const ModsPageOutsideParts parts = modsPageOutsideParts(*container);
    ASSERT_TRUE(parts.startVramEstimate);
    const QList<Mod> all = container->read(ModState::mods);
    ASSERT_EQ(all.size(), 1);
    const ContextMenu menu = buildModContextMenu(all.first(), modMenuContextFor(*container, window.get(), parts));
    MenuItem* estimate = vramMenuItem(menu.entries, QStringLiteral("Estimate VRAM Usage"));
    ASSERT_NE(estimate, nullptr);
    estimate->onSelected();

    const QString zuliId = all.first().modVariants().first().zuliId();
    // The state may have no value yet, hence the null checks. A finished scan counts only once it
    // holds this variant's id, which lets the lines below dereference the value without checking
    // again.
    ASSERT_TRUE(runUntil(
        [&] {
            const auto& state = container->read(AppState::vramEstimatorProvider);
            return state.valueOrNull() && !state.valueOrNull()->isScanning &&
                   state.valueOrNull()->modVramInfo.contains(zuliId);
        },
        std::chrono::seconds(60)));
    const auto scanned = container->read(AppState::vramEstimatorProvider).valueOrNull()->modVramInfo.value(zuliId);
    // Nothing names the image: the referenced selector (the default) counts it apart.
    EXPECT_EQ(scanned->bytesNotIncludingGraphicsLib(), 0);
    EXPECT_EQ(scanned->unreferencedBytesNotIncludingGraphicsLib(), textureBytesUsed(64, 64, ImageType::texture));
    EXPECT_TRUE(scanned->isEnabled);
}

}  // namespace
