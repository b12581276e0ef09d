#include "halyx/links/deep_link.h"

#include <gtest/gtest.h>

#include <QUrl>

namespace {

QString enc(const QString& text) { return QString::fromLatin1(QUrl::toPercentEncoding(text)); }

const QString zip = QStringLiteral("https://example.com/files/Cool-Mod-1.2.zip");
const QString versionFile = QStringLiteral("https://example.com/cool.version");

struct Expected {
    QString url;
    DeepLinkModSource source = DeepLinkModSource::directDownload;
    std::optional<QString> id;
    std::optional<QString> version;
};

void expectEntry(const DeepLinkModEntry& entry, const Expected& expected) {
    EXPECT_EQ(entry.url.toString(), expected.url);
    EXPECT_EQ(entry.source, expected.source);
    EXPECT_EQ(entry.id, expected.id);
    EXPECT_EQ(entry.version, expected.version);
}

struct LinkCase {
    const char* name;
    QString link;
    // None: the link gives none.
    std::optional<Expected> main;
    QList<Expected> dependencies;
};

TEST(DeepLinkParser, Table) {
    const QString jsonOnlyUrl = enc(QStringLiteral(R"({"url":"%1"})").arg(zip));
    const QString jsonBlankIdNumberVersion = enc(QStringLiteral(R"({"url":"%1","id":"   ","version":1.5})").arg(zip));
    const QString jsonFull = enc(QStringLiteral(R"({"url":"%1","id":" lw_lazylib ","version":" 2.8 ","x":3})").arg(versionFile));
    const QString badJson = enc(QStringLiteral(R"({"url":"%1")").arg(zip));
    const QString spacedUrl = enc(QStringLiteral(R"({"url":"  %1"})").arg(zip));
    const QString urlNotString = enc(QStringLiteral(R"({"url":5})"));
    const QList<LinkCase> cases{
        {"host in capitals, encoded https address", QStringLiteral("starsector-mod://INSTALL?mod=") + enc(zip), Expected{zip}, {}},
        {"scheme in capitals", QStringLiteral("STARSECTOR-MOD://install?mod=") + enc(zip), Expected{zip}, {}},
        {"host update", QStringLiteral("starsector-mod://update?mod=") + enc(zip), std::nullopt, {}},
        {"other scheme", QStringLiteral("https://install?mod=") + enc(zip), std::nullopt, {}},
        {"no mod, valid dep", QStringLiteral("starsector-mod://install?dep=") + enc(zip), std::nullopt, {}},
        {"empty mod, valid dep", QStringLiteral("starsector-mod://install?mod=&dep=") + enc(zip), std::nullopt, {}},
        {"blank mod, valid dep", QStringLiteral("starsector-mod://install?mod=%20+%09&dep=") + enc(zip), std::nullopt, {}},
        {"ftp address", QStringLiteral("starsector-mod://install?mod=") + enc(QStringLiteral("ftp://example.com/a.zip")), std::nullopt, {}},
        {"file address", QStringLiteral("starsector-mod://install?mod=") + enc(QStringLiteral("file:///etc/passwd")), std::nullopt, {}},
        {"https without host", QStringLiteral("starsector-mod://install?mod=") + enc(QStringLiteral("https:///a.zip")), std::nullopt, {}},
        {"relative address", QStringLiteral("starsector-mod://install?mod=") + enc(QStringLiteral("/a.zip")), std::nullopt, {}},
        {"json with url only", QStringLiteral("starsector-mod://install?mod=") + jsonOnlyUrl, Expected{zip}, {}},
        {"json blank id, number version", QStringLiteral("starsector-mod://install?mod=") + jsonBlankIdNumberVersion, Expected{zip}, {}},
        {"json with id and version trimmed", QStringLiteral("starsector-mod://install?mod=") + jsonFull,
         Expected{versionFile, DeepLinkModSource::versionFile, QStringLiteral("lw_lazylib"), QStringLiteral("2.8")}, {}},
        {"invalid json as mod", QStringLiteral("starsector-mod://install?mod=") + badJson, std::nullopt, {}},
        {"invalid json as dep is dropped", QStringLiteral("starsector-mod://install?mod=") + enc(zip) + QStringLiteral("&dep=") + badJson,
         Expected{zip}, {}},
        {"json url with leading spaces", QStringLiteral("starsector-mod://install?mod=") + spacedUrl, std::nullopt, {}},
        {"json url with a trailing space", QStringLiteral("starsector-mod://install?mod=") +
             enc(QStringLiteral(R"({"url":"%1 "})").arg(zip)), std::nullopt, {}},
        {"json url not a string", QStringLiteral("starsector-mod://install?mod=") + urlNotString, std::nullopt, {}},
        {"json array", QStringLiteral("starsector-mod://install?mod=") + enc(QStringLiteral("[1]")), std::nullopt, {}},
        {".VERSION in capitals", QStringLiteral("starsector-mod://install?mod=") + enc(QStringLiteral("https://example.com/A.VERSION")),
         Expected{QStringLiteral("https://example.com/A.VERSION"), DeepLinkModSource::versionFile}, {}},
        {".version.zip is a download", QStringLiteral("starsector-mod://install?mod=") + enc(QStringLiteral("https://example.com/a.version.zip")),
         Expected{QStringLiteral("https://example.com/a.version.zip")}, {}},
        {"code-hosting file page becomes raw content",
         QStringLiteral("starsector-mod://install?mod=") + enc(QStringLiteral("https://github.com/someone/mod/blob/main/mod.version")),
         Expected{QStringLiteral("https://raw.githubusercontent.com/someone/mod/main/mod.version"), DeepLinkModSource::versionFile}, {}},
        {"code-hosting file page with a line break in it is fixed as it is written out",
         QStringLiteral("starsector-mod://install?mod=") + enc(QStringLiteral("https://github.com/someone/mod/blob/main/x\n.version")),
         Expected{QStringLiteral("https://raw.githubusercontent.com/someone/mod/main/x%0A.version"), DeepLinkModSource::versionFile}, {}},
        {"three deps, second invalid",
         QStringLiteral("starsector-mod://install?mod=%1&dep=%2&dep=%3&dep=%4")
             .arg(enc(zip), enc(QStringLiteral("https://a.example/one.zip")), enc(QStringLiteral("ftp://b.example/two.zip")),
                  enc(QStringLiteral("https://c.example/three.version"))),
         Expected{zip},
         {Expected{QStringLiteral("https://a.example/one.zip")},
          Expected{QStringLiteral("https://c.example/three.version"), DeepLinkModSource::versionFile}}},
        {"two mod keys: the second wins",
         QStringLiteral("starsector-mod://install?mod=%1&mod=%2").arg(enc(zip), enc(QStringLiteral("https://second.example/b.zip"))),
         Expected{QStringLiteral("https://second.example/b.zip")}, {}},
        {"invalid UTF-8 in mod", QStringLiteral("starsector-mod://install?mod=https%3A%2F%2Fexample.com%2F%FF.zip"), std::nullopt, {}},
        {"invalid UTF-8 in another key", QStringLiteral("starsector-mod://install?mod=") + enc(zip) + QStringLiteral("&x=%C3%28"),
         std::nullopt, {}},
        {"plus is a space, %2B a plus",
         QStringLiteral("starsector-mod://install?mod=") +
             enc(QStringLiteral(R"({"url":"https://example.com/a%2Bb.zip","id":"x","version":"1"})")).replace(QStringLiteral("%20"), QStringLiteral("+")) +
             QStringLiteral("&dep=%7B%22url%22%3A%22https%3A%2F%2Fexample.com%2Fd.zip%22%2C%22id%22%3A%22a+b%2Bc%22%7D"),
         Expected{QStringLiteral("https://example.com/a%2Bb.zip"), DeepLinkModSource::directDownload, QStringLiteral("x"), QStringLiteral("1")},
         {Expected{QStringLiteral("https://example.com/d.zip"), DeepLinkModSource::directDownload, QStringLiteral("a b+c")}}},
        {"path after the host", QStringLiteral("starsector-mod://install/x?mod=") + enc(zip), Expected{zip}, {}},
        {"port and fragment ignored", QStringLiteral("starsector-mod://install:99?mod=") + enc(zip) + QStringLiteral("#frag"), Expected{zip}, {}},
        {"not a link at all", QStringLiteral("hello world"), std::nullopt, {}},
        {"empty", QString(), std::nullopt, {}},
    };
    for (const LinkCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<DeepLinkRequest> request = parseDeepLink(c.link);
        ASSERT_EQ(request.has_value(), c.main.has_value()) << c.link.toStdString();
        if (!request) continue;
        EXPECT_EQ(request->action, DeepLinkAction::install);
        expectEntry(request->mainMod, *c.main);
        ASSERT_EQ(request->dependencies.size(), c.dependencies.size());
        for (qsizetype i = 0; i < c.dependencies.size(); ++i) expectEntry(request->dependencies[i], c.dependencies[i]);
    }
}

TEST(DeepLinkParser, TextForms) {
    const std::optional<DeepLinkRequest> request = parseDeepLink(
        deepLinkText(QStringLiteral(R"({"url":"%1","id":"cool","version":"1.2"})").arg(versionFile), {zip}));
    ASSERT_TRUE(request);
    EXPECT_EQ(request->toString(),
              QStringLiteral("DeepLinkRequest(action: DeepLinkAction.install, mainMod: DeepLinkModEntry(versionFile: "
                             "https://example.com/cool.version, id: cool, v1.2), deps: 1)"));
    EXPECT_EQ(request->dependencies[0].toString(), QStringLiteral("DeepLinkModEntry(directDownload: %1)").arg(zip));
    EXPECT_EQ(toString(DeepLinkModSource::directDownload), QStringLiteral("DeepLinkModSource.directDownload"));
}

TEST(DeepLinkParser, ValidateHttpUrl) {
    EXPECT_EQ(validateHttpUrl(QStringLiteral("HTTPS://Example.com/a.zip"))->toString(), QStringLiteral("https://example.com/a.zip"));
    EXPECT_EQ(validateHttpUrl(QStringLiteral("https://www.dropbox.com/s/abc/mod.version?dl=0"))->toString(),
              QStringLiteral("https://www.dropbox.com/s/abc/mod.version?dl=1"));
    for (const char* bad : {"", "example.com/a.zip", "ftp://example.com/a", "javascript:alert(1)", "https://", "http:///x",
                            " https://example.com/a.zip", "https://exa mple.com/a.zip"}) {
        EXPECT_FALSE(validateHttpUrl(QString::fromUtf8(bad))) << bad;
    }
}

TEST(DeepLinkParser, QuorlinkConversions) {
    const QString web = QStringLiteral("https://Quorlink.NET/go?mod=%1&dep=%2&dep=%3")
                            .arg(enc(zip), enc(QStringLiteral(R"({"url":"https://a.example/a b+c.zip","id":"x y"})")),
                                 enc(QStringLiteral("https://b.example/two.version")));
    const std::optional<QString> converted = quorlinkToDeepLinkUri(QStringLiteral("  ") + web + QStringLiteral(" "));
    ASSERT_TRUE(converted);
    EXPECT_TRUE(converted->startsWith(QStringLiteral("starsector-mod://install?mod="))) << converted->toStdString();
    const std::optional<DeepLinkRequest> request = parseDeepLink(*converted);
    ASSERT_TRUE(request);
    EXPECT_EQ(request->mainMod.url.toString(), zip);
    ASSERT_EQ(request->dependencies.size(), 2);
    EXPECT_EQ(request->dependencies[0].id, QStringLiteral("x y"));
    EXPECT_EQ(request->dependencies[0].url, QUrl(QStringLiteral("https://a.example/a b+c.zip")));
    EXPECT_EQ(request->dependencies[1].source, DeepLinkModSource::versionFile);

    EXPECT_FALSE(quorlinkToDeepLinkUri(QStringLiteral("https://quorlink.net/go?dep=") + enc(zip)));
    EXPECT_FALSE(quorlinkToDeepLinkUri(QStringLiteral("https://quorlink.net/go?mod=")));
    EXPECT_FALSE(quorlinkToDeepLinkUri(QStringLiteral("https://example.com/go?mod=") + enc(zip)));
    EXPECT_FALSE(quorlinkToDeepLinkUri(QStringLiteral("https://quorlink.net/go?mod=%FF")));
    // Only the mod's presence is checked here; the converted link is judged by the parser.
    const std::optional<QString> ftp = quorlinkToDeepLinkUri(QStringLiteral("https://quorlink.net/?mod=ftp%3A%2F%2Fx%2Fy"));
    ASSERT_TRUE(ftp);
    EXPECT_FALSE(parseDeepLink(*ftp));
}

}  // namespace
