/*
 * Checks how version texts are split into parts, compared, stored as JSON and sorted. A Version
 * carries the raw text beside its parts; comparison works on raw and falls back to the parts when
 * raw is absent, so many tests check the two separately. Hand-written tables fix the wanted order,
 * and seeded random texts then check its general properties. Sorting is tested against those same
 * comparisons, first by pairs and then through VersionOrderKey. The order has cycles on some odd
 * texts, which is why a few tests separate transitive lists from the rest.
 */
#include "models/version.h"
#include "models/version_order.h"
#include "utils/logging.h"

#include <gtest/gtest.h>

#include <QSet>

#include <random>
#include <thread>

namespace {

// Sanitizing removes letters from the parts: with it 0.95a gives minor 95, without it 95a. A part
// that is not there becomes "0", but one left blank between two dots stays blank, as in 1..2. The
// fourth part goes to build, and a fifth is dropped.
TEST(VersionTest, ParseTakesPartsFromTheTextBeforeTheFirstDash) {
    const struct {
        const char* input;
        bool sanitize;
        const char* major;
        const char* minor;
        const char* patch;
        std::optional<QString> build;
    } cases[] = {
        {"1.2.3", true, "1", "2", "3", std::nullopt},
        {"0.95a-RC12", true, "0", "95", "0", std::nullopt},
        {"0.95a-RC12", false, "0", "95a", "0", std::nullopt},
        {"1.2.3.4.5", true, "1", "2", "3", QStringLiteral("4")},
        {"", true, "", "0", "0", std::nullopt},
        {"V2.1 beta", true, "2", "1", "0", std::nullopt},
        {"1..2", true, "1", "", "2", std::nullopt},
    };
    for (const auto& c : cases) {
        const Version version = Version::parse(QString::fromUtf8(c.input), c.sanitize);
        // raw keeps the whole input, including the suffix and letters that the parts lose.
        EXPECT_EQ(version.raw, QString::fromUtf8(c.input)) << c.input;
        EXPECT_EQ(version.major, QString::fromUtf8(c.major)) << c.input;
        EXPECT_EQ(version.minor, QString::fromUtf8(c.minor)) << c.input;
        EXPECT_EQ(version.patch, QString::fromUtf8(c.patch)) << c.input;
        EXPECT_EQ(version.build, c.build) << c.input;
    }
}

// One pair with the exact sign expected for a against b; the test negates it for b against a, so a
// row needs to be listed in one direction only.
struct CompareCase {
    const char* a;
    const char* b;
    int result;
};

TEST(VersionTest, CompareVersionsOrdersTheWorkedExamples) {
    // Number runs compare by value, so 1.2.3 comes before 1.10 and RC11 after RC9. A suffix does
    // not always mean earlier: 1.0-beta comes before 1.0, but 1.0-final and 1.0-SNAPSHOT come
    // after it. Texts that differ only in a separator, letter case or leading zero still get a
    // fixed order and are never equal, as 1.01 against 1.1 shows.
    const CompareCase cases[] = {
        {"1.0", "1.0.0", -1},
        {"1.1.0", "1.1", 1},
        {"1.2.3", "1.10", -1},
        {"2.0", "10.0", -1},
        {"1.01", "1.1", -1},
        {"1.2.3", "1.2.3.4", -1},
        {"1.0-beta", "1.0", -1},
        {"1.0-beta", "1.0.1", -1},
        {"1.0-rc1", "1.0-beta2", 1},
        {"2.0.0-dev", "2.0.0-alpha", -1},
        {"1.0.0-pre", "1.0.0-preview", 1},
        {"1.0-Beta", "1.0-beta", -1},
        {"1.0-rc", "1.0-final", -1},
        {"1.0", "1.0-SNAPSHOT", -1},
        {"0.9.5a", "0.9.5", 1},
        {"1.0a", "1.0b", -1},
        {"1.0a", "1.0.1", 1},
        {"0.97a-RC11", "0.97a-RC9", 1},
        {"1.0 beta", "1.0-beta", -1},
        {"V1.2", "1.2", -1},
        // Further consequences of the same steps.
        {"1.0", "1.0-final", -1},
        {"1.0-dev", "1.0-prerelease", -1},
        {"1.0-alpha.2", "1.0-alpha.10", -1},
        {"1.0_beta", "1.0–beta", -1},  // same tokens: "_" sorts before the en dash
        {"1.99999999999999999999", "1.5", -1},  // too long for a number: compared as text
        {"1.99999999999999999999", "1.a", -1},
        {"2.0+build", "2.0", 1},
        {"0.98a-RC8", "0.98a-RC04", 1},
    };
    // Every row goes through each way of comparing: plain texts, the swapped pair, parsed versions
    // and prepared keys. All must agree, because sorting uses keys while other callers may compare
    // texts or versions.
    for (const auto& [a, b, result] : cases) {
        const QString left = QString::fromUtf8(a);
        const QString right = QString::fromUtf8(b);
        EXPECT_EQ(Version::compareVersions(left, right), result) << a << " vs " << b;
        EXPECT_EQ(Version::compareVersions(right, left), -result) << b << " vs " << a;
        EXPECT_EQ(Version::parse(left).compareTo(Version::parse(right)), result) << a << " vs " << b;
        EXPECT_EQ(VersionOrderKey::compare(VersionOrderKey(left), VersionOrderKey(right)), result) << a << " vs " << b;
    }
}

TEST(VersionTest, EqualityIsIdentityOfTheComparisonText) {
    const Version a = Version::parse(QStringLiteral("1.0"));
    // A version comes before an absent one, and even zero does, so absent versions end up last in
    // ascending order.
    EXPECT_EQ(a.compareTo(std::optional<Version>()), -1);
    EXPECT_EQ(Version::zero().compareTo(std::optional<Version>()), -1);
    EXPECT_EQ(a.compareTo(Version::parse(QStringLiteral("1.0"))), 0);
    EXPECT_TRUE(a == Version::parse(QStringLiteral("1.0")));
    EXPECT_FALSE(a == Version::parse(QStringLiteral("1.0.0")));
    // The parts of 1.0 are 1, 0 and a filled-in 0, the same as for 1.0.0, so this looser check
    // matches where == does not.
    EXPECT_TRUE(a.equalsSymbolic(Version::parse(QStringLiteral("1.0.0"))));
    // Nothing is trimmed before comparing: one trailing space makes another version.
    EXPECT_NE(Version::compareVersions(QStringLiteral("1.0 "), QStringLiteral("1.0")), 0);

    // Sanitizing changes the parts, never the comparison.
    const Version sanitized = Version::parse(QStringLiteral("0.95a-RC12"));
    const Version kept = Version::parse(QStringLiteral("0.95a-RC12"), false);
    EXPECT_EQ(sanitized.compareTo(kept), 0);
    EXPECT_TRUE(sanitized == kept);
    // The minor parts are 95 and 95a, which only equalsSymbolic notices; compareTo and == look at
    // the identical raw text.
    EXPECT_NE(sanitized.minor, kept.minor);
    EXPECT_FALSE(sanitized.equalsSymbolic(kept));

    EXPECT_EQ(qHash(a), qHash(Version::parse(QStringLiteral("1.0"))));
    // The set relies on qHash and == agreeing. The second 1.0 is dropped as a duplicate and 1.0.0
    // stays, which leaves 2.
    QSet<Version> set{a, Version::parse(QStringLiteral("1.0")), Version::parse(QStringLiteral("1.0.0"))};
    EXPECT_EQ(set.size(), 2);

    EXPECT_TRUE(a < Version::parse(QStringLiteral("1.1")));
    EXPECT_TRUE(a <= a);
    EXPECT_TRUE(Version::parse(QStringLiteral("1.1")) > a);
    EXPECT_TRUE(a >= a);
    EXPECT_TRUE(a.atMost(a));
    EXPECT_TRUE(a.atMost(Version::parse(QStringLiteral("1.0.1"))));
    EXPECT_FALSE(Version::parse(QStringLiteral("1.0.1")).atMost(a));
}

TEST(VersionTest, TextFormsAndCopies) {
    // Filled by hand, so raw stays absent and both toString and compareTo have to build 1.2.3a
    // from the parts.
    Version parts;
    parts.major = QStringLiteral("1");
    parts.minor = QStringLiteral("2");
    parts.patch = QStringLiteral("3a");
    EXPECT_EQ(parts.toString(), QStringLiteral("1.2.3a"));
    // Without raw the parts are the comparison text.
    EXPECT_EQ(parts.compareTo(Version::parse(QStringLiteral("1.2.3a"))), 0);
    EXPECT_EQ(parts.compareTo(Version::parse(QStringLiteral("1.2.3b"))), -1);

    const Version full = Version::parse(QStringLiteral("v1.2.3.4-final"));
    EXPECT_EQ(full.toString(), QStringLiteral("v1.2.3.4-final"));
    // The parts have lost the leading v and the -final, both of which toString still shows because
    // it prefers raw.
    EXPECT_EQ(full.toStringFromParts(), QStringLiteral("1.2.3.4"));
    // An empty optional clears build. raw is not rebuilt from the changed parts, so toString would
    // still give the old text.
    const Version withoutBuild = full.copyWith({.build = std::optional<QString>()});
    EXPECT_EQ(withoutBuild.build, std::nullopt);
    EXPECT_EQ(withoutBuild.toStringFromParts(), QStringLiteral("1.2.3"));
    EXPECT_EQ(withoutBuild.raw, full.raw);
    // Passing no fields copies everything, including build.
    EXPECT_EQ(full.copyWith({}).build, QStringLiteral("4"));
    // With raw cleared, toString falls back to the parts, and the v and -final are gone for good.
    EXPECT_EQ(full.copyWith({.raw = std::optional<QString>()}).toString(), QStringLiteral("1.2.3.4"));

    EXPECT_EQ(Version::zero().toString(), QStringLiteral("0.0.0"));
    EXPECT_TRUE(Version::zero().equalsSymbolic(Version()));
}

TEST(VersionTest, JsonRecordAndHook) {
    // The suffix x is in none of the parts; only raw carries it through the JSON.
    EXPECT_EQ(toJson(Version::parse(QStringLiteral("1.2.3.4-x"), false)).dump(),
              R"({"raw":"1.2.3.4-x","major":"1","minor":"2","patch":"3","build":"4"})");
    EXPECT_EQ(toJson(Version()).dump(),
              R"({"raw":null,"major":"0","minor":"0","patch":"0","build":null})");

    // Any scalar in its text form; absent parts read as "0".
    const Version fromNumbers = Version::fromJson(Json::parse(R"({"major": 1, "patch": 1.10})"));
    EXPECT_EQ(fromNumbers.raw, std::nullopt);
    EXPECT_EQ(fromNumbers.major, QStringLiteral("1"));
    EXPECT_EQ(fromNumbers.minor, QStringLiteral("0"));
    // JSON reads 1.10 as a real number, so its last zero is lost before the mapping sees it. A
    // version such as 1.10 keeps its meaning only when it is stored as text.
    EXPECT_EQ(fromNumbers.patch, QStringLiteral("1.1"));
    EXPECT_EQ(Version::fromJson(Json::parse(R"({"major": null, "build": true})")).build,
              QStringLiteral("true"));
    // Parsed without sanitizing, so the letter in 5a is in the stored parts as well as in raw.
    const Version roundTrip = Version::fromJson(toJson(Version::parse(QStringLiteral("0.9.5a"), false)));
    EXPECT_EQ(roundTrip.raw, QStringLiteral("0.9.5a"));
    EXPECT_EQ(roundTrip.minor, QStringLiteral("9"));
    // A list is no scalar and has no use as a part, so fromJson throws. VersionHook turns such a
    // failure into no value, as the nested object further down shows.
    EXPECT_THROW(Version::fromJson(Json::parse(R"({"major": [1]})")), HalyxException);

    // The hook takes a scalar as a whole version text and parses it, unlike an object, which is
    // read part by part. Numbers first get their text form, which then becomes raw.
    EXPECT_EQ(VersionHook::read(Json(nullptr)), std::nullopt);
    EXPECT_EQ(VersionHook::read(Json(1.5))->raw, QStringLiteral("1.5"));
    EXPECT_EQ(VersionHook::read(Json(1.10))->raw, QStringLiteral("1.1"));
    EXPECT_EQ(VersionHook::read(Json(2))->raw, QStringLiteral("2"));
    EXPECT_EQ(VersionHook::read(Json(1e21))->raw, QStringLiteral("1e+21"));
    EXPECT_EQ(VersionHook::read(Json(1.5e-7))->raw, QStringLiteral("1.5e-7"));
    EXPECT_EQ(VersionHook::read(Json(0.000001))->raw, QStringLiteral("0.000001"));
    const auto fromTrue = VersionHook::read(Json(true));
    ASSERT_TRUE(fromTrue);
    EXPECT_EQ(fromTrue->raw, QStringLiteral("true"));
    // Sanitizing removes every letter of true, so nothing is left for major, although raw keeps
    // the word.
    EXPECT_EQ(fromTrue->major, QString());
    EXPECT_EQ(VersionHook::read(Json("0.95a-RC12"))->minor, QStringLiteral("95"));
    // An object without a raw key gives a version without raw, so toString joins the parts.
    EXPECT_EQ(VersionHook::read(Json::parse(R"({"major":"1","minor":"2","patch":"3a"})"))->toString(),
              QStringLiteral("1.2.3a"));
    EXPECT_EQ(VersionHook::read(Json::parse(R"({"major":{"x":1}})")), std::nullopt);
    EXPECT_EQ(VersionHook::read(Json::array({1, 2})), std::nullopt);

    // Writes the text alone and not the object form, so the parts are worked out again on the next
    // read.
    EXPECT_EQ(VersionHook::write(Version::parse(QStringLiteral("1.0-RC2"))), Json("1.0-RC2"));
    EXPECT_EQ(VersionHook::write(std::nullopt), Json(nullptr));
}

TEST(VersionTest, CachesDropTheOldestTextAndKeepResults) {
    // A thread of its own starts with empty caches.
    std::thread([] {
        // The first text enters the caches before any other except its partner, which makes it one
        // of the oldest and sure to be dropped later.
        const QString first = QStringLiteral("cache.0");
        const int before = Version::compareVersions(first, QStringLiteral("cache.1"));
        EXPECT_TRUE(Version::tokensCacheContains(first));
        EXPECT_TRUE(Version::normalizedCacheContains(first));
        // Together with the two texts above this makes 600 different ones, cache.0 to cache.599,
        // which is 88 more than the 512 each cache holds.
        for (int i = 2; i < 600; ++i) {
            Version::compareVersions(QStringLiteral("cache.%1").arg(i), QStringLiteral("cache.1"));
        }
        EXPECT_EQ(Version::tokensCacheSize(), 512);
        EXPECT_EQ(Version::normalizedCacheSize(), 512);
        EXPECT_FALSE(Version::tokensCacheContains(first));
        EXPECT_FALSE(Version::normalizedCacheContains(first));
        // The text was dropped, so this result is worked out afresh and must equal the one from
        // before.
        EXPECT_EQ(Version::compareVersions(first, QStringLiteral("cache.1")), before);
    }).join();
}

// Texts of every odd kind a mod author has written, or might.
QString randomVersionText(std::mt19937& random) {
    // Built once and shared by later calls. The long run of nines does not fit a 64-bit integer,
    // and the accented letter and the en dash are outside ASCII.
    static const QStringList pieces = {
        QStringLiteral("0"),    QStringLiteral("1"),     QStringLiteral("2"),
        QStringLiteral("10"),   QStringLiteral("01"),    QStringLiteral("99999999999999999999"),
        QStringLiteral("a"),    QStringLiteral("b"),     QStringLiteral("V"),
        QStringLiteral("RC"),   QStringLiteral("rc"),    QStringLiteral("beta"),
        QStringLiteral("Beta"), QStringLiteral("alpha"), QStringLiteral("dev"),
        QStringLiteral("pre"),  QStringLiteral("preview"), QStringLiteral("final"),
        QStringLiteral("."),    QStringLiteral("-"),     QStringLiteral("_"),
        QStringLiteral(" "),    QStringLiteral("–"),     QStringLiteral("+"),
        QStringLiteral("é"),    QStringLiteral(".."),    QStringLiteral("--"),
    };
    // Zero to six pieces, so an empty text is possible, and separators may touch or stand at
    // either end.
    std::uniform_int_distribution<int> length(0, 6);
    // Both bounds are inclusive, so the upper one is the last index and not the size.
    std::uniform_int_distribution<int> pick(0, static_cast<int>(pieces.size()) - 1);
    QString text;
    for (int n = length(random); n > 0; --n) text += pieces[pick(random)];
    return text;
}

// Versions as mods ship them: dotted numbers, an optional letter, an optional
// pre-release word with a number.
QString randomReleaseText(std::mt19937& random) {
    // Counts the first number too: the loop further down adds zero to three more.
    std::uniform_int_distribution<int> parts(1, 4);
    std::uniform_int_distribution<int> number(0, 12);
    // Serves two purposes: a 0 means yes, a chance of one in four, and the value also picks a
    // letter from a to d or one of the four words. Changing the range changes the odds and could
    // run past the end of words.
    std::uniform_int_distribution<int> coin(0, 3);
    static const QStringList words = {QStringLiteral("dev"), QStringLiteral("alpha"),
                                      QStringLiteral("beta"), QStringLiteral("RC")};
    QString text = QString::number(number(random));
    for (int n = parts(random) - 1; n > 0; --n) text += QLatin1Char('.') + QString::number(number(random));
    if (coin(random) == 0) text += QLatin1Char('a' + coin(random));
    if (coin(random) == 0) {
        text += QLatin1Char('-') + words[coin(random)];
        // Three out of four pre-release words get a number, giving texts such as 0.9.5a-RC3 or
        // 1.2-beta.
        if (coin(random) != 0) text += QString::number(number(random));
    }
    return text;
}

TEST(VersionTest, OrderingIsIrreflexiveAndAntisymmetricOnOddTexts) {
    // A fixed seed repeats the same texts on each run with the same standard library, so a failure
    // can be reproduced.
    std::mt19937 random(20240611);
    for (int i = 0; i < 20000; ++i) {
        const QString a = randomVersionText(random);
        const QString b = randomVersionText(random);
        ASSERT_EQ(Version::compareVersions(a, a), 0) << a.toStdString();
        const int ab = Version::compareVersions(a, b);
        ASSERT_EQ(ab, -Version::compareVersions(b, a)) << a.toStdString() << " | " << b.toStdString();
        // Stronger than antisymmetry: 0 is allowed only for identical texts, so two different
        // texts always have an order.
        ASSERT_EQ(ab == 0, a == b) << a.toStdString() << " | " << b.toStdString();
    }
}

TEST(VersionTest, OrderingIsNotTransitiveOnEveryText) {
    // The word-before-number alignment makes a cycle: a < a1 < 0 < a. Sorting therefore goes
    // through stableSortByComparison, never std::sort.
    EXPECT_EQ(Version::compareVersions(QStringLiteral("a"), QStringLiteral("a1")), -1);
    // std::sort requires a strict weak ordering, and with a cycle like this its behaviour is
    // undefined. If one of these three results changes, the choice of sorting method rests on new
    // ground.
    EXPECT_EQ(Version::compareVersions(QStringLiteral("a1"), QStringLiteral("0")), -1);
    EXPECT_EQ(Version::compareVersions(QStringLiteral("0"), QStringLiteral("a")), -1);
}

TEST(VersionTest, OrderingIsTransitiveOnReleaseVersions) {
    std::mt19937 random(7);
    for (int i = 0; i < 30000; ++i) {
        const QString a = randomReleaseText(random);
        const QString b = randomReleaseText(random);
        const QString c = randomReleaseText(random);
        const int ab = Version::compareVersions(a, b);
        const int bc = Version::compareVersions(b, c);
        // Only a chain a < b < c says anything about a and c; other triples are passed over.
        if (ab < 0 && bc < 0) {
            ASSERT_LT(Version::compareVersions(a, c), 0)
                << a.toStdString() << " < " << b.toStdString() << " < " << c.toStdString();
        }
    }
}

// Looks for a chain a < b < c where a is not below c, and stops at the first. Repeated texts do no
// harm, since they compare as 0 and start no chain. The work grows with the cube of the length,
// which is bearable for the lists of at most 40 texts used here.
bool isTransitive(const std::vector<QString>& texts) {
    for (const QString& a : texts) {
        for (const QString& b : texts) {
            if (Version::compareVersions(a, b) >= 0) continue;
            for (const QString& c : texts) {
                if (Version::compareVersions(b, c) < 0 && Version::compareVersions(a, c) >= 0) {
                    return false;
                }
            }
        }
    }
    return true;
}

TEST(VersionTest, SortingKeepsEveryItemAndOrdersTransitiveLists) {
    std::mt19937 random(99);
    std::uniform_int_distribution<int> size(0, 40);
    // Counts the lists whose order was really checked, so the test cannot pass by skipping them
    // all.
    int transitiveLists = 0;
    for (int round = 0; round < 400; ++round) {
        // Even rounds use odd texts and the others release texts, 200 rounds each.
        const bool odd = round % 2 == 0;
        std::vector<std::pair<QString, int>> items;
        for (int n = size(random); n > 0; --n) {
            // Each item carries its position in the unsorted list, which later shows whether it is
            // still there and whether equal texts were swapped.
            items.emplace_back(odd ? randomVersionText(random) : randomReleaseText(random),
                               static_cast<int>(items.size()));
        }
        auto sorted = items;
        // The comparison returns a negative, zero or positive number, not the yes or no that
        // std::sort expects.
        stableSortByComparison(sorted, [](const auto& x, const auto& y) {
            return Version::compareVersions(x.first, y.first);
        });

        // Every item exactly once, whatever the comparison does.
        ASSERT_EQ(sorted.size(), items.size());
        // With equal sizes and no index seen twice, every index must have turned up once.
        std::vector<bool> seen(items.size());
        for (const auto& [text, index] : sorted) {
            ASSERT_FALSE(seen[index]);
            seen[index] = true;
            ASSERT_EQ(text, items[index].first);
        }

        std::vector<QString> texts;
        for (const auto& item : items) texts.push_back(item.first);
        // On a list with a cycle no arrangement can satisfy every pair, so only the check for lost
        // or doubled items applies there.
        if (!isTransitive(texts)) continue;
        ++transitiveLists;
        for (std::size_t i = 1; i < sorted.size(); ++i) {
            const int order = Version::compareVersions(sorted[i - 1].first, sorted[i].first);
            ASSERT_LE(order, 0) << sorted[i - 1].first.toStdString() << " before "
                                << sorted[i].first.toStdString();
            // Equal texts keep their order.
            if (order == 0) {
                // Positions must rise among equal texts, which is what makes the sort stable.
                ASSERT_LT(sorted[i - 1].second, sorted[i].second);
            }
        }
    }
    // The release rounds can supply at most 200 lists, so more than 200 means that some lists of
    // odd texts were ordered and checked as well.
    EXPECT_GT(transitiveLists, 200);
}

// The short list mixes the main rules: a letter follows the plain number, beta and rc1 come before
// 1.0, 1.0 comes before 1.0.0, and 1.2 comes before 1.10 because 2 is less than 10.
TEST(VersionTest, SortVersionsOrdersAscending) {
    std::vector<Version> versions;
    for (const char* text : {"1.0", "0.9.5a", "1.0-beta", "1.10", "1.2", "1.0-rc1", "1.0.0", "0.9.5"}) {
        versions.push_back(Version::parse(QString::fromUtf8(text)));
    }
    sortVersions(versions);
    QStringList texts;
    for (const Version& version : versions) texts << version.toString();
    EXPECT_EQ(texts.join(QLatin1Char(' ')),
              QStringLiteral("0.9.5 0.9.5a 1.0-beta 1.0-rc1 1.0 1.0.0 1.2 1.10"));
}

// A table of every kind of text: odd ones, release versions, and each text more than once.
std::vector<QString> variedVersionTable(std::mt19937& random, int size) {
    std::vector<QString> texts;
    // Of the four outcomes 0 gives an odd text, 1 repeats an earlier one, and 2 and 3 give release
    // texts, so about half the table is made of releases.
    std::uniform_int_distribution<int> kind(0, 3);
    while (static_cast<int>(texts.size()) < size) {
        switch (kind(random)) {
        case 0: texts.push_back(randomVersionText(random)); break;
        case 1:
            // An empty table has nothing to repeat, and size() - 1 would wrap round to a huge
            // index. The case then falls through to a release text, so each turn still adds one
            // entry.
            if (!texts.empty()) {
                texts.push_back(texts[std::uniform_int_distribution<std::size_t>(0, texts.size() - 1)(random)]);
                break;
            }
            [[fallthrough]];
        default: texts.push_back(randomReleaseText(random)); break;
        }
    }
    return texts;
}

TEST(VersionTest, KeysTokenisedOnceCompareAsTheTextsDo) {
    std::mt19937 random(4242);
    const std::vector<QString> texts = variedVersionTable(random, 300);
    // Keys and texts share their indexes, which the comparison of all pairs relies on.
    std::vector<VersionOrderKey> keys;
    for (const QString& text : texts) keys.emplace_back(text);
    for (std::size_t a = 0; a < texts.size(); ++a) {
        ASSERT_EQ(keys[a].text(), texts[a]);
        // Runs over all 300 x 300 pairs, both directions and each text with itself included, so
        // the keys must also reproduce 0 and the sign change.
        for (std::size_t b = 0; b < texts.size(); ++b) {
            ASSERT_EQ(VersionOrderKey::compare(keys[a], keys[b]), Version::compareVersions(texts[a], texts[b]))
                << texts[a].toStdString() << " | " << texts[b].toStdString();
        }
    }
}

TEST(VersionTest, SortingByKeysGivesTheOrderOfPairwiseComparisons) {
    // Also on tables longer than the comparison caches and on odd texts whose order has
    // cycles: the sort asks the same questions and gets the same answers, so the order is the
    // same item for item.
    std::mt19937 random(1701);
    // The smallest sizes cover lists with nothing to sort, and 1500 can bring in far more texts
    // than the 512 a cache holds.
    for (const int size : {0, 1, 2, 7, 9, 40, 333, 1500}) {
        for (int round = 0; round < 3; ++round) {
            std::vector<Version> versions;
            // Round 0 keeps letters in the parts, round 1 sanitizes them, and round 2 parses like
            // round 0 but then takes raw away.
            for (const QString& text : variedVersionTable(random, size)) versions.push_back(Version::parse(text, round == 1));
            if (round == 2) {
                // Versions read from records without raw compare by their parts.
                for (Version& version : versions) version.raw.reset();
            }
            // Both sorts start from copies of the same unsorted list; otherwise their treatment of
            // equal versions could not be compared.
            std::vector<Version> pairwise = versions;
            stableSortByComparison(pairwise, [](const Version& a, const Version& b) { return a.compareTo(b); });
            std::vector<Version> byKeys = versions;
            sortVersions(byKeys);
            ASSERT_EQ(byKeys.size(), pairwise.size());
            for (std::size_t i = 0; i < byKeys.size(); ++i) {
                // Equal versions are told apart by their parts, which sanitizing changes.
                ASSERT_EQ(byKeys[i].toString(), pairwise[i].toString()) << "size " << size << " at " << i;
                ASSERT_TRUE(byKeys[i].equalsSymbolic(pairwise[i])) << "size " << size << " at " << i;
            }
        }
    }

    // Items other than versions, keyed by a text, keep their own identity and stable order.
    std::vector<std::pair<QString, int>> items;
    // The number is the item's position before sorting. It tells repeated texts apart, so the
    // final comparison also fails when equal items were swapped.
    for (const QString& text : variedVersionTable(random, 200)) items.emplace_back(text, static_cast<int>(items.size()));
    auto pairwise = items;
    stableSortByComparison(pairwise, [](const auto& a, const auto& b) { return Version::compareVersions(a.first, b.first); });
    auto byKeys = items;
    // The function passed in only supplies the text to sort by; the whole item moves with it.
    sortByVersionText(byKeys, [](const auto& item) { return item.first; });
    EXPECT_EQ(byKeys, pairwise);
}

}  // namespace
