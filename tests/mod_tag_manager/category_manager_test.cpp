/*
 * Runs the category manager against a real store file in a test configuration folder and compares
 * three things: the state it returns, the JSON it writes and the state a restarted container reads
 * back. Operations are queued without waiting, so a test calls settled() to see their result and
 * flush() before it looks at the file. restart() closes that loop by loading the written file
 * through a fresh container. The cases go from first run and damaged files through reconciliation
 * with the built-in list to assignments, edits, reordering and reset.
 */
#include "mod_tag_manager/category_manager.h"

#include "mod_tag_manager/category_auto_color.h"
#include "models/models_test_support.h"
#include "support/config_folder_test.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

// An update that changes nothing. Its only use is its place in the queue: once it has run, the
// updates asked for before it have run too.
CategoryStore unchangedCategoryStore(const CategoryStore& store) { return store; }

class CategoryManagerTest : public ConfigFolderTest {
protected:
    // Pending writes are waited for while the container still exists, so this comes before the
    // base class's teardown. A test that never loaded has nothing to flush.
    void TearDown() override {
        if (loaded) flush();
        ConfigFolderTest::TearDown();
    }

    // A new start of the app on the same configuration folder, after everything was written
    // and packed, as a closed app leaves it.
    CategoryStore restart() {
        // The order matters: writes finish first, then the backups are packed, and only then is
        // the container replaced. The new container is constructed before the assignment destroys
        // the old one, so work still under way could otherwise overlap with the new start on the
        // same files.
        if (loaded) flush();
        runUntil([&] { return backupsPacked(path(QStringLiteral("config")), *container); });
        container = std::make_unique<ProviderContainer>();
        runFor(20ms);
        return load();
    }

    // Looked up again on each call because restart() replaces the container. A reference kept
    // across a restart would belong to the old one.
    CategoryManagerNotifier& manager() { return container->notifier(categoryManagerProvider); }
    // The flag is set before the wait, so restart() and TearDown() flush even if the wait ends
    // with an exception.
    CategoryStore load() {
        loaded = true;
        return waitForTask(container->future(categoryManagerProvider));
    }
    // The state once every operation asked for before has run (updates run in call order).
    CategoryStore settled() {
        return waitForTask(manager().updateState(&unchangedCategoryStore));
    }
    // Waits for the file, where settled() waits for the state. Before the file is read or removed,
    // settled() has to come first if updates may still be queued, since their writes are not yet
    // known here.
    void flush() { waitForTask(manager().settingsManager().waitForPendingWrites()); }

    QString storeFile() const { return path(QStringLiteral("config/halyx_categories-v1.json")); }
    void writeStoreFile(const QByteArray& content) const { writeFile(QStringLiteral("config/halyx_categories-v1.json"), content); }
    // Gives a null Json when the file cannot be opened, while text that is not JSON makes parse()
    // throw.
    Json fileJson() const {
        QFile file(storeFile());
        if (!file.open(QIODevice::ReadOnly)) return Json();
        const QByteArray bytes = file.readAll();
        return Json::parse(bytes.begin(), bytes.end());
    }
    // Runs `operation` with the store file gone; whether anything was written for it.
    template <class Operation>
    bool writesAnything(Operation operation) {
        // Earlier updates and their writes must be finished before the file is removed, or a late
        // write would bring it back and be blamed on the operation. The same pair runs again
        // afterwards so that the operation's own write has landed. The file stays missing when
        // nothing was written.
        settled();
        flush();
        QFile::remove(storeFile());
        operation();
        settled();
        flush();
        return QFile::exists(storeFile());
    }

    QStringList idsOf(const QList<Category>& categories) const {
        QStringList ids;
        for (const Category& category : categories) ids.append(category.id);
        return ids;
    }
    // Settles first, because the getter reads the state as it is now and would miss updates still
    // in the queue.
    QList<ModCategoryAssignment> assignmentsOf(const char* modId) {
        settled();
        return manager().getAssignmentsForMod(QLatin1String(modId));
    }

