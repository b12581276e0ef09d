/*
 * Carries a category between its JSON record, its text form and its hash. One field table,
 * CategoryFields, drives reading, writing and toString alike, so keys, codecs and field order stay
 * in step across the three. fromJson first refuses a record that lacks a required value, then
 * fills a default-constructed category field by field.
 */
#include "mod_tag_manager/category.h"

#include "models/record_hooks.h"
#include "utils/json/record_mapping.h"
#include "utils/uuid_v7.h"

namespace {

struct ColorCodec {
    static std::optional<QColor> read(const JsonRecordReader& reader, const char* key) {
        return ColorHook::read(reader.value(key));
    }
    static Json write(const std::optional<QColor>& color) { return ColorHook::write(color); }
    static QString text(const std::optional<QColor>& color) {
        // Only the digits are upper-cased, so opaque green prints as "0xFF4CAF50" with a small x.
        return color ? QStringLiteral("0x") + QString::number(color->rgba(), 16).toUpper() : QStringLiteral("null");
    }
};

struct RequiredBoolCodec : BoolCodec {
    static constexpr bool required = true;
};

struct CategoryFields {
    template <class Visit>
    static void forEach(Visit&& visit) {
        visit("id", &Category::id, RequiredTextCodec{});
        visit("name", &Category::name, RequiredTextCodec{});
        visit("icon", &Category::icon, Optional<RecordCodec<CategoryIcon>>{});
        visit("color", &Category::color, ColorCodec{});
        visit("isUserCreated", &Category::isUserCreated, RequiredBoolCodec{});
        visit("isUserModified", &Category::isUserModified, BoolCodec{});
        visit("sortOrder", &Category::sortOrder, IntCodec{});
    }
};

}  // namespace

Category Category::create(QString name, std::optional<QColor> color, qint64 sortOrder) {
    Category category;
    category.id = createUuidV7Text();
    category.name = std::move(name);
    // Reduced to the stored form at once, so the new category equals itself after being written
    // and read back.
    if (color) category.color = storedCategoryColor(*color);
    category.isUserCreated = true;
    category.sortOrder = sortOrder;
    return category;
}

Category Category::fromJson(const Json& json) {
    const JsonRecordReader reader(json, "Category");
    for (const char* key : {"id", "name", "isUserCreated"}) {
        // Checked before any field is filled; an explicit null is refused too.
        if (reader.value(key).is_null()) throw MissingParameterException(QLatin1String(key));
    }
    Category category;
    readFieldsKeepingDefaults<CategoryFields>(reader, category, [&](const char* key, const std::exception& error) {
        // The id comes first in the field table, so a warning about a later field can name its
        // category.
        Fimber::w(QStringLiteral("Category ") + category.id + QStringLiteral(": \"") + QLatin1String(key) +
                  QStringLiteral("\" is unreadable, using its default (") + QString::fromUtf8(error.what()) +
                  QStringLiteral(")."));
    });
    return category;
}

QString Category::toString() const {
    return QStringLiteral("Category(") + fieldsText<CategoryFields>(*this) + QLatin1Char(')');
}

Json toJson(const Category& category) { return writeFields<CategoryFields>(category); }

size_t qHash(const Category& category, size_t seed) {
    seed = qHashMulti(seed, category.id, category.name, category.isUserCreated, category.isUserModified,
                      category.sortOrder);
    seed = category.icon ? qHash(*category.icon, seed) : qHash(0, seed);
    // No colour hashes like fully transparent black (0); equality still tells the two apart.
    return qHash(category.color ? category.color->rgba() : 0U, seed);
}

QColor storedCategoryColor(const QColor& color) { return QColor::fromRgba(color.rgba()); }
