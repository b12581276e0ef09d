/*
 * Checks how the onboarding answers travel between the dialog and Settings.
 * OnboardingAnswers::initial fills them from stored settings and a game folder, hasValidGameFolder
 * decides whether they can be finished, and applyOnboardingAnswers turns them into a new Settings
 * value. The tests compare returned values and use a temporary folder with a launcher script as
 * the game folder.
 */
#include "halyx/startup/onboarding_answers.h"
#include "support/test_support.h"
#include "utils/game/game_folder_paths.h"

#include <QDir>

#include <gtest/gtest.h>

namespace {

class OnboardingAnswersTest : public TempFolderTest {
protected:
    // The launcher script inside is what sets this folder apart from the bare temporary folder,
    // which hasValidGameFolder() refuses.
    QString gameFolder() const {
        writeFile(QStringLiteral("game/starsector.sh"), "#!/bin/sh\n");
        return path(QStringLiteral("game"));
    }
};

TEST_F(OnboardingAnswersTest, TheDialogOpensWithTheCurrentChoices) {
    // A stored 1 reads as a single version, so the count stays empty; no stored value reads as
    // several versions without a count; 3 reads as several with a count of 3.
    const struct {
        std::optional<qint64> keepLastNVersions;
        bool keepSeveral;
        std::optional<qint64> count;
    } cases[] = {{1, false, std::nullopt}, {std::nullopt, true, std::nullopt}, {3, true, 3}};
    for (const auto& c : cases) {
        Settings settings;
        settings.keepLastNVersions = c.keepLastNVersions;
        const OnboardingAnswers answers = OnboardingAnswers::initial(settings, std::nullopt);
        EXPECT_EQ(answers.keepSeveralVersions, c.keepSeveral);
        EXPECT_EQ(answers.versionCount, c.count);
    }
    // Unanswered: reports off, install links on; the configured game folder.
    const OnboardingAnswers fresh = OnboardingAnswers::initial(Settings(), QStringLiteral("/games/starsector"));
    EXPECT_FALSE(fresh.allowCrashReports);
    EXPECT_TRUE(fresh.installLinkSupport);
    EXPECT_EQ(fresh.gamePath, std::optional<QString>(QStringLiteral("/games/starsector")));
}

TEST_F(OnboardingAnswersTest, OnlyAFolderHoldingTheGameCanBeFinished) {
    OnboardingAnswers answers;
    EXPECT_FALSE(answers.hasValidGameFolder());
    answers.gamePath = path();
    EXPECT_FALSE(answers.hasValidGameFolder());
    answers.gamePath = gameFolder();
    EXPECT_TRUE(answers.hasValidGameFolder());
}

TEST_F(OnboardingAnswersTest, FinishingStoresTheAnswers) {
    const QString game = gameFolder();
    // The reverse of the mapping in initial(): several versions without a count store no value,
    // and with several switched off the 7 is ignored and 1 is stored.
    const struct {
        bool keepSeveral;
        std::optional<qint64> count;
        std::optional<qint64> stored;
    } cases[] = {{true, std::nullopt, std::nullopt}, {true, 3, 3}, {false, 7, 1}};
    for (const auto& c : cases) {
        OnboardingAnswers answers;
        // The trailing slash must not reach the settings: gameDir is expected in the form that
        // QDir::cleanPath gives.
        answers.gamePath = game + QStringLiteral("/");
        answers.keepSeveralVersions = c.keepSeveral;
        answers.versionCount = c.count;
        answers.allowCrashReports = true;
        answers.installLinkSupport = false;
        const Settings result = applyOnboardingAnswers(Settings(), answers);
        EXPECT_EQ(result.keepLastNVersions, c.stored);
        EXPECT_EQ(result.gameDir, std::optional<QString>(QDir::cleanPath(game)));
        EXPECT_EQ(result.modsDir, std::optional<QString>(generateModsFolderPath(game)));
        EXPECT_EQ(result.allowCrashReporting, true);
        EXPECT_EQ(result.deepLinkProtocolRegistered, false);
    }
}

TEST_F(OnboardingAnswersTest, ACustomModsFolderIsKept) {
    Settings settings;
    // With this flag set, the mods folder is not derived from the game folder as it is in the test
    // above.
    settings.hasCustomModsDir = true;
    settings.modsDir = QStringLiteral("/elsewhere/mods");
    OnboardingAnswers answers;
    answers.gamePath = gameFolder();
    EXPECT_EQ(applyOnboardingAnswers(settings, answers).modsDir, std::optional<QString>(QStringLiteral("/elsewhere/mods")));
}

}  // namespace