    bool loaded = false;
    // Built-in names depend on the app language, and the tests compare English ones such as
    // "Library". A test that needs another language opens its own scope on top of this one.
    ScopedAppLanguage english{QLocale::English};
    // Lives as long as the fixture, so its counts add up over a whole test, restarts included.
    LogRecorder log;
};

// The expected values here have the user as their source, so only the category and the primary
// flag vary.
ModCategoryAssignment assigned(const char* categoryId, bool isPrimary) {
    return {QLatin1String(categoryId), isPrimary, CategoryAssignmentSource::user};
}

}  // namespace

TEST_F(CategoryManagerTest, AFirstRunWritesTheEighteenBuiltInsInOrderWithNoAssignments) {
    const CategoryStore loaded = load();
    EXPECT_EQ(loaded, CategoryManagerNotifier::defaultState());
    flush();
    const Json file = fileJson();
    ASSERT_EQ(file["categories"].size(), 18u);
    for (std::size_t i = 0; i < 18; ++i) {
        EXPECT_EQ(file["categories"][i]["id"], Json(toStd(loaded.categories[static_cast<qsizetype>(i)].id)));
        EXPECT_EQ(file["categories"][i]["sortOrder"], Json(i));
    }
    EXPECT_EQ(file["categories"][0]["name"], Json("Library"));
    // 4284513675 is 0xFF607D8B: the alpha byte 0xFF sits on top, which puts the number above the
    // signed 32-bit range. Hence the unsigned literal.
    EXPECT_EQ(file["categories"][0]["color"], Json(4284513675U));
    EXPECT_TRUE(file["categories"][0]["icon"].is_null());
    EXPECT_EQ(file["modAssignments"], Json::object());

    // Read at the next start exactly as written, and not written again.
    EXPECT_EQ(restart(), loaded);
    EXPECT_FALSE(writesAnything([] {}));
}

TEST_F(CategoryManagerTest, ColourTextsAndBadValuesOfAHandEditedFileKeepEverythingElse) {
    // The four entries are marked as user-created, which is what keeps them: an entry without that
    // mark whose id is not in the built-in list is dropped on load. The second assignment leaves
    // out isPrimary and both leave out the source, to be filled in as false and user.
    writeStoreFile(R"({
  "categories": [
    {"id": "a", "name": "Decimal", "icon": null, "color": "4280391411", "isUserCreated": true, "sortOrder": 0},
    {"id": "b", "name": "Hex", "icon": null, "color": "0xFF2196F3", "isUserCreated": true, "sortOrder": 1},
    {"id": "c", "name": "Bad", "icon": {"codePoint": 59000, "type": "material"}, "color": "teal", "isUserCreated": true, "sortOrder": 2},
    {"id": "d", "name": "Plain", "icon": null, "color": null, "isUserCreated": true, "sortOrder": 3}
  ],
  "modAssignments": {"lazylib": [{"categoryId": "c", "isPrimary": true}, {"categoryId": "d"}]}
})");
    const CategoryStore loaded = load();
    // Only the first four, since the built-ins missing from this file are appended behind them.
    QList<Category> mine = loaded.categories.mid(0, 4);
    EXPECT_EQ(idsOf(mine), (QStringList{"a", "b", "c", "d"}));
    EXPECT_EQ(mine[0].color->rgba(), 0xFF2196F3U);
    EXPECT_EQ(mine[1].color->rgba(), 0xFF2196F3U);
    EXPECT_FALSE(mine[2].color);
    EXPECT_EQ(mine[2].icon, CategoryIcon::material(59000));
    EXPECT_FALSE(mine[3].color);
    EXPECT_FALSE(mine[3].icon);
    EXPECT_EQ(loaded.modAssignments.at(QStringLiteral("lazylib")),
              (QList<ModCategoryAssignment>{assigned("c", true), assigned("d", false)}));
    // One warning, for "teal". The null colour of "d" is a valid way to say there is none, and
    // both number texts are accepted.
    EXPECT_EQ(log.count(LogLevel::warning, QStringLiteral("\"color\"")), 1);

    // The built-ins were appended, so the file was written again: colours as numbers, nulls kept.
    flush();
    const Json file = fileJson();
    EXPECT_EQ(file["categories"][0]["color"], Json(4280391411U));
    EXPECT_EQ(file["categories"][1]["color"], Json(4280391411U));
    EXPECT_TRUE(file["categories"][2]["color"].is_null());
    EXPECT_TRUE(file["categories"][3]["icon"].is_null());
    EXPECT_EQ(restart(), loaded);
}

