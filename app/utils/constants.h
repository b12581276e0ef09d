#pragma once

#include <QDate>
#include <QDateTime>
#include <QLocale>
#include <QString>
#include <QStringList>

// Base addresses of the web pages Halyx links to; the build may set others.
#ifndef HALYX_FOSSIC_BASE_URL
#define HALYX_FOSSIC_BASE_URL "https://bbs.fossic.org/"
#endif
#ifndef HALYX_FORUM_BASE_URL
#define HALYX_FORUM_BASE_URL "https://fractalsoftworks.com"
#endif
#ifndef HALYX_NEXUS_BASE_URL
#define HALYX_NEXUS_BASE_URL "https://www.nexusmods.com"
#endif
#ifndef HALYX_RAW_SOURCE_BASE_URL
#define HALYX_RAW_SOURCE_BASE_URL "https://raw.githubusercontent.com/halyx-app/halyx/"
#endif

// Formats a time as the locale's numeric date followed by hour and minute.
class LocaleDateTimeFormat {
public:
    explicit LocaleDateTimeFormat(const QLocale& locale);
    QString format(const QDateTime& time) const { return locale_.toString(time, pattern_); }
    const QString& pattern() const { return pattern_; }

private:
    QLocale locale_;
    QString pattern_;
};

// Formats an in-game date: "Cycle 206 , Month 3, Day 15" (the space before the first comma
// is how the game writes it).
class GameDateFormat {
public:
    static constexpr const char* pattern = "'Cycle' y , 'Month' M, 'Day' d";
    QString format(int cycle, int month, int day) const;
    QString format(const QDate& date) const { return format(date.year(), date.month(), date.day()); }
};

// Where Halyx keeps its own files, and the small fixed values every part shares.
struct Version;

class Constants {
public:
    // The configuration folder; set once at start-up before anything reads it. Setting it
    // twice, or reading it before it is set, throws.
    static void setConfigDataFolderPath(const QString& path);
    static QString configDataFolderPath();
    static QString cacheDirPath();
    static QString viewerCacheDirPath();

    // Halyx's own version, as the build names it.
    static QString currentVersionText();
    // The same, parsed (computed once; defined with Version, which lies above the plain helpers).
    static const Version& currentVersion();
    // "Halyx/" and the version.
    static QString userAgent();
    // In the locale active at the first call; it keeps that locale for the rest of the run.
    static const LocaleDateTimeFormat& dateTimeFormat();
    static const GameDateFormat& gameDateFormat();
    static const QStringList& portraitsSupportedImageFileExtensions();

    // The start-up taglines, and the one picked for this run (the same on every call).
    static const QStringList& appSubtitles();
    static const QString& appSubtitle();

    // A thread page of the Fossic forum.
    static QString fossicThreadUrl(qint64 threadId);
    // A topic of the game's official forum, and a mod's page on Nexus Mods. The ids come from
    // a mod's version file: they are percent-encoded, so they can only name a page.
    static QString forumTopicUrl(const QString& threadId);
    static QString nexusModPageUrl(const QString& nexusId);
    // Halyx's own changelog on a branch of its source repository.
    static QString changelogUrlForBranch(const QString& branch);

    // The folder that holds the running program.
    static const QString& currentDirectory();

    // Tests only: forget the configuration folder so the next test can set its own.
    static void resetConfigDataFolderPathForTests();
};

// The application's own assets: "data/app_assets/assets" beside the running program.
QString getAssetsPath();
