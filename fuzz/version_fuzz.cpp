// Version parsing and ordering, on texts as mod authors write them.
//
// What the ordering guarantees, and what is checked here for any texts:
// - compareVersions gives -1, 0 or 1, and 0 exactly for identical texts (so a < a never holds);
// - it is antisymmetric: swapping the texts negates the result;
// - Version::compareTo and the operators agree with it on the versions' texts;
// - stableSortByComparison ends and keeps every item exactly once for ANY comparison, even
//   one that is neither antisymmetric nor transitive.
// What does not hold on every text: transitivity. "a", "a1" and "0" form a cycle, so a sort
// of such texts has no right answer. Where the given texts happen to be ordered transitively,
// the sort puts them in ascending order and keeps equal ones in their order.
// What is checked to hold on ordinary release versions (numbers without leading zeros
// joined by ".", then optionally one letter, then optionally "-" and a pre-release word with
// an optional number): transitivity, so sorting them is always well defined.

#include "fuzz_support.h"
#include "models/version.h"
#include "models/version_order.h"

#include <QStringList>

#include <algorithm>
#include <array>
#include <optional>

namespace {

constexpr std::size_t maxTexts = 8;

void checkParse(const QString& text) {
    for (const bool sanitize : {true, false}) {
        const Version version = Version::parse(text, sanitize);
        FUZZ_CHECK(version.raw == text && version.toString() == text, QStringLiteral("parse lost the raw text"));
        FUZZ_CHECK(version.compareTo(version) == 0 && version.equalsSymbolic(version),
                  QStringLiteral("a version differs from itself"));
        FUZZ_CHECK(version.compareTo(std::optional<Version>()) == -1, QStringLiteral("no version must compare -1"));
        if (sanitize) {
            for (const QString* part : {&version.major, &version.minor, &version.patch}) {
                FUZZ_CHECK(std::all_of(part->cbegin(), part->cend(), [](QChar c) { return c.isDigit(); }) &&
                              !part->contains(QLatin1Char('-')),
                          QStringLiteral("a sanitized part holds more than digits: ") + *part);
            }
        }
        // The record form reads back as the same version, field by field.
        const Version read = Version::fromJson(toJson(version));
        FUZZ_CHECK(read.raw == version.raw && read.equalsSymbolic(version),
                  QStringLiteral("version record does not read back"));
        const std::optional<Version> hooked = VersionHook::read(VersionHook::write(version));
        FUZZ_CHECK(hooked && hooked->raw == version.toString(), QStringLiteral("version hook does not read back"));
    }
}

void checkPair(const QString& a, const QString& b) {
    const int result = Version::compareVersions(a, b);
    FUZZ_CHECK(result == -1 || result == 0 || result == 1, QStringLiteral("compareVersions out of -1..1"));
    FUZZ_CHECK((result == 0) == (a == b), QStringLiteral("'%1' and '%2' compare 0 but differ").arg(a, b));
    FUZZ_CHECK(Version::compareVersions(b, a) == -result,
              QStringLiteral("not antisymmetric: '%1' against '%2' gives %3").arg(a, b).arg(result));
    const Version va = Version::parse(a);
    const Version vb = Version::parse(b, false);
    FUZZ_CHECK(va.compareTo(vb) == result, QStringLiteral("compareTo disagrees with compareVersions"));
    FUZZ_CHECK(VersionOrderKey::compare(VersionOrderKey(a), VersionOrderKey(b)) == result,
               QStringLiteral("the tokenised-once comparison disagrees with compareVersions"));
    FUZZ_CHECK((va < vb) == (result < 0) && (va > vb) == (result > 0) && (va == vb) == (result == 0) &&
                  (va <= vb) == (result <= 0) && (va >= vb) == (result >= 0),
              QStringLiteral("operators disagree with compareTo"));
}

// The results of compareVersions for every pair of the texts.
using Orders = std::vector<std::vector<int>>;

Orders ordersOf(const QList<QString>& texts) {
    Orders orders(std::size_t(texts.size()), std::vector<int>(std::size_t(texts.size())));
    for (qsizetype a = 0; a < texts.size(); ++a) {
        for (qsizetype b = 0; b < texts.size(); ++b) {
            orders[std::size_t(a)][std::size_t(b)] = Version::compareVersions(texts[a], texts[b]);
        }
    }
    return orders;
}

bool isTransitive(const QList<QString>& texts, const Orders& orders, QString* cycle = nullptr) {
    const std::size_t count = orders.size();
    for (std::size_t a = 0; a < count; ++a) {
        for (std::size_t b = 0; b < count; ++b) {
            if (orders[a][b] >= 0) continue;
            for (std::size_t c = 0; c < count; ++c) {
                if (orders[b][c] < 0 && orders[a][c] >= 0) {
                    if (cycle) {
                        *cycle = QStringLiteral("'%1' < '%2' < '%3' but not '%1' < '%3'")
                                     .arg(texts[qsizetype(a)], texts[qsizetype(b)], texts[qsizetype(c)]);
                    }
                    return false;
                }
            }
        }
    }
    return true;
}

void checkSort(const QList<QString>& texts, const Orders& orders) {
    // Items remember where they stood, to see that every item is kept once and equal ones
    // keep their order.
    std::vector<std::pair<Version, int>> items;
    for (int i = 0; i < texts.size(); ++i) items.emplace_back(Version::parse(texts[i]), i);
    stableSortByComparison(items, [](const auto& x, const auto& y) { return x.first.compareTo(y.first); });
    std::vector<int> positions;
    for (const auto& item : items) positions.push_back(item.second);
    std::sort(positions.begin(), positions.end());
    for (int i = 0; i < int(positions.size()); ++i) {
        FUZZ_CHECK(positions[std::size_t(i)] == i, QStringLiteral("the sort lost or repeated an item"));
    }
    for (const auto& item : items) {
        FUZZ_CHECK(item.first.toString() == texts[item.second], QStringLiteral("the sort changed an item"));
    }

    std::vector<Version> versions;
    for (const QString& text : texts) versions.push_back(Version::parse(text));
    sortVersions(versions);
    FUZZ_CHECK(versions.size() == std::size_t(texts.size()), QStringLiteral("sortVersions lost an item"));
    // Tokenising each text once, it asks the same questions as the pairwise sort and gets the
    // same answers, so it gives the same order even where the texts have none.
    for (std::size_t i = 0; i < items.size(); ++i) {
        FUZZ_CHECK(versions[i].toString() == items[i].first.toString(),
                   QStringLiteral("sortVersions and stableSortByComparison disagree"));
    }

    if (!isTransitive(texts, orders)) return;
    for (std::size_t i = 0; i < items.size(); ++i) {
        for (std::size_t j = i + 1; j < items.size(); ++j) {
            const int order = items[i].first.compareTo(items[j].first);
            FUZZ_CHECK(order < 0 || (order == 0 && items[i].second < items[j].second),
                      QStringLiteral("transitive texts sorted out of order: '%1' before '%2'")
                          .arg(items[i].first.toString(), items[j].first.toString()));
        }
    }
}

// Any comparison at all, read from the bytes: the sort must still end and keep every item.
void checkSortWithArbitraryComparison(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return;
    const std::size_t count = std::min<std::size_t>(data[0], 64);
    std::vector<int> items(count);
    for (std::size_t i = 0; i < count; ++i) items[i] = int(i);
    std::size_t calls = 0;
    stableSortByComparison(items, [&](int x, int y) {
        ++calls;
        const std::uint8_t byte = data[(std::size_t(x) * 67 + std::size_t(y) * 13 + calls) % size];
        return int(byte % 3) - 1;
    });
    std::vector<int> sorted = items;
    std::sort(sorted.begin(), sorted.end());
    for (std::size_t i = 0; i < count; ++i) {
        FUZZ_CHECK(sorted[i] == int(i), QStringLiteral("an arbitrary comparison made the sort lose an item"));
    }
}

// An ordinary release version made from the bytes at `at`.
QString ordinaryVersion(const std::uint8_t* data, std::size_t size, std::size_t& at) {
    auto next = [&]() -> unsigned { return at < size ? data[at++] : 0; };
    static constexpr std::array<const char*, 7> words = {"dev", "prerelease", "preview", "pre",
                                                         "alpha", "beta", "rc"};
    const unsigned shape = next();
    QStringList numbers;
    const unsigned parts = 1 + shape % 4;
    for (unsigned i = 0; i < parts; ++i) numbers.append(QString::number(next() % 24));
    QString text = numbers.join(QLatin1Char('.'));
    if (shape & 0x04) text += QChar(char16_t(u'a' + next() % 26));
    if (shape & 0x08) {
        text += QLatin1Char('-') + QString::fromLatin1(words[next() % words.size()]);
        if (shape & 0x10) text += QString::number(next() % 16);
    }
    return text;
}

}  // namespace

int fuzzVersion(const std::uint8_t* data, std::size_t size) {
    QList<QString> texts = utf8Text(data, size).split(QLatin1Char('\n'));
    if (texts.size() > qsizetype(maxTexts)) texts.resize(qsizetype(maxTexts));
    for (const QString& text : texts) checkParse(text);
    for (const QString& a : texts) {
        for (const QString& b : texts) checkPair(a, b);
    }
    checkSort(texts, ordersOf(texts));
    checkSortWithArbitraryComparison(data, size);

    QList<QString> ordinary;
    std::size_t at = 0;
    for (std::size_t i = 0; i < 6; ++i) ordinary.append(ordinaryVersion(data, size, at));
    const Orders ordinaryOrders = ordersOf(ordinary);
    QString cycle;
    FUZZ_CHECK(isTransitive(ordinary, ordinaryOrders, &cycle),
               QStringLiteral("ordinary versions not transitive: ") + cycle);
    checkSort(ordinary, ordinaryOrders);
    return 0;
}