TEST_F(CategoryManagerTest, AFileThatIsNoJsonOrLacksARequiredKeyIsReset) {
    // The first text is valid JSON, but its category lacks isUserCreated; the second breaks off in
    // the middle of the list. Both end in the default state.
    for (const QByteArray& content : {QByteArray(R"({"categories": [{"id": "a", "name": "A"}]})"),
                                      QByteArray(R"({"categories": [)")}) {
        SCOPED_TRACE(content.toStdString());
        writeStoreFile(content);
        EXPECT_EQ(restart(), CategoryManagerNotifier::defaultState());
        // The next round depends on this as well: with no write left pending, the flush at the
        // start of restart() cannot replace the broken text just put in the file.
        flush();
        EXPECT_EQ(CategoryStore::fromJson(fileJson()), CategoryManagerNotifier::defaultState());
    }
    // One message per broken file, counted over both rounds.
    EXPECT_EQ(log.count(LogLevel::error, QStringLiteral("creating backup and then wiping")), 2);
}

TEST_F(CategoryManagerTest, ReconciliationFollowsTheLanguageDropsUnknownBuiltInsAndRestoresDeletedOnes) {
    // Stored in English: Utility untouched, Graphics renamed by the player, an old built-in no
    // longer in the list, Library missing.
    QList<Category> stored = CategoryManagerNotifier::defaultCategories();
    stored.removeFirst();
    // With Library removed, index 6 holds what was built-in 7, cat-graphics.
    stored[6].name = QStringLiteral("Pretty");
    stored[6].isUserModified = true;
    Category retired;
    // isUserCreated keeps its default of false, so this entry counts as a built-in and its unknown
    // id gets it dropped.
    retired.id = QStringLiteral("cat-retired");
    retired.name = QStringLiteral("Retired");
    // This moves cat-graphics from 6 to 7 in the file. Dropping the retired entry on load moves it
    // back to 6, and Library, appended again, makes the total 18.
    stored.insert(2, retired);
    CategoryStore store{stored, {}};
    store.modAssignments.insert(QStringLiteral("m"), {assigned("cat-retired", true)});
    writeStoreFile(toJson(store).dump(2).c_str());

    // Has to be in force before load(), because reconciliation takes the names from the built-in
    // list in the language of that moment.
    const ScopedAppLanguage chinese(QLocale::Chinese);
    const CategoryStore loaded = load();
    const QList<Category> chineseBuiltIns = CategoryManagerNotifier::defaultCategories();
    ASSERT_EQ(loaded.categories.size(), 18);
    EXPECT_EQ(loaded.categories[0], chineseBuiltIns[1]);
    EXPECT_EQ(loaded.categories[0].name, QStringLiteral("工具"));
    EXPECT_EQ(loaded.categories[6].id, QStringLiteral("cat-graphics"));
    // isUserModified protects the player's name from the language change, unlike that of the
    // untouched Utility above.
    EXPECT_EQ(loaded.categories[6].name, QStringLiteral("Pretty"));
    // Library comes back last in the stored list but equal to the built-in in full, so it still
    // has sortOrder 0.
    EXPECT_EQ(loaded.categories.last(), chineseBuiltIns.first());
    EXPECT_FALSE(idsOf(loaded.categories).contains(QStringLiteral("cat-retired")));
    // The dropped category's assignment stays in the file and resolves to nothing.
    EXPECT_EQ(loaded.modAssignments.at(QStringLiteral("m")), (QList<ModCategoryAssignment>{assigned("cat-retired", true)}));
    EXPECT_FALSE(manager().getPrimaryCategory(QStringLiteral("m")));
    flush();
    EXPECT_EQ(CategoryStore::fromJson(fileJson()), loaded);
}

