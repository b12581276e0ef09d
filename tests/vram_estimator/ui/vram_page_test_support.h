/*
 * Carries page tests from hand-written mods on disk to a known estimator state. A test adds its
 * mods, calls the inherited start(), and then either reads the state with loadedState() or
 * replaces it through feed(), often with results built by scanOf(). Both wait for the provider to
 * load, so they need a started container. Teardown removes dialogs and lets background work end
 * before the base fixture is torn down.
 */
#pragma once

// The VRAM page's fixture: hand-made mods in a temp game folder, a window, and the estimator's
// published state set directly, as a run would publish it.

#include "halyx/app_state.h"
#include "mod_manager/ui/mod_menus_test_support.h"
#include "utils/store/generic_settings_manager.h"
#include "vram_estimator/vram_estimator_state.h"
#include "vram_estimator/vram_page_fixtures.h"

#include <QApplication>
#include <QLabel>

class VramPageFixture : public ModManagerWindowFixture {
protected:
    void TearDown() override {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            // The window stays because the fixture's own pointer holds it; deleting it here would
            // free it twice.
            if (widget != window.get() && widget->inherits("QDialog")) delete widget;
        }
        // The container is used only if the test called start(). The run has to end before the
        // flush, or it could queue further writes after it.
        if (started) {
            runUntil([this] { return !estimator().isRunning(); }, std::chrono::seconds(20));
            waitForTask(GenericAsyncSettingsManagerBase::flushAllPendingWrites());
        }
        ModManagerWindowFixture::TearDown();
    }
    VramEstimatorNotifier& estimator() { return container->notifier(AppState::vramEstimatorProvider); }
    // Waiting for the future first is what lets the optional be dereferenced.
    VramEstimatorManagerState loadedState() {
        waitForTask(container->future(AppState::vramEstimatorProvider));
        return *container->read(AppState::vramEstimatorProvider).valueOrNull();
    }
    // Waits for the load, so the change is not applied ahead of it, then edits a copy of the
    // current state and blocks until the update is done.
    void feed(const std::function<void(VramEstimatorManagerState&)>& change) {
        loadedState();
        waitForTask(estimator().updateState([change](const VramEstimatorManagerState& current) {
            VramEstimatorManagerState next = current;
            change(next);
            return next;
        }));
    }
    // A scan of the installed variant as the estimator would keep it.
    std::shared_ptr<const VramMod> scanOf(const QString& id, const QString& version, int images,
                                          std::optional<QList<FixtureImage>> unreferenced = std::nullopt) {
        // The variant must have been added under this id and version, as its folder becomes the
        // prefix of each image path.
        const ModVariant variant = variantOf(id, version);
        QList<ModImageRow> rows;
        for (const FixtureImage& image : fixtureImages(images)) {
            rows.append({.filePath = variant.modFolder + QLatin1Char('/') + image.path,
                         .textureHeight = image.height,
                         .textureWidth = image.width,
                         .bitsInAllChannelsSum = 32});
        }
        // Leaving the argument out gives no table at all, while an empty list still gives a table,
        // one without rows.
        std::optional<ModImageTable> unreferencedTable;
        if (unreferenced) unreferencedTable = fixtureTable(variant.modFolder, *unreferenced);
        return std::make_shared<const VramMod>(VramCheckerMod{variant.modInfo, variant.modFolder}, true,
                                               ModImageTable::fromRows(rows), std::nullopt, unreferencedTable,
                                               QDateTime::currentDateTimeUtc());
    }
    void addHandMod(const QString& id, const QString& version, bool enabled = true, const QString& name = {}) {
        // The display name is swapped by replacing exact text, so the spacing must match what
        // modInfo() writes; otherwise the name silently stays as it was.
        QByteArray info = modInfo(id, version);
        if (!name.isEmpty())
            info.replace(QStringLiteral("\"name\": \"%1\"").arg(id).toUtf8(),
                         QStringLiteral("\"name\": \"%1\"").arg(name).toUtf8());
        addVariant(id + QLatin1Char('-') + version,
                   enabled ? QStringLiteral("mod_info.json") : QStringLiteral("mod_info.json.disabled"), info);
    }
    // Whether any shown label reads `text`.
    static bool labelShown(const QString& text) {
        // Searches the widgets of all windows, so text in an open dialog is found too. The match
        // is on the whole text, not a part of it.
        for (QWidget* widget : QApplication::allWidgets()) {
            auto* label = qobject_cast<QLabel*>(widget);
            if (label && label->isVisible() && label->text() == text) return true;
        }
        return false;
    }
};
