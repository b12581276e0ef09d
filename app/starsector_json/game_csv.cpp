#include "starsector_json/game_csv.h"

#include "utils/json/record_mapping.h"
#include "utils/logging.h"
#include "utils/number_utils.h"

#include <QSet>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <string>
#include <string_view>
#include <unordered_map>

namespace {

constexpr char16_t kByteOrderMark = 0xFEFF;

bool isWhiteSpace(char16_t c) {
    if (c < 0x80) return c == u' ' || (c >= u'\t' && c <= u'\r');
    return QChar(c).isSpace();
}

Json typedCell(const QString& cell) {
    const QStringView trimmed = QStringView(cell).trimmed();
    if (trimmed.isEmpty()) return nullptr;
    // Upper-casing never shortens a text, so only short cells can spell TRUE or FALSE.
    if (cell.size() >= 4 && cell.size() <= 10) {
        const QString upper = cell.toUpper();
        if (upper == u"TRUE") return true;
        if (upper == u"FALSE") return false;
    }
    if (const auto whole = parseWholeNumber(trimmed)) return *whole;
    if (const auto real = parseRealNumber(trimmed)) return *real;
    return cell.toStdString();
}

// Reads cleaned CSV text: "," separates cells, "\n" ends a row, a cell that starts with a
// quote runs to the next lone quote with '""' standing for one quote. Quoting mistakes are
// forgiven the way a tolerant reader does: text after a closing quote joins the cell, a
// quote inside an unquoted cell is text, and an unclosed quote runs to the end.
QList<QStringList> readCsvRows(QStringView text) {
    QList<QStringList> rows;
    const qsizetype n = text.size();
    if (n == 0) return rows;
    const QChar* in = text.data();
    QStringList row;
    QString cell;
    qsizetype i = 0;
    const auto scanUnquoted = [&](qsizetype from) {
        qsizetype end = from;
        while (end < n) {
            const char16_t c = in[end].unicode();
            if (c == u',' || c == u'\n') break;
            ++end;
        }
        return end;
    };
    while (true) {
        if (i < n && in[i] == u'"') {
            cell.clear();
            ++i;
            while (true) {
                const qsizetype quote = text.indexOf(u'"', i);
                if (quote < 0) {
                    cell.append(in + i, n - i);
                    i = n;
                    break;
                }
                cell.append(in + i, quote - i);
                if (quote + 1 < n && in[quote + 1] == u'"') {
                    cell.append(u'"');
                    i = quote + 2;
                    continue;
                }
                i = quote + 1;
                break;
            }
            const qsizetype end = scanUnquoted(i);
            if (end > i) cell.append(in + i, end - i);
            i = end;
            row.append(cell);
        } else {
            const qsizetype end = scanUnquoted(i);
            row.append(QString(in + i, end - i));
            i = end;
        }
        if (i >= n) {
            rows.append(std::move(row));
            break;
        }
        if (in[i] == u',') {
            ++i;
            continue;
        }
        // A line end.
        ++i;
        rows.append(std::move(row));
        row = QStringList();
        if (i >= n) break;
    }
    return rows;
}

}  // namespace

