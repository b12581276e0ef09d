#include "halyx/links/dropped_items.h"

#include "compression/archive_file_names.h"
#include "support/test_support.h"
#include "utils/recorded_log.h"

#include <QDir>

namespace {

TEST(DroppedItems, FileAddressesBecomeEntitiesAndWebAddressesLinks) {
    const QList<QUrl> urls{
        QUrl::fromLocalFile(QStringLiteral("/tmp/mods/Cool Mod.zip")),
        QUrl(QStringLiteral("https://example.com/files/mod.7z?token=abc")),
        QUrl::fromLocalFile(QStringLiteral("/tmp/mods/Folder Mod")),
        QUrl(QStringLiteral("HTTP://example.com/other.zip")),
        QUrl(QStringLiteral("ftp://example.com/mod.zip")),
        QUrl(QStringLiteral("javascript:alert(1)")),
        QUrl(QStringLiteral("https://")),
        QUrl(),
    };
    const DroppedItems items = readDroppedItems(urls);
    EXPECT_EQ(items.entities, (QStringList{QStringLiteral("/tmp/mods/Cool Mod.zip"), QStringLiteral("/tmp/mods/Folder Mod")}));
    EXPECT_EQ(items.links, (QList<QUrl>{QUrl(QStringLiteral("https://example.com/files/mod.7z?token=abc")),
                                        QUrl(QStringLiteral("HTTP://example.com/other.zip"))}));
    EXPECT_TRUE(readDroppedItems({QUrl(QStringLiteral("mailto:someone@example.com"))}).isEmpty());
}

TEST(DroppedItems, ArchiveExtensionsInAnyCase) {
    for (const char* name : {"a.zip", "a.7z", "a.rar", "a.tar", "a.tar.gz", "a.bz2", "A.ZIP", "mod.7Z", "x.Rar"}) {
        EXPECT_TRUE(hasArchiveFileEnding(QString::fromUtf8(name))) << name;
    }
    for (const char* name : {"starsector.log", "a.zip.txt", "readme", "mod_info.json", "a.xz", "zip"}) {
        EXPECT_FALSE(hasArchiveFileEnding(QString::fromUtf8(name))) << name;
    }
}

class DropActions : public TempFolderTest {};

TEST_F(DropActions, AFolderOrArchiveInstallsElseTheFirstFileIsAGameLog) {
    const QString log = writeFile("starsector.log", "INFO");
    const QString notes = writeFile("notes.txt", "x");
    const QString archive = writeFile("Mod.ZIP", "PK");
    QDir().mkpath(path("Loose Mod"));
    const QString folder = path("Loose Mod");

    struct Case {
        const char* label;
        QStringList entities;
        DropAction action;
    };
    const QList<Case> cases{
        {"a game log", {log}, DropAction::readGameLog},
        {"two plain files", {notes, log}, DropAction::readGameLog},
        {"an archive among files", {log, archive}, DropAction::install},
        {"a folder", {folder}, DropAction::install},
        {"a folder after a file", {notes, folder}, DropAction::install},
        {"an archive that is not there", {path("missing.zip")}, DropAction::readGameLog},
        {"nothing", {}, DropAction::none},
    };
    for (const Case& c : cases) EXPECT_EQ(dropActionFor(c.entities), c.action) << c.label;
}

TEST(DroppedItemHooks, HooksTakeTheDropAndEmptyOnesRestoreTheDefault) {
    QStringList logs;
    QList<QUrl> links;
    const DroppedGameLogHook previousLog = setDroppedGameLogHook([&](const QString& path) { logs << path; });
    const DroppedLinkHook previousLink = setDroppedLinkHook([&](const QUrl& link) { links << link; });
    handOverDroppedGameLog(QStringLiteral("/tmp/starsector.log"));
    handOverDroppedLink(QUrl(QStringLiteral("https://example.com/mod.zip")));
    EXPECT_EQ(logs, QStringList{QStringLiteral("/tmp/starsector.log")});
    EXPECT_EQ(links, QList<QUrl>{QUrl(QStringLiteral("https://example.com/mod.zip"))});

    setDroppedGameLogHook(previousLog);
    setDroppedLinkHook(previousLink);
    // The defaults only log, and a link's credentials and query stay out of the log.
    RecordedLog log;
    handOverDroppedGameLog(QStringLiteral("/tmp/other.log"));
    handOverDroppedLink(QUrl(QStringLiteral("https://user:secret@example.com/other.zip?token=abc")));
    EXPECT_EQ(logs.size(), 1);
    EXPECT_EQ(links.size(), 1);
    const QString logged = log.allText();
    EXPECT_TRUE(logged.contains(QStringLiteral("/tmp/other.log"))) << logged.toStdString();
    EXPECT_TRUE(logged.contains(QStringLiteral("https://example.com/other.zip"))) << logged.toStdString();
    EXPECT_FALSE(logged.contains(QStringLiteral("secret")) || logged.contains(QStringLiteral("token")))
        << logged.toStdString();
}

}  // namespace
