/*
 * Gives the category view tests a loaded store, a parent window and a ready menu context. Changes
 * to the store are asynchronous, so the helpers that look something up first call settled(), which
 * queues a change that alters nothing and waits for it. Tests that read through manager() directly
 * after a change have to call settled() themselves.
 */
#pragma once

// The category views over a real category store in a temp configuration folder.

#include "mod_tag_manager/category_manager.h"
#include "mod_tag_manager/ui/category_menus.h"
#include "support/config_folder_test.h"
#include "support/test_support.h"

#include <QWidget>

#include <memory>

class CategoryViewsTest : public ConfigFolderTest {
protected:
    void SetUp() override {
        ConfigFolderTest::SetUp();
        window = std::make_unique<QWidget>();
        window->resize(1000, 800);
        // Waits until the store has loaded, so a test starts with its categories in place.
        waitForTask(container->future(categoryManagerProvider));
    }
    void TearDown() override {
        // The order matters: queued changes run first, then their writes finish, then the window
        // goes with its child dialogs and popups, and the base class cleans up last.
        settled();
        waitForTask(manager().settingsManager().waitForPendingWrites());
        window.reset();
        ConfigFolderTest::TearDown();
    }

    CategoryManagerNotifier& manager() { return container->notifier(categoryManagerProvider); }
    // The store once every change asked for before has run, and the events that follow it.
    CategoryStore settled() {
        CategoryStore store = waitForTask(manager().updateState(&CategoryViewsTest::same));
        // Lets widgets that listen to the store catch up before a test looks at them.
        QCoreApplication::processEvents();
        return store;
    }
    CategoryMenuContext menuContext() {
        CategoryMenuContext context;
        context.context = window.get();
        context.container = container.get();
        // Answers with a mod for any id, so tests can use ids such as "a" without setting up a mod
        // list.
        context.findMod = [](const QString& modId) -> std::optional<Mod> { return Mod(modId, false, {}); };
        // Counts the requests instead of opening anything. The context refers to the fixture and
        // must not outlive it.
        context.manageCategories = [this] { ++managementOpened; };
        return context;
    }
    QStringList categoryIdsOf(const QString& modId) {
        settled();
        QStringList ids;
        for (const ModCategoryAssignment& assignment : manager().getAssignmentsForMod(modId)) ids.append(assignment.categoryId);
        return ids;
    }
    std::optional<Category> categoryById(const QString& id) {
        settled();
        for (const Category& category : manager().getAllCategories()) {
            if (category.id == id) return category;
        }
        return std::nullopt;
    }

    // The tests compare visible texts, so the language is fixed for the whole life of the fixture.
    ScopedAppLanguage english{QLocale::English};
    std::unique_ptr<QWidget> window;
    int managementOpened = 0;

private:
    static CategoryStore same(const CategoryStore& store) { return store; }
};
