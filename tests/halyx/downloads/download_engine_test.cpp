/*
 * Runs the download engine against a local HTTP server and checks the files, task states, errors
 * and log lines it leaves. A download first sends header probes and then a body request; many
 * handlers tell the two apart, so a test can hold, cut, slow or refuse the body while the probes
 * succeed. The tests process events until a wanted state is reached, or wait for a task's end.
 * Held bodies fix the order in which concurrent downloads go on, and tasks are compared by pointer
 * to tell the same run from a new one.
 */
#include "halyx/downloads/download_engine.h"

#include "halyx/activity/download_activity.h"
#include "utils/recorded_log.h"
#include "support/local_http_server.h"
#include "support/small_tmpfs.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <array>

#include <QDir>
#include <QFile>
#include <QRegularExpression>

using namespace std::chrono_literals;

namespace {

// The first value is the idle limit, as the stall case below shows: it passes 1000 ms and expects
// a message about 1 s. Here it is long enough that a body held for a moment does not count as
// stalled.
constexpr HttpClientTimings engineTestTimings{std::chrono::milliseconds(10000), std::chrono::milliseconds(50)};

// The request that fetches a file's body: not one of the header probes (the one-byte range
// request and the browser-like GET that is stopped after its headers).
bool isBodyRequest(const LocalHttpRequest& request) {
    // A resuming transfer asks for a range such as bytes=8- and still counts as a body request; a
    // HEAD falls out by its method.
    return request.method == "GET" && request.header("range") != "bytes=0-0" &&
           request.header("user-agent") != "Mozilla/5.0";
}

// A file served as a server would: ranges answered with 206 and the matching Content-Range.
LocalHttpResponse serveFile(const LocalHttpRequest& request, const QByteArray& content,
                            const QByteArray& disposition = {}) {
    LocalHttpResponse response = LocalHttpResponse::bytes(request.method == "HEAD" ? QByteArray() : content);
    if (!disposition.isEmpty()) response.header("Content-Disposition", disposition);
    static const QRegularExpression range(QStringLiteral("^bytes=(\\d+)-(\\d*)$"));
    const QRegularExpressionMatch match = range.match(QString::fromLatin1(request.header("range")));
    if (match.hasMatch()) {
        const qint64 from = match.captured(1).toLongLong();
        // With 20 bytes and bytes=8-, from is 8 and to is 19, so mid(8, 12) is sent with
        // Content-Range bytes 8-19/20. The probe bytes=0-0 gets one byte.
        const qint64 to = match.captured(2).isEmpty() ? content.size() - 1 : match.captured(2).toLongLong();
        // A range past the end cannot be met; for empty content that is true of every range,
        // bytes=0-0 included.
        if (from >= content.size()) return LocalHttpResponse::withStatus(416);
        // The range answer is built anew, so a Content-Disposition set above is sent just with
        // answers to requests without a range.
        response = LocalHttpResponse::bytes(content.mid(from, to - from + 1));
        response.status = 206;
        response.header("Content-Range", QStringLiteral("bytes %1-%2/%3").arg(from).arg(to).arg(content.size()).toLatin1());
    }
    return response;
}

class DownloadEngineTest : public TempFolderTest {
protected:
    void SetUp() override {
        TempFolderTest::SetUp();
        ASSERT_TRUE(server.listen());
        folder = path(QStringLiteral("downloads"));
        QDir().mkpath(folder);
    }

    std::shared_ptr<DownloadManager> makeEngine(HttpClientTimings timings = engineTestTimings) {
        auto client = HalyxHttpClient::create(HttpClientSettings{20, false}, timings);
        // The engine asks this function for its client; the capture keeps the client alive as long
        // as the engine holds the function, and each call gives the same one.
        return std::make_shared<DownloadManager>([client] { return client; });
    }

    DownloadStatus waitForEnd(const std::shared_ptr<DownloadTask>& task) {
        return waitForTask(whenDownloadComplete(task, 20s), 30s);
    }

    static QByteArray readAll(const QString& file) {
        QFile in(file);
        // ASSERT would return without a value, which this return type forbids, so a file that
        // cannot be opened fails the test here and reads as empty.
        EXPECT_TRUE(in.open(QIODevice::ReadOnly)) << file.toStdString();
        return in.readAll();
    }

    int bodyRequests(const QString& path) const {
        int count = 0;
        for (const auto& request : server.requests())
            if (request.path() == path && isBodyRequest(request)) ++count;
        return count;
    }

