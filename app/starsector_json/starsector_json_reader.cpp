/*
 * Parses a lenient form of JSON into a Json tree and strips comments from such text.
 * parseStarsectorJson repairs invalid UTF-8, removes "#" comments and carriage returns, and passes
 * the result to parseJsonObject, which runs a Reader over it. The Reader descends recursively from
 * readObject through readValue to arrays, strings and bare tokens, sharing one byte position and
 * one depth count. Error positions are worked out only on failure, by walking the text again in
 * UTF-16 units. The text behind a Reader must outlive it, as it holds only a view.
 */
#include "starsector_json/starsector_json_reader.h"

#include "starsector_json/java_values.h"
#include "starsector_json/utf8_text.h"

#include <qcoro/qcorotimer.h>

#include <array>
#include <chrono>
#include <cmath>
#include <cstring>
#include <unordered_set>
#include <utility>
#include <vector>

// Used for errors about content, such as a duplicate key, whose message carries no position.
StarsectorJsonException::StarsectorJsonException(const QString& reason)
    : HalyxException(reason), reason_(reason) {}

StarsectorJsonException::StarsectorJsonException(const QString& reason,
                                                 StarsectorJsonPosition position)
    : HalyxException(reason + QStringLiteral(" at ") + QString::number(position.index) +
                     QStringLiteral(" [character ") + QString::number(position.character) +
                     QStringLiteral(" line ") + QString::number(position.line) +
                     QStringLiteral("]")),
      reason_(reason),
      position_(position) {}

QString StarsectorJsonException::toString() const {
    return QStringLiteral("StarsectorJsonException: ") + message();
}

namespace {

// Characters that end an unquoted token: control characters and , : ] } / \ " [ { ; = #.
// Bytes of multi-byte characters never do.
constexpr std::array<bool, 256> buildTokenStops() {
    std::array<bool, 256> stops{};
    for (int c = 0; c < 32; ++c) stops[c] = true;
    // The cast keeps the index in 0 to 255 where char is signed. The space is not a stop, so an
    // unquoted value may hold several words.
    for (char c : std::string_view(",:]}/\\\"[{;=#")) stops[static_cast<unsigned char>(c)] = true;
    return stops;
}

// Characters that end the plain run of a string: NUL, line feed, carriage return, both
// quotes and the backslash.
constexpr std::array<bool, 256> buildStringStops() {
    std::array<bool, 256> stops{};
    for (char c : std::string_view("\n\r\"'\\")) stops[static_cast<unsigned char>(c)] = true;
    // Set apart from the others because a string_view made from a literal ends at its first NUL.
    stops[0] = true;
    return stops;
}

constexpr std::array<bool, 256> tokenStops = buildTokenStops();
constexpr std::array<bool, 256> stringStops = buildStringStops();

inline unsigned char byteAt(std::string_view text, std::size_t i) {
    // Without the cast a byte from 0x80 up could turn negative where char is signed, and would
    // then index outside the stop tables.
    return static_cast<unsigned char>(text[i]);
}

void appendWithoutCarriageReturns(std::string& out, std::string_view text) {
    std::size_t from = 0;
    while (from < text.size()) {
        const std::size_t cr = text.find('\r', from);
        if (cr == std::string_view::npos) {
            out.append(text.substr(from));
            return;
        }
        // Copies whole runs between carriage returns: "a\r\nb" is appended as "a" and then "\nb".
        out.append(text.substr(from, cr - from));
        from = cr + 1;
    }
}

// UTF-16 code units in text[0, byteOffset); offsets past the end count one unit per byte,
// as the reader counts each read past the end.
std::int64_t unitsBefore(std::string_view text, std::size_t byteOffset) {
    std::int64_t units = 0;
    const std::size_t limit = std::min(byteOffset, text.size());
    for (std::size_t i = 0; i < limit; ++i) {
        const unsigned char b = byteAt(text, i);
        // Continuation bytes (10xxxxxx) add nothing, and a lead byte from 0xF0 up starts a
        // character that takes a surrogate pair. So "a", a two-byte letter and a four-byte symbol
        // make 1 + 1 + 2 = 4 units.
        if ((b & 0xC0) != 0x80) units += b >= 0xF0 ? 2 : 1;
    }
    if (byteOffset > text.size()) units += static_cast<std::int64_t>(byteOffset - text.size());
    return units;
}

// The reader's position after it has read `units` code units one by one, then stepped
// back one when `backed` is set.
StarsectorJsonPosition positionAfter(std::string_view text, std::int64_t units, bool backed) {
    StarsectorJsonPosition position;
    char previous = 0;
    auto read = [&](char c) {
        // A carriage return starts the new line only when the following character is read. If that
        // is a line feed, the pair counts as one line break and the column is 0; any other
        // character is already the first of the new line.
        if (previous == '\r') {
            ++position.line;
            position.character = c == '\n' ? 0 : 1;
        } else if (c == '\n') {
            ++position.line;
            position.character = 0;
        } else {
            ++position.character;
        }
        previous = c;
        ++position.index;
    };
    std::size_t i = 0;
    while (position.index < units) {
        if (i >= text.size()) {
            // Past the end each missing unit is read as NUL, matching the extra steps that next()
            // adds to pos_.
            read(0);
            continue;
        }
        const unsigned char b = byteAt(text, i);
        std::size_t length = 1;
        if (b >= 0x80) utf8DecodeAt(text, i, length);
        i += length;
        // Only line breaks matter to read, so a multi-byte character is passed as a plain
        // placeholder.
        read(b < 0x80 ? static_cast<char>(b) : 'x');
        // The second half of a surrogate pair is a read of its own, unless the requested count
        // ends between the halves.
        if (b >= 0xF0 && length == 4 && position.index < units) read('x');
    }
    if (backed) {
        // Stepping back changes the index and the column but leaves the line as it is.
        --position.index;
        --position.character;
    }
    return position;
}

class Reader {
public:
    explicit Reader(std::string_view text) : text_(text), size_(text.size()) {}

