#include "models/version.h"

#include "models/record_mapping.h"
#include "utils/logging.h"

#include <QHash>

#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <string_view>

namespace {

using Tokens = std::vector<std::string>;
using SharedTokens = std::shared_ptr<const Tokens>;

// A bounded memo: when full, the entry stored first goes; a lookup does not refresh it.
template <typename Value>
class FifoCache {
public:
    static constexpr qsizetype capacity = 512;

    const Value* find(const QString& key) const {
        const auto it = entries_.constFind(key);
        return it == entries_.cend() ? nullptr : &it.value();
    }
    void insert(const QString& key, Value value) {
        if (entries_.size() >= capacity) {
            entries_.remove(order_.front());
            order_.pop_front();
        }
        entries_.insert(key, std::move(value));
        order_.push_back(key);
    }
    qsizetype size() const { return entries_.size(); }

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
    case '\t': case '\n': case 0x0B: case '\f': case '\r': case ' ': case '-': case '_':
    case 0x2013: case 0xA0: case 0x1680: case 0x2028: case 0x2029: case 0x202F: case 0x205F:
    case 0x3000: case 0xFEFF:
        return true;
    default:
        return c >= 0x2000 && c <= 0x200A;
    }
}

// Every run of separators becomes one ".".
QString separatorNormalized(const QString& text) {
    if (const QString* cached = normalizedCache.find(text)) return *cached;
    QString result;
    result.reserve(text.size());
    bool inRun = false;
    for (const QChar qc : text) {
        if (isSeparator(qc.unicode())) {
            if (!inRun) result += QLatin1Char('.');
            inRun = true;
        } else {
            result += qc;
            inRun = false;
        }
    }
    normalizedCache.insert(text, result);
    return result;
}

// Runs of ASCII digits, runs of ASCII letters and runs of "-" and "."; everything else is
// dropped.
SharedTokens tokenized(const QString& text) {
    if (const SharedTokens* cached = tokensCache.find(text)) return *cached;
    auto tokens = std::make_shared<Tokens>();
    const qsizetype size = text.size();
    const QChar* data = text.constData();
    auto kindOf = [](char16_t c) {
        if (isAsciiDigit(c)) return 1;
        if (isAsciiLetter(c)) return 2;
        if (c == '-' || c == '.') return 3;
        return 0;
    };
    qsizetype i = 0;
    while (i < size) {
        const int kind = kindOf(data[i].unicode());
        if (kind == 0) {
            ++i;
            continue;
        }
        std::string token;
        while (i < size && kindOf(data[i].unicode()) == kind) {
            token += static_cast<char>(data[i].unicode());
            ++i;
        }
        tokens->push_back(std::move(token));
    }
    SharedTokens shared = std::move(tokens);
    tokensCache.insert(text, shared);
    return shared;
}

// A run of digits whose value fits a signed 64-bit integer.
std::optional<std::int64_t> numberValue(std::string_view token) {
    if (token.empty()) return std::nullopt;
    std::int64_t value = 0;
    for (char c : token) {
        if (c < '0' || c > '9') return std::nullopt;
    }
    const auto result = std::from_chars(token.data(), token.data() + token.size(), value);
    if (result.ec != std::errc() || result.ptr != token.data() + token.size()) return std::nullopt;
    return value;
}

bool hasLetter(std::string_view token) {
    return std::any_of(token.begin(), token.end(),
                       [](char c) { return isAsciiLetter(static_cast<unsigned char>(c)); });
}

// Pre-release words, lowest first.
constexpr std::array<std::string_view, 7> suffixOrder = {"dev",   "prerelease", "preview", "pre",
                                                         "alpha", "beta",       "rc"};

std::optional<int> suffixRank(std::string_view token) {
    if (token.size() > 10) return std::nullopt;
    std::string lower(token);
    for (char& c : lower) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    for (std::size_t i = 0; i < suffixOrder.size(); ++i) {
        if (suffixOrder[i] == lower) return static_cast<int>(i);
    }
    return std::nullopt;
}

constexpr std::string_view zeroToken = "0";
constexpr std::string_view dotToken = ".";