TEST_F(CategoryManagerTest, ADeletedBuiltInComesBackAtTheEndWithoutItsAssignments) {
    load();
    manager().addCategoryToMod(QStringLiteral("m"), QStringLiteral("cat-utility"));
    manager().addCategoryToMod(QStringLiteral("m"), QStringLiteral("cat-audio"));
    // cat-utility was the primary one as the first assigned, so its deletion also has to hand that
    // role to cat-audio. The three calls run in order, and one settled() after them is enough.
    manager().deleteCategory(QStringLiteral("cat-utility"));
    const CategoryStore deleted = settled();
    EXPECT_FALSE(idsOf(deleted.categories).contains(QStringLiteral("cat-utility")));
    EXPECT_EQ(deleted.modAssignments.at(QStringLiteral("m")), (QList<ModCategoryAssignment>{assigned("cat-audio", true)}));

    const CategoryStore next = restart();
    EXPECT_EQ(next.categories.last(), CategoryManagerNotifier::defaultCategories()[1]);
    // Restoring the category does not restore its link to the mod: "m" still has cat-audio alone.
    EXPECT_EQ(next.modAssignments, deleted.modAssignments);
}

TEST_F(CategoryManagerTest, AssigningRemovingAndMovingKeepOnePrimaryCategoryPerMod) {
    load();
    // The first category of a mod is its primary one even when not asked for.
    manager().addCategoryToMod(QStringLiteral("m"), QStringLiteral("cat-graphics"), false);
    EXPECT_EQ(assignmentsOf("m"), (QList<ModCategoryAssignment>{assigned("cat-graphics", true)}));
    manager().addCategoryToMod(QStringLiteral("m"), QStringLiteral("cat-audio"), false);
    manager().addCategoryToMod(QStringLiteral("m"), QStringLiteral("cat-utility"), true);
    // The list keeps the order of assignment, and only the flag moves to the new primary category.
    EXPECT_EQ(assignmentsOf("m"), (QList<ModCategoryAssignment>{assigned("cat-graphics", false),
                                                                assigned("cat-audio", false),
                                                                assigned("cat-utility", true)}));
    // Removing the primary one promotes the earliest remaining one.
    manager().removeCategoryFromMod(QStringLiteral("m"), QStringLiteral("cat-utility"));
    EXPECT_EQ(assignmentsOf("m"), (QList<ModCategoryAssignment>{assigned("cat-graphics", true),
                                                                assigned("cat-audio", false)}));
    manager().setPrimaryCategory(QStringLiteral("m"), QStringLiteral("cat-audio"));
    EXPECT_EQ(manager().getPrimaryCategory(QStringLiteral("m"))->id, QStringLiteral("cat-audio"));
    // Being primary does not move a category to the front.
    EXPECT_EQ(idsOf(manager().getCategoriesForMod(QStringLiteral("m"))), (QStringList{"cat-graphics", "cat-audio"}));

    // Dropped on a category: it becomes the primary one, the others stay.
    manager().moveModsToCategory({QStringLiteral("m"), QStringLiteral("n")}, QStringLiteral("cat-faction"));
    EXPECT_EQ(assignmentsOf("m"), (QList<ModCategoryAssignment>{assigned("cat-graphics", false),
                                                                assigned("cat-audio", false),
                                                                assigned("cat-faction", true)}));
    EXPECT_EQ(assignmentsOf("n"), (QList<ModCategoryAssignment>{assigned("cat-faction", true)}));
    // "m" already has cat-graphics, so no second entry appears: the existing one becomes primary
    // in its old position.
    manager().moveModsToCategory({QStringLiteral("m")}, QStringLiteral("cat-graphics"));
    EXPECT_EQ(assignmentsOf("m"), (QList<ModCategoryAssignment>{assigned("cat-graphics", true),
                                                                assigned("cat-audio", false),
                                                                assigned("cat-faction", false)}));
    // Dropped on no category: the mods lose all their categories.
    manager().moveModsToCategory({QStringLiteral("m"), QStringLiteral("n")}, std::nullopt);
    // Both mods are gone from the map, not left behind with empty lists.
    EXPECT_TRUE(settled().modAssignments.isEmpty());
    flush();
    EXPECT_EQ(fileJson()["modAssignments"], Json::object());

    // Deleting a category promotes the next one; a mod left with none leaves the map.
    manager().addCategoryToMod(QStringLiteral("p"), QStringLiteral("cat-audio"));
    manager().addCategoryToMod(QStringLiteral("p"), QStringLiteral("cat-officers"));
    manager().addCategoryToMod(QStringLiteral("q"), QStringLiteral("cat-audio"));
    // "p" had cat-audio as primary with cat-officers behind it, while "q" had nothing else, so
    // this one call covers both outcomes.
    manager().deleteCategory(QStringLiteral("cat-audio"));
    const CategoryStore after = settled();
    EXPECT_EQ(after.modAssignments.at(QStringLiteral("p")), (QList<ModCategoryAssignment>{assigned("cat-officers", true)}));
    EXPECT_FALSE(after.modAssignments.contains(QStringLiteral("q")));
}

