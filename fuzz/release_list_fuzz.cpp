// Halyx's release list as the update check reads the server's answer. Any bytes either give
// the releases or are refused with the JSON parser's or the list's format error, never with
// another error. The list is newest first, filtered and cut as asked; the platform's asset
// is one for this platform; a tag is newer than this build only as a semantic version, and
// the order of semantic versions is a total order.

#include "fuzz_support.h"
#include "halyx/self_update/self_updater.h"
#include "utils/net/releases.h"

#include <optional>

namespace {

int sign(int value) { return (value > 0) - (value < 0); }

}  // namespace

int fuzzReleaseList(const std::uint8_t* data, std::size_t size) {
    const QByteArray body = bytesArray(data, size);
    std::optional<QList<Release>> all;
    try {
        all = NetworkUtils::parseReleaseList(body, true, 0);
    } catch (const Json::exception&) {
        return 0;
    } catch (const ReleaseFormatException&) {
        return 0;
    }
    std::optional<QList<Release>> stable;
    try {
        stable = NetworkUtils::parseReleaseList(body, false, 2);
    } catch (const std::exception& error) {
        fuzzFail(QStringLiteral("a release list that reads fails when filtered: ") + QString::fromUtf8(error.what()));
    }
    FUZZ_CHECK(all.has_value() == stable.has_value(), QStringLiteral("filtering turns an empty release list into one"));
    if (!all) return 0;
    FUZZ_CHECK(stable->size() <= 2 && stable->size() <= all->size(), QStringLiteral("the release list is not cut"));
    for (const Release& release : *stable) {
        FUZZ_CHECK(!release.prerelease, QStringLiteral("a pre-release is kept although none was asked for"));
    }
    static const SemanticVersion reference = *SemanticVersion::parse(QStringLiteral("1.2.3-beta.1+build.5"));
    for (qsizetype index = 0; index < all->size(); ++index) {
        const Release& release = all->at(index);
        if (index > 0) {
            FUZZ_CHECK(!(all->at(index - 1).publishedAt < release.publishedAt),
                       QStringLiteral("the release list is not newest first"));
        }
        if (const std::optional<Asset> asset = SelfUpdater::getAssetForPlatform(release)) {
            FUZZ_CHECK(asset->name.toLower().contains(QLatin1String("linux")),
                       QStringLiteral("an asset for another platform is chosen: ") + asset->name.left(100));
        }
        const std::optional<SemanticVersion> tag = SemanticVersion::parse(release.tagName);
        FUZZ_CHECK(SelfUpdater::hasNewVersion(release, QStringLiteral("0.0.0")) ==
                       (tag && compareSemanticVersions(*SemanticVersion::parse(QStringLiteral("0.0.0")), *tag) < 0),
                   QStringLiteral("a tag is taken for a newer version without being one: ") + release.tagName.left(100));
        if (tag) {
            FUZZ_CHECK(compareSemanticVersions(*tag, *tag) == 0,
                       QStringLiteral("a version is not equal to itself: ") + release.tagName.left(100));
            FUZZ_CHECK(sign(compareSemanticVersions(*tag, reference)) == -sign(compareSemanticVersions(reference, *tag)),
                       QStringLiteral("versions compare differently either way round: ") + release.tagName.left(100));
        }
    }
    return 0;
}