StrippedCsv CsvJsonParsingUtils::stripCsvCommentsAndTrackLines(QStringView text) {
    StrippedCsv result;
    const qsizetype n = text.size();
    const QChar* in = text.data();
    qsizetype i = 0;
    // Spreadsheet programs may start a file with a byte-order mark; it is not part of
    // the first header.
    if (n > 0 && in[0] == kByteOrderMark) i = 1;

    // Kept rows are written straight into the result, each followed by "\n"; a dropped row
    // is cut off again. Every input code unit yields at most one output unit, plus the
    // final row's line end, which is removed at the end.
    QString out(n + 1, Qt::Uninitialized);
    QChar* const dst = out.data();
    qsizetype length = 0;
    qsizetype rowBegin = 0;
    bool rowHasContent = false;
    bool inQuotes = false;
    bool inComment = false;
    int line = 1;
    int rowStartLine = 0;  // 0: not set yet

    const auto markRowStart = [&] {
        if (rowStartLine == 0) rowStartLine = line;
    };
    const auto put = [&](QChar c) {
        dst[length++] = c;
        if (!rowHasContent && !isWhiteSpace(c.unicode())) rowHasContent = true;
    };
    // The end of a run of code units that need no decision: up to the next quote or line
    // end, and outside quotes also up to the next "#", space or tab.
    const auto runEnd = [&](qsizetype from, bool quoted) {
        qsizetype end = from + 1;
        while (end < n) {
            const char16_t d = in[end].unicode();
            if (d == u'"' || d == u'\n' || d == u'\r') break;
            if (!quoted && (d == u'#' || d == u' ' || d == u'\t')) break;
            ++end;
        }
        return end;
    };
    const auto copyRun = [&](qsizetype from, qsizetype end) {
        for (qsizetype k = from; k < end && !rowHasContent; ++k) {
            if (!isWhiteSpace(in[k].unicode())) rowHasContent = true;
        }
        std::copy(in + from, in + end, dst + length);
        length += end - from;
    };
    const auto endRow = [&] {
        if (!inComment && rowHasContent) {
            result.lineNumbers.append(rowStartLine != 0 ? rowStartLine : line);
            dst[length++] = u'\n';
            rowBegin = length;
        } else {
            length = rowBegin;
        }
        rowHasContent = false;
        inComment = false;
        rowStartLine = 0;
    };

    for (; i < n; ++i) {
        const QChar c = in[i];
        const char16_t u = c.unicode();
        if (u == u'\r' && i + 1 < n && in[i + 1] == u'\n') continue;

        if (inQuotes) {
            if (u == u'"') {
                if (i + 1 < n && in[i + 1] == u'"') {
                    if (!inComment) {
                        markRowStart();
                        put(c);
                        put(c);
                    }
                    ++i;
                } else {
                    if (!inComment) {
                        markRowStart();
                        put(c);
                    }
                    inQuotes = false;
                }
            } else if (u == u'\n') {
                ++line;
                if (!inComment) {
                    markRowStart();
                    put(c);
                }
            } else if (!inComment) {
                // Quoted text makes up most of a big table: copy it in runs.
                const qsizetype end = runEnd(i, /*quoted=*/true);
                markRowStart();
                copyRun(i, end);
                i = end - 1;
            }
            continue;
        }

        if (u == u'\n') {
            endRow();
            ++line;
        } else if (inComment) {
            // A quoted part of a comment may hold line ends; they must not end the comment.
            if (u == u'"') inQuotes = true;
        } else if (u == u'"') {
            if (rowStartLine == 0 && i + 1 < n && in[i + 1] == u'#') {
                inComment = true;
                inQuotes = true;
                ++i;
            } else {
                markRowStart();
                put(c);
                inQuotes = true;
            }
        } else if (u == u'#') {
            inComment = true;
        } else if (u == u' ' || u == u'\t') {
            put(c);
        } else {
            const qsizetype end = runEnd(i, /*quoted=*/false);
            markRowStart();
            copyRun(i, end);
            i = end - 1;
        }
    }
    endRow();

    if (length > 0) --length;  // the last kept row's line end
    out.truncate(length);
    result.text = std::move(out);
    return result;
}

QList<QStringList> CsvJsonParsingUtils::tryParseCsv(QStringView text, QStringList& problems,
                                                    const QString& path, const QString& sourceName) {
    try {
        return readCsvRows(text);
    } catch (const std::exception& error) {
        problems.append(QStringLiteral("[") + sourceName + QStringLiteral("] Failed to parse CSV in ") + path +
                        QStringLiteral(": ") + QString::fromUtf8(error.what()));
        return {};
    }
}

Json CsvJsonParsingUtils::rowToTypedMap(const QStringList& row, const QStringList& headers) {
    // Every row of a table comes with the same headers: convert them once per thread and
    // table rather than once per row.
    thread_local QStringList cachedHeaders;
    thread_local std::vector<std::string> keys;
    thread_local bool keysAreUnique = true;
    if (headers != cachedHeaders) {
        cachedHeaders = headers;
        keys.clear();
        keys.reserve(headers.size());
        for (const QString& header : headers) keys.push_back(header.toStdString());
        keysAreUnique = QSet<QString>(headers.cbegin(), headers.cend()).size() == headers.size();
    }

    Json map = Json::object();
    auto& members = *map.get_ptr<Json::object_t*>();
    members.reserve(keys.size());
    for (qsizetype i = 0; i < qsizetype(keys.size()); ++i) {
        Json value = i < row.size() ? typedCell(row[i]) : Json(nullptr);
        if (keysAreUnique) {
            members.emplace_back(keys[i], std::move(value));
        } else {
            members[keys[i]] = std::move(value);  // a repeated header: the later column wins
        }
    }
    return map;
}

