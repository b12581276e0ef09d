/*
 * Checks the rewriting of file-host share links into addresses that give the file itself, and the
 * recognition of the hosts. The offline rewrite and the classification take nothing but the
 * address, so they are tested as tables. The warning-page test hands HTML straight to the
 * resolver. The last test passes in a client and then checks that the Drive answers came without a
 * request.
 */
#include "halyx/downloads/file_host_links.h"

#include "utils/recorded_log.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

namespace {

TEST(FileHostLinks, ShareLinksBecomeDirectLinksAndASecondRewriteChangesNothing) {
    // Addresses are compared as whole strings, so parameter order counts. Parameters already
    // present keep their place and missing ones are appended: open?id=1AbC becomes
    // uc?id=1AbC&export=download&confirm=t. A present value that is wrong is replaced and not
    // added a second time, as with confirm=xyz and dl=0.
    const struct {
        const char* what;
        const char* given;
        const char* direct;
    } cases[] = {
        {"Drive file page", "https://drive.google.com/file/d/1AbC-d_9/view?usp=sharing",
         "https://drive.google.com/uc?export=download&id=1AbC-d_9&confirm=t"},
        {"Drive open link", "https://drive.google.com/open?id=1AbC",
         "https://drive.google.com/uc?id=1AbC&export=download&confirm=t"},
        {"Drive direct link", "https://drive.google.com/uc?export=download&id=1AbC",
         "https://drive.google.com/uc?export=download&id=1AbC&confirm=t"},
        {"Drive direct link confirmed otherwise", "https://drive.usercontent.google.com/download?id=1&export=download&confirm=xyz",
         "https://drive.usercontent.google.com/download?id=1&export=download&confirm=t"},
        {"Dropbox dl=0", "https://www.dropbox.com/s/abc/mod.zip?dl=0", "https://www.dropbox.com/s/abc/mod.zip?dl=1"},
        {"Dropbox no query", "https://www.dropbox.com/s/abc/mod.zip", "https://www.dropbox.com/s/abc/mod.zip?dl=1"},
        {"Dropbox other query", "https://www.dropbox.com/scl/fi/abc/mod.zip?rlkey=x",
         "https://www.dropbox.com/scl/fi/abc/mod.zip?rlkey=x&dl=1"},
        {"Dropbox dl=1", "https://www.dropbox.com/s/abc/mod.zip?dl=1", "https://www.dropbox.com/s/abc/mod.zip?dl=1"},
        {"OneDrive no query", "https://onedrive.live.com/redir", "https://onedrive.live.com/redir?download=1"},
        {"OneDrive query", "https://onedrive.live.com/redir?resid=1", "https://onedrive.live.com/redir?resid=1&download=1"},
        {"GitHub file page", "https://github.com/owner/repo/blob/main/dist/mod.zip",
         "https://raw.githubusercontent.com/owner/repo/main/dist/mod.zip"},
        {"GitHub release asset", "https://github.com/owner/repo/releases/download/v1/mod.zip",
         "https://github.com/owner/repo/releases/download/v1/mod.zip"},
        {"GitLab", "https://gitlab.com/owner/repo/-/raw/main/mod.zip", "https://gitlab.com/owner/repo/-/raw/main/mod.zip"},
        {"GitGud", "https://gitgud.io/owner/repo/-/archive/main/repo-main.zip",
         "https://gitgud.io/owner/repo/-/archive/main/repo-main.zip"},
        {"elsewhere", "http://127.0.0.1:8080/files/mod.zip", "http://127.0.0.1:8080/files/mod.zip"},
    };
    for (const auto& c : cases) {
        const QString direct = makeDirectDownloadLinkOffline(QLatin1String(c.given));
        EXPECT_EQ(direct, QLatin1String(c.direct)) << c.what;
        // A rewritten link must pass through unchanged. A rule that appended blindly would show
        // here as a second dl=1, download=1 or confirm=t.
        EXPECT_EQ(makeDirectDownloadLinkOffline(direct), direct) << c.what;
    }
}

TEST(FileHostLinks, HostsAreClassifiedByTheirNames) {
    // Subdomains count as their host, so raw and objects under githubusercontent.com are both
    // GitHub. A host outside the known ones and text that is no address both give unknown, not an
    // error.
    const struct {
        const char* url;
        HostType type;
    } cases[] = {
        {"https://github.com/o/r", HostType::github},
        {"https://raw.githubusercontent.com/o/r/main/a.zip", HostType::github},
        {"https://objects.githubusercontent.com/x", HostType::github},
        {"https://drive.google.com/file/d/1/view", HostType::googleDrive},
        {"https://drive.usercontent.google.com/download?id=1", HostType::googleDrive},
        {"https://bitbucket.org/o/r/downloads/a.zip", HostType::bitbucket},
        {"https://www.dropbox.com/s/a/b.zip", HostType::dropbox},
        {"https://onedrive.live.com/redir", HostType::oneDrive},
        {"https://www.mediafire.com/file/abc/mod.zip/file", HostType::mediaFire},
        {"https://gitlab.com/o/r", HostType::gitLab},
        {"https://gitgud.io/o/r", HostType::gitGud},
        {"https://mega.nz/file/abc", HostType::unknown},
        {"not an address", HostType::unknown},
    };
    for (const auto& c : cases) EXPECT_EQ(determineHostType(QLatin1String(c.url)), c.type) << c.url;
}

TEST(FileHostLinks, TheVirusScanPageGivesTheConfirmedAddressNamedAfterItsFile) {
    // The page is built to reach the edges of reading a form: an id in the action that disagrees
    // with the hidden field, a uuid given twice, a field with an empty name and a button with
    // none.
    const QString page = QStringLiteral(R"(<!DOCTYPE html><html><head><title>Warning</title></head><body>
        <span class="uc-name-size"><a href="/open?id=1">  Big Mod.7z </a> (210M)</span>
        <form id="download-form" action="https://drive.usercontent.google.com/download?id=stale&authuser=0" method="get">
          <input type="hidden" name="id" value="1AbC">
          <input type="hidden" name="export" value="download">
          <input type="hidden" name="confirm" value="t">
          <input type="hidden" name="uuid" value="first">
          <input type="hidden" name="uuid" value="second">
          <input type="hidden" name="" value="nameless">
          <input type="submit" value="Download anyway">
        </form></body></html>)");
    const auto confirmed = resolveGoogleDriveConfirmation(page, QStringLiteral("https://drive.google.com/uc?id=1AbC"));
    ASSERT_TRUE(confirmed);
    // The action's own query comes first and the form fields override it: id=stale gives way to
    // 1AbC, which then stands behind authuser=0. Of the two uuid fields the later wins, and inputs
    // without a name are left out.
    EXPECT_EQ(confirmed->url, QStringLiteral("https://drive.usercontent.google.com/download?authuser=0&id=1AbC&"
                                             "export=download&confirm=t&uuid=second"));
    // The name is trimmed and the "(210M)" after it dropped. It travels as a content-disposition
    // header because the confirmed address itself does not contain the file name.
    EXPECT_EQ(confirmed->headers.value(QStringLiteral("content-disposition")),
              QStringLiteral("attachment; filename=\"Big Mod.7z\""));

    // Without a file-name element: the address, and no headers.
    const QString plain = QStringLiteral(R"(<html><body><form id="download-form" action="/uc/download">
        <input name="id" value="9"></form></body></html>)");
    const auto bare = resolveGoogleDriveConfirmation(plain, QStringLiteral("https://drive.google.com/uc?id=9"));
    ASSERT_TRUE(bare);
    // A relative action is resolved against the address the page came from, so /uc/download gains
    // the scheme and host of drive.google.com. The input counts although it declares no type.
    EXPECT_EQ(bare->url, QStringLiteral("https://drive.google.com/uc/download?id=9"));
    EXPECT_TRUE(bare->headers.isEmpty());

    // Any other page is no warning page.
    EXPECT_FALSE(resolveGoogleDriveConfirmation(QStringLiteral("<html><body><form action=\"/x\"></form></body></html>"),
                                                QStringLiteral("https://drive.google.com/uc")));
    // The form has the expected id but neither an action nor fields, so there is no address to
    // build and the result is empty.
    EXPECT_FALSE(resolveGoogleDriveConfirmation(QStringLiteral("<form id=\"download-form\"></form>"),
                                                QStringLiteral("https://drive.google.com/uc")));
}

TEST(FileHostLinks, ADriveFolderIsNeverAFileAndAnExportLinkAlwaysIs) {
    // Recording starts before the Drive checks, and the last expectation compares the full list of
    // warnings, so a warning from either of those checks would fail the test too.
    RecordedLog log;
    // No server behind this client: neither answer may need one.
    const auto client = HalyxHttpClient::create(HttpClientSettings{});
    // The folder link carries export=download on purpose: its path must outweigh the very
    // parameter that makes the next link a file.
    EXPECT_FALSE(waitForTask(checkGoogleDriveLink(QStringLiteral("https://drive.google.com/drive/folders/1AbC?export=download"), client)));
    EXPECT_TRUE(waitForTask(checkGoogleDriveLink(QStringLiteral("https://drive.google.com/uc?export=download&id=1"), client)));
    // Waiting requests are counted along with running ones, so a request that was queued but not
    // yet sent would be noticed as well.
    EXPECT_EQ(client->runningRequests() + client->waitingRequests(), 0);

    // A MediaFire address that is not one of its file pages is kept, after a warning.
    const QString notAPage = QStringLiteral("http://mediafire.com/folder/abc");
    // The failure does not reach the caller as an exception. The given address comes back as it
    // was, and the warning says why.
    EXPECT_EQ(waitForTask(makeDirectDownloadLink(notAPage, client)), notAPage);
    EXPECT_EQ(log.messages(LogLevel::warning),
              QStringList{QStringLiteral("Failed to retrieve MediaFire direct link: Error: Invalid MediaFire URL.")});
}

}  // namespace
