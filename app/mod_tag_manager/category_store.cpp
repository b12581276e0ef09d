#include "mod_tag_manager/category_store.h"

#include "models/record_mapping.h"

CategoryStore CategoryStore::fromJson(const Json& json) {
    const JsonRecordReader reader(json, "CategoryStore");
    CategoryStore store;
    store.categories = reader.list<Category>("categories", [](const Json& element) { return Category::fromJson(element); });
    if (const Json* mods = reader.optionalObject("modAssignments")) {
        for (auto it = mods->begin(); it != mods->end(); ++it) {
            const QString modId = fromStd(it.key());
            if (it.value().is_null()) continue;
            if (!it.value().is_array()) {
                reader.fail("modAssignments", QStringLiteral("the assignments of ") + modId + QStringLiteral(" are no list"));
            }
            QList<ModCategoryAssignment> assignments;
            for (const Json& element : it.value()) assignments.append(ModCategoryAssignment::fromJson(element, modId));
            store.modAssignments.insert(modId, std::move(assignments));
        }
    }
    return store;
}

QString CategoryStore::toString() const {
    QStringList categoryTexts;
    for (const Category& category : categories) categoryTexts.append(category.toString());
    QStringList modTexts;
    for (const QString& modId : modAssignments.keys()) {
        QStringList texts;
        for (const ModCategoryAssignment& assignment : modAssignments.at(modId)) texts.append(assignment.toString());
        modTexts.append(modId + QStringLiteral(": [") + texts.join(QStringLiteral(", ")) + QLatin1Char(']'));
    }
    return QStringLiteral("CategoryStore(categories: [") + categoryTexts.join(QStringLiteral(", ")) +
           QStringLiteral("], modAssignments: {") + modTexts.join(QStringLiteral(", ")) + QStringLiteral("})");
}

Json toJson(const CategoryStore& store) {
    Json categories = Json::array();
    for (const Category& category : store.categories) categories.push_back(toJson(category));
    Json mods = Json::object();
    for (const QString& modId : store.modAssignments.keys()) {
        Json assignments = Json::array();
        for (const ModCategoryAssignment& assignment : store.modAssignments.at(modId)) {
            assignments.push_back(toJson(assignment));
        }
        mods[toStd(modId)] = std::move(assignments);
    }
    Json object = Json::object();
    object["categories"] = std::move(categories);
    object["modAssignments"] = std::move(mods);
    return object;
}