    // Expects the opening brace as the next character that is not white space; readValue steps
    // back over it before calling this. Members are collected in file order, and text after the
    // closing brace is left unread.
    Json readObject() {
        if (nextClean() != '{') failAfterLastRead("A JSONObject text must begin with '{'");
        enterContainer();
        using Member = std::pair<std::string, Json>;
        std::vector<Member> members;

        // Keys are looked up by position in `members`, so the set survives its growth.
        struct KeyHash {
            // Points to the vector itself, not to its elements, so the elements may move when it
            // grows.
            const std::vector<Member>* members;
            std::size_t operator()(std::size_t i) const {
                return std::hash<std::string_view>{}((*members)[i].first);
            }
        };
        struct KeyEqual {
            const std::vector<Member>* members;
            bool operator()(std::size_t a, std::size_t b) const {
                return (*members)[a].first == (*members)[b].first;
            }
        };
        std::optional<std::unordered_set<std::size_t, KeyHash, KeyEqual>> keyIndex;
        // Small objects are checked by comparing keys one by one, which spares them the cost of
        // building a hash set.
        constexpr std::size_t linearLookupLimit = 12;

        for (;;) {
            int c = nextClean();
            if (c == 0) failAfterLastRead("A JSONObject text must end with '}'");
            if (c == '}') break;
            back();
            // A key is read like any value, so it may be quoted or bare, and is then turned into
            // text: a key written as 1 becomes "1".
            std::string key = javaToString(readValue());
            c = nextClean();
            if (c == '=') {
                // Accepts "=>" as well as "=" and ":". The ">" must follow the "=" directly.
                if (pos_ < size_ && text_[pos_] == '>') next();
            } else if (c != ':') {
                failAfterLastRead("Expected a ':' after a key");
            }
            Json value = readValue();

            // The member is added before the duplicate check because the set compares keys through
            // their positions in members. The value has been read by then, so a syntax error
            // inside it is reported before a duplicate key.
            members.emplace_back(std::move(key), std::move(value));
            const std::size_t added = members.size() - 1;
            bool duplicate = false;
            if (!keyIndex && members.size() > linearLookupLimit) {
                // Happens once, when the 13th member arrives: positions 0 to 11 go in here, and
                // the insert below then tests position 12. The 12 earlier keys were already
                // compared with each other.
                keyIndex.emplace(members.size() * 2, KeyHash{&members}, KeyEqual{&members});
                for (std::size_t i = 0; i < added; ++i) keyIndex->insert(i);
            }
            if (keyIndex) {
                // The insert reports false when an equal key is already in the set.
                duplicate = !keyIndex->insert(added).second;
            } else {
                const std::string& newKey = members[added].first;
                for (std::size_t i = 0; i < added && !duplicate; ++i) {
                    duplicate = members[i].first == newKey;
                }
            }
            if (duplicate) {
                throw StarsectorJsonException(QStringLiteral("Duplicate key \"") +
                                              QString::fromStdString(members[added].first) +
                                              QStringLiteral("\""));
            }
            const Json& stored = members[added].second;
            // Checked for each member as it is added, so an infinite or NaN member value ends the
            // parse before the object is built.
            if (stored.is_number_float() && !std::isfinite(stored.get<double>())) {
                throw StarsectorJsonException(
                    QStringLiteral("JSON does not allow non-finite numbers."));
            }

            c = nextClean();
            if (c == ',' || c == ';') {
                // A separator directly before the closing brace is allowed: {a:1,} gives one
                // member. Otherwise the character is put back as the start of the next key.
                if (nextClean() == '}') break;
                back();
            } else if (c == '}') {
                break;
            } else {
                failAfterLastRead("Expected a ',' or '}'");
            }
        }
        leaveContainer();

        Json object(Json::value_t::object);
        // The keys are known to be distinct: append without the map's per-key search.
        auto& map = object.get_ref<Json::object_t&>();
        // The map's storage is filled in the order of members, so the object keeps the order of
        // the text.
        map.reserve(members.size());
        for (auto& [key, value] : members) map.emplace_back(std::move(key), std::move(value));
        return object;
    }

private:
    std::string_view text_;
    std::size_t size_;
    // Bytes consumed; each read past the end adds one more.
    std::size_t pos_ = 0;
    // Where the character returned by the last next() or nextClean() starts.
    std::size_t lastStart_ = 0;
    // Counts open objects and arrays together. It is not restored when an error is thrown, as the
    // Reader is then abandoned.
    int depth_ = 0;