    // Three files whose bodies wait until the test releases them, added in order.
    std::array<std::shared_ptr<DownloadTask>, 3> addThreeHeldDownloads(DownloadManager& engine) {
        std::array<std::shared_ptr<DownloadTask>, 3> tasks;
        int index = 0;
        for (const char* name : {"/a.zip", "/b.zip", "/c.zip"}) {
            server.route(QLatin1String(name), [](const LocalHttpRequest& request) {
                LocalHttpResponse response = serveFile(request, "content");
                // Probes are answered at once, so a started download gets as far as its body and
                // waits there, keeping its worker busy.
                if (isBodyRequest(request)) response.held();
                return response;
            });
            // The order of adding decides which two get a worker and which one waits: a and b run,
            // c stays queued.
            tasks[index++] = engine.addDownload(server.url(QLatin1String(name)), folder);
        }
        return tasks;
    }

    // Hidden files are listed too, so a temporary file under a dotted name would be noticed.
    QStringList folderEntries() const { return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot); }

    RecordedLog log;
    LocalHttpServer server;
    QString folder;
};

TEST_F(DownloadEngineTest, TwoDownloadsRunAtOnceAndTheThirdStartsAsSoonAsOneEnds) {
    auto engine = makeEngine();
    const auto [a, b, c] = addThreeHeldDownloads(*engine);
    EXPECT_EQ(engine->activeWorkers(), 2);
    ASSERT_TRUE(processEventsUntil([&] { return server.heldCount() == 2; }));
    EXPECT_EQ(c->status.value(), DownloadStatus::queued);
    EXPECT_EQ(bodyRequests(QStringLiteral("/c.zip")), 0);

    // One body is let go, which ends one download and frees one worker for c.
    ASSERT_TRUE(server.releaseHeld());
    ASSERT_TRUE(processEventsUntil([&] { return bodyRequests(QStringLiteral("/c.zip")) == 1; }));
    // c's own body is held as well, so it is let go together with the one still left of the first
    // two.
    server.releaseAllHeld();
    ASSERT_TRUE(processEventsUntil([&] { return server.heldCount() == 0 && isTerminal(c->status.value()); }));
    server.releaseAllHeld();
    for (const auto& task : {a, b, c}) EXPECT_EQ(waitForEnd(task), DownloadStatus::completed);
    EXPECT_EQ(engine->activeWorkers(), 0);
    EXPECT_EQ(readAll(folder + QStringLiteral("/c.zip")), QByteArray("content"));
}

TEST_F(DownloadEngineTest, TheSameAddressAndFolderWhileActiveIsTheSameTaskAndAfterItEndsANewOne) {
    server.route(QStringLiteral("/mod.zip"), [](const LocalHttpRequest& request) { return serveFile(request, "zip"); });
    auto engine = makeEngine();
    const QString url = server.url(QStringLiteral("/mod.zip"));
    const auto first = engine->addDownload(url, folder);
    EXPECT_EQ(engine->addDownload(url, folder), first);
    // An empty address gives no task at all, not a failed one, so a caller has to expect null.
    EXPECT_EQ(engine->addDownload(QString(), folder), nullptr);
    EXPECT_EQ(waitForEnd(first), DownloadStatus::completed);
    // mod.zip is in the folder by now, so the new task completes from the existing file, as the
    // next test checks.
    const auto again = engine->addDownload(url, folder);
    EXPECT_NE(again, first);
    EXPECT_EQ(waitForEnd(again), DownloadStatus::completed);
}

TEST_F(DownloadEngineTest, AnExistingTargetCompletesWithoutFetchingTheBody) {
    server.route(QStringLiteral("/mod.zip"), [](const LocalHttpRequest& request) { return serveFile(request, "new"); });
    writeFile(QStringLiteral("downloads/mod.zip"), "old");
    auto engine = makeEngine();
    const auto task = engine->addDownload(server.url(QStringLiteral("/mod.zip")), folder);
    EXPECT_EQ(waitForEnd(task), DownloadStatus::completed);
    EXPECT_EQ(bodyRequests(QStringLiteral("/mod.zip")), 0);
    EXPECT_EQ(readAll(folder + QStringLiteral("/mod.zip")), QByteArray("old"));
    EXPECT_EQ(task->file.value(), QDir::toNativeSeparators(folder + QStringLiteral("/mod.zip")));
}

