/*
 * Checks how the result of a version check is put into words and icons, without any window or
 * network. Small builders make version information and remote answers, the tests combine them into
 * a view, and the functions under test turn that view into icon parts or lines of text. A view
 * holds the outcome of the comparison, the local information and the remote result, and any of
 * them can be absent.
 */
#include "dashboard/version_check_readout.h"

#include "support/test_support.h"

#include <gtest/gtest.h>

namespace {

// The version is 2.<minor>.0, so checkerAt(8) stands for 2.8.0. Without a direct download the mod
// can be updated only by way of its page.
VersionCheckerInfo checkerAt(int minor, std::optional<QString> directDownload = std::nullopt) {
    VersionCheckerInfo info;
    info.modName = QStringLiteral("LazyLib");
    info.masterVersionFile = QStringLiteral("https://example.invalid/lazylib.version");
    info.modVersion = VersionObject{Json(2), Json(minor), Json(0)};
    info.directDownloadURL = std::move(directDownload);
    return info;
}

// The local side of the result is fixed at 2.7.0, also in the case whose view has 2.9.0 installed.
RemoteVersionCheckResult remoteAt(std::optional<VersionCheckerInfo> remote) {
    return RemoteVersionCheckResult(checkerAt(7), std::move(remote), QStringLiteral("https://example.invalid/lazylib.version"));
}

// A failed check has an error and no remote information; the exception is stored, not thrown.
RemoteVersionCheckResult failedRemote() {
    RemoteVersionCheckResult result = remoteAt(std::nullopt);
    result.error = std::make_exception_ptr(HalyxException(QStringLiteral("HTTP 404")));
    return result;
}

// Keeps the text of each line and drops its kind, so tests that care about kinds call
// versionCheckReadoutLines() themselves.
QStringList readoutTexts(const VersionCheckView& view, bool isTooltip) {
    QStringList texts;
    for (const VersionCheckReadoutLine& line : versionCheckReadoutLines(view, isTooltip, QStringLiteral("Halyx")))
        texts << line.text;
    return texts;
}

}  // namespace

