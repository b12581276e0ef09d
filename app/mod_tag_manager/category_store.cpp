/*
 * Maps the category store to and from JSON and to display text through a single field table, so
 * the three directions cover the same two keys. Categories go through the shared list codec.
 * Assignments are keyed by mod id, so they have their own codec, which hands the id down to each
 * record for use in its warnings.
 */
#include "mod_tag_manager/category_store.h"

#include "utils/json/record_mapping.h"

namespace {

// Each mod's assignments, by mod id in stored order; a mod whose value is null has none.
struct ModAssignmentsCodec {
    using Assignments = InsertionOrderedMap<QList<ModCategoryAssignment>>;

    static Assignments read(const JsonRecordReader& reader, const char* key) {
        Assignments assignments;
        for (const auto& [id, value] : reader.optionalObject(key)->items()) {
            const QString modId = fromStd(id);
            // A null entry adds no key, while an empty array does: {"a": null, "b": []} gives a
            // map holding just "b", with an empty list.
            if (value.is_null()) continue;
            if (!value.is_array()) {
                // Does not return: one entry of the wrong shape ends the read of the whole store,
                // unlike a null one.
                reader.fail(key, QStringLiteral("the assignments of ") + modId + QStringLiteral(" are no list"));
            }
            QList<ModCategoryAssignment> own;
            for (const Json& element : value) own.append(ModCategoryAssignment::fromJson(element, modId));
            assignments.insert(modId, std::move(own));
        }
        return assignments;
    }
    static Json write(const Assignments& assignments) {
        Json mods = Json::object();
        for (const QString& modId : assignments.keys()) {
            mods[toStd(modId)] = RecordListCodec<ModCategoryAssignment>::write(assignments.at(modId));
        }
        return mods;
    }
    static QString text(const Assignments& assignments) {
        QStringList modTexts;
        for (const QString& modId : assignments.keys()) {
            modTexts.append(modId + QStringLiteral(": ") +
                            RecordListCodec<ModCategoryAssignment>::text(assignments.at(modId)));
        }
        return QLatin1Char('{') + modTexts.join(QStringLiteral(", ")) + QLatin1Char('}');
    }
};

// A new member of CategoryStore has to be listed here, or it is neither read, written nor shown by
// toString, although the defaulted comparison would already take it into account.
struct CategoryStoreFields {
    template <class Visit>
    static void forEach(Visit&& visit) {
        visit("categories", &CategoryStore::categories, RecordListCodec<Category>{});
        visit("modAssignments", &CategoryStore::modAssignments, ModAssignmentsCodec{});
    }
};

}  // namespace

CategoryStore CategoryStore::fromJson(const Json& json) {
    CategoryStore store;
    readFields<CategoryStoreFields>(JsonRecordReader(json, "CategoryStore"), store);
    return store;
}

QString CategoryStore::toString() const {
    return QStringLiteral("CategoryStore(") + fieldsText<CategoryStoreFields>(*this) + QLatin1Char(')');
}

Json toJson(const CategoryStore& store) { return writeFields<CategoryStoreFields>(store); }