TEST_F(DownloadEngineTest, APartialFileIsResumedByRangeOrReplacedAndA416LeavesItAlone) {
    const QByteArray content = "0123456789abcdefghij";
    const QByteArray partial = content.left(8);
    const auto withPartial = [&] {
        // A finished mod.zip would complete the task without a transfer, so it has to be gone for
        // the partial file to matter.
        QFile::remove(folder + QStringLiteral("/mod.zip"));
        writeFile(QStringLiteral("downloads/mod.zip.partial"), partial);
    };

    // 206 from where the partial file ends: the rest is appended.
    server.route(QStringLiteral("/mod.zip"), [&](const LocalHttpRequest& request) { return serveFile(request, content); });
    withPartial();
    auto engine = makeEngine();
    QList<DownloadedAmount> progress;
    const auto resumed = engine->addDownload(server.url(QStringLiteral("/mod.zip")), folder);
    auto listening = resumed->downloaded.listen([&](const DownloadedAmount& amount) { progress << amount; });
    EXPECT_EQ(waitForEnd(resumed), DownloadStatus::completed);
    EXPECT_EQ(readAll(folder + QStringLiteral("/mod.zip")), content);
    EXPECT_FALSE(QFile::exists(folder + QStringLiteral("/mod.zip.partial")));
    ASSERT_FALSE(progress.isEmpty());
    EXPECT_EQ(progress.last(), (DownloadedAmount{content.size(), content.size()}));
    // The total is the whole 20 bytes, not the 12 still to fetch, and the 8 bytes on disk count as
    // received from the first report on.
    EXPECT_EQ(progress.first().total, content.size());
    EXPECT_GE(progress.first().received, partial.size());

    // A server that ignores the range sends the whole file: it replaces the partial one.
    server.route(QStringLiteral("/whole.zip"), [&](const LocalHttpRequest& request) {
        return LocalHttpResponse::bytes(request.method == "HEAD" ? QByteArray() : content);
    });
    QFile::remove(folder + QStringLiteral("/whole.zip"));
    writeFile(QStringLiteral("downloads/whole.zip.partial"), "stale bytes");
    const auto replaced = engine->addDownload(server.url(QStringLiteral("/whole.zip")), folder);
    EXPECT_EQ(waitForEnd(replaced), DownloadStatus::completed);
    EXPECT_EQ(readAll(folder + QStringLiteral("/whole.zip")), content);
    EXPECT_FALSE(QFile::exists(folder + QStringLiteral("/whole.zip.partial")));

    // 416: the run fails and the partial file stays as it was.
    server.route(QStringLiteral("/gone.zip"), [&](const LocalHttpRequest& request) {
        if (isBodyRequest(request)) return LocalHttpResponse::withStatus(416);
        return serveFile(request, content);
    });
    writeFile(QStringLiteral("downloads/gone.zip.partial"), partial);
    const QString goneUrl = server.url(QStringLiteral("/gone.zip"));
    const auto refused = engine->addDownload(goneUrl, folder);
    EXPECT_EQ(waitForEnd(refused), DownloadStatus::failed);
    EXPECT_EQ(refused->errorText(), QStringLiteral("Failed to download file: 416 ") + goneUrl);
    EXPECT_EQ(readAll(folder + QStringLiteral("/gone.zip.partial")), partial);
    EXPECT_FALSE(QFile::exists(folder + QStringLiteral("/gone.zip")));

    // A 206 that does not start where the partial file ends is not appended: the file starts over.
    server.route(QStringLiteral("/shifted.zip"), [&](const LocalHttpRequest& request) {
        if (!isBodyRequest(request)) return serveFile(request, content);
        // After the bad range the engine asks again without one, and this request gets the whole
        // file.
        if (request.header("range").isEmpty()) return LocalHttpResponse::bytes(content);
        // The answer starts at byte 2 although 8 bytes are on disk. Appended, its 18 bytes would
        // make a file of 26 bytes with bytes 2 to 7 in it twice.
        LocalHttpResponse response = LocalHttpResponse::bytes(content.mid(2));
        response.status = 206;
        response.header("Content-Range", QStringLiteral("bytes 2-%1/%2").arg(content.size() - 1).arg(content.size()).toLatin1());
        return response;
    });
    writeFile(QStringLiteral("downloads/shifted.zip.partial"), partial);
    const auto restarted = engine->addDownload(server.url(QStringLiteral("/shifted.zip")), folder);
    EXPECT_EQ(waitForEnd(restarted), DownloadStatus::completed);
    EXPECT_EQ(readAll(folder + QStringLiteral("/shifted.zip")), content);
    EXPECT_FALSE(QFile::exists(folder + QStringLiteral("/shifted.zip.partial")));
}

