/*
 * Compares a small store with its exact JSON text and its exact printed text. A round trip would
 * not notice a renamed key, as long as reading and writing changed together; fixed text does.
 */
#include "mod_tag_manager/category_store.h"

#include <gtest/gtest.h>

namespace {

// The categories file as written and printed, so that a changed key, order or text form shows.
TEST(CategoryStoreJsonTextTest, TheStoreKeepsItsWrittenAndPrintedForms) {
    Category category;
    category.id = QStringLiteral("cat-utility");
    category.name = QStringLiteral("Utility");
    category.sortOrder = 2;
    CategoryStore store;
    store.categories = {category};
    // The source is left out here, and both texts show it as user.
    store.modAssignments.insert(QStringLiteral("b"), {ModCategoryAssignment{QStringLiteral("cat-utility"), true}});
    // Added after "b" yet sorted before it, so both texts show that the map keeps insertion order.
    // Its empty list must be written as [] and not left out.
    store.modAssignments.insert(QStringLiteral("a"), {});
    EXPECT_EQ(toJson(store).dump(),
              R"({"categories":[{"id":"cat-utility","name":"Utility","icon":null,"color":null,"isUserCreated":false,)"
              R"("isUserModified":false,"sortOrder":2}],"modAssignments":{"b":[{"categoryId":"cat-utility",)"
              R"("isPrimary":true,"source":"user"}],"a":[]}})");
    EXPECT_EQ(store.toString().toStdString(),
              "CategoryStore(categories: [Category(id: cat-utility, name: Utility, icon: null, color: null, "
              "isUserCreated: false, isUserModified: false, sortOrder: 2)], modAssignments: {b: "
              "[ModCategoryAssignment(categoryId: cat-utility, isPrimary: true, source: user)], a: []})");
}

}  // namespace
