/*
 * Writes small mod folders to a temporary directory and checks what the ship scan and the source
 * parser take from them. The scan gives ship files, skin files and CSV rows as raw JSON, with
 * errors collected as text instead of stopping the run. The parser adds the variants and returns
 * either one payload, with the raw data compressed, or nothing for a folder that holds no ship
 * data.
 */
#include "ship_viewer/ship_source_parsing.h"

#include "compression/squeeze.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// A failed assertion ends this helper but not the calling test, which goes on without the file.
void writeShipsFixture(const QString& root, const QString& relative, const QByteArray& content) {
    const QString path = QDir(root).filePath(relative);
    ASSERT_TRUE(QDir().mkpath(QFileInfo(path).absolutePath()));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_EQ(file.write(content), content.size());
}

TEST(ShipSourceParsing, ReadsWhatTheGameReads) {
    QTemporaryDir dir;
    const QString root = dir.path();
    // The text holds what strict JSON refuses: a number ending in f, a comment and a trailing
    // comma. The null style is dropped from the result, not kept as null.
    writeShipsFixture(root, "data/hulls/buffalo.ship", R"({"hullId": "buffalo", "style": null, "engineSlots": [
        {"location": [-30, 5f]}], # the game's JSON allows comments
        })");
    // Neither this file nor the next is read or reported: one lies in a subfolder of the hulls
    // folder, the other has its extension in capitals.
    writeShipsFixture(root, "data/hulls/old/hidden.ship", R"({"hullId": "hidden"})");
    writeShipsFixture(root, "data/hulls/SHOUT.SHIP", R"({"hullId": "shout"})");
    writeShipsFixture(root, "data/hulls/nameless.ship", R"({"hullId": null})");
    writeShipsFixture(root, "data/hulls/broken.ship", R"({"hullId": )");
    writeShipsFixture(root, "data/hulls/skins/vic/deep/buffalo_vic.skin",
                      R"({"baseHullId": "buffalo", "skinHullId": "buffalo_vic", "tech": null})");
    // Kept by the scan although it lacks a skinHullId.
    writeShipsFixture(root, "data/hulls/skins/top.skin", R"({"baseHullId": "buffalo"})");
    // The header is trimmed and put in lower case, the comment row is left out, and 5 with spaces
    // around it becomes a number. The row of Short ends early, so its missing fleet points are
    // null.
    writeShipsFixture(
        root, "data/hulls/ship_data.csv",
        "name,id,Fleet Pts ,hints\n#comment row\nBuffalo,buffalo, 5 ,\"CIVILIAN, CARRIER\"\nShort,short\n");

    ParseRecorder recorder(root);
    const ShipScanResult scan = scanShipsFolder(root, "Vanilla", recorder);
    ASSERT_EQ(scan.shipFiles.size(), 1u) << scan.shipFiles.dump();
    const Json& buffalo = scan.shipFiles["buffalo.ship"];
    EXPECT_FALSE(buffalo.contains("style"));
    EXPECT_EQ(buffalo["_dataFile"], toStd(QDir(root).filePath("data/hulls/buffalo.ship")));
    // Skins are searched in subfolders too, and their keys are paths from the skins folder.
    EXPECT_TRUE(scan.skinFiles.contains("vic/deep/buffalo_vic.skin"));
    EXPECT_TRUE(scan.skinFiles.contains("top.skin"));
    EXPECT_FALSE(scan.skinFiles["vic/deep/buffalo_vic.skin"].contains("tech"));
    ASSERT_EQ(scan.rows.size(), 2);
    EXPECT_EQ(scan.rows[0]["fleet pts"], 5);
    EXPECT_EQ(scan.rows[0]["hints"], "CIVILIAN, CARRIER");
    EXPECT_TRUE(scan.rows[1]["fleet pts"].is_null());
    EXPECT_EQ(scan.csvFilePath, QDir(root).filePath("data/hulls/ship_data.csv"));
    ASSERT_EQ(scan.errors.size(), 2) << scan.errors.join('\n').toStdString();
    EXPECT_TRUE(scan.errors[0].startsWith("[Vanilla] Failed to parse .ship file ")) << scan.errors[0].toStdString();
    EXPECT_EQ(scan.errors[1],
              "[Vanilla] .ship file " + QDir(root).filePath("data/hulls/nameless.ship") + " missing \"hullId\"");
    EXPECT_TRUE(scan.infos.isEmpty());
    EXPECT_TRUE(recorder.build().has_value());
}

TEST(ShipSourceParsing, VariantsAndModuleMaps) {
    QTemporaryDir dir;
    const QString root = dir.path();
    // The list gives four modules: one from each of the first two objects, none from the text odd,
    // and two from the last object.
    writeShipsFixture(root, "data/variants/modules/nex_silverlight_Ascendant.variant",
                      R"({"variantId": "nex_silverlight_Ascendant", "hullId": "nex_silverlight",
                          "modules": [{"WS0023": "shard_left_Attack"}, {"WS0024": "shard_right_Attack"}, "odd",
                                      {"WS0025": "shard_left_Attack", "WS0026": "shard_left_Attack2"}]})");
    // Its empty modules keep this variant out of the module variants, though its hull id is still
    // recorded.
    writeShipsFixture(root, "data/variants/plain.variant",
                      R"({"variantId": "plain", "hullId": "buffalo", "modules": {}})");
    writeShipsFixture(root, "data/variants/noid.variant", R"({"hullId": "buffalo"})");
    writeShipsFixture(root, "data/variants/wrong.variant", R"({"variantId": 5, "hullId": "buffalo"})");

    ParseRecorder recorder(root);
    ParseMessages messages;
    QStringList variantErrors;
    const auto payload = parseShipsSource(root, "nex-1.0", "Nexerelin", recorder, messages, variantErrors);
    ASSERT_TRUE(payload.has_value());
    EXPECT_EQ(payload->sourceKey, "nex-1.0");
    EXPECT_FALSE(payload->csvFilePath.has_value());
    EXPECT_EQ(payload->hullIdMap,
              (QMap<QString, QString>{{"nex_silverlight_Ascendant", "nex_silverlight"}, {"plain", "buffalo"}}));
    ASSERT_EQ(payload->moduleVariants.size(), 1);
    EXPECT_EQ(payload->moduleVariants.first().modules->size(), 4);
    EXPECT_EQ(payload->moduleVariants.first().modules->value("WS0026"), "shard_left_Attack2");
    const ShipsRawData raw = decodeShipsRawData(unsqueeze(payload->rawData));
    // A source with variants alone still gives a payload, whose raw ship data is empty.
    EXPECT_TRUE(raw.rows.isEmpty());
    EXPECT_TRUE(raw.shipFiles.empty());
    ASSERT_EQ(variantErrors.size(), 1);
    EXPECT_TRUE(variantErrors[0].startsWith("[Nexerelin] Failed to parse .variant file "))
        << variantErrors[0].toStdString();
    EXPECT_EQ(messages.infos.size(), 1);
    EXPECT_TRUE(messages.infos[0].startsWith("[Nexerelin] Ship CSV file not found at File: '"));

    QTemporaryDir empty;
    ParseRecorder emptyRecorder(empty.path());
    EXPECT_FALSE(parseShipsSource(empty.path(), "m-1", "Empty", emptyRecorder, messages, variantErrors).has_value());
}

}  // namespace
