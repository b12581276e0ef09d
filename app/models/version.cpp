/*
 * Splits version texts into tokens and orders two texts by walking their token lists side by side.
 * Spaces, dashes and underscores are first turned into dots, the result is cut into runs of
 * digits, letters and punctuation, and alignTokens pads the two lists before compareDifferentTexts
 * looks for the first position that decides. compareVersions takes the prepared forms from
 * per-thread caches, while VersionOrderKey holds its own for sorting; both end in the same
 * comparison, so they must prepare texts alike. The major, minor, patch and build parts affect the
 * order only when raw is unset.
 */
#include "models/version.h"
#include "models/version_order.h"

#include "utils/json/record_mapping.h"
#include "utils/constants.h"
#include "utils/logging.h"

#include <QHash>

#include <boost/container/small_vector.hpp>

#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <string_view>

// A token of a version text with what the comparison asks of it worked out once.
struct VersionToken {
    // ASCII only, because tokenKind admits nothing else; the narrowing to char in
    // tokenizedUncached relies on that.
    std::string text;
    // The value of a run of digits that fits a signed 64-bit integer.
    std::optional<std::int64_t> number;
    bool hasLetter = false;
    // The position of a pre-release word.
    std::optional<int> rank;
    // True for a single "." only; a run such as ".." is one token and does not count as a dot.
    bool isDot = false;
};

struct VersionTokens {
    std::vector<VersionToken> tokens;
};

namespace {

using SharedTokens = std::shared_ptr<const VersionTokens>;

// A bounded memo: when full, the entry stored first goes; a lookup does not refresh it.
template <typename Value>
class FifoCache {
public:
    static constexpr qsizetype capacity = 512;

