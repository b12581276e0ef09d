/*
 * Tests the release listing, the parsing of single releases, the choice of a download's file name
 * and the download itself against a local HTTP server. The list tests serve JSON built by the
 * helpers below, change it between requests, and check both the returned value and the warnings
 * that were logged. The download tests register a route, wait for the task to finish, and then
 * look at the returned path, the progress calls and what is left on disk. Both fixtures start
 * their server in SetUp, so a route or an answer has to be in place before the call that requests
 * it.
 */
#include "utils/files/file_system_exception.h"
#include "utils/net/releases.h"

#include "utils/recorded_log.h"
#include "support/local_http_server.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QDirIterator>
#include <QFile>

using namespace std::chrono_literals;

namespace {

// The digest is the prefix plus 64 hex digits, the length of a real SHA-256 in hex, and the size
// is a JSON number. Tests that expect a failure start from this valid shape and spoil one thing.
Json assetJson(qint64 id, const std::string& name) {
    return Json{{"url", "https://api.example/assets/" + std::to_string(id)},
                {"id", id},
                {"name", name},
                {"content_type", "application/zip"},
                {"size", 1234},
                {"digest", "sha256:" + std::string(64, 'a')},
                {"browser_download_url", "https://downloads.example/" + name}};
}

// The single asset gets ten times the release id, so release 7 owns asset 70 and a test can add
// asset 71 without a clash. One time fills both created_at and published_at, so the expected order
// is the same whichever of the two is used for sorting.
Json releaseJson(qint64 id, const std::string& tag, bool prerelease, const std::string& publishedAt) {
    return Json{{"url", "https://api.example/releases/" + std::to_string(id)},
                {"assets_url", "https://api.example/releases/" + std::to_string(id) + "/assets"},
                {"upload_url", "https://uploads.example/releases/" + std::to_string(id) + "/assets{?name,label}"},
                {"html_url", "https://example/releases/tag/" + tag},
                {"id", id},
                {"tag_name", tag},
                {"name", "Halyx " + tag},
                {"draft", false},
                {"prerelease", prerelease},
                {"created_at", publishedAt},
                {"published_at", publishedAt},
                {"assets", Json::array({assetJson(id * 10, "Halyx-" + tag + "-linux.zip")})},
                {"body", "Notes of " + tag}};
}

// Full releases 1.0 and 0.9, with two pre-releases newer than 1.0; not in date order.
Json mixedReleaseList() {
    // Tests address these entries by position: index 0 is release 1.0, the newest full one, and
    // index 2 is 0.9, the oldest of all.
    return Json::array({releaseJson(3, "1.0", false, "2025-01-10T12:00:00Z"),
                        releaseJson(5, "1.1-rc2", true, "2025-03-01T08:00:00Z"),
                        releaseJson(2, "0.9", false, "2024-11-02T00:00:00Z"),
                        releaseJson(4, "1.1-rc1", true, "2025-02-01T08:00:00Z")});
}

// A missing list and an empty one both come out as no tags, so tests that must tell them apart
// compare the optional itself with nullopt.
QStringList tagsOf(const std::optional<QList<Release>>& releases) {
    QStringList tags;
    if (releases) {
        for (const auto& release : *releases) tags.append(release.tagName);
    }
    return tags;
}

// The marker text keeps a file that can't be opened distinct from an empty one when contents are
// compared.
QByteArray fileContent(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// Gives the digest in the same form as the release JSON: the algorithm name, a colon and
// lower-case hex.
QString sha256Of(const QByteArray& bytes) {
    return QStringLiteral("sha256:") + QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

// Serves one address whose reply is worked out anew for each request from the fixture's current
// fields. A test therefore changes what the server says by assigning to a field, without
// registering the route again.
class ReleasesTest : public TempFolderTest {
protected:
    void SetUp() override {
        // A fatal failure in SetUp makes GoogleTest skip the test body, so no test runs against a
        // server that isn't listening.
        ASSERT_TRUE(server.listen());
        server.route(QStringLiteral("/releases"), [this](const LocalHttpRequest&) {
            return answer ? *answer : LocalHttpResponse::json(QByteArray::fromStdString(list.dump()));
        });
    }
    // Waits for the whole request, so the log already holds its messages when this returns. The
    // result is nullopt when no list could be had.
    std::optional<QList<Release>> all(bool includePrereleases, int limit) {
        return waitForTask(NetworkUtils::getAllReleases(server.url(QStringLiteral("/releases")), includePrereleases, limit));
    }

    RecordedLog log;
    LocalHttpServer server;
    Json list = mixedReleaseList();
    // Once set, this whole response takes precedence over the list and stays in force for the
    // later requests of the same test.
    std::optional<LocalHttpResponse> answer;
};

}  // namespace

TEST_F(ReleasesTest, TheNewestReleaseIsTheNewestFullOneUnlessPrereleasesAreIncluded) {
    // Release 1.0 of January is expected although both pre-releases are newer, and the served list
    // doesn't start with the newest entry, so taking the first element would fail the second half
    // of this test.
    const auto full = waitForTask(NetworkUtils::getRelease(server.url(QStringLiteral("/releases")), false));
    ASSERT_TRUE(full.has_value());
    EXPECT_EQ(full->tagName, QStringLiteral("1.0"));
    const auto newest = waitForTask(NetworkUtils::getRelease(server.url(QStringLiteral("/releases")), true));
    ASSERT_TRUE(newest.has_value());
    EXPECT_EQ(newest->tagName, QStringLiteral("1.1-rc2"));
    EXPECT_EQ(server.requests().last().header("Accept"), QByteArray("application/vnd.github+json"));
    EXPECT_TRUE(log.messages(LogLevel::warning).isEmpty());
}

TEST_F(ReleasesTest, ListsAreFilteredSortedNewestFirstAndLimited) {
    // A limit of 0 means no limit, and so does a negative one, as the -1 below shows by returning
    // all four. A positive limit is applied after sorting: 2 keeps the two newest, not the first
    // two served.
    EXPECT_EQ(tagsOf(all(true, 0)), (QStringList{"1.1-rc2", "1.1-rc1", "1.0", "0.9"}));
    EXPECT_EQ(tagsOf(all(false, 0)), (QStringList{"1.0", "0.9"}));
    EXPECT_EQ(tagsOf(all(true, 2)), (QStringList{"1.1-rc2", "1.1-rc1"}));
    EXPECT_EQ(tagsOf(all(true, -1)).size(), 4);

    list = Json::array();
    // The entries are added oldest first, so the result has to be the reverse. The day is padded
    // to two digits to keep the time valid: day 3 gives 2025-04-03T10:00:00Z. The tags aren't
    // padded, so sorting them as text would put 1.9 first instead of 1.30.
    for (int day = 1; day <= 30; ++day) {
        list.push_back(releaseJson(day, "1." + std::to_string(day), false,
                                   "2025-04-" + std::string(day < 10 ? "0" : "") + std::to_string(day) + "T10:00:00Z"));
    }
    // The limit of 50 lies above the 30 entries, so it must not cut or pad the result.
    const auto thirty = all(false, 50);
    ASSERT_TRUE(thirty.has_value());
    ASSERT_EQ(thirty->size(), 30);
    EXPECT_EQ(thirty->first().tagName, QStringLiteral("1.30"));
    EXPECT_EQ(thirty->last().tagName, QStringLiteral("1.1"));
}

TEST_F(ReleasesTest, ReadsEveryFieldOfReleaseAndAsset) {
    Json json = releaseJson(7, "2.0", true, "2025-05-06T07:08:09Z");
    // A null digest is allowed and reads as nullopt. The second asset keeps its digest, which
    // shows that the value is read for each asset separately.
    json["assets"][0]["digest"] = nullptr;
    json["assets"].push_back(assetJson(71, "Halyx-2.0-windows.zip"));
    const Release release = Release::fromJson(json);
    EXPECT_EQ(release.id, 7);
    EXPECT_EQ(release.tagName, QStringLiteral("2.0"));
    EXPECT_EQ(release.name, QStringLiteral("Halyx 2.0"));
    EXPECT_TRUE(release.prerelease);
    EXPECT_EQ(release.publishedAt, QDateTime(QDate(2025, 5, 6), QTime(7, 8, 9), Qt::UTC));
    EXPECT_EQ(release.body, QStringLiteral("Notes of 2.0"));
    ASSERT_EQ(release.assets.size(), 2);
    EXPECT_EQ(release.assets[0].digest, std::nullopt);
    const Asset& windows = release.assets[1];
    EXPECT_EQ(windows.id, 71);
    EXPECT_EQ(windows.name, QStringLiteral("Halyx-2.0-windows.zip"));
    EXPECT_EQ(windows.size, 1234);
    EXPECT_EQ(windows.digest, QStringLiteral("sha256:") + QString(64, QLatin1Char('a')));
    EXPECT_EQ(windows.browserDownloadUrl, QStringLiteral("https://downloads.example/Halyx-2.0-windows.zip"));
}

TEST_F(ReleasesTest, AReleaseWithoutTitleOrNotesIsKept) {
    // Index 0 is release 1.0, which is also the first of the sorted full releases, so first()
    // below is the entry whose title and notes were set to null.
    list[0]["name"] = nullptr;
    list[0]["body"] = nullptr;
    const auto releases = all(false, 0);
    ASSERT_TRUE(releases.has_value());
    EXPECT_EQ(tagsOf(releases), (QStringList{"1.0", "0.9"}));
    EXPECT_EQ(releases->first().name, std::nullopt);
    EXPECT_EQ(releases->first().body, std::nullopt);
}

// One bad element makes the whole result nullopt; the three good releases around it aren't
// returned as a partial list. Each request must log exactly one warning.
TEST_F(ReleasesTest, AnElementOfTheWrongShapeLosesTheListWithAWarning) {
    struct Case {
        const char* name;
        std::function<void(Json&)> spoil;
    };
    const std::vector<Case> cases{
        {"missing tag", [](Json& r) { r.erase("tag_name"); }},
        {"id as text", [](Json& r) { r["id"] = "3"; }},
        {"missing draft flag", [](Json& r) { r.erase("draft"); }},
        {"html_url null", [](Json& r) { r["html_url"] = nullptr; }},
        {"bad created_at", [](Json& r) { r["created_at"] = "last tuesday"; }},
        {"assets not a list", [](Json& r) { r["assets"] = Json::object(); }},
        {"asset without url", [](Json& r) { r["assets"][0].erase("url"); }},
        {"asset content_type null", [](Json& r) { r["assets"][0]["content_type"] = nullptr; }},
        {"asset size as text", [](Json& r) { r["assets"][0]["size"] = "1234"; }},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        // The spoilers change the JSON in place, so each case starts from a fresh list; otherwise
        // the damage of earlier cases would add up.
        list = mixedReleaseList();
        // The spoiled entry is 0.9, in the middle of the served list and last by date, so good
        // elements read before it don't rescue the result.
        testCase.spoil(list[2]);
        // The log keeps the warnings of earlier cases, so the check compares with the count taken
        // just before the request.
        const auto before = log.messages(LogLevel::warning).size();
        EXPECT_EQ(all(true, 0), std::nullopt);
        const QStringList warnings = log.messages(LogLevel::warning);
        ASSERT_EQ(warnings.size(), before + 1);
        EXPECT_TRUE(warnings.last().startsWith(QStringLiteral("Error fetching releases: "))) << warnings.last().toStdString();
    }
}

// Each wrong shape fails with its own message, naming the field it found wrong.
TEST_F(ReleasesTest, AnElementOfTheWrongShapeFailsNamingTheField) {
    struct Case {
        std::function<void(Json&)> spoil;
        const char* message;
    };
    // An erased key and a null value are told apart: the first is reported as missing, the second
    // as the wrong type. Null is fine for name, body and digest, yet any other type there still
    // fails, as 2, an array and false show. The id 3.5 is reported as a found number, because the
    // JSON type name doesn't separate integers from fractions. Errors inside an asset use the same
    // wording as those of the release.
    const std::vector<Case> cases{
        {[](Json& r) { r = Json::array(); }, "Expected a JSON object, found array."},
        {[](Json& r) { r.erase("tag_name"); }, "Parameter tag_name is missing."},
        {[](Json& r) { r["url"] = 5; }, "\"url\" must be text, found number."},
        {[](Json& r) { r["html_url"] = nullptr; }, "\"html_url\" must be text, found null."},
        {[](Json& r) { r["id"] = "3"; }, "\"id\" must be an integer, found string."},
        {[](Json& r) { r["id"] = 3.5; }, "\"id\" must be an integer, found number."},
        {[](Json& r) { r["name"] = 2; }, "\"name\" must be text, found number."},
        {[](Json& r) { r["draft"] = nullptr; }, "\"draft\" must be a bool, found null."},
        {[](Json& r) { r.erase("prerelease"); }, "Parameter prerelease is missing."},
        {[](Json& r) { r["created_at"] = "last tuesday"; }, "\"created_at\" is not a valid time: last tuesday"},
        {[](Json& r) { r["published_at"] = nullptr; }, "\"published_at\" must be text, found null."},
        {[](Json& r) { r["assets"] = Json::object(); }, "\"assets\" must be a list, found object."},
        {[](Json& r) { r.erase("assets"); }, "Parameter assets is missing."},
        {[](Json& r) { r["body"] = Json::array(); }, "\"body\" must be text, found array."},
        {[](Json& r) { r["assets"][0] = 5; }, "Expected a JSON object, found number."},
        {[](Json& r) { r["assets"][0].erase("url"); }, "Parameter url is missing."},
        {[](Json& r) { r["assets"][0]["content_type"] = nullptr; }, "\"content_type\" must be text, found null."},
        {[](Json& r) { r["assets"][0]["size"] = "1234"; }, "\"size\" must be an integer, found string."},
        {[](Json& r) { r["assets"][0]["digest"] = false; }, "\"digest\" must be text, found boolean."},
        {[](Json& r) { r["assets"][0].erase("browser_download_url"); }, "Parameter browser_download_url is missing."},
    };
    for (const Case& testCase : cases) {
        SCOPED_TRACE(testCase.message);
        Json json = releaseJson(7, "2.0", false, "2025-05-06T07:08:09Z");
        testCase.spoil(json);
        try {
            // The line after this call is reached only when the spoiled JSON was accepted, and it
            // then records a failure. An exception of another type isn't caught here and ends the
            // test.
            Release::fromJson(json);
            ADD_FAILURE() << "read";
        } catch (const ReleaseFormatException& error) {
            EXPECT_EQ(error.message(), QString::fromUtf8(testCase.message));
        }
    }
}

TEST_F(ReleasesTest, EmptyListsRefusalsAndGarbageGiveNone) {
    // An empty list is a normal answer: the result is nullopt, as with a failure, but nothing is
    // logged. The next section relies on that silence when it expects exactly one warning in
    // total.
    list = Json::array();
    EXPECT_EQ(all(true, 0), std::nullopt);
    EXPECT_EQ(waitForTask(NetworkUtils::getRelease(server.url(QStringLiteral("/releases")), true)), std::nullopt);
    EXPECT_TRUE(log.messages(LogLevel::warning).isEmpty()) << "an empty list is not a problem";

    // A refusal by the server is logged with the request, its headers, the status and the body, so
    // the reason the server gave can be read from the log.
    answer = LocalHttpResponse::withStatus(403, R"({"message":"API rate limit exceeded"})", "application/json");
    EXPECT_EQ(all(true, 0), std::nullopt);
    ASSERT_EQ(log.messages(LogLevel::warning).size(), 1);
    const QString refusal = log.messages(LogLevel::warning).first();
    EXPECT_TRUE(refusal.startsWith(QStringLiteral("Request: GET ") + server.url(QStringLiteral("/releases")) +
                                   QStringLiteral(". Headers: ")));
    EXPECT_TRUE(refusal.contains(QStringLiteral(".\nRequest Status: 403. Body: {\"message\":\"API rate limit exceeded\"}")));

    // The first body is valid JSON but an object instead of a list, the second isn't JSON at all.
    // Both end as a fetching error and not as an exception that reaches the caller.
    for (const QByteArray& body : {QByteArray("{\"not\":\"a list\"}"), QByteArray("<html>")}) {
        answer = LocalHttpResponse::json(body);
        EXPECT_EQ(all(true, 0), std::nullopt);
        EXPECT_TRUE(log.messages(LogLevel::warning).last().startsWith(QStringLiteral("Error fetching releases: ")));
    }
    // A reply that breaks off during transfer ends the same way as one that can't be parsed.
    answer = LocalHttpResponse::truncated();
    EXPECT_EQ(all(true, 0), std::nullopt);
    EXPECT_TRUE(log.messages(LogLevel::warning).last().startsWith(QStringLiteral("Error fetching releases: ")));
}

// The name comes from the Content-Disposition header if that gives a usable one, and otherwise
// from the last segment of the URL path. An empty result means that neither source had a name.
TEST(DownloadFileNameTest, KeepsOnlyAPlainNameInsideTheFolder) {
    struct Case {
        QByteArray disposition;
        QString url;
        QString expected;
    };
    // The extended filename* form wins over the plain one and is percent-decoded as UTF-8. Only
    // the part after the last slash or backslash counts, so ../../evil.sh becomes evil.sh; in the
    // quoted case each doubled backslash in the header stands for one. A name of .. is refused and
    // the URL is used instead. There the query is dropped and %20 becomes a space, while %2E%2E
    // decodes to .. and gives an empty name, as does a path ending in a slash.
    const std::vector<Case> cases{
        {"attachment; filename=pack.zip", "http://127.0.0.1/x/other.zip", "pack.zip"},
        {"attachment; filename=\"pack v2.zip\"", "http://127.0.0.1/x", "pack v2.zip"},
        {"attachment; filename*=UTF-8''na%C3%AFve%20mod.7z; filename=\"naive.7z\"", "http://127.0.0.1/x", "naïve mod.7z"},
        {"attachment; filename=../../evil.sh", "http://127.0.0.1/x", "evil.sh"},
        {"attachment; filename=\"..\\\\..\\\\evil.bat\"", "http://127.0.0.1/x", "evil.bat"},
        {"attachment; filename=/etc/cron.d/job", "http://127.0.0.1/x", "job"},
        {"attachment; filename=..", "http://127.0.0.1/files/pack.zip", "pack.zip"},
        {"inline", "http://127.0.0.1/files/pack.zip", "pack.zip"},
        {"", "http://127.0.0.1/files/pack.zip?token=abc", "pack.zip"},
        {"", "http://127.0.0.1/files/my%20pack.zip", "my pack.zip"},
        {"", "http://127.0.0.1/files/%2E%2E", ""},
        {"", "http://127.0.0.1/files/", ""},
    };
    for (const auto& testCase : cases) {
        // Both sides are converted to std::string so that GoogleTest prints readable names when
        // they differ.
        EXPECT_EQ(downloadFileName(testCase.disposition, QUrl(testCase.url)).toStdString(), testCase.expected.toStdString())
            << testCase.disposition.toStdString() << " " << testCase.url.toStdString();
    }
}

namespace {

// Downloads into a folder two levels below the temp folder. A name such as ../../evil.sh that was
// followed literally would land in the temp folder itself, where allFiles() would still find it.
class DownloadFileTest : public TempFolderTest {
protected:
    void SetUp() override {
        ASSERT_TRUE(server.listen());
        // The folder must exist before a download starts, since a missing target folder is an
        // error and isn't created on demand.
        QDir().mkpath(folder());
    }
    QString folder() const { return path(QStringLiteral("downloads/inner")); }
    // Each call adds its progress reports to the shared list without clearing it, so a test reads
    // the list before starting another download. Failures of the download come out of this call as
    // exceptions.
    QString download(const QString& urlPath, std::optional<QString> digest = std::nullopt) {
        return waitForTask(downloadFile(server.url(urlPath), folder(),
                                        [this](qint64 received, qint64 total) { progress.emplace_back(received, total); },
                                        std::move(digest)));
    }
    // Every file below the temp folder, relative to it.
    QStringList allFiles() const {
        QStringList files;
        // Hidden files are included so that a leftover with a leading dot would show up too.
        QDirIterator it(path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext()) files.append(QDir(path()).relativeFilePath(it.next()));
        // QDirIterator promises no order, so sorting makes the list comparable.
        files.sort();
        return files;
    }

    RecordedLog log;
    LocalHttpServer server;
    std::vector<std::pair<qint64, qint64>> progress;
    // 300,003 bytes in all; the different ending makes a lost or misplaced tail visible in a
    // comparison.
    const QByteArray payload = QByteArray(300'000, 'z') + "end";
};

}  // namespace

TEST_F(DownloadFileTest, StreamsIntoAPartFileWithProgressAndRenamesItWhenComplete) {
    // The first 100,000 bytes go out at once and the other 200,003 after 100 ms. The pause leaves
    // time for a progress report while the download is still incomplete.
    server.route(QStringLiteral("/dl"), [this](const LocalHttpRequest&) {
        return LocalHttpResponse::bytes({}, "application/zip")
            .header("Content-Disposition", "attachment; filename=pack.zip")
            .inPieces({{0ms, payload.left(100'000)}, {100ms, payload.mid(100'000)}});
    });
    bool sawPartFile = false;
    const QString written = waitForTask(downloadFile(server.url(QStringLiteral("/dl")), folder(),
                                                     [&](qint64 received, qint64 total) {
                                                         progress.emplace_back(received, total);
                                                         // Once true, the flag stays true, so a later report
                                                         // made after the rename can't reset it.
                                                         sawPartFile = sawPartFile || QFile::exists(folder() + "/pack.zip.part");
                                                     }));
    EXPECT_EQ(written, folder() + QStringLiteral("/pack.zip"));
    EXPECT_EQ(fileContent(written), payload);
    EXPECT_TRUE(sawPartFile);
    // The finished file is the only one left, which shows that the part file was renamed and not
    // copied.
    EXPECT_EQ(allFiles(), QStringList{QStringLiteral("downloads/inner/pack.zip")});
    ASSERT_GE(progress.size(), 2u);
    // The last report has received equal to total, here 300,003 of 300,003. The loop below wants
    // strictly growing counts, so reporting the same count twice would fail.
    EXPECT_EQ(progress.back(), (std::pair<qint64, qint64>{payload.size(), payload.size()}));
    for (std::size_t i = 1; i < progress.size(); ++i) EXPECT_GT(progress[i].first, progress[i - 1].first);
    EXPECT_TRUE(log.messages(LogLevel::debug).contains(
        QStringLiteral("File downloaded successfully: %1 from %2.").arg(written, server.url(QStringLiteral("/dl")))));
}

TEST_F(DownloadFileTest, NamesTheFileAfterTheAddressWhenTheServerGivesNoNameAndFollowsRedirects) {
    server.route(QStringLiteral("/files/pack.zip"), [this](const LocalHttpRequest&) {
        LocalHttpResponse response = LocalHttpResponse::bytes(payload);
        response.sendContentLength = false;  // an unknown total
        return response;
    });
    server.route(QStringLiteral("/latest"), [](const LocalHttpRequest&) { return LocalHttpResponse::redirect("/files/pack.zip"); });
    EXPECT_EQ(download(QStringLiteral("/files/pack.zip")), folder() + QStringLiteral("/pack.zip"));
    // Without a Content-Length the total is reported as -1, while the received count is still
    // exact.
    EXPECT_EQ(progress.back(), (std::pair<qint64, qint64>{payload.size(), -1}));
    // After a redirect the file is still named after the address that was asked for.
    EXPECT_EQ(download(QStringLiteral("/latest")), folder() + QStringLiteral("/latest"));
    EXPECT_EQ(fileContent(folder() + QStringLiteral("/latest")), payload);
}

TEST_F(DownloadFileTest, AServerChosenPathLandsAsAPlainNameInsideTheFolder) {
    server.route(QStringLiteral("/evil"), [](const LocalHttpRequest&) {
        return LocalHttpResponse::bytes("#!/bin/sh\necho pwned\n").header("Content-Disposition", "attachment; filename=../../evil.sh");
    });
    EXPECT_EQ(download(QStringLiteral("/evil")), folder() + QStringLiteral("/evil.sh"));
    // The scan covers the whole temp folder, so this also proves that nothing was written two
    // levels up.
    EXPECT_EQ(allFiles(), QStringList{QStringLiteral("downloads/inner/evil.sh")});
}

TEST_F(DownloadFileTest, FailuresLeaveNoPartFileAndKeepAnEarlierFile) {
    // The earlier file has the very name that each failing response leads to: the first two give
    // it in the header, the third through the address.
    writeFile(QStringLiteral("downloads/inner/pack.zip"), "the earlier download");
    struct Case {
        const char* name;
        LocalHttpResponse response;
    };
    const std::vector<Case> cases{
        {"cut off", LocalHttpResponse::truncated().header("Content-Disposition", "attachment; filename=pack.zip")},
        {"not found", LocalHttpResponse::withStatus(404, "Not Found").header("Content-Disposition", "attachment; filename=pack.zip")},
        {"server error", LocalHttpResponse::withStatus(500, "oops")},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        // Each case registers the same path again and relies on the new handler taking the place
        // of the previous one. The handler holds its own copy of the response.
        server.route(QStringLiteral("/files/pack.zip"), [response = testCase.response](const LocalHttpRequest&) { return response; });
        EXPECT_ANY_THROW(download(QStringLiteral("/files/pack.zip")));
        EXPECT_EQ(allFiles(), QStringList{QStringLiteral("downloads/inner/pack.zip")});
        // The old content must survive, so a failed download may not open, empty or remove the
        // final file.
        EXPECT_EQ(fileContent(folder() + QStringLiteral("/pack.zip")), QByteArray("the earlier download"));
        EXPECT_TRUE(log.messages(LogLevel::debug).last().startsWith(QStringLiteral("Error downloading file: ")));
    }
    // The route of the last case is still registered, so this request is answered with status 500,
    // the number that the exception has to carry.
    try {
        download(QStringLiteral("/files/pack.zip"));
    } catch (const HttpStatusException& error) {
        EXPECT_EQ(error.statusCode(), 500);
    }
}

TEST_F(DownloadFileTest, TheDigestOfTheReleaseIsCheckedBeforeTheFileIsUsed) {
    server.route(QStringLiteral("/files/Halyx.zip"), [this](const LocalHttpRequest&) { return LocalHttpResponse::bytes(payload); });
    // Upper-casing the whole digest and then restoring the prefix leaves only the hex digits in
    // capitals, so they must be compared without regard to case.
    EXPECT_EQ(download(QStringLiteral("/files/Halyx.zip"), sha256Of(payload).toUpper().replace(QStringLiteral("SHA256:"), QStringLiteral("sha256:"))),
              folder() + QStringLiteral("/Halyx.zip"));

    // This replaces the file just downloaded with different content, so an unwanted overwrite by
    // the payload would be noticed below.
    writeFile(QStringLiteral("downloads/inner/Halyx.zip"), "the verified one");
    EXPECT_THROW(download(QStringLiteral("/files/Halyx.zip"), sha256Of("something else")), DigestMismatchException);
    // A digest of an algorithm other than SHA-256 counts as a mismatch; it isn't skipped as if no
    // digest had been given.
    EXPECT_THROW(download(QStringLiteral("/files/Halyx.zip"), QStringLiteral("md5:0123")), DigestMismatchException);
    EXPECT_EQ(allFiles(), QStringList{QStringLiteral("downloads/inner/Halyx.zip")});
    EXPECT_EQ(fileContent(folder() + QStringLiteral("/Halyx.zip")), QByteArray("the verified one"));
}

TEST_F(DownloadFileTest, AnAddressWithoutAFileNameFails) {
    server.route(QStringLiteral("/files/"), [](const LocalHttpRequest&) { return LocalHttpResponse::bytes("x"); });
    // The server answers normally here, but neither the header nor the path gives a name, so the
    // download fails and leaves nothing on disk.
    EXPECT_ANY_THROW(download(QStringLiteral("/files/")));
    EXPECT_TRUE(allFiles().isEmpty());
    // The target folder was never created, and the exception type ties the failure to the file
    // system and not to the request. A null progress callback is accepted.
    EXPECT_THROW(waitForTask(downloadFile(server.url(QStringLiteral("/files/a.zip")), path(QStringLiteral("missing")), nullptr)),
                 FileSystemException);
}

TEST_F(DownloadFileTest, CertificatesAreAlwaysChecked) {
    const auto certificate = makeSelfSignedCertificate(path());
    // Without a certificate the test fails instead of being skipped, so a missing tool can't hide
    // that the check didn't run.
    ASSERT_TRUE(certificate) << "no certificate: the openssl program (scripts/packages.txt) or Qt's TLS backend is missing";
    LocalHttpServer secure;
    ASSERT_TRUE(secure.listenTls(certificate->first, certificate->second));
    secure.route(QStringLiteral("/files/update.zip"), [](const LocalHttpRequest&) { return LocalHttpResponse::bytes("x"); });
    EXPECT_THROW(waitForTask(downloadFile(secure.url(QStringLiteral("/files/update.zip")), folder(), nullptr)), HttpException);
    // The connection is given up while TLS is being set up, so the request for the file never
    // reaches the server.
    EXPECT_EQ(secure.requestCount(QStringLiteral("/files/update.zip")), 0);
    EXPECT_FALSE(QFile::exists(folder() + QStringLiteral("/update.zip")));
}
