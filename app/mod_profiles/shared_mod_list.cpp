/*
 * Turns a mod list into JSON or share text and back, and builds one from a set of variants for the
 * clipboard. Two field tables tie JSON keys to members for both directions. The text form rests on
 * a pair of opposites: toShareString escapes names, versions and ids while joining them, and
 * fromShareString cuts a line at its unescaped marks first and unescapes the pieces afterwards. A
 * line is taken apart from its end: the id in parentheses, then the version, and what remains is
 * the name. Unescaping before the cuts would make a literal parenthesis look like a mark.
 */
#include "mod_profiles/shared_mod_list.h"

#include "l10n/app_localizations.h"
#include "mod_manager/mod_list_export.h"
#include "mod_profiles/mod_profile.h"
#include "models/mod_variant.h"
#include "utils/json/record_mapping.h"

#include <QRegularExpression>
#include <QStringList>

namespace {

bool isParenthesis(QChar c) { return c == u'(' || c == u')'; }

// Names and ids: every parenthesis and every backslash gets a backslash before it, so that
// any text, one holding a backslash before a parenthesis too, reads back as it was.
QString escapeText(const QString& text) {
    // `A\(B` becomes `A\\\(B`: one backslash for the backslash, one for the parenthesis. The 4
    // extra characters are just a first guess at the growth; the string grows further when it
    // needs to.
    QString out;
    out.reserve(text.size() + 4);
    for (const QChar c : text) {
        if (isParenthesis(c) || c == u'\\') out += u'\\';
        out += c;
    }
    return out;
}

// Names are read from trimmed lines: a blank that starts one gets a backslash, so it stays.
QString escapeName(const QString& text) {
    // One backslash is enough for several leading blanks, since trimming stops at the first
    // character that is no blank. The check runs on the escaped text, where a leading blank is
    // still the first character because escapeText leaves blanks alone.
    const QString escaped = escapeText(text);
    return !escaped.isEmpty() && escaped.front().isSpace() ? QStringLiteral("\\") + escaped : escaped;
}

// Versions also escape every blank before "v", which would otherwise start the version. After
// escapeText every backslash comes in a pair, so no such blank is escaped yet.
QString escapeVersion(const QString& text) {
    const QString escaped = escapeText(text);
    QString out;
    out.reserve(escaped.size() + 2);
    for (qsizetype i = 0; i < escaped.size(); ++i) {
        const QChar c = escaped[i];
        if (c == u' ' && i + 1 < escaped.size() && escaped[i + 1] == u'v') out += u'\\';
        out += c;
    }
    return out;
}

// A backslash makes the next character literal; one at the very end stays.
QString unescape(const QString& text) {
    // One pass from left to right, stepping over the character a backslash protects. In `\\(` the
    // first backslash yields the second as text, and the parenthesis is then read on its own;
    // replacing the pairs one kind at a time would mix them up.
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == u'\\' && i + 1 < text.size()) {
            out += text[++i];
        } else {
            out += text[i];
        }
    }
    return out;
}

// The number of backslashes directly before `position`.
qsizetype backslashesBefore(const QString& text, qsizetype position) {
    qsizetype count = 0;
    while (position - count - 1 >= 0 && text[position - count - 1] == u'\\') ++count;
    return count;
}

// Backslashes pair up from the left, so an odd run leaves one over for this character. `\(` has
// one and is escaped; `\\(` has two, which stand for a literal backslash, and its parenthesis
// counts as a mark.
bool isEscaped(const QString& text, qsizetype position) { return backslashesBefore(text, position) % 2 == 1; }

// Unlike trimmed(), this keeps blanks at the start, which an escaped name may begin with.
QString withoutTrailingWhitespace(const QString& text) {
    qsizetype end = text.size();
    while (end > 0 && text[end - 1].isSpace()) --end;
    return text.left(end);
}

// Both parts are still escaped. `head` keeps the blank before the parenthesis, so callers strip
// its end.
struct ParensTail {
    QString head;
    QString inner;
};

// The line's last unescaped parentheses, matched backwards; none when the line does not end
// with an unescaped ")" or its "(" is missing.
std::optional<ParensTail> takeTrailingParens(const QString& line) {
    // Depth lets unescaped parentheses nest: "x (a (b))" rises to 2 at the inner ")", falls to 1
    // at the inner "(", and ends at the outer one with head "x " and inner "a (b)". The loop
    // starts on the closing ")" itself, so depth is at least 1 at any "(" it meets.
    if (!line.endsWith(u')') || isEscaped(line, line.size() - 1)) return std::nullopt;
    int depth = 0;
    for (qsizetype i = line.size() - 1; i >= 0; --i) {
        const QChar c = line[i];
        if (c == u')' && !isEscaped(line, i)) {
            ++depth;
        } else if (c == u'(' && !isEscaped(line, i)) {
            if (depth == 1) return ParensTail{line.left(i), line.mid(i + 1, line.size() - i - 2)};
            --depth;
        }
    }
    return std::nullopt;
}