    // The pointer leads into the hash and is good only until the next insert, so findOrMake copies
    // the value at once.
    const Value* find(const QString& key) const {
        const auto it = entries_.constFind(key);
        return it == entries_.cend() ? nullptr : &it.value();
    }
    // The key must not be stored yet: a second insert would list it twice in order_ but once in
    // entries_, and eviction would then drop the wrong entry.
    void insert(const QString& key, Value value) {
        // Making room before storing keeps the size at 512 or less.
        if (entries_.size() >= capacity) {
            entries_.remove(order_.front());
            order_.pop_front();
        }
        entries_.insert(key, std::move(value));
        order_.push_back(key);
    }
    qsizetype size() const { return entries_.size(); }
    // The cached value, or the one `make` gives for the key, stored.
    template <typename Make>
    Value findOrMake(const QString& key, Make make) {
        if (const Value* cached = find(key)) return *cached;
        Value value = make(key);
        insert(key, value);
        return value;
    }

private:
    QHash<QString, Value> entries_;
    std::deque<QString> order_;
};

// Each thread compares with caches of its own, so no lock is needed.
thread_local FifoCache<SharedTokens> tokensCache;
thread_local FifoCache<QString> normalizedCache;

bool isAsciiDigit(char16_t c) { return c >= '0' && c <= '9'; }
bool isAsciiLetter(char16_t c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// White space as a regular expression's \s sees it, plus "-", the en dash and "_".
bool isSeparator(char16_t c) {
    switch (c) {
    case '\t':
    case '\n':
    case 0x0B:
    case '\f':
    case '\r':
    case ' ':
    case '-':
    case '_':
    case 0x2013:
    case 0xA0:
    case 0x1680:
    case 0x2028:
    case 0x2029:
    case 0x202F:
    case 0x205F:
    case 0x3000:
    case 0xFEFF: return true;
    default: return c >= 0x2000 && c <= 0x200A;
    }
}

// Every run of separators becomes one ".".
QString separatorNormalizedUncached(const QString& text) {
    QString result;
    result.reserve(text.size());
    bool inRun = false;
    for (const QChar qc : text) {
        if (isSeparator(qc.unicode())) {
            // Only the first separator of a run writes a dot, so "1.0 - beta" becomes "1.0.beta".
            // A "." already in the text is no separator and stays, so "1.-2" becomes "1..2".
            if (!inRun) result += QLatin1Char('.');
            inRun = true;
        } else {
            result += qc;
            inRun = false;
        }
    }
    return result;
}

QString separatorNormalized(const QString& text) {
    return normalizedCache.findOrMake(text, separatorNormalizedUncached);
}

// 1 for a digit, 2 for an ASCII letter, 3 for "-" and ".", 0 for what no token holds.
int tokenKind(char16_t c) {
    if (isAsciiDigit(c)) return 1;
    if (isAsciiLetter(c)) return 2;
    if (c == '-' || c == '.') return 3;
    return 0;
}

// Calls `found(first, end, kind)` for each run of one kind: runs of ASCII digits, runs of ASCII
// letters and runs of "-" and "."; everything else is dropped.
template <typename Found>
void forEachToken(const QString& text, Found found) {
    const qsizetype size = text.size();
    const QChar* data = text.constData();
    qsizetype i = 0;
    while (i < size) {
        const int kind = tokenKind(data[i].unicode());
        if (kind == 0) {
            // A dropped character still ends the run before it, so "1+2" gives the two tokens "1"
            // and "2", not "12".
            ++i;
            continue;
        }
        const qsizetype first = i;
        while (i < size && tokenKind(data[i].unicode()) == kind) ++i;
        // The range is half-open. The inner loop has moved at least one step, since the character
        // at first has this kind, so the scan always ends.
        found(first, i, kind);
    }
}

// Counts without building tokens. The result has to equal the size of the list tokenizedUncached
// makes for the same text, because compareVersions uses that size where VersionOrderKey uses this
// count.
std::size_t tokenCount(const QString& text) {
    std::size_t count = 0;
    forEachToken(text, [&](qsizetype, qsizetype, int) { ++count; });
    return count;
}

// A run of digits whose value fits a signed 64-bit integer.
std::optional<std::int64_t> numberValue(std::string_view digits) {
    std::int64_t value = 0;
    const auto result = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    // A value too large, such as 9223372036854775808, gives none. Its token then has neither
    // number nor letter and is compared as plain text.
    if (result.ec != std::errc() || result.ptr != digits.data() + digits.size()) return std::nullopt;
    return value;
}

// Pre-release words, lowest first.
constexpr std::array<std::string_view, 7> suffixOrder = {"dev", "prerelease", "preview", "pre", "alpha", "beta", "rc"};

std::optional<int> suffixRank(std::string_view token) {
    // The longest word in suffixOrder, "prerelease", has 10 letters, so longer tokens can be
    // turned away before the copy is made.
    if (token.size() > 10) return std::nullopt;
    // Case is folded in a copy for the lookup only: "RC" and "rc" get the same rank, but the token
    // text keeps its case.
    std::string lower(token);
    for (char& c : lower) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    for (std::size_t i = 0; i < suffixOrder.size(); ++i) {
        if (suffixOrder[i] == lower) return static_cast<int>(i);
    }
    return std::nullopt;
}

SharedTokens tokenizedUncached(const QString& text) {
    auto tokens = std::make_shared<VersionTokens>();
    const QChar* data = text.constData();
    // A letter straight after a digit starts a new token without any separator: "0.9.5a" gives
    // "0", ".", "9", ".", "5" and "a".
    forEachToken(text, [&](qsizetype first, qsizetype end, int kind) {
        VersionToken token;
        token.text.reserve(static_cast<std::size_t>(end - first));
        for (qsizetype i = first; i < end; ++i) token.text += static_cast<char>(data[i].unicode());
        if (kind == 1) token.number = numberValue(token.text);
        if (kind == 2) {
            token.hasLetter = true;
            token.rank = suffixRank(token.text);
        }
        token.isDot = token.text == ".";
        tokens->tokens.push_back(std::move(token));
    });
    return tokens;
}

// Original and normalized texts share this cache, so one comparison can add up to four entries to
// it.
SharedTokens tokenized(const QString& text) { return tokensCache.findOrMake(text, tokenizedUncached); }

// The filler tokens are static because AlignedTokens stores bare pointers, which must outlive the
// call that picked them.
const VersionToken& emptyToken() {
    static const VersionToken token;
    return token;
}

const VersionToken& zeroToken() {
    static const VersionToken token{"0", 0, false, std::nullopt, false};
    return token;
}

const VersionToken& dotToken() {
    static const VersionToken token{".", std::nullopt, false, std::nullopt, true};
    return token;
}

// Version texts rarely have more tokens than this; longer ones spill to the heap.
using AlignedTokens = boost::container::small_vector<const VersionToken*, 24>;

// Lines the two token lists up, padding the shorter and inserting "0" before a word that
// stands against a number, so that 1.0-beta meets 1.0.1 as 1.0.0.beta.
void alignTokens(const std::vector<VersionToken>& a, const std::vector<VersionToken>& b, AlignedTokens& left,
                 AlignedTokens& right) {
    // Both indexes move together over the original lists, so an inserted "0" shifts everything
    // after it on that side only, and the two results can differ in length.
    const std::size_t longest = std::max(a.size(), b.size());
    for (std::size_t i = 0; i < longest; ++i) {
        const VersionToken* r = i < a.size() ? &a[i] : &emptyToken();
        const VersionToken* s = i < b.size() ? &b[i] : &emptyToken();
        // Taken before r and s are replaced below, so the branches test what the texts held and
        // not the filler.
        const bool rIsEmpty = r->text.empty();
        const bool sIsEmpty = s->text.empty();
        if (r->hasLetter && s->number) {
            // The word itself is still pushed at the end of the loop, so this side grows by two
            // tokens in this round and the other by one.
            left.push_back(&zeroToken());
        } else if (s->hasLetter && r->number) {
            right.push_back(&zeroToken());
        } else if (rIsEmpty && s->number) {
            // With the dot filler below, this pads "1.0" against "1.0.0" to the same five tokens,
            // so no position decides and the token counts of the original texts do.
            r = &zeroToken();
        } else if (sIsEmpty && r->number) {
            s = &zeroToken();
        } else if (rIsEmpty && s->isDot) {
            r = &dotToken();
        } else if (sIsEmpty && r->isDot) {
            s = &dotToken();
        } else if ((rIsEmpty && s->hasLetter) || (sIsEmpty && r->hasLetter)) {
            // a word against the end stays a word against the end
        } else if (rIsEmpty) {
            // Other runs, such as "..", are matched with themselves, so they tie at this position.
            r = s;
        } else if (sIsEmpty) {
            s = r;
        }
        left.push_back(r);
        right.push_back(s);
    }
}

QString latin1Text(std::string_view text) {
    return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
}

// A JSON scalar in the text form records read it in; lists and objects have none here.
QString textForm(const Json& value, const char* field) {
    // Thrown for the record as a whole when reached through Version::fromJson; VersionHook::read
    // catches it and gives no version.
    if (value.is_array() || value.is_object()) {
        throw HalyxException(QStringLiteral("Field \"") + QString::fromLatin1(field) +
                             QStringLiteral("\" of a version cannot be read from ") +
                             QString::fromLatin1(value.type_name()));
    }
    return jsonTextForm(value);
}

// A part of a version record: any value but a list or an object, in its text form.
struct VersionPartCodec : TextCodec {
    static QString read(const JsonRecordReader& reader, const char* key) { return textForm(reader.value(key), key); }
};

// The one list of fields behind copyWith, fromJson and toJson. The nullable members raw and build
// need the Optional wrapper.
struct VersionFields {
    template <class V = Version, class Visit>
    static void forEach(Visit&& visit) {
        visit("raw", &V::raw, Optional<VersionPartCodec>{});
        visit("major", &V::major, VersionPartCodec{});
        visit("minor", &V::minor, VersionPartCodec{});
        visit("patch", &V::patch, VersionPartCodec{});
        visit("build", &V::build, Optional<VersionPartCodec>{});
    }
};

}  // namespace

Version Version::parse(const QString& text, bool sanitizeInput) {
    QString input = text;
    if (sanitizeInput) {
        // Letters and spaces go before the split, so "V2.1 beta" becomes "2.1" and its parts are
        // 2, 1 and 0.
        input.removeIf([](QChar c) {
            const char16_t u = c.unicode();
            return !(isAsciiDigit(u) || u == '.' || u == '-');
        });
    }
    // Everything from the first dash on is left out of the parts: "1.0-RC2" is sanitized to
    // "1.0-2" and then cut to "1.0". A text that starts with a dash leaves major empty.
    const qsizetype dash = input.indexOf(QLatin1Char('-'));
    if (dash >= 0) input.truncate(dash);
    const QStringList pieces = input.split(QLatin1Char('.'));
    Version version;
    // The input as given, not the sanitized copy, since comparisons need the letters and
    // separators that were removed.
    version.raw = text;
    version.major = pieces.value(0);
    version.minor = pieces.size() > 1 ? pieces[1] : QStringLiteral("0");
    version.patch = pieces.size() > 2 ? pieces[2] : QStringLiteral("0");
    // Pieces after the fourth are kept in raw only: "1.2.3.4.5" has build 4.
    if (pieces.size() > 3) version.build = pieces[3];
    return version;
}

Version Version::zero() { return parse(QStringLiteral("0.0.0")); }

// A copy with new parts still shows and compares by its old raw, unless raw is replaced or cleared
// as well.
QString Version::toString() const { return raw ? *raw : toStringFromParts(); }

QString Version::toStringFromParts() const {
    QString text = major + QLatin1Char('.') + minor + QLatin1Char('.') + patch;
    if (build) text += QLatin1Char('.') + *build;
    return text;
}

int Version::compareTo(const Version& other) const { return compareVersions(toString(), other.toString()); }

int Version::compareTo(const std::optional<Version>& other) const { return other ? compareTo(*other) : -1; }

bool Version::equalsSymbolic(const Version& other) const {
    return major == other.major && minor == other.minor && patch == other.patch && build == other.build;
}

namespace {

// One side of a comparison: the text, its separator-normalized form, that form's tokens and
// the number of tokens of the text itself (the tie-break after the last position).
struct ComparedText {
    // These are references, so the caller must keep the texts and token lists alive for the whole
    // comparison.
    const QString& text;
    const QString& normalized;
    const std::vector<VersionToken>& tokens;
    std::size_t rawTokenCount;
};

// The comparison of two different texts, token by token.
int compareDifferentTexts(const ComparedText& a, const ComparedText& b) {
    AlignedTokens left;
    AlignedTokens right;
    alignTokens(a.tokens, b.tokens, left, right);

    const std::size_t longest = std::max(left.size(), right.size());
    for (std::size_t i = 0; i < longest; ++i) {
        // The shorter list reads as empty tokens past its end.
        const VersionToken& pa = i < left.size() ? *left[i] : emptyToken();
        const VersionToken& pb = i < right.size() ? *right[i] : emptyToken();
        if (pa.number && pb.number) {
            if (*pa.number != *pb.number) {
                Fimber::v([&]() -> QString {
                    return a.text + QStringLiteral(" (") + a.normalized + QStringLiteral(") vs ") + b.text +
                           QStringLiteral(" (") + b.normalized + QStringLiteral("): ") + QString::number(*pa.number) +
                           QStringLiteral(" vs ") + QString::number(*pb.number);
                });
                return *pa.number > *pb.number ? 1 : -1;
            }
            // Equal values tie even when written differently, as "05" and "5"; skipping the text
            // check below is what makes that so.
            continue;
        }
        if (pa.number) {
            Fimber::v([&]() -> QString {
                return a.text + QStringLiteral(" (") + a.normalized + QStringLiteral(") num before letter");
            });
            // A number beats whatever is not a number: a word, a dot or the end.
            return 1;
        }
        if (pb.number) {
            Fimber::v([&]() -> QString {
                return b.text + QStringLiteral(" (") + b.normalized + QStringLiteral(") num before letter");
            });
            return -1;
        }
        // Both are known words, so their place in suffixOrder decides: beta (5) comes before rc
        // (6).
        if (pa.rank && pb.rank && *pa.rank != *pb.rank) return *pa.rank > *pb.rank ? 1 : -1;
        // A pre-release word comes before anything unranked, the end included, so 1.0-rc1 is older
        // than 1.0.
        if (pa.rank && !pb.rank) return -1;
        if (pb.rank && !pa.rank) return 1;
        if (pa.text != pb.text) {
            // An empty text sorts before any other, so 1.0 is older than 1.0a, whose "a" has no
            // rank. The order is case-sensitive.
            const int lexical = pa.text < pb.text ? -1 : 1;
            Fimber::v([&]() -> QString {
                return latin1Text(pa.text) + QStringLiteral(" vs ") + latin1Text(pb.text) +
                       QStringLiteral(" lexical ") + QString::number(lexical);
            });
            return lexical;
        }
    }
    // All positions tie, so the tokens of the texts as written decide: "1.0-beta" has five and
    // "1.0 beta" four, which makes the first one greater.
    if (a.rawTokenCount != b.rawTokenCount) return a.rawTokenCount > b.rawTokenCount ? 1 : -1;
    // The last resort never gives 0, because the texts differ: "1.0 beta" and "1.0_beta" have four
    // tokens each, and the space sorts before the underscore.
    return QString::compare(a.text, b.text, Qt::CaseSensitive) < 0 ? -1 : 1;
}

int sameText(const QString& a, const QString& b) {
    Fimber::v([&]() -> QString { return a + QStringLiteral(" is the same as ") + b; });
    return 0;
}

}  // namespace

int Version::compareVersions(const QString& a, const QString& b) {
    // Has to come first: compareDifferentTexts never returns 0, so identical texts would otherwise
    // count as older or newer. Version's operator== depends on this 0.
    if (a == b) return sameText(a, b);
    // Held as shared pointers, so the tokens survive if a later lookup here pushes their entry out
    // of the cache.
    const SharedTokens rawA = tokenized(a);
    const SharedTokens rawB = tokenized(b);
    const QString normalizedA = separatorNormalized(a);
    const QString normalizedB = separatorNormalized(b);
    const SharedTokens tokensA = tokenized(normalizedA);
    const SharedTokens tokensB = tokenized(normalizedB);
    return compareDifferentTexts({a, normalizedA, tokensA->tokens, rawA->tokens.size()},
                                 {b, normalizedB, tokensB->tokens, rawB->tokens.size()});
}

void sortVersions(std::vector<Version>& versions) {
    sortByVersionText(versions, [](const Version& version) { return version.toString(); });
}

// Uses the uncached functions, so building many keys does not push entries out of the thread's
// caches. Members are initialized in the order the class declares them, so text_ must be declared
// before normalized_, and normalized_ before tokens_.
VersionOrderKey::VersionOrderKey(QString text)
    : text_(std::move(text)), normalized_(separatorNormalizedUncached(text_)), tokens_(tokenizedUncached(normalized_)),
      rawTokenCount_(tokenCount(text_)) {}

// Follows the same steps as compareVersions; a change to one must be made in the other, or sorted
// lists and single comparisons would disagree.
int VersionOrderKey::compare(const VersionOrderKey& a, const VersionOrderKey& b) {
    if (a.text_ == b.text_) return sameText(a.text_, b.text_);
    return compareDifferentTexts({a.text_, a.normalized_, a.tokens_->tokens, a.rawTokenCount_},
                                 {b.text_, b.normalized_, b.tokens_->tokens, b.rawTokenCount_});
}

Version Version::copyWith(const Changes& changes) const { return copyWithFields<VersionFields>(*this, changes); }

Version Version::fromJson(const Json& json) {
    if (!json.is_object()) {
        throw HalyxException(QStringLiteral("A version record must be an object, not ") +
                             QString::fromLatin1(json.type_name()));
    }
    Version version;
    readFields<VersionFields>(JsonRecordReader(json, "version"), version);
    return version;
}

Json toJson(const Version& version) { return writeFields<VersionFields>(version); }

std::optional<Version> VersionHook::read(const Json& value) {
    try {
        if (value.is_null()) return std::nullopt;
        if (value.is_object()) return Version::fromJson(value);
        // Scalars go through their text form, so the JSON number 1.10 is parsed from "1.1" and the
        // integer 2 gives 2.0.0 as its parts.
        return Version::parse(textForm(value, "version"));
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

Json VersionHook::write(const std::optional<Version>& version) {
    return version ? Json(version->toString().toStdString()) : Json(nullptr);
}

int Version::tokensCacheSize() { return static_cast<int>(tokensCache.size()); }
bool Version::tokensCacheContains(const QString& text) { return tokensCache.find(text) != nullptr; }
int Version::normalizedCacheSize() { return static_cast<int>(normalizedCache.size()); }
bool Version::normalizedCacheContains(const QString& text) { return normalizedCache.find(text) != nullptr; }

const Version& Constants::currentVersion() {
    // Parsed once, on the first call, and kept for the life of the program, so the returned
    // reference stays valid.
    static const Version version = Version::parse(currentVersionText());
    return version;
}
