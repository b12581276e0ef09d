/*
 * Fixes the values and formats the rest of the program takes from Constants: version, dates,
 * tagline, addresses and folders. Most are plain lookups, but the tagline and the shared date
 * format are kept after first use, and the configuration folder is process-wide state that can be
 * set only once. Tests touching that folder must therefore reset it.
 */
#include "utils/constants.h"
#include "models/version.h"
#include "utils/logging.h"

#include <QCoreApplication>
#include <QDir>

#include <gtest/gtest.h>

TEST(Constants, VersionAndUserAgent) {
    EXPECT_EQ(Constants::currentVersionText(), "1.7.1-preview05");
    EXPECT_EQ(Constants::userAgent(), "Halyx/1.7.1-preview05");
}

TEST(Constants, GameDateWritesPlainNumbersWithTheGamesSpacing) {
    const GameDateFormat& format = Constants::gameDateFormat();
    // The space before the first comma is part of the expected text, and months and days are not
    // padded with zeros.
    EXPECT_EQ(format.format(206, 3, 15), "Cycle 206 , Month 3, Day 15");
    EXPECT_EQ(format.format(QDate(206, 12, 1)), "Cycle 206 , Month 12, Day 1");
}

TEST(Constants, DateTimeFormatWritesTheFullYearAndNoSeconds) {
    const LocaleDateTimeFormat format(QLocale(QLocale::English, QLocale::UnitedStates));
    // The 59 seconds are dropped, not rounded up to 2:06. The locale decides the order, the
    // padding and the 12 or 24 hour clock.
    EXPECT_EQ(format.format(QDateTime(QDate(2024, 3, 9), QTime(14, 5, 59))), "3/9/2024 2:05 PM");
    const LocaleDateTimeFormat german(QLocale(QLocale::German, QLocale::Germany));
    EXPECT_EQ(german.format(QDateTime(QDate(2024, 3, 9), QTime(14, 5, 59))), "09.03.2024 14:05");
    // The shared one keeps the locale of its first use.
    EXPECT_EQ(&Constants::dateTimeFormat(), &Constants::dateTimeFormat());
}

TEST(Constants, TaglineIsPickedOncePerRun) {
    EXPECT_EQ(Constants::appSubtitles().size(), 19);
    EXPECT_EQ(Constants::appSubtitles().first(), "Corporate Toolkit");
    EXPECT_EQ(Constants::appSubtitles().last(), "Please report bugs!");
    const QString first = Constants::appSubtitle();
    EXPECT_TRUE(Constants::appSubtitles().contains(first));
    // The pick is random to the test, so it checks only that a second call repeats the first.
    EXPECT_EQ(Constants::appSubtitle(), first);
}

TEST(Constants, WebAddresses) {
    EXPECT_EQ(Constants::fossicThreadUrl(12345), "https://bbs.fossic.org/forum.php?mod=viewthread&tid=12345");
    EXPECT_EQ(Constants::changelogUrlForBranch("main"),
              "https://raw.githubusercontent.com/halyx-app/halyx/main/changelog.md");
}

TEST(Constants, ImageExtensions) {
    EXPECT_EQ(Constants::portraitsSupportedImageFileExtensions(), (QStringList{"jpg", "jpeg", "png", "webp"}));
}

TEST(Constants, AssetsLieBesideTheProgram) {
    EXPECT_EQ(Constants::currentDirectory(), QCoreApplication::applicationDirPath());
    EXPECT_EQ(getAssetsPath(), QCoreApplication::applicationDirPath() + "/data/app_assets/assets");
}

TEST(Constants, ConfigurationFolderIsSetOnce) {
    // Clears any folder set earlier in this process, since the next line needs it unset to see the
    // getter throw.
    Constants::resetConfigDataFolderPathForTests();
    EXPECT_THROW(Constants::configDataFolderPath(), HalyxException);
    Constants::setConfigDataFolderPath("/tmp/halyx-config");
    // A second set is refused, and the cache paths below still derive from the first folder.
    EXPECT_THROW(Constants::setConfigDataFolderPath("/tmp/other"), HalyxException);
    EXPECT_EQ(Constants::cacheDirPath(), "/tmp/halyx-config/cache");
    EXPECT_EQ(Constants::viewerCacheDirPath(), "/tmp/halyx-config/cache/viewer");
    // Leaves the folder unset, so a later test can set its own without an exception.
    Constants::resetConfigDataFolderPathForTests();
}

TEST(ConstantsVersion, TheOwnVersionParsesIntoItsParts) {
    const Version& version = Constants::currentVersion();
    EXPECT_EQ(version.toString(), Constants::currentVersionText());
    // The parts are kept as text, hence the comparison with strings.
    EXPECT_EQ(version.major, QStringLiteral("1"));
    EXPECT_EQ(version.minor, QStringLiteral("7"));
    // A negative result means the left side is older: 1.7.0 sorts before 1.7.1-preview05 although
    // the latter is a preview.
    EXPECT_TRUE(Version::parse(QStringLiteral("1.7.0")).compareTo(version) < 0);
}