TEST_F(DownloadEngineTest, AFreshTransferWritesExactlyTheBodyAndLeavesNoTemporaryFile) {
    const QByteArray content(300 * 1024, 'x');
    server.route(QStringLiteral("/big.zip"), [&](const LocalHttpRequest& request) { return serveFile(request, content); });
    auto engine = makeEngine();
    const auto task = engine->addDownload(server.url(QStringLiteral("/big.zip")), folder);
    EXPECT_EQ(waitForEnd(task), DownloadStatus::completed);
    EXPECT_EQ(readAll(folder + QStringLiteral("/big.zip")), content);
    // Comparing the whole listing shows that neither a .partial nor another working file stays
    // behind.
    EXPECT_EQ(folderEntries(), QStringList{QStringLiteral("big.zip")});
    EXPECT_EQ(task->downloaded.value(), (DownloadedAmount{content.size(), content.size()}));
}

TEST_F(DownloadEngineTest, ABodyCutOffAndSentAgainLeavesOnlyTheSecondAttemptsBytes) {
    const QByteArray content = "the whole archive, every byte of it";
    int bodies = 0;
    server.route(QStringLiteral("/cut.zip"), [&](const LocalHttpRequest& request) {
        if (!isBodyRequest(request)) return serveFile(request, content);
        if (++bodies > 1) return serveFile(request, content);
        // The first attempt: the head and part of the body, then the connection closes.
        LocalHttpResponse response = LocalHttpResponse::bytes(content.left(10));
        response.truncate = true;
        return response;
    });
    auto engine = makeEngine();
    const auto task = engine->addDownload(server.url(QStringLiteral("/cut.zip")), folder);
    EXPECT_EQ(waitForEnd(task), DownloadStatus::completed) << task->errorText().toStdString();
    EXPECT_EQ(bodies, 2);
    // Had the 10 bytes of the first attempt been kept, the file would have 45 bytes instead of 35.
    EXPECT_EQ(readAll(folder + QStringLiteral("/cut.zip")), content);
    EXPECT_EQ(folderEntries(), QStringList{QStringLiteral("cut.zip")});
}

TEST_F(DownloadEngineTest, RefreshPagesAreFollowedTwiceAndAThirdHopIsTooMany) {
    const auto refreshPage = [](const char* target) {
        return [target](const LocalHttpRequest&) {
            // The tag's mixed case and the differing blanks and quotes in the targets check that
            // the tag is read leniently. The handler keeps the target as a pointer, so it has to
            // be a string literal or something else that outlives the route.
            return LocalHttpResponse::text(QByteArray("<html><HEAD><meta HTTP-EQUIV=\"Refresh\" content=\"") + target +
                                               "\"></head><body>Moved</body></html>",
                                           "text/html; charset=utf-8");
        };
    };
    server.route(QStringLiteral("/files/a.zip"), [](const LocalHttpRequest& request) { return serveFile(request, "a"); });
    server.route(QStringLiteral("/page"), refreshPage("0; url=/files/a.zip"));
    server.route(QStringLiteral("/quoted"), refreshPage("0; URL= '/hop/page' "));
    server.route(QStringLiteral("/hop/page"), refreshPage("0;url=/files/a.zip"));
    // /page takes one hop to the file and /quoted two, by way of /hop/page. /three needs /quoted,
    // /hop/page and the file, and the third hop is refused.
    server.route(QStringLiteral("/three"), refreshPage("0; url=/quoted"));
    auto engine = makeEngine();

    const auto followed = engine->addDownload(server.url(QStringLiteral("/page")), folder);
    EXPECT_EQ(waitForEnd(followed), DownloadStatus::completed);
    EXPECT_EQ(readAll(folder + QStringLiteral("/a.zip")), QByteArray("a"));

    // Without this the second download would find a.zip in place and complete without its body
    // being fetched.
    QFile::remove(folder + QStringLiteral("/a.zip"));
    const auto twice = engine->addDownload(server.url(QStringLiteral("/quoted")), folder);
    EXPECT_EQ(waitForEnd(twice), DownloadStatus::completed);

    const QString given = server.url(QStringLiteral("/three"));
    const auto tooMany = engine->addDownload(given, folder);
    EXPECT_EQ(waitForEnd(tooMany), DownloadStatus::failed);
    EXPECT_EQ(tooMany->errorText(), QStringLiteral("Too many redirects: ") + given);
}

