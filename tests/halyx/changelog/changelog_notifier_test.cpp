/*
 * Checks which branch the changelog is fetched from, what happens when a fetch fails, and how the
 * text is cut by version. A local server answers for both the releases list and the raw files: the
 * first release's target_commitish picks the branch, and the changelog is then read from that
 * branch or from main. The tests change a route, refresh the provider and read its value again.
 * The text functions and the branch name check are tested on plain strings, without a server.
 */
#include "halyx/changelog/changelog_notifier.h"

#include "halyx/settings/settings_test_support.h"
#include "support/local_http_server.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

namespace {

const QByteArray changelogMain = "# 1.7.0\nmain text\n";
const QByteArray changelogRelease = "# 1.7.0\nrelease branch text\n";

class ChangelogNotifierTest : public SettingsFolderTest {
protected:
    void SetUp() override {
        SettingsFolderTest::SetUp();
        server.route(QStringLiteral("/raw/main/changelog.md"),
                     [](const LocalHttpRequest&) { return LocalHttpResponse::text(changelogMain); });
        // Main and this branch are the two changelog files with a route, so a plain but unknown
        // branch such as gone leads to a failed fetch and then to main.
        server.route(QStringLiteral("/raw/release/1.7/changelog.md"),
                     [](const LocalHttpRequest&) { return LocalHttpResponse::text(changelogRelease); });
        ASSERT_TRUE(server.listen());
        owned->notifier(changelogSourceProvider)
            .set({server.url(QStringLiteral("/api/repos/o/r/releases")), server.url(QStringLiteral("/raw/"))});
    }
    void answerReleases(const LocalHttpResponse& response) {
        server.route(QStringLiteral("/api/repos/o/r/releases"), [response](const LocalHttpRequest&) { return response; });
    }
    // The changelog text of a first fetch, or the error's text.
    QString changelogFetched() {
        try {
            return waitForTask(owned->future(changelogProvider));
        } catch (const std::exception& error) {
            return QStringLiteral("Error: ") + QString::fromUtf8(error.what());
        }
    }