    // Reads one character. Returns its byte when ASCII, the lead byte of a multi-byte
    // character (consumed whole), or 0 at the end of the text.
    int next() {
        lastStart_ = pos_;
        if (pos_ >= size_) {
            // Moving on even at the end lets back() undo this read like any other, and lets
            // unitsBefore count it in an error position.
            ++pos_;
            return 0;
        }
        const unsigned char b = byteAt(text_, pos_);
        if (b < 0x80) {
            ++pos_;
        } else {
            // The whole character is skipped at once, so pos_ does not stop inside a multi-byte
            // sequence.
            std::size_t length = 1;
            utf8DecodeAt(text_, pos_, length);
            pos_ += length;
        }
        return b;
    }

    // Skips spaces and control characters but not NUL. A NUL in the text is returned as 0, which
    // callers treat like the end of the text.
    int nextClean() {
        while (pos_ < size_) {
            const unsigned char b = byteAt(text_, pos_);
            if (b > ' ' || b == 0) break;
            ++pos_;
        }
        return next();
    }

    // Undoes only the latest next() or nextClean(), and does not return over the white space that
    // nextClean skipped. Bare tokens and plain strings move pos_ on without setting lastStart_, so
    // read a character before calling this again.
    void back() { pos_ = lastStart_; }

    void enterContainer() {
        // Each level of nesting is a level of recursion, so this limit also bounds the use of the
        // call stack.
        if (++depth_ > starsectorJsonMaxDepth) failAfterLastRead("Nesting too deep");
    }
    void leaveContainer() { --depth_; }

    [[noreturn]] void failAtUnits(const QString& reason, std::int64_t units, bool backed) const {
        // Walks the text from its start, a cost paid only when the parse has failed.
        throw StarsectorJsonException(reason, positionAfter(text_, units, backed));
    }
    // The reader has just read the character at lastStart_ (only its first code unit).
    [[noreturn]] void failAfterLastRead(const char* reason) const {
        failAtUnits(QString::fromUtf8(reason), unitsBefore(text_, lastStart_) + 1, false);
    }
    // As above, then stepped back over that character.
    [[noreturn]] void failAfterBack(const char* reason) const {
        failAtUnits(QString::fromUtf8(reason), unitsBefore(text_, lastStart_) + 1, true);
    }

