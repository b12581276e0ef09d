/*
 * Checks how profile records are read from and written to JSON, and how the store loads them from
 * the config folder, including the move from an older file whose JSON was encoded three times
 * over. The record tests work on Json values alone. The store tests write files first, load them
 * through the provider and use restart() for the next start of the program. Both build on the two
 * sample profiles of twoProfiles().
 */
#include "mod_profiles/mod_profile.h"
#include "mod_profiles/mod_profile_manager.h"
#include "mod_profiles/mod_profile_store.h"

#include "halyx/settings/settings_test_support.h"
#include "utils/json/record_mapping.h"
#include "utils/files/file_helpers.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

namespace {

// The dates are Json values so that a caller can pass a text, a number of milliseconds or null.
// Left out, they are written as null, so the keys are there either way.
Json profileJson(const char* id, const char* name, Json variants, Json created = nullptr, Json modified = nullptr) {
    Json json = Json::object();
    json["id"] = id;
    json["name"] = name;
    json["description"] = std::string("about ") + name;
    json["sortOrder"] = 3;
    json["enabledModVariants"] = std::move(variants);
    json["dateCreated"] = std::move(created);
    json["dateModified"] = std::move(modified);
    return json;
}

Json entryJson(const char* modId, Json version) {
    Json json = Json::object();
    json["modId"] = modId;
    json["modName"] = std::string("Name of ") + modId;
    json["zuliVariantId"] = std::string(modId) + "-zuli";
    json["version"] = std::move(version);
    return json;
}

// The store file's content with two profiles: versions as object, number and text; one
// profile with dates, one without.
Json twoProfiles() {
    Json object = Json::object();
    object["raw"] = "1.2.3a";
    object["major"] = "1";
    object["minor"] = "2";
    object["patch"] = "3a";
    Json first = profileJson("6f1c5c43-9a4e-4c2a-8d0e-1f2b3c4d5e6f", "Main",
                             Json::array({entryJson("alpha", object), entryJson("beta", 2.5), entryJson("gamma", "0.9 RC1")}),
                             "2024-03-01T10:20:30.456Z", 1709288430456LL);
    Json second = profileJson("0b7e6b0e-1111-4222-8333-944455556666", "Empty dates", Json::array({entryJson("delta", nullptr)}));
    Json root = Json::object();
    root["modProfiles"] = Json::array({first, second});
    return root;
}

// Reads the sample, writes it and reads it again. Equality is asked of the records and not of the
// JSON text, because writing settles on one form for dates and versions.
TEST(ModProfileRecordsTest, EveryFieldRoundTripsAndVersionsReadInEveryForm) {
    const ModProfiles read = ModProfiles::fromJson(twoProfiles());
    ASSERT_EQ(read.modProfiles.size(), 2);
    const ModProfile& main = read.modProfiles[0];
    EXPECT_EQ(main.id, QStringLiteral("6f1c5c43-9a4e-4c2a-8d0e-1f2b3c4d5e6f"));
    EXPECT_EQ(main.description, QStringLiteral("about Main"));
    EXPECT_EQ(main.sortOrder, 3);
    ASSERT_EQ(main.enabledModVariants.size(), 3);
    // An object is the version record; a number is parsed from its text; a text stays.
    EXPECT_EQ(main.enabledModVariants[0].version->raw, QStringLiteral("1.2.3a"));
    EXPECT_EQ(main.enabledModVariants[0].version->patch, QStringLiteral("3a"));
    EXPECT_EQ(main.enabledModVariants[1].version->toString(), QStringLiteral("2.5"));
    EXPECT_EQ(main.enabledModVariants[2].version->toString(), QStringLiteral("0.9 RC1"));
    // A text and a number of milliseconds name the same instant here.
    ASSERT_TRUE(main.dateCreated && main.dateModified);
    EXPECT_EQ(main.dateCreated->toMSecsSinceEpoch(), 1709288430456LL);
    EXPECT_EQ(*main.dateCreated, *main.dateModified);
    // Null dates and a null version stay null.
    const ModProfile& empty = read.modProfiles[1];
    EXPECT_FALSE(empty.dateCreated);
    EXPECT_FALSE(empty.dateModified);
    EXPECT_FALSE(empty.enabledModVariants[0].version);

    // Both dates come out as the same UTC text although one was read from a number, and a version
    // comes out as its text even where an object was read.
    const Json written = toJson(read);
    EXPECT_EQ(written["modProfiles"][0]["dateCreated"], "2024-03-01T10:20:30.456Z");
    EXPECT_EQ(written["modProfiles"][0]["dateModified"], "2024-03-01T10:20:30.456Z");
    EXPECT_EQ(written["modProfiles"][0]["enabledModVariants"][2]["version"], "0.9 RC1");
    EXPECT_TRUE(written["modProfiles"][1]["dateCreated"].is_null());
    EXPECT_TRUE(written["modProfiles"][1]["enabledModVariants"][0]["version"].is_null());
    EXPECT_EQ(ModProfiles::fromJson(written), read);
    EXPECT_EQ(qHash(ModProfiles::fromJson(written)), qHash(read));

    // A new profile's local dates read back as the same instants.
    const ModProfile fresh = ModProfile::newProfile(QStringLiteral("Fresh"), {}, 7);
    // 36 characters are the 32 hex digits and four hyphens of a UUID without braces. The character
    // at index 14 opens the third group and holds the UUID version, here 4 for a random one.
    EXPECT_EQ(fresh.id.size(), 36);
    EXPECT_EQ(fresh.id, fresh.id.toLower());
    EXPECT_EQ(fresh.id[14], u'4');
    EXPECT_EQ(ModProfile::fromJson(toJson(fresh)), fresh);
}

// A missing list, a date of the wrong type and a missing root key each throw instead of being read
// as empty. One bad profile fails the whole list, so no shortened list is returned.
TEST(ModProfileRecordsTest, WhatCannotBeReadFailsTheRecord) {
    Json noList = twoProfiles();
    noList["modProfiles"][0].erase("enabledModVariants");
    EXPECT_THROW(ModProfiles::fromJson(noList), RecordMappingException);
    Json badDate = twoProfiles();
    badDate["modProfiles"][0]["dateCreated"] = Json::object();
    EXPECT_THROW(ModProfiles::fromJson(badDate), RecordMappingException);
    EXPECT_THROW(ModProfiles::fromJson(Json::object()), RecordMappingException);
}

class ModProfileStoreTest : public SettingsFolderTest {
protected:
    // The pending writes are asked for only after load(), because asking builds the notifier,
    // which would load and write files in a test that never did so. The container is retired last,
    // once nothing in the background needs it.
    void TearDown() override {
        if (container) {
            if (built) waitForTask(container->notifier(modProfilesProvider).settingsManager().waitForPendingWrites());
            // The first load packs a backup of the store in the background.
            runUntil([this] { return backupsPacked(configFolder(), *container); }, std::chrono::seconds(5));
            retireDrained(std::move(container));
        }
        SettingsFolderTest::TearDown();
    }

