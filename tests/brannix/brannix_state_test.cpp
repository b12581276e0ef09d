/*
 * Checks how a Starsector log gets from a file, pasted text or a dropped shortcut into the parsed
 * state that the log provider holds. Requests go through the notifier, which parses
 * asynchronously, so the tests wait for loading to end before they read the result. Dropped
 * entries first pass through handleDroppedLogFile, which yields a path, with fetched text when the
 * entry is a web shortcut; a local HTTP server stands in for the web. The game folder comes from
 * settings kept in the test's own folder, and cases that must not affect one another get a
 * container of their own.
 */
#include "brannix/brannix_state.h"

#include "halyx/settings/app_settings_notifier.h"
#include "halyx/settings/settings.h"
#include "halyx/settings/settings_test_support.h"
#include "support/local_http_server.h"
#include "utils/net/http_client.h"

#include <QDir>

#include <gtest/gtest.h>

namespace {

const QByteArray gameLogText =
    "0 [main] INFO  com.fs.starfarer.StarfarerLauncher  - Starting Starsector 0.98a-RC8 launcher\n"
    "10 [Thread-7] INFO  data.scripts.Loader  - loading\n"
    "11 [Thread-7] ERROR com.fs.starfarer.Main  - java.lang.NullPointerException\n"
    "\tat data.scripts.MyPlugin.advance(MyPlugin.java:59)\n"
    "12 [main] INFO  a  - done\n";

// Gives every test a provider container over the settings folder of the base class, with helpers
// to set the game folder, write a log into it and wait for a parse to end.
class BrannixStateTest : public SettingsFolderTest {
protected:
    // The container goes before the base class tears down its own set-up, which the container's
    // work may still use. After the move, the container reference must not be used.
    void TearDown() override {
        retireDrained(std::move(owned));
        SettingsFolderTest::TearDown();
    }

    void useGameFolder() {
        // Waits for the update to finish, so that a load requested right after it sees the new
        // folder. The change is made on a copy, which leaves the other settings as they were.
        waitForTask(container.notifier(appSettings).update([this](const Settings& settings) {
            Settings changed = settings;
            changed.gameDir = path(QStringLiteral("game"));
            return changed;
        }));
    }
    QString writeGameLog(const QByteArray& text = gameLogText) { return writeFile(QStringLiteral("game/starsector.log"), text); }

    // The log once no parse runs any more (none: no log).
    std::optional<LogChips> settledLog(ProviderContainer& owner, const AsyncNotifierProvider<BrannixLogParserNotifier>& log) {
        EXPECT_TRUE(runUntil([&] { return !owner.read(log).isLoading(); }));
        // A state without data, such as a failed parse, gives nullopt just as a missing log does.
        // A test that must tell them apart has to read the provider itself.
        const auto& state = owner.read(log);
        return state.hasData() ? *state.valueOrNull() : std::nullopt;
    }
    std::optional<LogChips> settledLog() { return settledLog(container, BrannixState::logRawContents); }
    BrannixLogParserNotifier& notifier() { return container.notifier(BrannixState::logRawContents); }

