/*
 * Supplies the application's paths, version text, date formats, taglines and web links. The cache
 * paths derive from one configuration folder, which start-up code must set first, while the assets
 * path derives from the program's own folder. Values that must stay the same for a whole run sit
 * in function-local statics and are fixed by the first call. The link builders keep no state.
 */
#include "utils/constants.h"

#include "utils/collection_utils.h"

#include "utils/logging.h"

#include <QCoreApplication>
#include <QDir>
#include <QRegularExpression>
#include <QUrl>
#include <QUrlQuery>

#include <chrono>
#include <optional>

#ifndef HALYX_VERSION_TEXT
#error "HALYX_VERSION_TEXT is set by the build"
#endif

namespace {
// The one place the folder is stored. An empty optional means "not set yet", which the setter and
// the getter both test.
std::optional<QString>& configFolder() {
    static std::optional<QString> folder;
    return folder;
}

// Picks by the sub-millisecond part of the clock: varied enough for a tagline.
}  // namespace

LocaleDateTimeFormat::LocaleDateTimeFormat(const QLocale& locale) : locale_(locale) {
    // The locale's short numeric date, with the year written in full, then hour and minute.
    QString date = locale.dateFormat(QLocale::ShortFormat);
    // Matches exactly two y's. Without the lookarounds, a pattern that already has yyyy would be
    // doubled to eight; M/d/yy becomes M/d/yyyy.
    static const QRegularExpression twoDigitYear(QStringLiteral("(?<!y)yy(?!y)"));
    date.replace(twoDigitYear, QStringLiteral("yyyy"));
    pattern_ = date + QLatin1Char(' ') + locale.timeFormat(QLocale::ShortFormat);
}

// Numbers go in unpadded and unchecked; the QDate overload ends up here too.
QString GameDateFormat::format(int cycle, int month, int day) const {
    return QStringLiteral("Cycle %1 , Month %2, Day %3").arg(cycle).arg(month).arg(day);
}

void Constants::setConfigDataFolderPath(const QString& path) {
    if (configFolder()) {
        throw HalyxException(QStringLiteral("The configuration folder is already set."));
    }
    // Made absolute now, so a later change of the working directory cannot move the folder.
    configFolder() = QDir(path).absolutePath();
}

QString Constants::configDataFolderPath() {
    if (!configFolder()) {
        throw HalyxException(QStringLiteral("The configuration folder is read before it is set."));
    }
    return *configFolder();
}

// Only builds the path and creates nothing on disk. Throws, through configDataFolderPath, while
// the folder is unset.
QString Constants::cacheDirPath() { return QDir(configDataFolderPath()).filePath(QStringLiteral("cache")); }

// Lies inside the general cache folder, so deleting that one removes this one as well.
QString Constants::viewerCacheDirPath() {
    return QDir(configDataFolderPath()).filePath(QStringLiteral("cache/viewer"));
}

QString Constants::currentVersionText() { return QStringLiteral(HALYX_VERSION_TEXT); }

QString Constants::userAgent() { return QStringLiteral("Halyx/") + currentVersionText(); }

const LocaleDateTimeFormat& Constants::dateTimeFormat() {
    // QLocale() is the default locale, so a QLocale::setDefault call must come before the first
    // use to have an effect here.
    static const LocaleDateTimeFormat format{QLocale()};
    return format;
}

const GameDateFormat& Constants::gameDateFormat() {
    static const GameDateFormat format;
    return format;
}

const QStringList& Constants::portraitsSupportedImageFileExtensions() {
    // Lower case and without the dot; a caller has to bring a file's suffix into that form before
    // comparing.
    static const QStringList extensions{QStringLiteral("jpg"), QStringLiteral("jpeg"), QStringLiteral("png"),
                                        QStringLiteral("webp")};
    return extensions;
}

const QStringList& Constants::appSubtitles() {
    static const QStringList taglines{
        QStringLiteral("Corporate Toolkit"),
        QStringLiteral("by Oxle"),
        QStringLiteral("Hegemony Tolerated"),
        QStringLiteral("Dir-Erazavi Approved"),
        QStringLiteral("Powered by Moloch"),
        QStringLiteral("COMSEC Compliant"),
        QStringLiteral("Wave to Sebestyan"),
        QStringLiteral("Gargoyle-resistant"),
        QStringLiteral("Unavailable on Asher"),
        QStringLiteral("Artemisia's Choice"),
        QStringLiteral("where is omega?"),
        QStringLiteral("at com.fs.starfarer.oOOOOOOO"),
        QStringLiteral("Zuli 2"),
        QStringLiteral("Burn bright"),
        QStringLiteral("Rumored in use at the High Hegemon's office"),
        QStringLiteral("I couldn't have made this without the support of your mom"),
        QStringLiteral("Don't fear the reapers"),
        QStringLiteral("May lower tariffs"),
        QStringLiteral("Please report bugs!"),
    };
    return taglines;
}

const QString& Constants::appSubtitle() {
    // The pick is made once and stored, so the tagline does not change between calls.
    static const QString picked = random(appSubtitles());
    return picked;
}

// The base address is joined as plain text and has to end in a slash. The id is a number, so it
// needs no encoding.
QString Constants::fossicThreadUrl(qint64 threadId) {
    return QStringLiteral(HALYX_FOSSIC_BASE_URL) + QStringLiteral("forum.php?mod=viewthread&tid=") +
           QString::number(threadId);
}

QString Constants::forumTopicUrl(const QString& threadId) {
    // The id is text from a mod's files: one query value on the fixed host, never joined text.
    QUrl url(QStringLiteral(HALYX_FORUM_BASE_URL));
    // Replaces any path in the base address, so a base set by the build can only choose the scheme
    // and host part.
    url.setPath(QStringLiteral("/forum/index.php"));
    QUrlQuery query;
    // QUrlQuery expects values already encoded. An id of "12&x" goes in as "12%26x" and cannot add
    // a second parameter.
    query.addQueryItem(QStringLiteral("topic"), QString::fromLatin1(QUrl::toPercentEncoding(threadId.trimmed())));
    url.setQuery(query);
    return url.toString(QUrl::FullyEncoded);
}

QString Constants::nexusModPageUrl(const QString& nexusId) {
    // One path segment, whatever the id holds.
    QUrl url(QStringLiteral(HALYX_NEXUS_BASE_URL));
    // StrictMode tells QUrl that the path is already encoded. The default mode would encode the
    // percent signs again, turning "%2F" into "%252F".
    url.setPath(QStringLiteral("/starsector/mods/") + QString::fromLatin1(QUrl::toPercentEncoding(nexusId.trimmed())),
                QUrl::StrictMode);
    return url.toString(QUrl::FullyEncoded);
}

// The branch is inserted as given, so a slash in its name adds a path level.
QString Constants::changelogUrlForBranch(const QString& branch) {
    return QStringLiteral(HALYX_RAW_SOURCE_BASE_URL) + branch + QStringLiteral("/changelog.md");
}

const QString& Constants::currentDirectory() {
    // applicationDirPath resolves the program's own path, links included.
    static const QString folder = QCoreApplication::applicationDirPath();
    return folder;
}

// Clears only the folder; the date format, tagline and program folder already fixed by earlier
// calls stay.
void Constants::resetConfigDataFolderPathForTests() { configFolder().reset(); }

QString getAssetsPath() {
    return QDir::cleanPath(QDir(Constants::currentDirectory()).absoluteFilePath(QStringLiteral("data/app_assets/assets")));
}