// Lines the two token lists up, padding the shorter and inserting "0" before a word that
// stands against a number, so that 1.0-beta meets 1.0.1 as 1.0.0.beta.
void alignTokens(const Tokens& a, const Tokens& b, std::vector<std::string_view>& left,
                 std::vector<std::string_view>& right) {
    const std::size_t longest = std::max(a.size(), b.size());
    left.reserve(longest + 4);
    right.reserve(longest + 4);
    for (std::size_t i = 0; i < longest; ++i) {
        std::string_view r = i < a.size() ? std::string_view(a[i]) : std::string_view();
        std::string_view s = i < b.size() ? std::string_view(b[i]) : std::string_view();
        const bool rIsNumber = numberValue(r).has_value();
        const bool sIsNumber = numberValue(s).has_value();
        if (hasLetter(r) && sIsNumber) {
            left.push_back(zeroToken);
        } else if (hasLetter(s) && rIsNumber) {
            right.push_back(zeroToken);
        } else if (r.empty() && sIsNumber) {
            r = zeroToken;
        } else if (s.empty() && rIsNumber) {
            s = zeroToken;
        } else if (r.empty() && s == dotToken) {
            r = dotToken;
        } else if (s.empty() && r == dotToken) {
            s = dotToken;
        } else if ((r.empty() && hasLetter(s)) || (s.empty() && hasLetter(r))) {
            // a word against the end stays a word against the end
        } else if (r.empty()) {
            r = s;
        } else if (s.empty()) {
            s = r;
        }
        left.push_back(r);
        right.push_back(s);
    }
}

QString latin1(std::string_view text) {
    return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
}

// A JSON scalar in the text form records read it in; lists and objects have none here.
QString textForm(const Json& value, const char* field) {
    if (value.is_array() || value.is_object()) {
        throw HalyxException(QStringLiteral("Field \"") + QString::fromLatin1(field) +
                             QStringLiteral("\" of a version cannot be read from ") +
                             QString::fromLatin1(value.type_name()));
    }
    return jsonTextForm(value);
}

}  // namespace

Version Version::parse(const QString& text, bool sanitizeInput) {
    QString input = text;
    if (sanitizeInput) {
        input.removeIf([](QChar c) {
            const char16_t u = c.unicode();
            return !(isAsciiDigit(u) || u == '.' || u == '-');
        });
    }
    const qsizetype dash = input.indexOf(QLatin1Char('-'));
    if (dash >= 0) input.truncate(dash);
    const QStringList pieces = input.split(QLatin1Char('.'));
    Version version;
    version.raw = text;
    version.major = pieces.value(0);
    version.minor = pieces.size() > 1 ? pieces[1] : QStringLiteral("0");
    version.patch = pieces.size() > 2 ? pieces[2] : QStringLiteral("0");
    if (pieces.size() > 3) version.build = pieces[3];
    return version;
}

Version Version::zero() { return parse(QStringLiteral("0.0.0")); }

QString Version::toString() const { return raw ? *raw : toStringFromParts(); }

QString Version::toStringFromParts() const {
    QString text = major + QLatin1Char('.') + minor + QLatin1Char('.') + patch;
    if (build) text += QLatin1Char('.') + *build;
    return text;
}

int Version::compareTo(const Version& other) const {
    return compareVersions(toString(), other.toString());
}

int Version::compareTo(const std::optional<Version>& other) const {
    return other ? compareTo(*other) : -1;
}

bool Version::equalsSymbolic(const Version& other) const {
    return major == other.major && minor == other.minor && patch == other.patch &&
           build == other.build;
}

