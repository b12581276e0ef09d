// The catalog's data-sources dialog over made-up cache files ("catalog-sources"), and a catalog
// card with its hover summary shown ("catalog-card-preview"). Nothing is fetched: the documents'
// addresses point at a closed loopback port, so the source without a cache shows its error.

#include "gallery_sections.h"

#include "catalog/data/catalog_manager.h"
#include "catalog/ui/catalog_data_sources_dialog.h"
#include "catalog/ui/catalog_mod_card.h"
#include "utils/constants.h"
#include "utils/json.h"
#include "widgets/tooltip/moving_tooltip.h"

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// Writes a document and, beside it, a .meta file that says when it was cached. The time is set
// back by secondsAgo, so 7200 makes the document two hours old. Files of an earlier run are
// replaced; one that can't be opened is skipped in silence.
void writeGalleryCache(const QString& stem, const QByteArray& document, qint64 secondsAgo) {
    const QDir folder(Constants::cacheDirPath());
    // The path "." makes the cache folder itself, with any missing parents.
    folder.mkpath(QStringLiteral("."));
    QFile body(folder.filePath(stem + QStringLiteral(".json")));
    if (body.open(QIODevice::WriteOnly | QIODevice::Truncate)) body.write(document);
    QFile meta(folder.filePath(stem + QStringLiteral(".meta")));
    // Local time without a zone; the quotes in the pattern make the T a plain letter.
    const QString at =
        QDateTime::currentDateTime().addSecs(-secondsAgo).toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss.zzz"));
    if (meta.open(QIODevice::WriteOnly | QIODevice::Truncate)) meta.write("{\"cachedAt\": \"" + at.toUtf8() + "\"}");
}

// Starts from an explicit array, since a default Json is null: with a count of 0 the document
// still holds an empty list.
QByteArray galleryCatalogDocument(int count) {
    Json items = Json::array();
    for (int i = 0; i < count; ++i)
        items.push_back({{"name", "Sample mod " + std::to_string(i + 1)}, {"gameVersionReq", "0.97a"}});
    return QByteArray::fromStdString(Json{{"items", items}, {"lastUpdated", "2026-12-01T08:00:00Z"}}.dump());
}

// Each thread's numbers come from its place in the list: for i = 2 the topic is 1002, the title
// "Sample thread 3", with 6 replies and 240 views.
QByteArray galleryBundleDocument(int count) {
    Json index = Json::array();
    for (int i = 0; i < count; ++i) {
        const int topic = 1000 + i;
        index.push_back({{"topicId", topic},
                         {"title", "Sample thread " + std::to_string(i + 1)},
                         {"author", "Someone"},
                         {"inModIndex", true},
                         {"isArchivedModIndex", false},
                         {"isWip", false},
                         {"replies", 3 * i},
                         {"views", 120 * i},
                         {"topicUrl", "https://fractalsoftworks.com/forum/index.php?topic=" + std::to_string(topic)}});
    }
    return QByteArray::fromStdString(
        Json{{"updatedAt", "2026-12-01T06:00:00.000Z"}, {"index", index}, {"details", Json::object()}}.dump());
}

// Without a file to grab into this does nothing, and the preview stays open for a person to look
// at. With one, it saves the picture after the delay and ends the program. The target may be
// deleted in the meantime, hence the QPointer; the program quits even then, so a run for
// screenshots can't hang here.
void grabWhenDrawn(QWidget* target, int delayMs) {
    const QString file = galleryGrabFile();
    if (file.isEmpty()) return;
    const QPointer<QWidget> shown(target);
    QTimer::singleShot(delayMs, qApp, [shown, file] {
        if (shown) shown->grab().save(file);
        qApp->quit();
    });
}