    ModProfiles load() {
        built = true;
        return waitForTask(container->future(modProfilesProvider));
    }
    // The writes have to finish before the container goes, or the next load could find an older
    // store. The new container holds no state, so the next load() reads the files again.
    void restart() {
        waitForTask(container->notifier(modProfilesProvider).settingsManager().waitForPendingWrites());
        retireDrained(std::move(container));
        container = std::make_unique<ProviderContainer>();
    }

    QString storeFile() const { return configFolder() + QStringLiteral("/halyx_mod_profiles-v2.json"); }
    QString oldFile() const { return configFolder() + QStringLiteral("/halyx_mod_profiles.json"); }
    void writeOldFile(const std::string& text) { writeFile(QStringLiteral("config/halyx_mod_profiles.json"), QByteArray::fromStdString(text)); }
    Json storeOnDisk() const { return Json::parse(readAllBytes(storeFile()).toStdString()); }

    // The old writer's form: the object's JSON text, encoded as JSON `times` times in all.
    static std::string encoded(const Json& object, int times) {
        // dump() is the first encoding and each pass adds one more by storing the text as a JSON
        // string. With `times` 1 the file holds the plain object, with 3 a string within a string
        // around it.
        std::string text = object.dump();
        for (int level = 1; level < times; ++level) text = Json(text).dump();
        return text;
    }

