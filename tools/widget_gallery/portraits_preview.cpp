// The portraits page over copies of real mods in the gallery's made-up game: in viewer mode the
// whole list; in replacer mode one original replaced and both panes searched, so the stacked
// card, the pool and the divider show. With a file name the window is saved there once the
// thumbnails are in, and the gallery quits.

#include "gallery_sections.h"

#include "portraits/portrait_replacements.h"
#include "portraits/portraits_notifier.h"
#include "portraits/portraits_page_controller.h"
#include "portraits/ui/portraits_grid_view.h"
#include "portraits/ui/portraits_page.h"
#include "utils/state/provider_container.h"

#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QTimer>

namespace {

// Compares the relative path exactly and returns a copy of the first match. The result is empty
// when no image has that path, so the caller has to check it.
std::optional<Portrait> galleryPortrait(ProviderContainer& container, const QString& relativePath) {
    for (const PortraitEntry& entry : container.notifier(portraitsPageControllerProvider).getAllImages()) {
        if (entry.image.relativePath == relativePath) return entry.image;
    }
    return std::nullopt;
}

}  // namespace

// Copies the two mods before the page is created, so that its scan can find them. Everything after
// that happens in the timer, which moves on only when the page is ready.
QWidget* buildPortraitsPagePreview(const GalleryOptions& options, const QString& mode, const QString& fixtureMods,
                                   const QString& saveTo) {
    for (const QString& name : {QStringLiteral("VIC"), QStringLiteral("Nexerelin")})
        copyGalleryTree(fixtureMods + QLatin1Char('/') + name, galleryModsFolder() + QLatin1Char('/') + name);
    ProviderContainer& container = *options.container;
    auto* page = new PortraitsPage(container);
    const bool replacer = mode == QLatin1String("replacer");
    auto* poll = new QTimer(page);
    poll->setInterval(100);
    QPointer<PortraitsPage> guard(page);
    // Shared, because a lambda that captured a plain int by value could not change it. 0 means the
    // page is not set up yet, 1 that it is, and higher values count the ticks on which all checks
    // passed.
    auto staged = std::make_shared<int>(0);
    QObject::connect(poll, &QTimer::timeout, page, [guard, &container, replacer, saveTo, poll, staged] {
        if (!guard) return;
        const auto& list = container.read(AppState::portraits);
        // The setup below looks portraits up in the list, so it waits for a value and for the scan
        // to end.
        if (!list.hasValue() || container.notifier(AppState::portraits).isScanning()) return;
        PortraitsPageController& controller = container.notifier(portraitsPageControllerProvider);
        // The first ready tick only does the setup and returns, which gives the page time to react
        // before its cards are examined.
        if (*staged == 0) {
            *staged = 1;
            if (replacer) {
                const auto dude = galleryPortrait(container, QStringLiteral("graphics/portraits/vic_dude1.jpg"));
                const auto argent =
                    galleryPortrait(container, QStringLiteral("graphics/exerelin/portraits/argent_v3.png"));
                // Skipped unless both portraits were found, as each optional is dereferenced here.
                if (dude && argent) container.notifier(portraitReplacementsManager).saveReplacement(*dude, *argent);
                controller.setMode(PortraitsMode::replacer);
                controller.updateSearchQuery(FilterPane::left, QStringLiteral("graphics/portraits/vic_"));
                controller.updateSearchQuery(FilterPane::right, QStringLiteral("portraits/argent"));
            }
            return;
        }
        // The thumbnails in view decoded.
        PortraitsGridView* grid = guard->grid(replacer ? FilterPane::left : FilterPane::main);
        // Looks at no more than 12 cards and ignores those scrolled out of view; one visible card
        // still without its image puts everything off to the next tick.
        for (int i = 0; i < std::min(grid->cardCount(), 12); ++i) {
            PortraitImageWidget* card = grid->card(i);
            if (card && !card->visibleRegion().isEmpty() && !card->paintedImages()) return;
        }
        // Waits until the replacement saved above has reached the controller's state.
        if (replacer && container.read(portraitsPageControllerProvider).replacements.isEmpty()) return;
        // Counts from 1 to 8, so the seventh passing tick gets through, at least 0.6 seconds after
        // the first one. A failing tick in between does not reset the count.
        if (++*staged < 8) return;
        poll->stop();
        // Without a file name the window stays open for use by hand.
        if (saveTo.isEmpty()) return;
        guard->window()->grab().save(saveTo);
        QApplication::quit();
    });
    poll->start();
    return page;
}