TEST_F(DownloadEngineTest, ServerRedirectsAreFollowedButNeverToAnotherScheme) {
    server.route(QStringLiteral("/files/a.zip"), [](const LocalHttpRequest& request) { return serveFile(request, "a"); });
    server.route(QStringLiteral("/one"), [](const LocalHttpRequest&) { return LocalHttpResponse::redirect("/two", 301); });
    server.route(QStringLiteral("/two"), [](const LocalHttpRequest&) { return LocalHttpResponse::redirect("/files/a.zip"); });
    server.route(QStringLiteral("/local"), [](const LocalHttpRequest&) {
        // The redirect names a local file; it is refused when the answer arrives, and the error
        // says which schemes are allowed.
        return LocalHttpResponse::redirect("file:///etc/passwd");
    });
    auto engine = makeEngine();
    const auto followed = engine->addDownload(server.url(QStringLiteral("/one")), folder);
    EXPECT_EQ(waitForEnd(followed), DownloadStatus::completed);
    EXPECT_EQ(readAll(folder + QStringLiteral("/a.zip")), QByteArray("a"));

    const auto refused = engine->addDownload(server.url(QStringLiteral("/local")), folder);
    EXPECT_EQ(waitForEnd(refused), DownloadStatus::failed);
    EXPECT_TRUE(refused->errorText().contains(QStringLiteral("http and https"))) << refused->errorText().toStdString();
    EXPECT_FALSE(QFile::exists(folder + QStringLiteral("/passwd")));

    // A given address that is no web address never leaves the machine.
    const auto local = engine->addDownload(QStringLiteral("file:///etc/passwd"), folder);
    EXPECT_EQ(waitForEnd(local), DownloadStatus::failed);
    EXPECT_EQ(local->errorText(), QStringLiteral("Only http and https addresses can be downloaded: file:///etc/passwd"));
}

TEST_F(DownloadEngineTest, FileNamesComeFromTheHeaderOrTheAddressAndStayInsideTheFolder) {
    // The expected names follow these rules: filename* is decoded from percent signs and UTF-8, a
    // colon becomes an underscore, a path is reduced to its last part, a name of two dots becomes
    // download, and a blank name gives way to the one in the address. The four backslashes stand
    // for two in the header, which are one escaped backslash inside the quotes.
    const struct {
        const char* disposition;
        const char* name;
    } cases[] = {
        {"attachment; filename*=UTF-8''my%20mod.zip", "my mod.zip"},
        {"attachment; filename=\"a:b.zip\"", "a_b.zip"},
        {"attachment; filename=\"..\"", "download"},
        {"attachment; filename=\"../../escape.zip\"", "escape.zip"},
        {"attachment; filename=\"..\\\\up.zip\"", "up.zip"},
        {"attachment; filename=\" \"", "served.zip"},
    };
    auto engine = makeEngine();
    int index = 0;
    for (const auto& c : cases) {
        // Each case has its own address, so no task of an earlier case is involved, and each ends
        // in served.zip, the name used when the header gives none.
        const QString route = QStringLiteral("/n%1/served.zip").arg(index++);
        // c refers to an element of the array, not to a copy in the loop, so the reference stays
        // valid after this pass.
        server.route(route, [&c](const LocalHttpRequest& request) { return serveFile(request, "x", c.disposition); });
        const auto task = engine->addDownload(server.url(route), folder);
        EXPECT_EQ(waitForEnd(task), DownloadStatus::completed) << c.disposition;
        EXPECT_TRUE(QFile::exists(folder + QLatin1Char('/') + QLatin1String(c.name))) << c.disposition;
        QFile::remove(folder + QLatin1Char('/') + QLatin1String(c.name));
    }
    EXPECT_TRUE(folderEntries().isEmpty()) << folderEntries().join(u',').toStdString();
    EXPECT_FALSE(QFile::exists(path(QStringLiteral("escape.zip"))));

    // The parameter name is matched in any case, blanks around the equals sign are skipped, and an
    // unquoted value ends at the semicolon.
    EXPECT_EQ(DownloadManager::filenameFromContentDisposition(QStringLiteral("inline; FILENAME = plain.7z ; size=3")),
              QStringLiteral("plain.7z"));
    EXPECT_EQ(DownloadManager::filenameFromContentDisposition(std::nullopt), std::nullopt);
    EXPECT_EQ(DownloadManager::filenameFromContentDisposition(QStringLiteral("attachment")), std::nullopt);
}

