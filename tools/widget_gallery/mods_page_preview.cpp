// The mods page as the shell shows it, over a made-up game of a dozen mods in the gallery's
// own game folder: icons, a mod in two versions, a favourite, a mod colour, a data warning, a
// missing dependency, a mod for another game version and a few categories. No mod names a
// remote version file, so nothing is fetched.

#include "gallery_sections.h"

#include "halyx/settings/app_settings_notifier.h"
#include "halyx/state/mod_metadata_store.h"
#include "halyx/state/mod_state.h"
#include "mod_manager/homebrew_grid/oxle_grid_state.h"
#include "mod_manager/ui/mods_grid_page.h"
#include "ui/page_parts.h"
#include "mod_tag_manager/category_manager.h"
#include "utils/state/provider_container.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QTimer>

#include <qcoro/qcorotask.h>

namespace {

// Creates the missing parent folders first, because QFile creates a file but not the directories
// above it. WriteOnly truncates, so a second gallery run replaces the earlier content instead of
// adding to it. A file that can't be opened is skipped without a message.
void writeModsPreviewFile(const QString& path, const QByteArray& content) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (file.open(QIODevice::WriteOnly)) file.write(content);
}

// One row of the table below, holding what ends up on disk for one mod folder. The strings are
// read as Latin-1 and pasted into JSON without escaping, so they must not contain quotes or
// backslashes.
struct PreviewMod {
    const char* folder;
    const char* id;
    const char* name;
    const char* author;
    const char* version;
    const char* gameVersion;
    // Decides only whether the id goes into enabled_mods.json; the mod's own files are the same
    // either way.
    bool enabled;
    // Read with its alpha byte, so a visible icon needs the leading FF.
    QRgb iconColor;  // 0: no icon
    // Raw JSON, pasted in unquoted, so it must be a complete array even when there is nothing to
    // depend on.
    const char* dependencies = "[]";
    const char* checkerVersion = nullptr;  // a version file saying another version
    bool disabledCopy = false;             // installed but switched off (a second version)
    // Built-in categories by id, so they are found in either language.
    const char* categories[2] = {nullptr, nullptr};
};

// The two rows with the id "abg" make one mod with two versions; the second gets no categories and
// does not enable the mod, as both go by id and come from the first row. Dustwake asks for
// "flux_core", which no row provides, and is the one row whose game version differs from the one
// set in buildModsPagePreview.
const PreviewMod previewMods[] = {
    {"AlphaBetaGamma", "abg", "Alpha Beta Gamma", "Orin Vale", "1.3", "0.98a-RC8", true, 0xFF2E7D32, "[]", nullptr, false,
     {"cat-faction", "cat-ship-pack"}},
    {"AlphaBetaGamma-1.2", "abg", "Alpha Beta Gamma", "Orin Vale", "1.2", "0.98a-RC8", false, 0xFF2E7D32, "[]", nullptr, true,
     {nullptr, nullptr}},
    {"Lanterns", "lanterns", "Lanterns of the Abyss", "orin vale", "0.4.1", "0.98a-RC8", true, 0xFF1565C0, "[]", "0.5.0",
     false, {"cat-graphics", nullptr}},
    {"Keel", "keel", "Keel Library", "Kestrel Works", "2.1", "0.98a-RC8", true, 0xFF6A1B9A, "[]", nullptr, false,
     {"cat-library", nullptr}},
    {"KeelTools", "keeltools", "Keel Tools", "Kestrel Works", "1.0", "0.98a-RC8", true, 0, R"([{"id": "keel"}])",
     nullptr, false, {"cat-utility", nullptr}},
    {"Dustwake", "dustwake", "Dustwake Armada", "Tamsin Rook", "0.9", "0.97a-RC11", false, 0xFFEF6C00,
     R"([{"id": "keel"}, {"id": "flux_core", "name": "Flux Core"}])", nullptr, false, {"cat-faction", nullptr}},
    {"Quietus", "quietus", "Quietus Audio", "Tamsin Rook", "1.1", "0.98a-RC8", false, 0, "[]", nullptr, false,
     {"cat-audio", nullptr}},
    {"Harbor", "harbor", "Harbor Colonies", "Brannoch", "3.0.2", "0.98a-RC8", true, 0xFFAD1457, "[]", nullptr, false,
     {"cat-colonies", nullptr}},
    {"Starlit", "starlit", "Starlit Portraits", "Brannoch", "1.0", "0.98a-RC8", false, 0xFFF9A825, "[]", nullptr, false,
     {"cat-portrait-pack", "cat-graphics"}},
    {"Wayfarer", "wayfarer", "Wayfarer Exploration", "Mirelle & Sons", "0.7", "0.98a-RC8", true, 0, "[]", nullptr, false,
     {"cat-exploration", nullptr}},
    {"Tallyman", "tallyman", "Tallyman QoL", "Juno Hask", "1.4", "0.98a-RC8", true, 0xFF00838F, "[]", nullptr, false,
     {"cat-qol", nullptr}},
};