TEST_F(CategoryManagerTest, ThePrimaryCategoryIsNoneWhenItsCategoryIsGoneEvenIfAnotherResolves) {
    load();
    // An id that no category has is accepted, and as the first one it becomes primary. cat-audio
    // is then added as a secondary category. The primary lookup does not fall back to it, whereas
    // the list of categories just skips the id that does not resolve.
    manager().addCategoryToMod(QStringLiteral("m"), QStringLiteral("ghost"));
    manager().addCategoryToMod(QStringLiteral("m"), QStringLiteral("cat-audio"));
    settled();
    EXPECT_FALSE(manager().getPrimaryCategory(QStringLiteral("m")));
    EXPECT_EQ(idsOf(manager().getCategoriesForMod(QStringLiteral("m"))), QStringList{"cat-audio"});
    EXPECT_FALSE(manager().getPrimaryCategory(QStringLiteral("unknown")));
    EXPECT_TRUE(manager().getCategoriesForMod(QStringLiteral("unknown")).isEmpty());
}

TEST_F(CategoryManagerTest, AnOperationThatChangesNothingWritesNothing) {
    load();
    manager().addCategoryToMod(QStringLiteral("m"), QStringLiteral("cat-audio"));
    // "m" has cat-audio as its sole, primary category, so these calls either ask for what is
    // already so or name a category or mod that is not there. As none of them alters the state,
    // each starts from the same one and their order does not matter.
    const std::function<void()> noChanges[] = {
        [&] { manager().addCategoryToMod(QStringLiteral("m"), QStringLiteral("cat-audio"), true); },
        [&] { manager().removeCategoryFromMod(QStringLiteral("m"), QStringLiteral("cat-graphics")); },
        [&] { manager().setPrimaryCategory(QStringLiteral("m"), QStringLiteral("cat-graphics")); },
        [&] { manager().updateCategory(QStringLiteral("nothing"), {.name = QStringLiteral("X")}); },
        [&] { manager().deleteCategory(QStringLiteral("nothing")); },
        [&] { manager().reorderCategories({QStringLiteral("nothing")}); },
        [&] { manager().moveModsToCategory({QStringLiteral("m")}, QStringLiteral("cat-audio")); },
        [&] { manager().moveModsToCategory({QStringLiteral("absent")}, std::nullopt); },
    };
    for (std::size_t i = 0; i < std::size(noChanges); ++i) {
        SCOPED_TRACE(i);
        EXPECT_FALSE(writesAnything(noChanges[i]));
    }
    // The counterpart that must write. Without it, a helper that always reported false would pass
    // the loop above.
    EXPECT_TRUE(writesAnything([&] { manager().removeCategoryFromMod(QStringLiteral("m"), QStringLiteral("cat-audio")); }));
}