// The last blank that is followed by "v" and not escaped; -1 when there is none.
qsizetype lastVersionDelimiter(const QString& head) {
    // Starts at the last but one character, so that i + 1 stays inside the text; a head of fewer
    // than two characters skips the loop. In "Fleet v2 v1.0" the second " v" is found, which
    // leaves "Fleet v2" as the name.
    for (qsizetype i = head.size() - 2; i >= 0; --i) {
        if (head[i] == u' ' && head[i + 1] == u'v' && !isEscaped(head, i)) return i;
    }
    return -1;
}

// A single dash is enough. Expects a trimmed line, since a blank at either end prevents the match.
bool isDashLine(const QString& line) {
    static const QRegularExpression dashes(QStringLiteral("^-+$"));
    return dashes.match(line).hasMatch();
}

// Both fromJson and toJson walk this table, so a key or codec changed here changes reading and
// writing together.
struct SharedModVariantFields {
    template <class Visit>
    static void forEach(Visit&& visit) {
        using V = SharedModVariant;
        visit("modId", &V::modId, RequiredTextCodec{});
        visit("modName", &V::modName, Optional<TextCodec>{});
        visit("variantId", &V::zuliVariantId, RequiredTextCodec{});
        visit("versionName", &V::versionName, HookCodec<VersionHook, std::optional<Version>>{});
    }
};

// Feeds toString as well, through fieldsText. The mods are read and written by the codec for
// SharedModVariant records, so the table above sets their keys.
struct SharedModListFields {
    template <class Visit>
    static void forEach(Visit&& visit) {
        using L = SharedModList;
        visit("id", &L::id, Optional<TextCodec>{});
        visit("name", &L::name, Optional<TextCodec>{});
        visit("description", &L::description, Optional<TextCodec>{});
        visit("mods", &L::mods, Required<RecordListCodec<SharedModVariant>>{});
        visit("dateCreated", &L::dateCreated, Optional<ProfileDateCodec>{});
        visit("dateModified", &L::dateModified, Optional<ProfileDateCodec>{});
    }
};

}  // namespace

// ---- Records -------------------------------------------------------------------------------

SharedModVariant SharedModVariant::fromJson(const Json& json) {
    SharedModVariant variant;
    readFields<SharedModVariantFields>(JsonRecordReader(json, "SharedModVariant"), variant);
    return variant;
}

// By member name, where the file's key is "variantId".
QString SharedModVariant::toString() const {
    return QStringLiteral("SharedModVariant{modId: ") + modId + QStringLiteral(", modName: ") +
           modName.value_or(QStringLiteral("null")) + QStringLiteral(", zuliVariantId: ") + zuliVariantId +
           QStringLiteral(", versionName: ") + (versionName ? versionName->toString() : QStringLiteral("null")) +
           QLatin1Char('}');
}

Json toJson(const SharedModVariant& variant) { return writeFields<SharedModVariantFields>(variant); }

SharedModList SharedModList::create(std::optional<QString> id, std::optional<QString> name,
                                    std::optional<QString> description, QList<SharedModVariant> mods,
                                    std::optional<QDateTime> dateCreated, std::optional<QDateTime> dateModified) {
    return SharedModList{std::move(id),   std::move(name),        std::move(description),
                         std::move(mods), std::move(dateCreated), std::move(dateModified)};
}

SharedModList SharedModList::fromJson(const Json& json) {
    SharedModList list;
    readFields<SharedModListFields>(JsonRecordReader(json, "SharedModList"), list);
    return list;
}

QString SharedModList::toString() const {
    return QStringLiteral("SharedModList{") + fieldsText<SharedModListFields>(*this) + QLatin1Char('}');
}

Json toJson(const SharedModList& list) { return writeFields<SharedModListFields>(list); }

// ---- Text form -----------------------------------------------------------------------------

QString SharedModListCodec::toShareString(const SharedModList& list) {
    QString text;
    // Either value alone brings a header: with an id but no name, the name part is empty. A list
    // with neither starts straight with its mods.
    if (list.name || list.id) {
        text += escapeName(list.name.value_or(QString())) + QStringLiteral(" (") +
                escapeText(list.id.value_or(newProfileId())) + QStringLiteral(")\n---\n");
    }
    for (const SharedModVariant& mod : list.mods) {
        // A mod without a name is written under its id, as in "alpha v1.2 (alpha)", and so reads
        // back with its id as its name.
        const QString name = mod.modName && !mod.modName->isEmpty() ? *mod.modName : mod.modId;
        // The " v" is written even without a version, giving "Alpha Ships v (alpha)", because
        // fromShareString rejects a line that has no version mark.
        text += escapeName(name) + QStringLiteral(" v") +
                (mod.versionName ? escapeVersion(mod.versionName->toString()) : QString()) + QStringLiteral(" (") +
                escapeText(mod.modId) + QStringLiteral(")\n");
    }
    // Drops the last line break. A list with no header and no mods ends up as an empty text, which
    // fromShareString refuses.
    return withoutTrailingWhitespace(text);
}