    Json readValue() {
        const int c = nextClean();
        switch (c) {
        case '"':
        case '\'':
            return Json(readString(static_cast<char>(c)));
        case '[':
        // An array may also be written in round brackets. The bracket is put back because
        // readArray reads it again to choose its closing one.
        case '(':
            back();
            return readArray();
        case '{':
            back();
            return readObject();
        default:
            break;
        }
        const std::size_t start = lastStart_;
        // Nothing stands where a value should, as in {a:} or at the end of the text.
        if (c == 0 || (c < 0x80 && tokenStops[static_cast<unsigned char>(c)])) {
            back();
            failAfterBack("Missing value");
        }
        // The first character is already known to belong to the token, so the scan goes on after
        // it.
        std::size_t end = pos_;
        while (end < size_ && !tokenStops[byteAt(text_, end)]) ++end;
        pos_ = end;
        // Spaces inside the token stay and those at its end go: in {name: big gun } the value is
        // "big gun".
        const std::string_view token = trimWhiteSpace(text_.substr(start, end - start));
        // The first character is neither NUL nor one that nextClean skips, so this is reached only
        // if trimWhiteSpace removes characters beyond those.
        if (token.empty()) failAtUnits(QStringLiteral("Missing value"), unitsBefore(text_, pos_), false);
        return stringToValue(token);
    }

    Json readArray() {
        const int open = nextClean();
        char close = 0;
        if (open == '[') {
            close = ']';
        } else if (open == '(') {
            close = ')';
        } else {
            failAfterLastRead("A JSONArray text must start with '['");
        }
        enterContainer();
        Json::array_t elements;
        if (nextClean() != ']') {
            back();
            for (;;) {
                if (nextClean() == ',') {
                    back();
                    // A comma where an element should start stands for null: [1,,2] gives 1, null,
                    // 2. The comma is put back so that the separator check below reads it.
                    elements.emplace_back(nullptr);
                } else {
                    back();
                    elements.push_back(readValue());
                }
                const int c = nextClean();
                if (c == ')' || c == ']') {
                    // The closing bracket must match the opening one: [1) fails with "Expected a
                    // ']'".
                    if (c == close) break;
                    failAfterLastRead(close == ']' ? "Expected a ']'" : "Expected a ')'");
                }
                if (c == ',' || c == ';') {
                    // A separator before the closing bracket adds no element, so [1,] holds just
                    // 1.
                    if (nextClean() == ']') break;
                    back();
                    continue;
                }
                failAfterLastRead("Expected a ',' or ']'");
            }
        }
        leaveContainer();
        return Json(std::move(elements));
    }

    // Starts just after the opening quote. A string without escapes is copied in one piece; the
    // slower loop below takes over at the first backslash or error.
    std::string readString(char quote) {
        const char otherQuote = quote == '"' ? '\'' : '"';
        std::size_t runStart = pos_;
        std::size_t end = pos_;
        auto scanRun = [&] {
            end = pos_;
            while (end < size_) {
                const unsigned char b = byteAt(text_, end);
                // The other kind of quote is ordinary text here, so "it's" is one run.
                if (stringStops[b] && b != static_cast<unsigned char>(otherQuote)) break;
                ++end;
            }
        };
        scanRun();
        if (end < size_ && text_[end] == quote) {
            pos_ = end + 1;
            return std::string(text_.substr(runStart, end - runStart));
        }

        // Escapes or an error: build the value piece by piece.
        std::string value;
        char16_t pendingHigh = 0;  // a high surrogate waiting for its low half
        auto flushPending = [&] {
            if (pendingHigh) {
                // A high half that no low half follows becomes the replacement character, since
                // alone it cannot be written as UTF-8.
                utf8Append(value, 0xFFFD);
                pendingHigh = 0;
            }
        };
        for (;;) {
            if (end > runStart) {
                // Plain text after a high half means that its low half did not come, so the pair
                // is given up before the text is added.
                flushPending();
                value.append(text_.substr(runStart, end - runStart));
            }
            pos_ = end;
            const int c = next();
            if (c == quote) {
                flushPending();
                return value;
            }
            // What can stop a run besides the quote and the backslash is a line break, a NUL or
            // the end of the text, and each of these leaves the string unclosed.
            if (c != '\\') failAfterLastRead("Unterminated string");
            const int unit = readEscape();
            if (unit >= 0xDC00 && unit <= 0xDFFF && pendingHigh) {
                const char32_t cp = 0x10000 + ((char32_t(pendingHigh) - 0xD800) << 10) +
                                    (char32_t(unit) - 0xDC00);
                utf8Append(value, cp);
                pendingHigh = 0;
            } else {
                flushPending();
                if (unit >= 0xD800 && unit <= 0xDBFF) {
                    pendingHigh = static_cast<char16_t>(unit);
                } else if (unit >= 0xDC00 && unit <= 0xDFFF) {
                    // A low half without a high half before it is replaced as well.
                    utf8Append(value, 0xFFFD);
                } else {
                    utf8Append(value, static_cast<char32_t>(unit));
                }
            }
            // Scanning resumes after the escape, so an escaped quote is not taken for the end of
            // the string.
            runStart = pos_;
            scanRun();
        }
    }

