/*
 * Converts one assignment between its record, JSON and text, and gives the assignment source its
 * two stored names. Reading is strict about a missing category id and lenient about the fields
 * after it, whose failures are logged and replaced by the member's default. Writing and text use
 * the same field table as reading.
 */
#include "mod_tag_manager/mod_category_assignment.h"

#include "utils/json/record_mapping.h"

namespace {

// Reading fails on a value that is no string as well as on an unknown name. Under fromJson that
// failure reaches the warning callback, and the member keeps its default, `user`.
struct SourceCodec {
    static CategoryAssignmentSource read(const JsonRecordReader& reader, const char* key) {
        const Json& value = reader.value(key);
        if (value.is_string()) {
            if (const auto source = categoryAssignmentSourceNamed(fromStd(value.get<std::string>()))) return *source;
        }
        reader.fail(key, QStringLiteral("no assignment source: ") + jsonTextForm(value));
    }
    static Json write(CategoryAssignmentSource source) { return Json(toStd(categoryAssignmentSourceName(source))); }
    static QString text(CategoryAssignmentSource source) { return categoryAssignmentSourceName(source); }
};

struct AssignmentFields {
    template <class Visit>
    static void forEach(Visit&& visit) {
        visit("categoryId", &ModCategoryAssignment::categoryId, RequiredTextCodec{});
        visit("isPrimary", &ModCategoryAssignment::isPrimary, BoolCodec{});
        visit("source", &ModCategoryAssignment::source, SourceCodec{});
    }
};

}  // namespace

QString categoryAssignmentSourceName(CategoryAssignmentSource source) {
    return source == CategoryAssignmentSource::automatic ? QStringLiteral("automatic") : QStringLiteral("user");
}

std::optional<CategoryAssignmentSource> categoryAssignmentSourceNamed(const QString& name) {
    // The match is exact and case-sensitive, so "User" names no source.
    if (name == QLatin1String("user")) return CategoryAssignmentSource::user;
    if (name == QLatin1String("automatic")) return CategoryAssignmentSource::automatic;
    return std::nullopt;
}

ModCategoryAssignment ModCategoryAssignment::fromJson(const Json& json, const QString& modId) {
    const JsonRecordReader reader(json, "ModCategoryAssignment");
    // Has to come before the lenient read below: there a failure is merely logged, and the
    // assignment would go on with an empty category id.
    if (reader.value("categoryId").is_null()) throw MissingParameterException(QStringLiteral("categoryId"));
    ModCategoryAssignment assignment;
    // The callback gets the key and the error of each unreadable field; the mod id serves the
    // message alone and is not stored in the record.
    readFieldsKeepingDefaults<AssignmentFields>(reader, assignment, [&](const char* key, const std::exception& error) {
        Fimber::w(QStringLiteral("Category assignment of mod ") + modId + QStringLiteral(": \"") +
                  QLatin1String(key) + QStringLiteral("\" is unreadable, using its default (") +
                  QString::fromUtf8(error.what()) + QStringLiteral(")."));
    });
    return assignment;
}

QString ModCategoryAssignment::toString() const {
    return QStringLiteral("ModCategoryAssignment(") + fieldsText<AssignmentFields>(*this) + QLatin1Char(')');
}

Json toJson(const ModCategoryAssignment& assignment) { return writeFields<AssignmentFields>(assignment); }

// Covers the same three members that operator== compares, so equal assignments hash alike for the
// same seed.
size_t qHash(const ModCategoryAssignment& assignment, size_t seed) {
    return qHashMulti(seed, assignment.categoryId, assignment.isPrimary, static_cast<int>(assignment.source));
}