TEST_F(DownloadEngineTest, AWebPageIsNotAFile) {
    server.route(QStringLiteral("/thread"), [](const LocalHttpRequest&) {
        return LocalHttpResponse::text("<html><head></head><body>A forum thread</body></html>", "text/html");
    });
    auto engine = makeEngine();
    const auto task = engine->addDownload(server.url(QStringLiteral("/thread")), folder);
    EXPECT_EQ(waitForEnd(task), DownloadStatus::failed);
    EXPECT_EQ(task->errorText(),
              QStringLiteral("This link points to a web page or folder, not a mod file.\n\nIf it's a Google Drive or "
                             "Dropbox share, link directly to the mod's .zip or .7z file rather than to a folder."));
    EXPECT_TRUE(folderEntries().isEmpty());
}

TEST_F(DownloadEngineTest, ACancelledQueuedTaskNeverStarts) {
    auto engine = makeEngine();
    const auto [a, b, c] = addThreeHeldDownloads(*engine);
    // With two workers busy, c is still in the queue, and the cancel ends its task with no
    // transfer to abort.
    engine->cancelDownload(server.url(QStringLiteral("/c.zip")));
    EXPECT_EQ(waitForEnd(c), DownloadStatus::canceled);
    ASSERT_TRUE(processEventsUntil([&] { return server.heldCount() == 2; }));
    server.releaseAllHeld();
    EXPECT_EQ(waitForEnd(a), DownloadStatus::completed);
    EXPECT_EQ(waitForEnd(b), DownloadStatus::completed);
    // Both workers are free now; this gives the engine time to start c if it were still queued.
    processEventsFor(100ms);
    EXPECT_EQ(c->status.value(), DownloadStatus::canceled);
    EXPECT_EQ(server.requestCount(QStringLiteral("/c.zip")), 0);
    EXPECT_EQ(engine->queuedRequests(), 0);
}

TEST_F(DownloadEngineTest, ACancelDuringTheTransferAbortsItAndDiscardsTheBody) {
    QList<LocalHttpResponse::Piece> pieces;
    // 40 pieces of 1024 bytes, 50 ms apart, take about 2 s, which leaves time to cancel in the
    // middle.
    for (int i = 0; i < 40; ++i) pieces.append({50ms, QByteArray(1024, 'p')});
    server.route(QStringLiteral("/slow.zip"), [&](const LocalHttpRequest& request) {
        LocalHttpResponse response = serveFile(request, QByteArray(40 * 1024, 'p'));
        if (isBodyRequest(request)) response.inPieces(pieces);
        return response;
    });
    auto engine = makeEngine();
    const QString url = server.url(QStringLiteral("/slow.zip"));
    const auto task = engine->addDownload(url, folder);
    ASSERT_TRUE(processEventsUntil([&] { return task->downloaded.value().received >= 2048; }));
    engine->cancelDownload(url);
    EXPECT_EQ(waitForEnd(task), DownloadStatus::canceled);
    ASSERT_TRUE(processEventsUntil([&] { return engine->activeWorkers() == 0; }));
    // 300 ms would bring about six more pieces, enough to show a transfer that kept writing or
    // reporting after the cancel.
    processEventsFor(300ms);
    EXPECT_EQ(task->status.value(), DownloadStatus::canceled);
    EXPECT_EQ(task->error, nullptr);
    EXPECT_TRUE(folderEntries().isEmpty()) << folderEntries().join(u',').toStdString();
    // One body request in all: the aborted transfer is not tried again.
    EXPECT_EQ(bodyRequests(QStringLiteral("/slow.zip")), 1);
}

