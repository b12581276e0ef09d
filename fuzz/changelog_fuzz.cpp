// A mod's changelog as fetched from its author's address: any text. The version header and
// the split per version never fail; a header is a version text, each version's notes are
// trimmed, and a changelog that splits has a header that parseVersionFromChangelog finds.

#include "changelogs/mod_changelogs.h"
#include "fuzz_support.h"

#include <optional>

namespace {

bool isVersionText(const QString& text) {
    if (text.isEmpty() || !text.front().isDigit()) return false;
    for (const QChar c : text) {
        const bool allowed = (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || (c >= QLatin1Char('a') && c <= QLatin1Char('z')) ||
                             (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) || c == QLatin1Char('.');
        if (!allowed) return false;
    }
    return true;
}

}  // namespace

int fuzzChangelog(const std::uint8_t* data, std::size_t size) {
    const QString text = utf8Text(data, size);
    const std::optional<QString> header = parseVersionFromChangelog(text);
    FUZZ_CHECK(!header || isVersionText(*header), QStringLiteral("a changelog header reads as no version: ") + *header);

    const ModChangelog changelog = ModChangelogsManager::processChangelog(
        text, QStringLiteral("https://example.org/changelog.txt"), QStringLiteral("fuzz_mod"), QStringLiteral("fuzz_mod-1.0.0"));
    FUZZ_CHECK(changelog.modId == QLatin1String("fuzz_mod") && changelog.zuliId == QLatin1String("fuzz_mod-1.0.0"),
               QStringLiteral("a changelog is kept under another mod"));
    FUZZ_CHECK(changelog.changelog.size() <= text.size(), QStringLiteral("a changelog grows when it is cleaned up"));
    if (changelog.parsedVersions) {
        FUZZ_CHECK(!changelog.parsedVersions->isEmpty(), QStringLiteral("a changelog splits into no version"));
        for (const ChangelogVersion& version : *changelog.parsedVersions) {
            FUZZ_CHECK(version.changelog == version.changelog.trimmed(),
                       QStringLiteral("a version's notes are not trimmed: ") + version.changelog.left(100));
        }
        FUZZ_CHECK(parseVersionFromChangelog(changelog.changelog).has_value(),
                   QStringLiteral("a changelog splits per version but has no version header"));
    }
    return 0;
}