    // Must stay above container: members are initialised in order of declaration, and the
    // reference binds to the object made here.
    std::unique_ptr<ProviderContainer> owned = std::make_unique<ProviderContainer>();
    ProviderContainer& container = *owned;
};

TEST_F(BrannixStateTest, TheGamesOwnLogIsReadFromTheGameFolderOnTheWorker) {
    // No game folder, then no log file: nothing changes.
    waitForTask(notifier().loadDefaultLog());
    EXPECT_FALSE(settledLog());
    useGameFolder();
    waitForTask(notifier().loadDefaultLog());
    // Shows that a missing log file ends in a state with data and not in an error, which
    // settledLog alone could not tell.
    EXPECT_TRUE(container.read(BrannixState::logRawContents).hasData());
    EXPECT_FALSE(settledLog());

    const QString logPath = writeGameLog();
    waitForTask(notifier().loadDefaultLog());
    const std::optional<LogChips> log = settledLog();
    ASSERT_TRUE(log);
    EXPECT_FALSE(container.read(BrannixState::isLoadingLog));
    EXPECT_EQ(log->filePath, logPath);
    EXPECT_EQ(log->gameVersion, QStringLiteral("0.98a-RC8"));
    // The block holds more than the one line marked ERROR: three lines, the first of them numbered
    // 2.
    ASSERT_EQ(log->errorBlock.size(), 3);
    EXPECT_EQ(lineNumberOf(log->errorBlock[0]), 2);
    EXPECT_GT(countLogLines(QStringLiteral("Read and parsed log in")), 0);
}

// Text in the request is parsed as it stands, a path alone is read from disk, and a request with
// neither starts nothing. The file's error ends in "from the file" and the given text in "pasted",
// so the end of the parsed error tells which source was used.
TEST_F(BrannixStateTest, WhatAParseRequestCarriesDecidesWhatIsParsed) {
    struct Case {
        const char* name;
        std::optional<LogFile> file;
        bool parses;
        std::optional<QString> expectedPath;
    };
    const QString onDisk = writeFile(QStringLiteral("elsewhere.log"), "1 [Thread-1] ERROR a  - from the file\n");
    const QList<Case> cases = {
        {"no file", std::nullopt, false, std::nullopt},
        {"neither path nor text", LogFile{}, false, std::nullopt},
        {"pasted text has no path", LogFile{std::nullopt, QStringLiteral("1 [Thread-1] ERROR a  - pasted")}, true,
         std::nullopt},
        {"text wins over the path it came from", LogFile{onDisk, QStringLiteral("1 [Thread-1] ERROR a  - pasted")},
         true, onDisk},
        {"a path alone is read", LogFile{onDisk, std::nullopt}, true, onDisk},
    };
    for (const Case& c : cases) {
        // A new container for each case, so that a log left by one case cannot pass for the result
        // of the next.
        ScopedContainer scoped;
        scoped->notifier(BrannixState::logRawContents).parseLogAndSetState(c.file);
        // Asked right after the call, with no wait: the state must already be loading when
        // parseLogAndSetState returns.
        EXPECT_EQ(scoped->read(BrannixState::logRawContents).isLoading(), c.parses) << c.name;
        const std::optional<LogChips> log = settledLog(*scoped, BrannixState::logRawContents);
        ASSERT_EQ(log.has_value(), c.parses) << c.name;
        if (!log) continue;
        EXPECT_EQ(log->filePath, c.expectedPath) << c.name;
        ASSERT_EQ(log->errorBlock.size(), 1) << c.name;
        // The file is set here, since a log exists only for the cases that parse, and those carry
        // one.
        const bool fromText = c.file->contents.has_value();
        EXPECT_EQ(fullErrorOf(log->errorBlock[0]).endsWith(QStringLiteral("pasted")), fromText) << c.name;
    }
}

TEST_F(BrannixStateTest, ARequestDuringAParseIsDropped) {
    EXPECT_FALSE(container.read(BrannixState::isLoadingLog));
    notifier().parseLogAndSetState(LogFile{std::nullopt, QStringLiteral("1 [Thread-1] ERROR a  - first")});
    // Proves that the first parse is still running when the second request arrives; without that,
    // the test would say nothing about dropping.
    EXPECT_TRUE(container.read(BrannixState::isLoadingLog));
    notifier().parseLogAndSetState(LogFile{std::nullopt, QStringLiteral("1 [Thread-1] ERROR a  - second")});
    const std::optional<LogChips> log = settledLog();
    ASSERT_TRUE(log);
    ASSERT_EQ(log->errorBlock.size(), 1);
    EXPECT_TRUE(fullErrorOf(log->errorBlock[0]).endsWith(QStringLiteral("first")));
}

TEST_F(BrannixStateTest, AFileThatCannotBeReadIsAnErrorAndBytesThatAreNotUtf8AreReplaced) {
    notifier().parseLogAndSetState(LogFile{path(QStringLiteral("missing.log")), std::nullopt});
    // Waits for the error itself, because settledLog would return the same nullopt for a failure
    // and for no log.
    EXPECT_TRUE(runUntil([&] { return container.read(BrannixState::logRawContents).hasError(); }));
    EXPECT_GT(countLogLines(QStringLiteral("Couldn't read or parse log.")), 0);

    // The byte e9 would open a longer UTF-8 sequence, but the space after it cannot continue one,
    // and ff is not valid anywhere. Each becomes one replacement character and the space between
    // them survives.
    const QString broken = writeFile(QStringLiteral("broken.log"), "1 [Thread-1] ERROR a  - caf\xe9 \xff\n");
    // Sent to the same notifier after the failure, so an error must not block later requests.
    notifier().parseLogAndSetState(LogFile{broken, std::nullopt});
    const std::optional<LogChips> log = settledLog();
    ASSERT_TRUE(log);
    ASSERT_EQ(log->errorBlock.size(), 1);
    EXPECT_EQ(fullErrorOf(log->errorBlock[0]), QStringLiteral("1 [Thread-1] ERROR a  - caf\uFFFD \uFFFD"));
}

// Only a change from running to not running reads the log. The file exists from the start, yet the
// cases that read nothing end without a log, so the first build must not load it either. An
// unknown state followed by false is no stop, because the game was not known to be running.
TEST_F(BrannixStateTest, TheLogIsReadAgainOnlyWhenTheGameStops) {
    useGameFolder();
    writeGameLog();
    struct Case {
        const char* name;
        QList<std::optional<bool>> states;
        bool reads;
    };
    const QList<Case> cases = {
        {"the game stops", {true, false}, true},
        {"the game starts", {false, true}, false},
        {"the first check ends", {std::nullopt, false}, false},
        {"a stop after the first check found it running", {std::nullopt, true, false}, true},
    };
    for (const Case& c : cases) {
        // The providers and the container are declared in order of dependence: the lambdas hold
        // references to the providers above them, and the container, destroyed first, must not
        // outlive them.
        StateProvider<std::optional<bool>> running(QStringLiteral("running"), c.states.first());
        Provider<std::optional<bool>> runningValue(QStringLiteral("runningValue"),
                                                   [&running](Ref& ref) { return ref.watch(running); });
        AsyncNotifierProvider<BrannixLogParserNotifier> log(
            QStringLiteral("log"), [&runningValue] { return std::make_unique<BrannixLogParserNotifier>(runningValue); });
        ScopedContainer scoped;
        // Its game folder comes from the same settings file.
        waitForTask(scoped->future(log));
        runFor(std::chrono::milliseconds(20));  // the listener starts after the first build
        // Starts at 1 because the first state is already the provider's initial value.
        for (qsizetype i = 1; i < c.states.size(); ++i) scoped->notifier(running).set(c.states[i]);
        if (c.reads) {
            // The dereference gives the optional log, so the wait ends when a log is there and not
            // merely when a state without one is.
            EXPECT_TRUE(runUntil([&] { return scoped->read(log).hasData() && *scoped->read(log).valueOrNull(); }))
                << c.name;
        } else {
            // Nothing signals that no read will come, so a wrong one gets 200 milliseconds to show
            // itself.
            runFor(std::chrono::milliseconds(200));
            EXPECT_FALSE(scoped->read(log).isLoading()) << c.name;
            EXPECT_FALSE(*scoped->read(log).valueOrNull()) << c.name;
        }
    }
}

std::shared_ptr<HalyxHttpClient> quickHttpClient() {
    return HalyxHttpClient::create(HttpClientSettings{},
                                   HttpClientTimings{std::chrono::seconds(10), std::chrono::milliseconds(10)});
}

TEST_F(BrannixStateTest, ADroppedShortcutFetchesItsAddressAndKeepsItsPath) {
    LocalHttpServer server;
    server.route(QStringLiteral("/log"), [](const LocalHttpRequest&) { return LocalHttpResponse::text(gameLogText); });
    ASSERT_TRUE(server.listen());
    // The address's own query holds a second "http": the whole value of the "URL=" line is fetched.
    const QString address = server.url(QStringLiteral("/log?from=http://elsewhere.invalid/x"));
    const QString shortcut =
        writeFile(QStringLiteral("crash.url"), ("[InternetShortcut]\r\nURL=" + address + "\r\n").toUtf8());

    // The result carries both the shortcut's path and the fetched text. Since text wins over a
    // path when parsing, the shortcut file is not itself parsed as a log.
    const std::optional<LogFile> file = waitForTask(handleDroppedLogFile(quickHttpClient(), shortcut));
    ASSERT_TRUE(file);
    EXPECT_EQ(file->path, shortcut);
    EXPECT_EQ(file->contents, QString::fromUtf8(gameLogText));
    // An assertion, because the checks below index the first request.
    ASSERT_EQ(server.requests().size(), 1);
    EXPECT_EQ(server.requests()[0].target, QByteArray("/log?from=http://elsewhere.invalid/x"));
    EXPECT_EQ(server.requests()[0].header("Content-Type"), QByteArray("text/plain"));
    // The logged address keeps no query.
    EXPECT_EQ(countLogLines(QStringLiteral("Fetching and streaming online url ") + server.url(QStringLiteral("/log"))),
              1);
    // The query must not show up in any other log line either.
    EXPECT_EQ(countLogLines(QStringLiteral("elsewhere.invalid")), 0);

    // Dropped on the window, the fetched log reaches the state with the shortcut's path.
    waitForTask(notifier().parseDroppedLogFile(shortcut));
    const std::optional<LogChips> log = settledLog();
    ASSERT_TRUE(log);
    EXPECT_EQ(log->filePath, shortcut);
    EXPECT_EQ(log->gameVersion, QStringLiteral("0.98a-RC8"));
    EXPECT_EQ(notifier().fetchedLogText(), QString::fromUtf8(gameLogText));

    // A log read from disk has its own file: no fetched text is kept for it.
    const QString onDisk = writeFile(QStringLiteral("starsector.log"), gameLogText);
    // The same notifier still holds the text fetched for the shortcut, so this load has to clear
    // it.
    waitForTask(notifier().parseDroppedLogFile(onDisk));
    ASSERT_TRUE(settledLog());
    EXPECT_EQ(settledLog()->filePath, onDisk);
    EXPECT_FALSE(notifier().fetchedLogText());
}

// Covers a refused answer, an address that is not a web address, a body that is too long, a
// shortcut without an address and a folder. All give nullopt rather than an exception, and all but
// the missing address must also log the reason.
TEST_F(BrannixStateTest, ADroppedEntryThatHoldsNoUsableLogGivesNothing) {
    LocalHttpServer server;
    server.route(QStringLiteral("/log"), [](const LocalHttpRequest&) { return LocalHttpResponse::text(gameLogText); });
    server.route(QStringLiteral("/missing"),
                 [](const LocalHttpRequest&) { return LocalHttpResponse::withStatus(404, gameLogText); });
    ASSERT_TRUE(server.listen());
    // The folder's name ends in .url, so the name alone would make it pass for a shortcut.
    QDir().mkpath(path(QStringLiteral("mods folder.url")));
    struct Case {
        const char* name;
        QString fileName;
        QByteArray content;
        qint64 maxBody;
        // The log line that says why, when nothing comes of it.
        const char* logged;
    };
    const QList<Case> cases = {
        {"a 404 answer is no log", QStringLiteral("a.url"), "URL=" + server.url(QStringLiteral("/missing")).toUtf8(),
         maxFetchedLogBytes, "Failed to read"},
        {"a file address is never opened", QStringLiteral("b.url"), "[InternetShortcut]\nURL=file:///etc/passwd\n",
         maxFetchedLogBytes, "Failed to read"},
        {"a body over the cap", QStringLiteral("c.url"), "URL=" + server.url(QStringLiteral("/log")).toUtf8(), 20,
         "Failed to read"},
        {"no address in the shortcut", QStringLiteral("d.url"), "[InternetShortcut]\nIconIndex=0\n", maxFetchedLogBytes,
         nullptr},
        {"a folder",
         QStringLiteral("mods folder.url"),
         {},
         maxFetchedLogBytes,
         "Couldn't read file info. Might be a folder."},
    };
    for (const Case& c : cases) {
        // Cleared for each case, so that the count of 1 below cannot come from an earlier case
        // with the same message.
        logLines.clear();
        // The folder case has null content, which means that the entry already exists and no file
        // is to be written over it.
        const QString entry = c.content.isNull() ? path(c.fileName) : writeFile(c.fileName, c.content);
        const std::optional<LogFile> file = waitForTask(handleDroppedLogFile(quickHttpClient(), entry, c.maxBody));
        EXPECT_FALSE(file) << c.name;
        if (c.logged) {
            EXPECT_EQ(countLogLines(QString::fromUtf8(c.logged)), 1) << c.name;
        }
    }
    // Only the two shortcuts to the server asked it anything.
    EXPECT_EQ(server.requests().size(), 2);

    // A log in upper case is a log file like any other, not a shortcut.
    const QString upper =
        writeFile(QStringLiteral("starsector.URL"), "URL=" + server.url(QStringLiteral("/log")).toUtf8());
    EXPECT_EQ(waitForTask(handleDroppedLogFile(quickHttpClient(), upper)), (LogFile{upper, std::nullopt}));
}

TEST_F(BrannixStateTest, AShortcutThatIsNotUtf8TextFails) {
    // The bytes ff and fe cannot occur in UTF-8. A shortcut holding them throws, whereas a log
    // with such bytes is still read with replacements.
    const QString shortcut = writeFile(QStringLiteral("broken.url"), "URL=http://127.0.0.1/\xff\xfe");
    EXPECT_ANY_THROW(waitForTask(handleDroppedLogFile(quickHttpClient(), shortcut)));
}

TEST(ShortcutAddress, IsTheUrlLineElseTheFirstHttpOnItsLine) {
    const struct {
        const char* text;
        const char* address;
    } cases[] = {
        {"[InternetShortcut]\r\nURL=https://host/log?from=http://x\r\n", "https://host/log?from=http://x"},
        {"see http://a/one and http://b/two\nhttp://c", "http://a/one and http://b/two"},
        {"IconFile=http://icons/x\rURL=http://host/log", "http://host/log"},
        {"[InternetShortcut]\nIconIndex=0", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(webAddressOfShortcut(QString::fromUtf8(c.text)), QString::fromUtf8(c.address)) << c.text;
    }
}

}  // namespace