TEST_F(DownloadEngineTest, ARunReportsOnlyToItsOwnTaskWhenTheAddressWasAddedAgain) {
    int bodies = 0;
    server.route(QStringLiteral("/mod.zip"), [&](const LocalHttpRequest& request) {
        if (!isBodyRequest(request)) return serveFile(request, "zip");
        // The first run's body fails; the second one's arrives.
        return (++bodies == 1 ? LocalHttpResponse::withStatus(500) : serveFile(request, "zip")).held();
    });
    const QString other = path(QStringLiteral("other"));
    QDir().mkpath(other);
    auto engine = makeEngine();
    const QString url = server.url(QStringLiteral("/mod.zip"));
    const auto first = engine->addDownload(url, folder);
    // The first run's body request has to be in before the second download is added, or the second
    // could get the failing answer.
    ASSERT_TRUE(processEventsUntil([&] { return server.heldCount() == 1; }));
    // Another folder is needed here: the same address and folder would give the first task back
    // while it is active.
    const auto second = engine->addDownload(url, other);
    ASSERT_NE(first, second);
    // Looked up by address alone, the later task is found, so a run that reported by address would
    // write into the wrong task.
    EXPECT_EQ(engine->taskFor(url), second);
    ASSERT_TRUE(processEventsUntil([&] { return server.heldCount() == 2; }));
    ASSERT_TRUE(server.releaseHeld());
    EXPECT_EQ(waitForEnd(first), DownloadStatus::failed);
    EXPECT_NE(second->status.value(), DownloadStatus::failed);
    EXPECT_EQ(second->error, nullptr);
    EXPECT_EQ(second->downloaded.value(), DownloadedAmount{});
    server.releaseAllHeld();
    EXPECT_EQ(waitForEnd(second), DownloadStatus::completed);
    EXPECT_TRUE(QFile::exists(other + QStringLiteral("/mod.zip")));
}

TEST_F(DownloadEngineTest, AClientThatCannotBeHadEndsTheRunAndFreesItsWorker) {
    server.route(QStringLiteral("/mod.zip"), [](const LocalHttpRequest& request) { return serveFile(request, "zip"); });
    auto client = HalyxHttpClient::create(HttpClientSettings{20, false}, engineTestTimings);
    bool gone = true;
    auto engine = std::make_shared<DownloadManager>([&]() -> std::shared_ptr<HalyxHttpClient> {
        if (gone) throw HalyxException(QStringLiteral("the state is gone"));
        return client;
    });
    const auto first = engine->addDownload(server.url(QStringLiteral("/mod.zip")), folder);
    ASSERT_TRUE(processEventsUntil([&] { return engine->activeWorkers() == 0; }));
    // The run ended without a client, yet its task is not marked as failed; it stays queued and
    // only the worker is free again.
    EXPECT_EQ(first->status.value(), DownloadStatus::queued);
    EXPECT_TRUE(log.messages(LogLevel::warning)
                    .contains(QStringLiteral("Could not read halyxHttpClient, container might be disposed: the state is gone")));

    gone = false;
    const auto second = engine->addDownload(server.url(QStringLiteral("/mod.zip")), path(QStringLiteral("downloads")));
    EXPECT_EQ(second, first);  // still active, same address and folder
    // The same folder in another spelling, so the request is not matched with the first task and a
    // new run starts.
    const auto other = engine->addDownload(server.url(QStringLiteral("/mod.zip")), folder + QStringLiteral("/."));
    EXPECT_EQ(waitForEnd(other), DownloadStatus::completed);
}

TEST_F(DownloadEngineTest, LogLinesKeepTokensOfAddressesOut) {
    server.route(QStringLiteral("/mod.zip"), [](const LocalHttpRequest&) { return LocalHttpResponse::withStatus(404); });
    auto engine = makeEngine();
    // The token is in the query, and the 404 makes the run fail, so the log is checked for the
    // failing path as well.
    const auto task = engine->addDownload(server.url(QStringLiteral("/mod.zip?token=s3cr3t")), folder);
    EXPECT_EQ(waitForEnd(task), DownloadStatus::failed);
    EXPECT_FALSE(log.allText().contains(QStringLiteral("s3cr3t")));
}

}  // namespace