    // After a backslash: the UTF-16 code unit the escape stands for.
    int readEscape() {
        const int c = next();
        switch (c) {
        case '"':
        case '\'':
        case '/':
        case '\\':
            return c;
        case 'b': return '\b';
        case 'f': return '\f';
        case 'n': return '\n';
        case 'r': return '\r';
        case 't': return '\t';
        case 'u': return readUnicodeEscape();
        default:
            failAfterLastRead("Illegal escape.");
        }
    }

    int readUnicodeEscape() {
        const std::size_t start = pos_;
        // Four ASCII bytes are exactly four characters. With a multi-byte character among them, a
        // slice of four bytes could cut it apart.
        const bool asciiDigitsAvailable =
            start + 4 <= size_ && byteAt(text_, start) < 0x80 && byteAt(text_, start + 1) < 0x80 &&
            byteAt(text_, start + 2) < 0x80 && byteAt(text_, start + 3) < 0x80;
        if (asciiDigitsAvailable) {
            if (const auto value = parseJavaHexInt(text_.substr(start, 4))) {
                pos_ = start + 4;
                // Leaves the state as if the digits had been read one by one, with the last digit
                // as the latest character.
                lastStart_ = start + 3;
                // Keeps the low 16 bits, so a negative result would wrap: -1 becomes 0xFFFF.
                return static_cast<int>(static_cast<std::uint32_t>(*value) & 0xFFFF);
            }
        }
        const std::int64_t startUnits = unitsBefore(text_, start);
        // Decoded to UTF-16 because both the length test and the quoted excerpt count in code
        // units, not bytes.
        const QString rest = QString::fromUtf8(text_.data() + start,
                                               static_cast<qsizetype>(size_ - start));
        // With fewer than four units left the error points at the start of the digits; otherwise
        // it quotes four units and points behind them.
        if (rest.size() < 4) {
            failAtUnits(QStringLiteral("Substring bounds error"), startUnits, false);
        }
        failAtUnits(QStringLiteral("Illegal escape \"\\u") + rest.left(4) + QStringLiteral("\""),
                    startUnits + 4, false);
    }
};

}  // namespace

Json parseJsonObject(std::string_view utf8Text) {
    if (!isValidUtf8(utf8Text)) {
        // Decoding puts replacement characters in place of invalid bytes. The Reader counts
        // characters by their lead bytes and so needs valid UTF-8; error positions then refer to
        // the repaired text.
        const QByteArray repaired =
            QString::fromUtf8(utf8Text.data(), static_cast<qsizetype>(utf8Text.size())).toUtf8();
        return Reader(std::string_view(repaired.constData(), static_cast<std::size_t>(repaired.size())))
            .readObject();
    }
    return Reader(utf8Text).readObject();
}

Json parseStarsectorJson(std::string_view utf8Text) {
    if (!isValidUtf8(utf8Text)) {
        // Decoded first, as the game reads a file as text: removing a comment or a carriage
        // return must not join stray bytes on either side into one character.
        const QByteArray repaired =
            QString::fromUtf8(utf8Text.data(), static_cast<qsizetype>(utf8Text.size())).toUtf8();
        // Goes one level deep only, because the repaired text is valid UTF-8.
        return parseStarsectorJson(std::string_view(repaired.constData(), static_cast<std::size_t>(repaired.size())));
    }
    // With neither character present there is nothing to remove, so the text is parsed without a
    // copy.
    if (utf8Text.find('#') == std::string_view::npos &&
        utf8Text.find('\r') == std::string_view::npos) {
        return parseJsonObject(utf8Text);
    }
    // The stripped string is a temporary that lives until the parse returns. Error positions count
    // in this shorter text, not in the text passed in.
    return parseJsonObject(removeHashComments(utf8Text));
}