int Version::compareVersions(const QString& a, const QString& b) {
    if (a == b) {
        Fimber::v([&]() -> QString { return a + QStringLiteral(" is the same as ") + b; });
        return 0;
    }
    const SharedTokens rawA = tokenized(a);
    const SharedTokens rawB = tokenized(b);
    const QString normalizedA = separatorNormalized(a);
    const QString normalizedB = separatorNormalized(b);
    const SharedTokens tokensA = tokenized(normalizedA);
    const SharedTokens tokensB = tokenized(normalizedB);
    std::vector<std::string_view> left;
    std::vector<std::string_view> right;
    alignTokens(*tokensA, *tokensB, left, right);

    const std::size_t longest = std::max(left.size(), right.size());
    for (std::size_t i = 0; i < longest; ++i) {
        const std::string_view pa = i < left.size() ? left[i] : std::string_view();
        const std::string_view pb = i < right.size() ? right[i] : std::string_view();
        const auto numberA = numberValue(pa);
        const auto numberB = numberValue(pb);
        if (numberA && numberB) {
            if (*numberA != *numberB) {
                Fimber::v([&]() -> QString {
                    return a + QStringLiteral(" (") + normalizedA + QStringLiteral(") vs ") + b +
                           QStringLiteral(" (") + normalizedB + QStringLiteral("): ") +
                           QString::number(*numberA) + QStringLiteral(" vs ") +
                           QString::number(*numberB);
                });
                return *numberA > *numberB ? 1 : -1;
            }
            continue;
        }
        if (numberA) {
            Fimber::v([&]() -> QString {
                return a + QStringLiteral(" (") + normalizedA + QStringLiteral(") num before letter");
            });
            return 1;
        }
        if (numberB) {
            Fimber::v([&]() -> QString {
                return b + QStringLiteral(" (") + normalizedB + QStringLiteral(") num before letter");
            });
            return -1;
        }
        const auto rankA = suffixRank(pa);
        const auto rankB = suffixRank(pb);
        if (rankA && rankB && *rankA != *rankB) return *rankA > *rankB ? 1 : -1;
        if (rankA && !rankB) return -1;
        if (rankB && !rankA) return 1;
        if (pa != pb) {
            const int lexical = pa < pb ? -1 : 1;
            Fimber::v([&]() -> QString {
                return latin1(pa) + QStringLiteral(" vs ") + latin1(pb) +
                       QStringLiteral(" lexical ") + QString::number(lexical);
            });
            return lexical;
        }
    }
    if (rawA->size() != rawB->size()) return rawA->size() > rawB->size() ? 1 : -1;
    return QString::compare(a, b, Qt::CaseSensitive) < 0 ? -1 : 1;
}

Version Version::copyWith(const Changes& changes) const {
    Version copy = *this;
    if (changes.raw) copy.raw = *changes.raw;
    if (changes.major) copy.major = *changes.major;
    if (changes.minor) copy.minor = *changes.minor;
    if (changes.patch) copy.patch = *changes.patch;
    if (changes.build) copy.build = *changes.build;
    return copy;
}

Version Version::fromJson(const Json& json) {
    if (!json.is_object()) {
        throw HalyxException(QStringLiteral("A version record must be an object, not ") +
                             QString::fromLatin1(json.type_name()));
    }
    auto optionalText = [&](const char* key) -> std::optional<QString> {
        const auto it = json.find(key);
        if (it == json.end() || it->is_null()) return std::nullopt;
        return textForm(*it, key);
    };
    Version version;
    version.raw = optionalText("raw");
    version.major = optionalText("major").value_or(QStringLiteral("0"));
    version.minor = optionalText("minor").value_or(QStringLiteral("0"));
    version.patch = optionalText("patch").value_or(QStringLiteral("0"));
    version.build = optionalText("build");
    return version;
}

Json toJson(const Version& version) {
    auto optionalText = [](const std::optional<QString>& text) {
        return text ? Json(text->toStdString()) : Json(nullptr);
    };
    return Json{{"raw", optionalText(version.raw)},
                {"major", version.major.toStdString()},
                {"minor", version.minor.toStdString()},
                {"patch", version.patch.toStdString()},
                {"build", optionalText(version.build)}};
}

std::optional<Version> VersionHook::read(const Json& value) {
    try {
        if (value.is_null()) return std::nullopt;
        if (value.is_object()) return Version::fromJson(value);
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
bool Version::normalizedCacheContains(const QString& text) {
    return normalizedCache.find(text) != nullptr;
}
