#pragma once

// One of the player's mod categories. Drawing a category's icon is the user interface's
// (mod_tag_manager/ui/).

#include "mod_tag_manager/models/category_icon.h"
#include "utils/json.h"

#include <QColor>
#include <QHashFunctions>
#include <QString>

#include <optional>

struct Category {
    // Built-in categories have fixed ids ("cat-utility"); the player's get a version-7 UUID.
    QString id;
    QString name;
    std::optional<CategoryIcon> icon;
    // Opaque ARGB as stored; none: no colour.
    std::optional<QColor> color;
    bool isUserCreated = false;
    // A built-in category the player edited or moved: no longer refreshed from the built-in list.
    bool isUserModified = false;
    // Lists show categories in ascending order of this value.
    qint64 sortOrder = 0;

    // A new category of the player's: a fresh id, no icon.
    static Category create(QString name, std::optional<QColor> color, qint64 sortOrder);

    // Keys in field order; no icon or colour is written as null. Reading throws
    // RecordMappingException when the value is no object or "id", "name" or "isUserCreated"
    // is missing. Any other unreadable value costs only itself, with a warning: a colour text
    // that is no integer or an icon of unknown "type" reads as none, a bad flag or order as
    // its default.
    static Category fromJson(const Json& json);

    QString toString() const;
    bool operator==(const Category&) const = default;
};

Json toJson(const Category& category);
size_t qHash(const Category& category, size_t seed = 0);

// The colour as the file holds it: 8 bits per channel, RGB form. Colours made in another form
// (HSL) or with finer channels would not compare equal to themselves read back.
QColor storedCategoryColor(const QColor& color);