Json parseStarsectorJson(const QString& text) {
    const QByteArray utf8 = text.toUtf8();
    return parseStarsectorJson(std::string_view(utf8.constData(), static_cast<std::size_t>(utf8.size())));
}

// Removes each "#" comment up to its line break, and all carriage returns. A "#" counts as text
// when an odd number of double quotes precedes it on its line: it stays in "a#b" and starts a
// comment in 1 # note.
std::string removeHashComments(std::string_view text) {
    std::string out;
    if (text.find('#') == std::string_view::npos) {
        out.reserve(text.size());
        appendWithoutCarriageReturns(out, text);
        return out;
    }
    out.reserve(text.size());
    std::size_t copiedUpTo = 0;  // start of the text not yet written out
    std::size_t searchFrom = 0;
    // Double quotes counted from the start of the current line up to `counted`.
    std::size_t counted = 0;
    std::size_t quotes = 0;
    for (;;) {
        const std::size_t hash = text.find('#', searchFrom);
        if (hash == std::string_view::npos) break;
        // Continues from where the last count ended, so each character is counted at most once
        // however many "#" the text has.
        for (; counted < hash; ++counted) {
            const char c = text[counted];
            if (c == '\n' || c == '\r') {
                quotes = 0;
            } else if (c == '"') {
                ++quotes;
            }
        }
        if (quotes % 2 == 1) {
            searchFrom = hash + 1;  // inside a double-quoted value
            continue;
        }
        appendWithoutCarriageReturns(out, text.substr(copiedUpTo, hash - copiedUpTo));
        const std::size_t lineEnd = text.find_first_of("\n\r", hash);
        if (lineEnd == std::string_view::npos) {
            // The comment runs to the end of the text, so the append after the loop has nothing
            // left to copy.
            copiedUpTo = text.size();
            break;
        }
        // The line break stays (a carriage return is dropped with the others).
        copiedUpTo = lineEnd;
        searchFrom = lineEnd;
        // Jumps over the comment so that quotes inside it are not counted.
        counted = lineEnd;
        quotes = 0;
    }
    appendWithoutCarriageReturns(out, text.substr(copiedUpTo));
    return out;
}

std::string stripJsonComments(std::string_view text, bool stripHashLineComments) {
    std::string out;
    out.reserve(text.size());
    bool inString = false;
    std::size_t i = 0;
    const std::size_t size = text.size();
    while (i < size) {
        const char c = text[i];
        if (inString) {
            out += c;
            // Looking one character back is within bounds, because the opening quote was passed
            // before inString became true.
            if (c == '"' && text[i - 1] != '\\') inString = false;
            ++i;
            continue;
        }
        if (c == '"') {
            out += c;
            inString = true;
            ++i;
            continue;
        }
        const bool lineComment =
            (c == '/' && i + 1 < size && text[i + 1] == '/') || (c == '#' && stripHashLineComments);
        if (lineComment) {
            const std::size_t lineFeed = text.find('\n', i);
            // A comment on the last line has no line feed, so the rest of the text is dropped.
            if (lineFeed == std::string_view::npos) break;
            i = lineFeed;  // the line feed itself is kept
            continue;
        }
        if (c == '/' && i + 1 < size && text[i + 1] == '*') {
            const std::size_t close = text.find("*/", i + 2);
            if (close == std::string_view::npos) break;
            i = close + 2;
            continue;
        }
        out += c;
        ++i;
    }
    return out;
}

QString stripJsonComments(const QString& text, bool stripHashLineComments) {
    const QByteArray utf8 = text.toUtf8();
    return QString::fromStdString(stripJsonComments(
        std::string_view(utf8.constData(), static_cast<std::size_t>(utf8.size())),
        stripHashLineComments));
}

// The text is taken by value so that the coroutine owns it while suspended; a reference could
// outlive the caller's string. A parse error reaches the caller when it awaits the task.
QCoro::Task<Json> parseJsonToMapAsync(QString text) {
    // Yield once so the parse runs after the work already queued on the event loop.
    co_await QCoro::sleepFor(std::chrono::milliseconds(0));
    // The parse itself runs in one go, so a large text still holds up the event loop until it is
    // done.
    co_return parseStarsectorJson(text);
}
