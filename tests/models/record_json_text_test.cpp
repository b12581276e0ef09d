/*
 * Pins the exact JSON text and printed text of stored records by setting them against literals.
 * The helpers build the samples from the inside out: a checker goes into a variant, and a variant
 * into a mod, so a change to an inner record shows in several rows at once. The test itself only
 * assembles the table, and expectRecordTexts receives all rows in one call. A deliberate change to
 * a written form has to be made in each literal that contains it.
 */
#include "models/enabled_mods.h"
#include "models/halyx_download_progress.h"
#include "models/mod.h"
#include "models/mod_variant.h"

#include "support/record_text_check.h"

#include <gtest/gtest.h>

namespace {

// Sets only id, name and version, so the other ModInfo fields show their defaults in the expected
// texts: null, false or an empty list. The folders are fixed, which leaves the checker and the
// flag as the only differences between variants.
ModVariant jsonTextVariant(std::optional<VersionCheckerInfo> checker, bool inPlace) {
    ModInfo info;
    info.id = QStringLiteral("m");
    info.name = QStringLiteral("M");
    info.version = Version::parse(QStringLiteral("1.2"));
    // The values go in by position; inPlace is the one that is written as hasNonBrickedModInfo.
    return ModVariant{info, std::move(checker), QStringLiteral("/mods/M"), inPlace, QStringLiteral("/game/core")};
}

VersionCheckerInfo jsonTextChecker() {
    VersionCheckerInfo checker;
    checker.modName = QStringLiteral("M");
    checker.modThreadId = QStringLiteral("123");
    // One part of each kind: a number, a text and null. The JSON keeps the kinds apart as 1, "2"
    // and null, while the printed form joins them to 1.2 and leaves the null part out.
    checker.modVersion = VersionObject{Json(1), Json("2"), Json(nullptr)};
    return checker;
}

// Each stored record's JSON text, key by key, and its printed form, so that a changed name,
// order, null or text form shows.
TEST(RecordJsonTextTest, StoredRecordsKeepTheirWrittenAndPrintedForms) {
    const HalyxDownloadProgress progress{5, 10, true, QStringLiteral("Extracting")};
    // The two variants differ in both checker and flag, so together they show the null and the
    // nested checker as well as false and true.
    const ModVariant unchecked = jsonTextVariant(std::nullopt, false);
    const ModVariant checked = jsonTextVariant(jsonTextChecker(), true);
    const Mod mod(QStringLiteral("m"), true, {jsonTextVariant(std::nullopt, true)});
    // A row is a label, the JSON, the printed text, then the expected form of each in the same
    // order. Some details are easy to break: enabled mods stay in the given order b, a instead of
    // being sorted; modTypes is printed but not part of the JSON; a version inside modInfo is one
    // text, while a version on its own is written as raw and parts. In 1.2.3-RC1 the RC1 survives
    // only in raw, and build stays null.
    expectRecordTexts(
        {
            {"download progress", toJson(progress), QString(),
             R"({"bytesReceived":5,"bytesTotal":10,"isIndeterminate":true,"customStatus":"Extracting"})", ""},
            {"download progress without status", toJson(HalyxDownloadProgress{}), QString(),
             R"({"bytesReceived":0,"bytesTotal":0,"isIndeterminate":false,"customStatus":null})", ""},
            {"enabled mods", toJson(EnabledMods{{QStringLiteral("b"), QStringLiteral("a")}}), QString(),
             R"({"enabledMods":["b","a"]})", ""},
            {"variant without checker", toJson(unchecked), unchecked.toString(),
             R"({"modInfo":{"id":"m","name":"M","version":"1.2","description":null,"gameVersion":null,"author":null,"dependencies":[],"originalGameVersion":null,"isUtility":false,"isTotalConversion":false,"sortString":null},"versionCheckerInfo":null,"modFolder":"/mods/M","hasNonBrickedModInfo":false,"gameCoreFolder":"/game/core"})",
             R"(ModVariant(modInfo: ModInfo(id: m, name: M, version: 1.2, description: null, gameVersion: null, author: null, dependencies: [], originalGameVersion: null, isUtility: false, isTotalConversion: false, sortString: null, modTypes: []), versionCheckerInfo: null, modFolder: /mods/M, hasNonBrickedModInfo: false, gameCoreFolder: /game/core))"},
            {"variant with checker", toJson(checked), checked.toString(),
             R"({"modInfo":{"id":"m","name":"M","version":"1.2","description":null,"gameVersion":null,"author":null,"dependencies":[],"originalGameVersion":null,"isUtility":false,"isTotalConversion":false,"sortString":null},"versionCheckerInfo":{"modName":"M","masterVersionFile":null,"modNexusId":null,"modThreadId":"123","modVersion":{"major":1,"minor":"2","patch":null},"directDownloadURL":null,"changelogURL":null},"modFolder":"/mods/M","hasNonBrickedModInfo":true,"gameCoreFolder":"/game/core"})",
             R"(ModVariant(modInfo: ModInfo(id: m, name: M, version: 1.2, description: null, gameVersion: null, author: null, dependencies: [], originalGameVersion: null, isUtility: false, isTotalConversion: false, sortString: null, modTypes: []), versionCheckerInfo: VersionCheckerInfo(modName: M, masterVersionFile: null, modNexusId: null, modThreadId: 123, modVersion: 1.2, directDownloadURL: null, changelogURL: null), modFolder: /mods/M, hasNonBrickedModInfo: true, gameCoreFolder: /game/core))"},
            {"mod",
             toJson(mod), mod.toString(), R"({"id":"m","isEnabledInGame":true,"modVariants":[{"modInfo":{"id":"m","name":"M","version":"1.2","description":null,"gameVersion":null,"author":null,"dependencies":[],"originalGameVersion":null,"isUtility":false,"isTotalConversion":false,"sortString":null},"versionCheckerInfo":null,"modFolder":"/mods/M","hasNonBrickedModInfo":true,"gameCoreFolder":"/game/core"}]})", R"(Mod(id: m, isEnabledInGame: true, modVariants: [ModVariant(modInfo: ModInfo(id: m, name: M, version: 1.2, description: null, gameVersion: null, author: null, dependencies: [], originalGameVersion: null, isUtility: false, isTotalConversion: false, sortString: null, modTypes: []), versionCheckerInfo: null, modFolder: /mods/M, hasNonBrickedModInfo: true, gameCoreFolder: /game/core)]))"},
            {"version", toJson(Version::parse(QStringLiteral("1.2.3-RC1"), false)), QString(),
             R"({"raw":"1.2.3-RC1","major":"1","minor":"2","patch":"3","build":null})", ""},
            {"default version", toJson(Version()), QString(),
             R"({"raw":null,"major":"0","minor":"0","patch":"0","build":null})", ""},
            {"mod without variants", toJson(Mod()), Mod().toString(),
             R"({"id":"","isEnabledInGame":false,"modVariants":[]})",
             R"(Mod(id: , isEnabledInGame: false, modVariants: []))"},
        });
}

}  // namespace