// The multi-argument arg() fills all six places in one pass, so a percent sign and digit inside a
// value would not be taken for another placeholder. %6 stands without quotes because it receives a
// whole JSON array.
QByteArray previewModInfo(const PreviewMod& mod) {
    return QStringLiteral(R"({"id": "%1", "name": "%2", "author": "%3", "version": "%4", "gameVersion": "%5",
  "description": "A made-up mod for the gallery.", "dependencies": %6})")
        .arg(QLatin1String(mod.id), QLatin1String(mod.name), QLatin1String(mod.author), QLatin1String(mod.version),
             QLatin1String(mod.gameVersion), QLatin1String(mod.dependencies))
        .toUtf8();
}

// Turns the table into a mods folder: an info file for each row, an icon and version files where
// the row asks for them, and at the end one enabled_mods.json collected along the way.
void writePreviewGame() {
    const QString mods = galleryModsFolder();
    QStringList enabled;
    for (const PreviewMod& mod : previewMods) {
        const QString folder = mods + QLatin1Char('/') + QLatin1String(mod.folder);
        // A switched-off copy differs by its file name alone; the JSON inside has the same form as
        // that of the other rows.
        writeModsPreviewFile(folder + (mod.disabledCopy ? QStringLiteral("/mod_info.json.disabled")
                                                        : QStringLiteral("/mod_info.json")),
                             previewModInfo(mod));
        if (mod.iconColor != 0) {
            QImage icon(48, 48, QImage::Format_ARGB32);
            icon.fill(QColor::fromRgba(mod.iconColor));
            QPainter painter(&icon);
            painter.setRenderHint(QPainter::Antialiasing);
            painter.setBrush(QColor(0xFFFDD418));
            painter.setPen(Qt::NoPen);
            // A 24 pixel disc starting at 12 leaves 12 pixels on each side of the 48 pixel icon,
            // so it sits in the centre.
            painter.drawEllipse(QRect(12, 12, 24, 24));
            painter.end();
            icon.save(folder + QStringLiteral("/icon.png"));
        }
        if (mod.checkerVersion) {
            // "0.5.0" becomes the parts 0, 5 and 0, which go into the JSON below as bare numbers.
            // The version needs all three parts: value() gives an empty string for an absent one,
            // and "patch": with nothing after it is not valid JSON.
            const QStringList parts = QString::fromLatin1(mod.checkerVersion).split(QLatin1Char('.'));
            // The second line of this CSV is the name of the file written next, so the two names
            // must change together.
            writeModsPreviewFile(folder + QStringLiteral("/data/config/version/version_files.csv"),
                                 "version file\nmod.version\n");
            writeModsPreviewFile(folder + QStringLiteral("/mod.version"),
                                 QStringLiteral(R"({"modName": "%1", "modVersion": {"major": %2, "minor": %3, "patch": %4}})")
                                     .arg(QLatin1String(mod.name), parts.value(0), parts.value(1), parts.value(2))
                                     .toUtf8());
        }
        // The list holds mod ids, not folders, so the check keeps an id from appearing twice if
        // two versions of a mod were both marked enabled.
        if (mod.enabled && !enabled.contains(QLatin1String(mod.id))) enabled.append(QLatin1String(mod.id));
    }
    // Quoting each id before joining gives a valid array for any length, including an empty one:
    // "abg" and "lanterns" become ["abg", "lanterns"].
    QStringList quoted;
    for (const QString& id : enabled) quoted.append(QLatin1Char('"') + id + QLatin1Char('"'));
    writeModsPreviewFile(mods + QStringLiteral("/enabled_mods.json"),
                         ("{\"enabledMods\": [" + quoted.join(QStringLiteral(", ")) + "]}").toUtf8());
}