// A mod with most of the details a card can show. Name, summary and topic address are taken from
// the entry, so the two levels of the record agree.
CatalogMod galleryCatalogMod() {
    CatalogMod mod;
    mod.entry.name = QStringLiteral("Alpha Armada");
    mod.entry.summary = QStringLiteral("Twelve sleek frigates, six weapons and a small faction for the independents.");
    mod.entry.sources = QList<ModSource>{ModSource::Index};
    mod.entry.categories = QStringList{QStringLiteral("Faction"), QStringLiteral("Ships")};
    mod.entry.gameVersionReq = QStringLiteral("0.97a-RC11");
    mod.entry.urls = QMap<ModUrlType, QString>{
        {ModUrlType::Forum, QStringLiteral("https://fractalsoftworks.com/forum/index.php?topic=4242.0")}};
    mod.name = mod.entry.name;
    mod.authors = QStringLiteral("Someone");
    mod.authorTitle = QStringLiteral("Admiral");
    mod.authorPostCount = 1834;
    mod.catalogSummary = mod.entry.summary;
    mod.category = QStringLiteral("Megamods");
    mod.createdAt = QDateTime(QDate(2024, 11, 2), QTime(18, 30));
    mod.editedAt = QDateTime(QDate(2025, 3, 14), QTime(9, 5));
    // Counted back from now, so the last post stays twelve days old, while the dates above are
    // fixed.
    mod.lastPostDate = QDateTime::currentDateTime().addDays(-12);
    mod.views = 48213;
    mod.replies = 312;
    // The addresses are an optional map; reading through the arrow is valid because they are set
    // above.
    mod.topicUrl = mod.entry.urls->value(ModUrlType::Forum);
    mod.saveCompatibility = QStringLiteral("Safe to add to a running game; remove only with a new save.");
    ForumLlmChangelog changelog;
    // The first text begins with a heading that repeats its version and has several lines; the
    // second is a single line without a heading.
    changelog.entries = ForumLlmChangelogEntries{
        {QStringLiteral("1.2.0"), QStringLiteral("## 1.2.0 (2025-03-14)\nTwo new destroyers\nRebalanced the PD laser")},
        {QStringLiteral("1.1.0"), QStringLiteral("Portraits for the faction's officers")}};
    mod.changelog = changelog;
    mod.sourceCodeUrl = QStringLiteral("https://github.com/someone/alpha-armada");
    mod.license = QStringLiteral(
        "MIT License. Permission is hereby granted, free of charge, to any person obtaining a "
        "copy of this software and associated documentation files, to deal in the Software "
        "without restriction, including without limitation the rights to use, copy, modify, "
        "merge and publish it.");
    return mod;
}

}  // namespace

// Returns false for a name it doesn't know, before anything is changed, so the caller can look
// elsewhere. With true, the preview has been set up, either as a dialog over the window or as the
// window's own content.
bool showCatalogSourcesPreview(const QString& name, ProviderContainer& container, QWidget* window) {
    if (name != QLatin1String("catalog-sources") && name != QLatin1String("catalog-card-preview")) return false;
    // Starts from the build's addresses and replaces two of them, before the dialog or the card is
    // built and can read them.
    CatalogAddresses addresses = CatalogAddresses::fromBuild();
    addresses.catalogRawBaseUrl = QStringLiteral("http://127.0.0.1:9/");
    addresses.fossicApiBaseUrl = QStringLiteral("http://127.0.0.1:9/fossic");
    container.notifier(catalogAddressesProvider).set(addresses);
    if (name == QLatin1String("catalog-sources")) {
        // Two sources with caches of different ages: 120 mods from two hours ago and 40 threads
        // from 90 seconds ago.
        writeGalleryCache(QStringLiteral("mod_repo"), galleryCatalogDocument(120), 2 * 3600);
        writeGalleryCache(QStringLiteral("forum_data_bundle"), galleryBundleDocument(40), 90);
        // A cache left by an earlier run would hide the error this source is to show, so both its
        // files go. When they don't exist, remove() just returns false.
        QFile::remove(QDir(Constants::cacheDirPath()).filePath(QStringLiteral("fossic_mods.json")));
        QFile::remove(QDir(Constants::cacheDirPath()).filePath(QStringLiteral("fossic_mods.meta")));
        CatalogDataSourcesDialog* dialog = showCatalogDataSourcesDialog(window, container);
        // The wait of 2.5 seconds leaves the refused connection time to show up as an error in the
        // dialog.
        grabWhenDrawn(dialog, 2500);
        return true;
    }
    window->resize(960, 860);
    auto* layout = new QVBoxLayout(window);
    layout->setContentsMargins(16, 16, 16, 16);
    auto* card = new CatalogModCard(
        container, galleryCatalogMod(), [](const QString&) {}, false, std::nullopt, false, window);
    // A fixed size keeps the pointer position used below, (200, 110), inside the card.
    card->setFixedSize(420, 140);
    layout->addWidget(card, 0, Qt::AlignLeft | Qt::AlignTop);
    layout->addStretch(1);
    const QPointer<CatalogModCard> shown(card);
    // The delay lets the window be laid out first, as the position is worked out from where the
    // card stands: with margins of 16 the point (200, 110) becomes (216, 126) in the window.
    // Calling showTimerFired() by hand opens the tooltip without its usual wait.
    QTimer::singleShot(500, qApp, [shown] {
        if (!shown) return;
        if (MovingTooltip* tooltip = MovingTooltip::of(shown)) {
            tooltip->pointerEntered(shown->mapTo(shown->window(), QPoint(200, 110)));
            tooltip->showTimerFired();
        }
    });
    // One second after the tooltip is opened, so the picture has it.
    grabWhenDrawn(window, 1500);
    return true;
}