    LocalHttpServer server;
    ScopedContainer owned;
};

TEST_F(ChangelogNotifierTest, TheFirstReleasesBranchWhenItIsAPlainName) {
    answerReleases(LocalHttpResponse::json(R"([{"target_commitish": "release/1.7"}, {"target_commitish": "old"}])"));
    EXPECT_EQ(changelogFetched(), QString::fromUtf8(changelogRelease));
    EXPECT_EQ(server.requestCount(QStringLiteral("/raw/main/changelog.md")), 0);
}

TEST_F(ChangelogNotifierTest, EveryOtherAnswerEndsOnMain) {
    struct Case {
        const char* what;
        LocalHttpResponse releases;
        bool logsFallback;
    };
    // Main is used without a log line when the list names no usable branch or the status is not
    // 200. The line is expected when a plain name has no changelog file, or when the answer is not
    // a list.
    const Case cases[] = {
        {"an empty list", LocalHttpResponse::json("[]"), false},
        {"a null branch", LocalHttpResponse::json(R"([{"target_commitish": null}])"), false},
        {"no branch", LocalHttpResponse::json(R"([{"name": "x"}])"), false},
        {"a hostile branch", LocalHttpResponse::json(R"([{"target_commitish": "../../evil"}])"), false},
        {"a branch with a query", LocalHttpResponse::json(R"([{"target_commitish": "main?x=1"}])"), false},
        {"a branch without changelog", LocalHttpResponse::json(R"([{"target_commitish": "gone"}])"), true},
        {"a status other than 200", LocalHttpResponse::withStatus(403, "rate limited"), false},
        {"an object instead of a list", LocalHttpResponse::json(R"({"message": "x"})"), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        answerReleases(c.releases);
        // Cleared for each case, so the count below belongs to this case alone.
        logLines.clear();
        auto refreshing = owned->notifier(changelogProvider).refresh();
        // The refresh has to end first; otherwise the read below could still give the previous
        // case's value.
        waitForTask(std::move(refreshing));
        EXPECT_EQ(changelogFetched(), QString::fromUtf8(changelogMain));
        EXPECT_EQ(countLogLines(QStringLiteral("Failed to resolve changelog branch from releases API, falling back to main: ")),
                  c.logsFallback ? 1 : 0);
    }
    // Nothing but the two files of this server was asked for.
    for (const LocalHttpRequest& request : server.requests()) {
        EXPECT_TRUE(request.path() == QStringLiteral("/api/repos/o/r/releases") ||
                    request.path().startsWith(QStringLiteral("/raw/")))
            << request.target.toStdString();
        EXPECT_FALSE(request.path().contains(QStringLiteral("evil")));
    }
}

TEST_F(ChangelogNotifierTest, WhenMainFailsTooTheErrorIsTheValueAndARefreshCanRecover) {
    answerReleases(LocalHttpResponse::json("[]"));
    server.route(QStringLiteral("/raw/main/changelog.md"), [](const LocalHttpRequest&) {
        // The status is fine here, but 0xFF and 0xFE never occur in UTF-8, so the failure comes
        // from decoding the text.
        return LocalHttpResponse::bytes("# 1.0\n\xff\xfe broken");
    });
    EXPECT_TRUE(changelogFetched().startsWith(QStringLiteral("Error: ")));
    server.route(QStringLiteral("/raw/main/changelog.md"),
                 [](const LocalHttpRequest&) { return LocalHttpResponse::withStatus(404); });
    // The refresh itself ends without throwing although the fetch fails; the error shows up when
    // the provider's value is read.
    waitForTask(owned->notifier(changelogProvider).refresh());
    EXPECT_EQ(changelogFetched(), QStringLiteral("Error: Failed to load Markdown content"));
    server.route(QStringLiteral("/raw/main/changelog.md"),
                 [](const LocalHttpRequest&) { return LocalHttpResponse::bytes(changelogMain); });
    waitForTask(owned->notifier(changelogProvider).refresh());
    EXPECT_EQ(changelogFetched(), QString::fromUtf8(changelogMain));
}

TEST(ChangelogText, CutAtTheStartVersionAndAtASelectedHeader) {
    const QString text = QStringLiteral(
        "Intro line\n# 1.7.1-preview05\nnew\n# 1.7.0\nseven\n#1.6.5 no blank\n# v1.6.2 letter\n# 1.6.0  \nsix\n");
    // The viewer's start version, with its build part, names its own heading.
    const QString cut = changelogFromVersion(text, Version::parse(QStringLiteral("1.7.0")));
    // 1.7.1-preview05 is another version than 1.7.0, so its heading and the intro line are cut
    // away.
    EXPECT_TRUE(cut.startsWith(QStringLiteral("# 1.7.0\nseven")));
    EXPECT_EQ(changelogFromVersion(text, Version::parse(QStringLiteral("9.9.9"))), text);
    EXPECT_EQ(changelogFromVersion(text, std::nullopt), text);

    // A heading needs a blank after the # and a digit next: #1.6.5 and # v1.6.2 are left out, and
    // the blanks after 1.6.0 are trimmed.
    EXPECT_EQ(changelogVersionHeaders(text),
              (QStringList{QStringLiteral("1.7.1-preview05"), QStringLiteral("1.7.0"), QStringLiteral("1.6.0")}));
    EXPECT_EQ(changelogVersionHeaders(cut), (QStringList{QStringLiteral("1.7.0"), QStringLiteral("1.6.0")}));

    const QString plain = QStringLiteral("# 1.7.0\nseven\n# 1.6.0\nsix\n");
    EXPECT_EQ(changelogFromHeader(plain, QStringLiteral("1.6.0")), QStringLiteral("# 1.6.0\nsix\n"));
    EXPECT_EQ(changelogFromHeader(plain, std::nullopt), plain);
    EXPECT_EQ(changelogFromHeader(plain, QStringLiteral("2.0.0")), plain);
}

TEST(ChangelogBranch, OnlyPlainNamesAreUsed) {
    struct Case {
        const char* name;
        bool plain;
    };
    // Slashes, dots, dashes and underscores may stand inside a name. A leading slash, two dots in
    // a row, blanks, URL signs such as ? % #, letters outside ASCII and the empty name are
    // refused.
    const Case cases[] = {{"main", true},          {"release/1.7", true}, {"feature_x-2.0", true},
                          {"../up", false},        {"/abs", false},       {"a..b", false},
                          {"a b", false},          {"a?b", false},        {"a%2e", false},
                          {"", false},             {"名字", false},       {"a#b", false}};
    for (const Case& c : cases) EXPECT_EQ(isPlainBranchName(QString::fromUtf8(c.name)), c.plain) << c.name;
    // The base address already ends in a slash, and the slash inside the branch name stays as it
    // is.
    EXPECT_EQ(ChangelogSource({QStringLiteral("x"), QStringLiteral("http://h/o/r/")}).changelogUrlForBranch(QStringLiteral("release/1.7")),
              QStringLiteral("http://h/o/r/release/1.7/changelog.md"));
}

}  // namespace