// Categories, a favourite and a colour, once the stores have loaded.
QCoro::Task<> fillPreviewStores(ProviderContainer& container) {
    // Waits for the store to load before its notifier is used, so the additions go on top of
    // loaded data. The container is held by reference across the waits and must outlive this
    // coroutine.
    auto categoriesLoaded = container.future(categoryManagerProvider);
    co_await categoriesLoaded;
    auto& categories = container.notifier(categoryManagerProvider);
    for (const PreviewMod& mod : previewMods) {
        // The second version has the same id as a row already handled, and categories are attached
        // to the id.
        if (mod.disabledCopy) continue;
        for (const char* name : mod.categories) {
            if (name == nullptr) continue;
            const QString id = QString::fromLatin1(name);
            // Each addition is awaited before the next one starts, so no two of them are under way
            // at once.
            auto adding = categories.addCategoryToMod(QString::fromLatin1(mod.id), id, false);
            co_await adding;
        }
    }
    auto metadataLoaded = container.future(ModState::modsMetadata);
    co_await metadataLoaded;
    auto& metadata = container.notifier(ModState::modsMetadata);
    // The callback copies the current metadata and changes one field, so whatever else is stored
    // for the mod is kept. The id must match a row of previewMods.
    auto favourite = metadata.updateModUserMetadata(QStringLiteral("harbor"), [](const ModMetadata& current) {
        ModMetadata changed = current;
        changed.isFavorited = true;
        return changed;
    });
    co_await favourite;
    auto colour = metadata.updateModUserMetadata(QStringLiteral("keel"), [](const ModMetadata& current) {
        ModMetadata changed = current;
        changed.color = QColor(0xFF26A69A);
        return changed;
    });
    co_await colour;
}

}  // namespace

// The game folder is written before the settings change and before the page exists, so whatever
// reads the mods finds complete files. The grouping key is stored in the grid state rather than
// passed to the page.
QWidget* buildModsPagePreview(const GalleryOptions& options, const QString& grouping, bool openSidePanel) {
    writePreviewGame();
    ProviderContainer& container = *options.container;
    auto settingUp = container.notifier(appSettings).update([grouping](const Settings& settings) {
        Settings changed = settings;
        // Equal to the game version of the other rows, which leaves Dustwake with 0.97a-RC11 as
        // the mismatch.
        changed.lastStarsectorVersion = QStringLiteral("0.98a-RC8");
        GroupingSetting groupBy;
        groupBy.currentGroupedByKey = grouping;
        changed.modsGridState = changed.modsGridState.copyWith({.groupingSetting = groupBy});
        return changed;
    });
    Q_UNUSED(settingUp);
    // A QCoro task starts at once and keeps running after its Task object is gone, so dropping it
    // here is fine. Categories, favourite and colour may therefore arrive after the page has been
    // returned.
    auto filling = fillPreviewStores(container);
    Q_UNUSED(filling);
    ModsGridPage* page = createModsGridPage(container);
    if (openSidePanel) {
        // Once the list is there: the side panel on Alpha Beta Gamma, two versions installed.
        auto* poll = new QTimer(page);
        // The mod list fills in later, so the timer looks again every 100 ms until "abg" is among
        // the filtered mods. As a child of the page it ends with the page.
        poll->setInterval(100);
        QObject::connect(poll, &QTimer::timeout, page, [page, poll] {
            for (const Mod& mod : page->filteredMods()) {
                if (mod.id() != u"abg") continue;
                page->selectMod(mod);
                poll->stop();
            }
        });
        poll->start();
    }
    return page;
}