TEST(VersionCheckReadout, TheStateIconsFollowTheUpdateCheck) {
    const QString direct = QStringLiteral("https://example.invalid/lazylib-2.8.0.zip");
    VersionCheckerInfo noVersion = checkerAt(7);
    noVersion.modVersion.reset();
    using Part = VersionCheckIconPart;
    // The first value of a view is the comparison: -1 when the installed version is older, 0 when
    // equal, 1 when newer, and empty when there was nothing to compare. The failed check carries 0
    // as well and still must not count as up to date: the error goes before the comparison. The
    // companion mod is told apart by its id alone, as its view is the same empty one as in the
    // case above it.
    const struct {
        const char* name;
        VersionCheckView view;
        QString modId;
        QList<Part> parts;
    } cases[] = {
        {"newer remote, direct download", {-1, checkerAt(7), remoteAt(checkerAt(8, direct))}, "lw_lazylib", {Part::directDownload}},
        {"newer remote, from its page", {-1, checkerAt(7), remoteAt(checkerAt(8))}, "lw_lazylib", {Part::updatePage}},
        {"same version", {0, checkerAt(7), remoteAt(checkerAt(7))}, "lw_lazylib", {Part::upToDate}},
        {"installed is newer", {1, checkerAt(9), remoteAt(checkerAt(8))}, "lw_lazylib", {Part::upToDate}},
        {"check failed", {0, checkerAt(7), failedRemote()}, "lw_lazylib", {Part::checkFailed}},
        {"no version checker", {}, "lw_lazylib", {Part::noVersionChecker}},
        {"the companion mod needs none", {}, "oxle_halyx_companion", {}},
        {"checker without a version", {std::nullopt, noVersion, std::nullopt}, "lw_lazylib", {Part::noVersionChecker, Part::waiting}},
        {"no remote answer yet", {std::nullopt, checkerAt(7), std::nullopt}, "lw_lazylib", {Part::waiting}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(versionCheckIconParts(c.view, c.modId), c.parts) << c.name;
    }
}

TEST(VersionCheckReadout, MutedUpdatesShowTheirBellOnlyForTheirVersion) {
    ModMetadata metadata = ModMetadata::empty();
    EXPECT_EQ(mutedUpdatesOf(std::nullopt, QStringLiteral("2.8.0")), std::nullopt);
    EXPECT_EQ(mutedUpdatesOf(metadata, QStringLiteral("2.8.0")), std::nullopt);
    metadata.mutedUpdateVersion = QStringLiteral("2.8.0");
    EXPECT_EQ(mutedUpdatesOf(metadata, QStringLiteral("2.8.0")), MutedUpdates::thisVersion);
    EXPECT_EQ(mutedUpdatesOf(metadata, QStringLiteral("2.9.0")), std::nullopt);  // the next version speaks again
    EXPECT_EQ(mutedUpdatesOf(metadata, std::nullopt), std::nullopt);
    // The version muted earlier, 2.8.0, is still set; the general mute wins over it and so covers
    // 2.9.0 too.
    metadata.areUpdatesMuted = true;
    EXPECT_EQ(mutedUpdatesOf(metadata, QStringLiteral("2.9.0")), MutedUpdates::allVersions);

    // The expected texts are English, so the language is fixed for the rest of the test, whatever
    // the machine uses.
    ScopedAppLanguage english(QLocale::English);
    EXPECT_EQ(mutedUpdatesTooltip(MutedUpdates::allVersions, QStringLiteral("2.8.0")), QStringLiteral("Updates muted"));
    EXPECT_EQ(mutedUpdatesTooltip(MutedUpdates::thisVersion, QStringLiteral("2.8.0")),
              QStringLiteral("Update 2.8.0 is muted. You'll be notified for the next version."));
}

TEST(VersionCheckReadout, AnUpdateSaysHowItIsGotAndWhereItComesFrom) {
    ScopedAppLanguage english(QLocale::English);
    const QString direct = QStringLiteral("https://example.invalid/lazylib-2.8.0.zip");
    const QString source = QStringLiteral("Source: https://example.invalid/lazylib.version");
    const QString byAuthor = QStringLiteral("Update information is provided by the mod author, not Halyx.");
    const QString expand = QStringLiteral("Right-click to expand this tooltip.");

    // The order is title, remote version, installed version, way of download, blank line, source,
    // hint and origin. The application's name passed to the readout ends up in the last line.
    EXPECT_EQ(readoutTexts({-1, checkerAt(7), remoteAt(checkerAt(8, direct))}, true),
              (QStringList{QStringLiteral("Download & Install Update"), QStringLiteral("2.8.0"), QStringLiteral("2.7.0"),
                           direct, QString(), source, expand, byAuthor}));
    EXPECT_EQ(readoutTexts({-1, checkerAt(7), remoteAt(checkerAt(8))}, true),
              (QStringList{QStringLiteral("Click to Open Download Page"), QStringLiteral("2.8.0"), QStringLiteral("2.7.0"),
                           QStringLiteral("This mod requires a manual download.\nClick to open the download page."),
                           QString(), source, expand, byAuthor}));
    // In the dialog there is nothing to click.
    EXPECT_EQ(readoutTexts({-1, checkerAt(7), remoteAt(checkerAt(8))}, false),
              (QStringList{QStringLiteral("Click to Open Download Page"), QStringLiteral("2.8.0"), QStringLiteral("2.7.0"),
                           QStringLiteral("This mod requires a manual download."), QString(), source, byAuthor}));
    // The same kind of update as in the first check, now looked at by kind: index 3 is a link
    // because the update has a direct download.
    const auto lines = versionCheckReadoutLines({-1, checkerAt(7), remoteAt(checkerAt(8, direct))}, true, QStringLiteral("Halyx"));
    EXPECT_EQ(lines[0].kind, VersionCheckReadoutLine::Kind::title);
    EXPECT_EQ(lines[1].kind, VersionCheckReadoutLine::Kind::remoteVersion);
    EXPECT_EQ(lines[3].kind, VersionCheckReadoutLine::Kind::downloadLink);
}

TEST(VersionCheckReadout, WithoutAnUpdateTheReadoutSaysUpToDateTheErrorOrThatThereIsNoChecker) {
    ScopedAppLanguage english(QLocale::English);
    EXPECT_EQ(readoutTexts({0, checkerAt(7), remoteAt(checkerAt(7))}, true),
              (QStringList{QStringLiteral("You are up to date."), QStringLiteral("Current version: 2.7.0"),
                           QStringLiteral("Remote version: 2.7.0"),
                           QStringLiteral("Version Checker url:\nhttps://example.invalid/lazylib.version")}));
    const QStringList failed = readoutTexts({0, checkerAt(7), failedRemote()}, true);
    // The size has to be right before the lines are read by index, up to 5; an ASSERT stops the
    // test here instead of reading past the end.
    ASSERT_EQ(failed.size(), 6);
    EXPECT_EQ(failed[0], QStringLiteral("Error checking for updates."));
    EXPECT_EQ(failed[4], QStringLiteral("Message"));
    EXPECT_TRUE(failed[5].contains(QStringLiteral("HTTP 404"))) << failed[5].toStdString();
    EXPECT_EQ(versionCheckReadoutLines({0, checkerAt(7), failedRemote()}, true, {})[0].kind,
              VersionCheckReadoutLine::Kind::alertTitle);
    EXPECT_EQ(readoutTexts({}, true),
              QStringList{QStringLiteral("This mod may not support Version Checker.\nPlease visit the mod page to manually find updates.")});
    // A checker whose remote answer is still to come gives no lines at all, unlike a mod without a
    // checker, which gets an explanation.
    EXPECT_TRUE(readoutTexts({std::nullopt, checkerAt(7), std::nullopt}, true).isEmpty());
}
