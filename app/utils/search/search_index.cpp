/*
 * Turns JSON values into lower-cased search text: a recursive writer keeps the case, and the
 * public functions lower it and join an item's fields.
 */
#include "utils/search/search_index.h"

#include <QStringList>

namespace {

QString plainText(const Json& value) {
    // Strings skip dump(), which would add quotes and escapes.
    if (value.is_string()) return fromStd(value.get_ref<const std::string&>());
    if (value.is_array()) {
        QStringList items;
        for (const Json& item : value) items.append(plainText(item));
        return QLatin1Char('[') + items.join(QStringLiteral(", ")) + QLatin1Char(']');
    }
    // Keys become searchable too: {"Tags": ["X", 2]} gives {Tags: [X, 2]}.
    if (value.is_object()) {
        QStringList entries;
        for (const auto& [key, item] : value.items()) entries.append(fromStd(key) + QStringLiteral(": ") + plainText(item));
        return QLatin1Char('{') + entries.join(QStringLiteral(", ")) + QLatin1Char('}');
    }
    // Numbers, booleans and null as JSON writes them (2, 2.5, 1.0, true, null).
    return fromStd(value.dump());
}

}  // namespace

QString searchValueText(const Json& value) { return plainText(value).toLower(); }

QString searchTextOf(const Json& fields) {
    QStringList parts;
    if (fields.is_object()) {
        for (const auto& [key, value] : fields.items()) {
            // Only a top-level null is dropped; a nested one stays as "null".
            if (!value.is_null()) parts.append(searchValueText(value));
        }
    }
    // The line break keeps a one-line term from matching across two values.
    return parts.join(QLatin1Char('\n'));
}
