#pragma once

#include "utils/json.h"
#include "utils/logging.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// The reader of the game's JSON files. The game reads them with a forgiving reader, and
// mods rely on it: comments, unquoted keys and values, single quotes, trailing commas,
// "=" or "=>" between key and value. This reader follows the game's rules and messages,
// so a file fails here exactly where it would fail in the game.
//
// Positions count UTF-16 code units, as the game does; texts are UTF-8.

// Where the reader stood when it failed: characters consumed from 0, the position in the
// line (from 1) and the line (from 1).
struct StarsectorJsonPosition {
    std::int64_t index = 0;
    std::int64_t character = 1;
    std::int64_t line = 1;

    bool operator==(const StarsectorJsonPosition&) const = default;
};

// The one error of the reader. message() holds the whole message, with the position
// suffix for syntax errors; reason() holds it without the suffix.
class StarsectorJsonException : public HalyxException {
public:
    explicit StarsectorJsonException(const QString& reason);
    StarsectorJsonException(const QString& reason, StarsectorJsonPosition position);

    const QString& reason() const { return reason_; }
    const std::optional<StarsectorJsonPosition>& position() const { return position_; }
    QString toString() const;

private:
    QString reason_;
    std::optional<StarsectorJsonPosition> position_;
};

// Removes hash comments, then reads one object. Throws StarsectorJsonException.
// Bytes that are not valid UTF-8 are read as U+FFFD (before comments are removed).
Json parseStarsectorJson(std::string_view utf8Text);
Json parseStarsectorJson(const QString& text);

// Reads one object from the start of the text; whatever follows its closing brace is
// ignored. Throws StarsectorJsonException.
Json parseJsonObject(std::string_view utf8Text);

// The text without "#" comments (a "#" inside a double-quoted value stays) and without
// carriage returns.
std::string removeHashComments(std::string_view text);

// The text without "//" and "/* */" comments outside double-quoted strings, and without
// "#" line comments when stripHashLineComments is set.
std::string stripJsonComments(std::string_view text, bool stripHashLineComments = false);
QString stripJsonComments(const QString& text, bool stripHashLineComments = false);

// Containers nested deeper than this fail instead of exhausting the stack.
inline constexpr int starsectorJsonMaxDepth = 512;

// Parses text in the game's lenient JSON dialect in a task queued after the current one;
// parse errors fail the task.
QCoro::Task<Json> parseJsonToMapAsync(QString text);