TEST_F(CategoryManagerTest, CreatingEditingReorderingAndResettingCategories) {
    load();
    manager().addCategoryToMod(QStringLiteral("m"), QStringLiteral("cat-audio"));
    const Category created = manager().createCategory(QStringLiteral("Mine"));
    EXPECT_TRUE(created.isUserCreated);
    EXPECT_FALSE(created.isUserModified);
    // The built-ins take 0 to 17, so the new category goes behind them.
    EXPECT_EQ(created.sortOrder, 18);
    EXPECT_EQ(created.id.size(), 36);
    // In the 36-character text form of a UUID, index 14 is the version digit: 8 digits, a hyphen,
    // 4 digits, a hyphen, then this one.
    EXPECT_EQ(created.id[14], QLatin1Char('7'));
    // The colour is chosen from the categories that existed before this one, here the unchanged
    // built-ins.
    EXPECT_EQ(*created.color, pickAutoColor(CategoryManagerNotifier::defaultCategories()));
    // Takes the primary role from cat-audio, which the reset at the end has to give back.
    manager().addCategoryToMod(QStringLiteral("m"), created.id, true);
    EXPECT_EQ(settled().categories.last(), created);

    // Editing a built-in marks it; editing the player's own does not.
    manager().updateCategory(QStringLiteral("cat-audio"), {.name = QStringLiteral("Sound"), .clearColor = true});
    manager().updateCategory(created.id, {.color = QColor::fromRgba(0xFF123456),
                                          .icon = CategoryIcon::material(0xE5F9)});
    CategoryStore edited = settled();
    const Category& audio = edited.categories[13];
    EXPECT_EQ(audio.name, QStringLiteral("Sound"));
    EXPECT_FALSE(audio.color);
    EXPECT_TRUE(audio.isUserModified);
    EXPECT_EQ(audio.sortOrder, 13);
    EXPECT_EQ(edited.categories.last().color->rgba(), 0xFF123456U);
    EXPECT_EQ(edited.categories.last().icon, CategoryIcon::material(0xE5F9));
    EXPECT_FALSE(edited.categories.last().isUserModified);
    manager().updateCategory(created.id, {.clearIcon = true});
    EXPECT_FALSE(settled().categories.last().icon);

    // A partial order: the listed ones get 0, 1; the others keep theirs, ties keep stored order.
    manager().reorderCategories({created.id, QStringLiteral("cat-qol")});
    settled();
    const QList<Category> ordered = manager().getAllCategories();
    EXPECT_EQ(idsOf(ordered).mid(0, 4),
              (QStringList{"cat-library", created.id, "cat-utility", "cat-qol"}));
    // A changed sortOrder counts as an edit of a built-in, but not of the player's own category.
    EXPECT_TRUE(ordered[3].isUserModified);
    EXPECT_FALSE(ordered[1].isUserModified);
    EXPECT_EQ(settled().categories.first().id, QStringLiteral("cat-library"));

    // A reset keeps only the built-in assignments and promotes the next one.
    manager().resetCategoriesToDefaults();
    const CategoryStore reset = settled();
    EXPECT_EQ(reset.categories, CategoryManagerNotifier::defaultCategories());
    // The player's category is gone together with its primary assignment, so the cat-audio entry
    // that had been secondary since then takes over.
    EXPECT_EQ(reset.modAssignments.at(QStringLiteral("m")), (QList<ModCategoryAssignment>{assigned("cat-audio", true)}));
}