SharedModList SharedModListCodec::fromShareString(const QString& text, const QString& fallbackName) {
    static const QRegularExpression lineBreak(QStringLiteral("\r?\n"));
    QStringList lines;
    // Blank lines go before the header is looked for, so the separator may follow the name after a
    // gap.
    for (const QString& line : text.split(lineBreak)) {
        const QString trimmed = line.trimmed();
        if (!trimmed.isEmpty()) lines.append(trimmed);
    }
    if (lines.isEmpty()) throw SharedModListFormatException(QStringLiteral("Empty share string"));

    QString id = QLatin1String(headerlessId);
    QString name = fallbackName;
    bool hasHeader = false;
    // Trailing parentheses alone don't make a header, because a mod line ends with them too. The
    // line of dashes decides; without it the first line stays in the list and is read as a mod.
    if (const std::optional<ParensTail> header = takeTrailingParens(lines[0]); !header) {
        Fimber::w(QStringLiteral("Missing or malformed header; using fallbacks"));
    } else if (lines.size() < 2 || !isDashLine(lines[1])) {
        Fimber::w(QStringLiteral("Header-like first line without separator; treating as mods"));
    } else {
        hasHeader = true;
        id = unescape(header->inner);
        name = withoutTrailingWhitespace(unescape(header->head));
    }

    QList<SharedModVariant> mods;
    // Index 2 steps over the header and its dashes.
    for (qsizetype index = hasHeader ? 2 : 0; index < lines.size(); ++index) {
        const QString& line = lines[index];
        if (isDashLine(line)) continue;
        // Counts from 1 over the kept lines; blank ones in the pasted text aren't counted.
        const qsizetype number = index + 1;
        const std::optional<ParensTail> parens = takeTrailingParens(line);
        const QString modId = parens ? unescape(parens->inner) : QString();
        if (!parens || modId.trimmed().isEmpty()) {
            throw SharedModListFormatException(
                QStringLiteral("Line %1: missing mod id in parentheses at end").arg(QString::number(number)));
        }
        // The id has to come off before the version is looked for: in "Alpha v1.2 (my vid)" the
        // last " v" lies inside the id.
        const QString head = withoutTrailingWhitespace(parens->head);
        const qsizetype delimiter = lastVersionDelimiter(head);
        if (delimiter < 0) {
            throw SharedModListFormatException(
                QStringLiteral("Line %1: missing version (expected \" v<version>\") for \"%2\"")
                    .arg(QString::number(number), modId));
        }
        const QString versionText = unescape(head.mid(delimiter + 1).trimmed());
        if (versionText.isEmpty() || !versionText.startsWith(u'v')) {
            throw SharedModListFormatException(QStringLiteral("Line %1: invalid version \"%2\" for \"%3\"")
                                                   .arg(QString::number(number), versionText, modId));
        }
        const QString versionBody = versionText.mid(1);
        Version version;
        // A lone "v" is how toShareString writes a mod without a version. It becomes a version
        // with an empty raw text, not an absent one.
        if (versionBody.isEmpty()) {
            version.raw = QStringLiteral("");
        } else {
            version = Version::parse(versionBody, true);
        }
        const QString modName = withoutTrailingWhitespace(unescape(head.left(delimiter)));
        // The text holds no variant id, so it is worked out again from the mod id and the version
        // just read.
        mods.append(SharedModVariant{.modId = modId,
                                     .modName = modName.isEmpty() ? std::nullopt : std::optional<QString>(modName),
                                     .zuliVariantId = createZuliId(modId, version),
                                     .versionName = version});
    }
    // Read once, so that both dates are equal.
    const QDateTime now = QDateTime::currentDateTime();
    return SharedModList::create(id, name, QStringLiteral(""), std::move(mods), now, now);
}

SharedModList createSharedModListFromVariants(const QList<ShallowModVariant>& variants,
                                              const SharedModListHeader& header) {
    QList<SharedModVariant> mods;
    mods.reserve(variants.size());
    for (const ShallowModVariant& variant : variants) {
        // The variant id is taken over as it is, not computed again.
        mods.append(SharedModVariant{.modId = variant.modId,
                                     .modName = variant.modName,
                                     .zuliVariantId = variant.zuliVariantId,
                                     .versionName = variant.version});
    }
    // Id and name stay absent when the header has none, and the share text then has no header.
    return SharedModList::create(header.id, header.name,
                                 header.description.value_or(QStringLiteral("Generated mod list from Halyx")),
                                 std::move(mods), header.dateCreated, header.dateModified);
}

void copySharedModListToClipboard(ProviderContainer& container, const SharedModList& list, QObject* context) {
    // The text carries the name, the id and the mod lines; the dates stay behind.
    copyTextToClipboard(container, SharedModListCodec::toShareString(list), appText("modListExport.copiedShared"_msg),
                        context);
}

void copyModListToClipboard(ProviderContainer& container, QObject* context, const QList<ShallowModVariant>& variants,
                            const SharedModListHeader& header) {
    copySharedModListToClipboard(container, createSharedModListFromVariants(variants, header), context);
}