// Runs the four failures twice, in English and in Chinese, and expects the same reason in the task
// and in the history entry made from it.
TEST_F(DownloadEngineTest, AFailedDownloadSaysWhyInItsTaskAndItsHistoryEntry) {
    SmallTmpfs disk(path(QStringLiteral("full")));
    const QByteArray content(64 * 1024, 'z');
    struct Case {
        const char* name;
        const char* route;
        LocalHttpServer::Handler handler;
        bool onFullDisk;
        QString reason;
        QString chineseReason;
    };
    const QString loop = server.url(QStringLiteral("/loop.zip"));
    const std::vector<Case> cases{
        {"a body shorter than its length", "/short.zip",
         [](const LocalHttpRequest& request) {
             if (!isBodyRequest(request)) return serveFile(request, "0123456789");
             LocalHttpResponse response = LocalHttpResponse::bytes("0123456789");
             // The server then announces more than it sends: 10 bytes arrive and the expected
             // message speaks of 0.99 KB. The cut comes on each body request, so trying again does
             // not help.
             response.truncate = true;
             return response;
         },
         false, QStringLiteral("The download broke off: the server closed the connection after 10 B of 0.99 KB."),
         QStringLiteral("下载中断：服务器在发送 10 B（共 0.99 KB）后关闭了连接。")},
        {"a body that stalls", "/stall.zip",
         [](const LocalHttpRequest& request) {
             if (!isBodyRequest(request)) return serveFile(request, "start, then nothing");
             // The second piece is due after 60 s, far beyond the idle limit of 1000 ms given to
             // this engine.
             return LocalHttpResponse::bytes({}).inPieces({{0ms, "start"}, {60s, ", then nothing"}});
         },
         false, QStringLiteral("The download stalled: no data arrived for 1 s."), QStringLiteral("下载停滞：1 秒内没有收到任何数据。")},
        {"a redirect loop", "/loop.zip", [](const LocalHttpRequest&) { return LocalHttpResponse::redirect("/loop.zip"); },
         false, QStringLiteral("The address redirects in a loop (stopped after 10 redirects): ") + loop,
         QStringLiteral("该地址陷入重定向循环（已在 10 次重定向后停止）：") + loop},
        {"a full download folder", "/big.zip",
         [&content](const LocalHttpRequest& request) { return serveFile(request, content); }, true,
         QStringLiteral("The disk is full: no space left for the download in ") + disk.path() + QLatin1Char('.'),
         QStringLiteral("磁盘已满：") + disk.path() + QStringLiteral(" 中没有空间保存下载的文件。")},
    };
    // A stalled body fails within the test's idle time, not the program's 30 s.
    auto engine = makeEngine({1000ms, 50ms});
    const auto failEach = [&](bool chinese) {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            if (c.onFullDisk && !disk.isMounted()) continue;
            if (c.onFullDisk) disk.fill();
            server.route(QLatin1String(c.route), c.handler);
            const QString url = server.url(QLatin1String(c.route));
            // The tasks of the English pass have ended, so the same addresses give new tasks in
            // the Chinese pass.
            const auto task = engine->addDownload(url, c.onFullDisk ? disk.path() : folder);
            // Inside the lambda a failed ASSERT leaves the lambda, not the test, so the rest of
            // the test still runs.
            ASSERT_EQ(waitForEnd(task), DownloadStatus::failed);
            EXPECT_EQ(task->errorText(), chinese ? c.chineseReason : c.reason);

            // The history entry is built from a listed download, filled in by hand here with the
            // failed task that holds the reason.
            Download listed;
            listed.id = QString::fromLatin1(c.route);
            listed.displayName = QStringLiteral("Mod");
            listed.task = task;
            listed.url = url;
            listed.taskStatus = DownloadStatus::failed;
            const std::optional<ActivityHistoryEntry> entry = finishedDownloadActivity(listed, QDateTime::currentDateTime());
            ASSERT_TRUE(entry.has_value());
            EXPECT_EQ(entry->status, ActivityStatus::failed);
            EXPECT_EQ(entry->errorMessage, chinese ? c.chineseReason : c.reason);
        }
    };
    failEach(false);
    // The loop was left at once: the first request and ten redirects, for each method at most.
    int gets = 0;
    int heads = 0;
    // Counted before the Chinese pass, which requests the same loop again and could push the
    // counts past 11.
    for (const auto& request : server.requests()) {
        if (request.path() != QLatin1String("/loop.zip")) continue;
        ++(request.method == "HEAD" ? heads : gets);
    }
    EXPECT_LE(gets, 11);
    EXPECT_LE(heads, 11);

    {
        // Lasts for this block; the downloads are run again inside it, so their messages are made
        // in that language.
        ScopedAppLanguage chinese(QLocale::Chinese);
        failEach(true);
    }
    // The skip comes last, after the other cases have been checked in both languages.
    if (!disk.isMounted()) GTEST_SKIP() << "the full disk was left out: " << disk.failure().toStdString();
}