QString CsvJsonParsingUtils::removeCsvLineComments(QStringView line) {
    bool inQuotes = false;
    qsizetype end = line.size();
    for (qsizetype i = 0; i < line.size(); ++i) {
        const char16_t c = line[i].unicode();
        if (c == u'"') {
            inQuotes = !inQuotes;
        } else if (c == u'#' && !inQuotes) {
            end = i;
            break;
        }
    }
    while (end > 0 && isWhiteSpace(line[end - 1].unicode())) --end;
    return line.first(end).toString();
}

std::optional<bool> boolFromGameJson(const Json& value) {
    if (value.is_boolean()) return value.get<bool>();
    if (!value.is_string()) return std::nullopt;
    const QString text = QString::fromStdString(value.get_ref<const std::string&>()).trimmed().toLower();
    if (text == u"true") return true;
    if (text == u"false") return false;
    return std::nullopt;
}

std::optional<double> doubleFromGameJson(const Json& value) {
    if (value.is_number()) return value.get<double>();
    if (!value.is_string()) return std::nullopt;
    return toDoubleOrNullAllowingJavaSuffix(QString::fromStdString(value.get_ref<const std::string&>()));
}

std::optional<QString> textIdOfTypedRow(const Json& row) {
    const auto id = row.find("id");
    if (id == row.end() || id->is_null()) return std::nullopt;
    if (!id->is_string()) throw HalyxException(QStringLiteral("id is not text: ") + jsonTextForm(*id));
    const std::string& text = id->get_ref<const std::string&>();
    if (text.empty()) return std::nullopt;
    return fromStd(text);
}

namespace {

// The game's keys are ASCII: lower-cased without a round trip through QString.
std::string lowerCaseKey(const std::string& key) {
    std::string lower = key;
    for (char& c : lower) {
        if (static_cast<unsigned char>(c) >= 0x80) return toStd(fromStd(key).toLower());
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return lower;
}

}  // namespace

Json lowerCaseKeys(Json map) {
    Json lowered = Json::object();
    auto& entries = static_cast<Json::object_t::Container&>(lowered.get_ref<Json::object_t&>());
    // Never outgrown, so the keys the positions point at stay where they are.
    entries.reserve(map.size());
    std::unordered_map<std::string_view, std::size_t> positions;
    positions.reserve(map.size());
    for (auto& [key, value] : map.items()) {
        std::string lower = lowerCaseKey(key);
        const auto found = positions.find(lower);
        if (found != positions.end()) {
            entries[found->second].second = std::move(value);
            continue;
        }
        entries.emplace_back(std::move(lower), std::move(value));
        positions.emplace(entries.back().first, entries.size() - 1);
    }
    return lowered;
}

void assignKeys(Json& target, Json&& source) {
    if (!source.is_object() || source.empty()) return;
    if (!target.is_object()) target = Json::object();
    auto& entries = static_cast<Json::object_t::Container&>(target.get_ref<Json::object_t&>());
    // Never outgrown, so the keys the positions point at stay where they are.
    entries.reserve(entries.size() + source.size());
    std::unordered_map<std::string_view, std::size_t> positions;
    positions.reserve(entries.size() + source.size());
    for (std::size_t i = 0; i < entries.size(); ++i) positions.emplace(entries[i].first, i);
    auto& from = static_cast<Json::object_t::Container&>(source.get_ref<Json::object_t&>());
    for (auto& [key, value] : from) {
        const auto found = positions.find(key);
        if (found != positions.end()) {
            entries[found->second].second = std::move(value);
            continue;
        }
        entries.emplace_back(key, std::move(value));
        positions.emplace(entries.back().first, entries.size() - 1);
    }
}