    bool built = false;
    std::unique_ptr<ProviderContainer> container = std::make_unique<ProviderContainer>();
};

TEST_F(ModProfileStoreTest, ATripleEncodedOldFileBecomesTheStoreAndIsKeptAsBak) {
    writeOldFile(encoded(twoProfiles(), 3));
    const ModProfiles loaded = load();
    EXPECT_EQ(loaded, ModProfiles::fromJson(twoProfiles()));
    EXPECT_EQ(countLogLines(QStringLiteral("Migrating mod profiles to proper json.")), 1);
    EXPECT_FALSE(QFile::exists(oldFile()));
    EXPECT_TRUE(QFile::exists(oldFile() + QStringLiteral(".bak")));
    // Written before the old file was renamed: same order, ids, names, descriptions, sort
    // orders, variants and dates.
    EXPECT_EQ(ModProfiles::fromJson(storeOnDisk()), loaded);

    // The next start reads the store and never the .bak.
    restart();
    logLines.clear();
    EXPECT_EQ(load(), loaded);
    EXPECT_EQ(countLogLines(QStringLiteral("Migrating mod profiles")), 0);
}

// Only the triple form is taken over. With one or two encodings the store starts out empty, and
// the old file keeps its name and content, so its profiles aren't lost.
TEST_F(ModProfileStoreTest, AnOldFileEncodedOnceOrTwiceIsLeftInPlace) {
    for (const int times : {1, 2}) {
        SCOPED_TRACE(times);
        writeOldFile(encoded(twoProfiles(), times));
        logLines.clear();
        EXPECT_TRUE(load().modProfiles.isEmpty());
        EXPECT_EQ(countLogLines(QStringLiteral("Failed to migrate mod profiles to proper json.")), 1);
        EXPECT_TRUE(QFile::exists(oldFile()));
        EXPECT_FALSE(QFile::exists(oldFile() + QStringLiteral(".bak")));
        EXPECT_TRUE(ModProfiles::fromJson(storeOnDisk()).modProfiles.isEmpty());
        // Without a fresh container the second pass would get the list already loaded and never
        // look at its own old file.
        restart();
    }
}

// The old file reads well but has no profiles, so it isn't renamed to .bak. The store stays empty
// too, which is why the second start tries the migration again.
TEST_F(ModProfileStoreTest, AnEmptyOldListIsTriedAgainAtEveryStart) {
    Json empty = Json::object();
    empty["modProfiles"] = Json::array();
    writeOldFile(encoded(empty, 3));
    for (int start = 0; start < 2; ++start) {
        logLines.clear();
        EXPECT_TRUE(load().modProfiles.isEmpty());
        EXPECT_EQ(countLogLines(QStringLiteral("Migrating mod profiles to proper json.")), 1);
        EXPECT_EQ(countLogLines(QStringLiteral("Failed to migrate")), 0);
        EXPECT_TRUE(QFile::exists(oldFile()));
        EXPECT_TRUE(QFile::exists(storeFile()));
        restart();
    }
}

TEST_F(ModProfileStoreTest, AStoreWithProfilesNeverMigrates) {
    writeFile(QStringLiteral("config/halyx_mod_profiles-v2.json"), QByteArray::fromStdString(twoProfiles().dump(2)));
    // The old file gets only the second sample profile, so a migration by mistake would change the
    // loaded list and not just the log.
    Json other = twoProfiles();
    other["modProfiles"].erase(0);
    writeOldFile(encoded(other, 3));
    EXPECT_EQ(load(), ModProfiles::fromJson(twoProfiles()));
    EXPECT_EQ(countLogLines(QStringLiteral("Migrating mod profiles")), 0);
    EXPECT_TRUE(QFile::exists(oldFile()));
}

}  // namespace
