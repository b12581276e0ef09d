// The VRAM estimator page after a real scan of copies of real mods: as bars, as a pie, or with
// the first mod's breakdown open; optionally saved as a PNG, then the gallery ends.

#include "gallery_sections.h"

#include "halyx/app_state.h"
#include "halyx/settings/app_settings_notifier.h"
#include "halyx/state/mod_state.h"
#include "halyx/state/mod_variants_notifier.h"
#include "vram_estimator/ui/vram_bar_chart.h"
#include "vram_estimator/ui/vram_estimator_page.h"
#include "vram_estimator/ui/vram_mod_breakdown_dialog.h"
#include "vram_estimator/vram_estimator_state.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// Folders are created only on the way to a file, so empty ones are not copied. QFile::copy never
// overwrites, so a target that already exists keeps its content.
void copyFolder(const QString& from, const QString& to) {
    QDirIterator files(from, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QString file = files.next();
        const QString target = to + QLatin1Char('/') + QDir(from).relativeFilePath(file);
        QDir().mkpath(QFileInfo(target).path());
        QFile::copy(file, target);
    }
}

}  // namespace

// The request is "mode,fixtures,save", for instance "pie,/tmp/mods,/tmp/page.png". Missing parts
// read as empty strings, and neither path may contain a comma, since the split would cut it. A
// mode other than "pie" or "breakdown" leaves the page in the view it opens with.
int runVramPagePreview(QApplication& app, ProviderContainer& container, const QString& request) {
    const QStringList parts = request.split(QLatin1Char(','));
    const QString mode = parts.value(0);
    const QString fixtures = parts.value(1);
    const QString save = parts.value(2);
    for (const QString& name : QDir(fixtures).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        copyFolder(fixtures + QLatin1Char('/') + name, galleryModsFolder() + QLatin1Char('/') + name);
    }
    container.notifier(appSettings).update([](const Settings& settings) {
        Settings changed = settings;
        changed.vramEstimatorSelectorId = VramSelectorId::folderScan;
        return changed;
    });
    // Comes after the copying, so that the reload finds the fixture mods in the gallery's folder.
    container.notifier(ModState::modVariants).reloadModVariantsFromFolders(std::nullopt);

    QWidget window;
    window.setWindowTitle(QStringLiteral("Halyx widget gallery"));
    auto* layout = new QVBoxLayout(&window);
    // 4 GiB, or 4294967296 bytes. Starting from 4.0 keeps the product in floating point; as int it
    // would overflow.
    auto* page = new VramEstimatorPage(container, nullptr, GPUInfo{.freeVRAM = 4.0 * 1024 * 1024 * 1024});
    layout->addWidget(page);
    window.resize(1280, 860);
    window.show();

    // Scan once the mods are listed, then show the chosen view when the run has ended.
    auto* poll = new QTimer(&window);
    poll->setInterval(100);
    // Phase 0 waits for the mods, 1 for the scan to end, 2 for the picture, and 3 does nothing
    // more. The lambda holds this and the other locals by reference, which works because exec()
    // below keeps the function running.
    int phase = 0;
    QObject::connect(poll, &QTimer::timeout, &window, [&] {
        const VramEstimatorManagerState* state = container.read(AppState::vramEstimatorProvider).valueOrNull();
        if (state == nullptr) return;
        // Both this step and the next wait for at least four mods. With three the phase stays 0
        // and nothing is scanned or saved.
        if (phase == 0 && container.read(ModState::mods).size() >= 4) {
            // Set before the scan is started, so that no later tick starts a second one.
            phase = 1;
            auto running = container.notifier(AppState::vramEstimatorProvider).scanUnscanned();
            Q_UNUSED(running);
        } else if (phase == 1 && !state->isScanning &&
                   !container.notifier(AppState::vramEstimatorProvider).isRunning() && state->modVramInfo.size() >= 4) {
            phase = 2;
            if (mode == QStringLiteral("pie")) {
                // Index 1 is the second button found in the selector; value() gives null if there
                // is none, and the click is then skipped.
                if (auto* button = page->chartSelector()->findChildren<QAbstractButton*>().value(1)) button->click();
            } else if (mode == QStringLiteral("breakdown") && !page->modsToShow().isEmpty()) {
                auto* dialog = VramModBreakdownDialog::show(container, page, page->modsToShow().first());
                dialog->resize(1000, 760);
            }
        } else if (phase == 2) {
            // Reached a tick after the view was chosen at the earliest, since each tick takes one
            // branch. Moving on to 3 first keeps the following ticks from queueing more pictures.
            phase = 3;
            if (save.isEmpty()) return;
            // Gives the chosen view 800 ms to settle before it is grabbed.
            QTimer::singleShot(800, &window, [&window, save, mode] {
                QWidget* shot = &window;
                if (mode == QStringLiteral("breakdown")) {
                    // A dialog is a window of its own and is not part of a grab of the main
                    // window, so it is looked up by object name. If none is visible, the main
                    // window is saved instead.
                    for (QWidget* top : QApplication::topLevelWidgets()) {
                        if (top->objectName() == QStringLiteral("vramBreakdownDialog") && top->isVisible()) shot = top;
                    }
                }
                shot->grab().save(save);
                QApplication::quit();
            });
        }
    });
    poll->start();
    return app.exec();
}
