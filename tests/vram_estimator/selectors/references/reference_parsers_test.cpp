/*
 * Checks how the parsers find the image paths that a mod's files refer to, and which file named
 * each path. A test fills the fixture's file list, then collect looks a parser up by its id and
 * runs it over the whole list, so files added earlier are still seen by later parsers unless the
 * list is cleared. The answer is a map from paths to their sources, compared in order in most
 * places. Other tests call the helpers for GraphicsLib tables, class files, jars and Java sources
 * directly, as well as the two steps that add animation frames and phase glows to paths already
 * referenced. The fixture's log shows which inputs were given up.
 */
#include "vram_estimator/selectors/references/reference_parsers.h"

#include "support/test_support.h"
#include "vram_estimator/selectors/references/graphics_lib_references.h"

#include <QProcess>

#include <gtest/gtest.h>

namespace {

// The folder is made up and nothing lies there; the parsers are given their files as a list.
VramCheckerMod parsersMod(const QString& id = QStringLiteral("test_mod")) {
    ModInfo info;
    info.id = id;
    return {info, QStringLiteral("/mods/") + id};
}

// A reference whose ending is not an image's may mean any of these files, so the path is expected
// as written and then with each ending. The order matters, as the results are compared as lists.
QStringList withImageExtensions(const QString& path) {
    return {path,
            path + QStringLiteral(".png"),
            path + QStringLiteral(".jpg"),
            path + QStringLiteral(".jpeg"),
            path + QStringLiteral(".gif"),
            path + QStringLiteral(".webp")};
}

QStringList sortedSources(const ReferenceMap& map, const QString& path) {
    QStringList sources(map.sourcesOf(path).begin(), map.sourcesOf(path).end());
    std::sort(sources.begin(), sources.end());
    return sources;
}

// A class file: magic, version, the constant-pool count and the entries as given.
QByteArray classFile(int poolCount, const QByteArray& entries) {
    // After the magic come minor version 0 and major version 0x34. The pool count that follows is
    // one more than the slots in use, because the pool is numbered from 1: a single text constant
    // needs a count of 2.
    QByteArray bytes = QByteArray::fromHex("CAFEBABE00000034");
    bytes.append(char(poolCount >> 8));
    bytes.append(char(poolCount & 0xFF));
    return bytes + entries;
}

QByteArray utf8Constant(const QByteArray& text) {
    // Tag 1 marks a text constant; a two-byte big-endian length and the bytes follow. The length
    // counts bytes, not characters, so the text must be passed in its encoded form.
    QByteArray entry(1, '\1');
    entry.append(char(text.size() >> 8));
    entry.append(char(text.size() & 0xFF));
    return entry + text;
}

class ReferenceParsersTest : public TempFolderTest {
protected:
    // The file is written below "mod/" in the temp folder, but the relative path in the list
    // leaves that part out, and it is the relative path that the tests expect as the source.
    VramModFile modFile(const QString& relative, const QByteArray& content = {}) {
        files.append({writeFile(QStringLiteral("mod/") + relative, content), relative});
        return files.last();
    }
    ReferenceMap collect(const char* parserId) {
        // The id must belong to a known parser, as the result of the lookup is dereferenced at
        // once.
        return findReferenceParser(QString::fromLatin1(parserId))->collect(parsersMod(), files, context);
    }
    // Zips the folder below the temp folder into a jar with the real 7-Zip.
    QString zipJar(const QString& folder, const QString& jar) {
        QProcess zip;
        zip.setWorkingDirectory(path(folder));
        // Adding "." from inside the folder keeps the folder's own name out of the entries. The
        // test needs 7zz on the program path.
        zip.start(QStringLiteral("7zz"), {QStringLiteral("a"), QStringLiteral("-tzip"), QStringLiteral("-bd"),
                                          path(jar), QStringLiteral(".")});
        EXPECT_TRUE(zip.waitForFinished(60000));
        EXPECT_EQ(zip.exitCode(), 0) << zip.readAllStandardError().toStdString();
        return path(jar);
    }

    QList<VramModFile> files;
    QStringList log;
    // The lambda appends to the fixture's log, so a test can check both what was logged and that
    // nothing was.
    VramSelectorContext context{.verboseOut = [this](const QString& line) { log.append(line); }};
};

TEST_F(ReferenceParsersTest, ReadsShipsAndTheirTable) {
    // The name has no ending, so all six candidates are expected, and in lower case. The comment
    // inside the JSON must not stop the parser.
    modFile(QStringLiteral("data/hulls/frigate.ship"), R"({"spriteName": "graphics/ships/Frigate", # a comment
        "hullId": "frigate"})");
    modFile(QStringLiteral("data/hulls/broken.ship"), R"({"spriteName": )");
    // The row "short" has no third field and the 5 is a number; both are passed over without a log
    // line.
    modFile(QStringLiteral("data/hulls/ship_data.csv"),
            "name,id,sprite name\r\nA,a,graphics/ships/a.png\r\nshort\r\nB,b,5\r\n");
    modFile(QStringLiteral("data/hulls/skins/x.ship"), R"({"spriteName": "graphics/ships/skin.png"})");
    const ReferenceMap map = collect("ships");
    const QStringList fromTable{QStringLiteral("graphics/ships/a.png"), QStringLiteral("graphics/ships/skin.png")};
    EXPECT_EQ(map.paths(), withImageExtensions(QStringLiteral("graphics/ships/frigate")) + fromTable);
    EXPECT_EQ(sortedSources(map, QStringLiteral("graphics/ships/frigate.webp")),
              QStringList{QStringLiteral("data/hulls/frigate.ship")});
    EXPECT_EQ(sortedSources(map, QStringLiteral("graphics/ships/a.png")),
              QStringList{QStringLiteral("data/hulls/ship_data.csv")});
    // Just the broken ship is logged; the odd rows of the table are not.
    ASSERT_EQ(log.size(), 1);
    EXPECT_TRUE(log.first().startsWith(QStringLiteral("[ShipReferences] Failed to parse ") +
                                       path(QStringLiteral("mod/data/hulls/broken.ship")) + QStringLiteral(": ")));

    files.clear();
    // Without a "sprite name" column the table gives nothing, even though another column holds an
    // image path.
    modFile(QStringLiteral("data/hulls/ship_data.csv"), "name,id\nA,graphics/ships/a.png\n");
    EXPECT_TRUE(collect("ships").isEmpty());
}

TEST_F(ReferenceParsersTest, ReadsWeaponsFactionsPortraitsAndSettings) {
    // Values are taken at any depth, but not the key that looks like a path, the class name or the
    // number 12. "GLOW_a" comes back in lower case and with the candidate endings.
    modFile(QStringLiteral("data/weapons/gun.wpn"),
            R"({"specClass": "projectile", "everyFrameEffect": "com.example.FxPlugin",
        "turretSprite": "graphics/weapons/gun.png", "glow": {"frames": ["graphics/fx/GLOW_a", 12]}, "graphics/weapons/key.png": 1})");
    modFile(QStringLiteral("data/weapons/shot.proj"), R"({"sprite": "graphics/missiles/shot.png", "sound": "fire"})");
    modFile(QStringLiteral("data/weapons/weapon_data.csv"),
            "name,id,hardpoint sprite,turret sprite\nG,g,graphics/weapons/g_hp.png,graphics/weapons/g_t.png\n");
    const ReferenceMap weapons = collect("weapons");
    // The turret sprite is expected before the hardpoint sprite, the reverse of their columns in
    // the table.
    const QStringList afterGlow{QStringLiteral("graphics/missiles/shot.png"),
                                QStringLiteral("graphics/weapons/g_t.png"),
                                QStringLiteral("graphics/weapons/g_hp.png")};
    EXPECT_EQ(weapons.paths(), QStringList({QStringLiteral("graphics/weapons/gun.png")}) +
                                   withImageExtensions(QStringLiteral("graphics/fx/glow_a")) + afterGlow);

    // The numeric crest is ignored, and portraits are found in every group, with or without an
    // ending.
    modFile(QStringLiteral("data/world/factions/pirates.faction"), R"({"logo": "graphics/factions/logo.png", "crest": 3,
        "portraits": {"standard_male": ["graphics/portraits/a.png"], "standard_female": ["graphics/portraits/b"]}})");
    const ReferenceMap factions = collect("factions");
    EXPECT_EQ(factions.paths(),
              QStringList({QStringLiteral("graphics/factions/logo.png"), QStringLiteral("graphics/portraits/a.png")}) +
                  withImageExtensions(QStringLiteral("graphics/portraits/b")));

    // The first row is the header, so the path in it is no reference.
    modFile(QStringLiteral("data/characters/portraits/portraits.csv"),
            "graphics/header/not.png,x\ngraphics/portraits/c.png,plain\n");
    EXPECT_EQ(collect("portraits").paths(), QStringList{QStringLiteral("graphics/portraits/c.png")});

    // This parser stays below the "graphics" key: "other" is left out, while "plain" counts
    // although it has no slash and no ending.
    modFile(QStringLiteral("data/config/settings.json"),
            R"({"graphics": {"ui": {"icon": "graphics/ui/icon.png"}, "name": "plain"},
        "other": "graphics/ui/ignored.png"})");
    EXPECT_EQ(collect("settings-graphics").paths(),
              QStringList({QStringLiteral("graphics/ui/icon.png")}) + withImageExtensions(QStringLiteral("plain")));
    modFile(QStringLiteral("data/config/custom.json"),
            R"({"a": ["graphics/ui/custom.png", "sounds/x.ogg", "nothing"]})");
    // settings.json, written earlier, is read again here, now as a whole: "other" is found this
    // time. The bare words "plain" and "nothing" and the sound file are not taken by this parser.
    EXPECT_EQ(collect("data-config-json").paths(),
              (QStringList{QStringLiteral("graphics/ui/icon.png"), QStringLiteral("graphics/ui/ignored.png"),
                           QStringLiteral("graphics/ui/custom.png")}));
    EXPECT_TRUE(log.isEmpty()) << log.join(QLatin1Char('\n')).toStdString();
}

TEST_F(ReferenceParsersTest, ReadsDataCsvButLeavesTheGraphicsLibTableToItsParser) {
    modFile(QStringLiteral("data/campaign/stars.csv"), "id,icon\nstar,graphics/planets/star.png\nn,12\n");
    // The columns id, type, map and path make this a GraphicsLib table, so data-csv leaves it out,
    // like the second one below.
    modFile(QStringLiteral("data/config/maps.csv"),
            "id,type,map,path\nfrigate,ship,normal,graphics/ships/frigate_n.png\nx,ship,weird,a.png\n");
    modFile(QStringLiteral("data/config/maps_too.csv"),
            "id,type,map,path\nother,ship,surface,graphics/ships/other_s.png\n");
    EXPECT_EQ(collect("data-csv").paths(), QStringList{QStringLiteral("graphics/planets/star.png")});

    const QList<GraphicsLibInfo> entries = GraphicsLibReferences::parse(files, context.verboseOut);
    // The first table found is the one used: the entry of maps_too.csv is missing. The row with
    // the unknown map type "weird" is dropped without a log line.
    EXPECT_EQ(entries, (QList<GraphicsLibInfo>{{QStringLiteral("frigate"), MapType::Normal,
                                                QStringLiteral("graphics/ships/frigate_n.png")}}));
    // The graphicslib parser gets the parsed entries through the context, so they have to be set
    // before collect is called.
    context.graphicsLibEntries = entries;
    const ReferenceMap maps = collect("graphicslib");
    EXPECT_EQ(maps.paths(), QStringList{QStringLiteral("graphics/ships/frigate_n.png")});
    EXPECT_EQ(sortedSources(maps, QStringLiteral("graphics/ships/frigate_n.png")),
              QStringList{QStringLiteral("data/config/maps.csv")});
    EXPECT_EQ(GraphicsLibReferences::mapTypeFor(parsersMod(),
                                                {QString(), QStringLiteral("graphics/ships/frigate_n.png")}, entries),
              MapType::Normal);
    // The path is compared with its case, so Frigate_n.png does not match the entry frigate_n.png.
    EXPECT_EQ(GraphicsLibReferences::mapTypeFor(parsersMod(),
                                                {QString(), QStringLiteral("graphics/ships/Frigate_n.png")}, entries),
              std::nullopt);

    files.clear();
    // The id 12 is read as a number and refused as not being text; the second row ends before the
    // path column.
    modFile(QStringLiteral("data/config/bad.csv"),
            "id,type,map,path\n12,ship,normal,graphics/x.png\nshort,ship,normal\n");
    EXPECT_TRUE(GraphicsLibReferences::parse(files, context.verboseOut).isEmpty());
    // The log was never cleared, so this also shows that the earlier tables left no line in it.
    EXPECT_EQ(log, (QStringList{QStringLiteral("[12, ship, normal, graphics/x.png] - Expected text"),
                                QStringLiteral("[short, ship, normal] - Row too short")}));
}

TEST_F(ReferenceParsersTest, FindsTheGraphicsLibTableByItsFirstLineOnly) {
    // The names on a later line do not make a table; a first line longer than a read block
    // still does; a table that cannot be read is logged and passed over.
    modFile(QStringLiteral("data/a_later.csv"), "name,value\nid,type,map,path\nx,ship,normal,graphics/a.png\n");
    // The path is the fifth column here, and the row leaves the fourth empty, so the columns must
    // be found by their names and not by position.
    modFile(QStringLiteral("data/b_long.csv"),
            "id,type,map," + QByteArray(5000, 'c') + ",path\nlong,ship,material,,graphics/b.png\n");
    // Put first so that the missing file is met before the search reaches the real table and ends.
    files.prepend({path(QStringLiteral("mod/data/0_gone.csv")), QStringLiteral("data/0_gone.csv")});
    const QList<GraphicsLibInfo> entries = GraphicsLibReferences::parse(files, context.verboseOut);
    EXPECT_EQ(entries,
              (QList<GraphicsLibInfo>{{QStringLiteral("long"), MapType::Material, QStringLiteral("graphics/b.png")}}));
    ASSERT_EQ(log.size(), 1);
    EXPECT_TRUE(log.first().startsWith(QStringLiteral("Unable to read ") + path(QStringLiteral("mod/data/0_gone.csv")) +
                                       QStringLiteral(": Cannot open file: ")))
        << log.first().toStdString();
}

TEST_F(ReferenceParsersTest, TakesGraphicsLibsCacheAsNormalMapsByThePathInsideItsFolder) {
    const VramCheckerMod graphicsLib = parsersMod(QStringLiteral("shaderLib"));
    // Below a "cache" folder of the machine, GraphicsLib's own sprites are no maps.
    const VramModFile cached{QStringLiteral("/home/cache/mods/GraphicsLib/cache/ship_n.png"),
                             QStringLiteral("cache/ship_n.png")};
    const VramModFile sprite{QStringLiteral("/home/cache/mods/GraphicsLib/graphics/fx/light.png"),
                             QStringLiteral("graphics/fx/light.png")};
    // Both files lie below /home/cache, so looking for "cache" in the full path would take the
    // sprite for a map as well. The relative path tells them apart.
    EXPECT_EQ(GraphicsLibReferences::mapTypeFor(graphicsLib, cached, {}), MapType::Normal);
    EXPECT_EQ(GraphicsLibReferences::mapTypeFor(graphicsLib, sprite, {}), std::nullopt);
    // The rule goes with the mod id shaderLib: the same file in another mod is no map.
    EXPECT_EQ(GraphicsLibReferences::mapTypeFor(parsersMod(), cached, {}), std::nullopt);
    const ReferenceMap references =
        GraphicsLibReferences::referencedPathsWithSources(graphicsLib, {cached, sprite}, {});
    EXPECT_EQ(references.paths(), QStringList{QStringLiteral("cache/ship_n.png")});
}

TEST_F(ReferenceParsersTest, ExtractsTextConstantsFromClassFilesByteByByte) {
    // Tag 5 and eight bytes of value. The entries fill 2 + 1 + 1 + 1 = 5 slots, hence the count of
    // 6 below. If the Long were counted as one slot, the walk would expect another entry after the
    // path.
    const QByteArray longConstant = QByteArray::fromHex("050000000000000001");
    const QByteArray classRef = QByteArray::fromHex("070002");
    // A method handle has three bytes after its tag, unlike the two of a class reference; a wrong
    // size would put the walk out of step before it reaches the path.
    const QByteArray methodHandle = QByteArray::fromHex("0F010002");
    // A Long takes two pool entries: the count covers it, the path after it is still found.
    const QByteArray withLong =
        classFile(6, longConstant + classRef + methodHandle + utf8Constant("graphics/ships/wolf.png"));
    EXPECT_EQ(classFileStrings(withLong), QStringList{QStringLiteral("graphics/ships/wolf.png")});

    // Modified UTF-8 never holds a raw zero byte, so this constant is dropped, but its length is
    // still used to reach the next one. The explicit 16 keeps the zero in the array.
    const QByteArray zeroByte = utf8Constant(QByteArray("graphics/a\0b.png", 16));
    // C0 80 is how modified UTF-8 writes the character zero, so this one is valid.
    const QByteArray overlong = utf8Constant(QByteArray::fromHex("C080") + "x");
    const QByteArray threeByte = utf8Constant(QByteArray::fromHex("E4B8AD"));
    EXPECT_EQ(classFileStrings(classFile(4, zeroByte + overlong + threeByte)),
              (QStringList{QString(QChar(0)) + QLatin1Char('x'), QStringLiteral("中")}));
    // An unknown tag, a cut text or a bad magic end the walk with what it found.
    EXPECT_EQ(classFileStrings(classFile(4, utf8Constant("a") + QByteArray(1, '\x63') + utf8Constant("b"))),
              QStringList{QStringLiteral("a")});
    // The constant announces six bytes, but left(5) keeps the tag, the length and just "ab".
    EXPECT_EQ(classFileStrings(classFile(3, utf8Constant("a") + utf8Constant("abcdef").left(5))),
              QStringList{QStringLiteral("a")});
    // The last byte of the magic is BF in place of BE. The line below has the right magic but
    // neither version nor pool count.
    EXPECT_TRUE(classFileStrings(QByteArray::fromHex("CAFEBABF00000034000301000161")).isEmpty());
    EXPECT_TRUE(classFileStrings(QByteArray::fromHex("CAFEBABE")).isEmpty());
    // A lead byte without all its following bytes is no text: C3 needs one more, and E4 B8 in the
    // next line lacks its third.
    EXPECT_EQ(decodeJavaModifiedUtf8(QByteArray::fromHex("C3")), std::nullopt);
    EXPECT_EQ(decodeJavaModifiedUtf8(QByteArray::fromHex("E4B8")), std::nullopt);
    // FF cannot start a character, yet it is not refused: it is taken as the character of the same
    // number, and decoding goes on.
    EXPECT_EQ(decodeJavaModifiedUtf8(QByteArray::fromHex("FF41")), QString(QChar(0xFF)) + QLatin1Char('A'));
}

TEST_F(ReferenceParsersTest, FindsPathsAndFolderPrefixesInJars) {
    modFile(QStringLiteral("graphics/ships/a.png"));
    modFile(QStringLiteral("graphics/ships/sub/b.png"));
    modFile(QStringLiteral("graphics/weapons/c.png"));
    // A text that ends in a slash stands for a folder and brings in the mod's images below it,
    // subfolders included. The sound path stays a candidate with all the endings, while the class
    // name com/example/Plugin gives nothing.
    writeFile(QStringLiteral("classes/com/example/Plugin.class"),
              classFile(4, utf8Constant("graphics/ships/") + utf8Constant("sounds/fx/boom.ogg") +
                               utf8Constant("com/example/Plugin")));
    // The ending .CLASS counts as well, whereas the path in readme.txt must not turn up, as it is
    // no class file.
    writeFile(QStringLiteral("classes/com/example/Other.CLASS"), classFile(2, utf8Constant("graphics/weapons/c")));
    writeFile(QStringLiteral("classes/readme.txt"), "graphics/weapons/never.png");
    const QString jar = zipJar(QStringLiteral("classes"), QStringLiteral("mod/jars/mod.jar"));
    // 7-Zip wrote the jar itself, so it is added to the list by hand and not through modFile.
    files.append({jar, QStringLiteral("jars/mod.jar")});
    modFile(QStringLiteral("jars/broken.jar"), "PK not really a zip");

    const ReferenceMap map = collect("jar-strings");
    QStringList found = map.paths();
    // The order follows the entries in the jar, which 7-Zip decides, so both lists are sorted
    // before they are compared.
    std::sort(found.begin(), found.end());
    QStringList expected =
        QStringList{QStringLiteral("graphics/ships/a.png"), QStringLiteral("graphics/ships/sub/b.png")} +
        withImageExtensions(QStringLiteral("sounds/fx/boom.ogg")) +
        withImageExtensions(QStringLiteral("graphics/weapons/c"));
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(found, expected);
    EXPECT_EQ(sortedSources(map, QStringLiteral("graphics/ships/a.png")), QStringList{QStringLiteral("jars/mod.jar")});
    // A corrupt jar ends quietly.
    EXPECT_TRUE(log.isEmpty()) << log.join(QLatin1Char('\n')).toStdString();
}

TEST_F(ReferenceParsersTest, StopsAJarThatInflatesPastItsLimits) {
    writeFile(QStringLiteral("bomb/A.class"), classFile(2, utf8Constant("graphics/ships/a.png")));
    // The zeros after the pool make the class 700 KiB long when inflated but almost nothing in the
    // jar. B and C together pass 1 MiB, while either alone does not.
    writeFile(QStringLiteral("bomb/B.class"),
              classFile(2, utf8Constant("graphics/ships/b.png")) + QByteArray(700 << 10, '\0'));
    writeFile(QStringLiteral("bomb/C.class"),
              classFile(2, utf8Constant("graphics/ships/c.png")) + QByteArray(700 << 10, '\0'));
    // 17 MiB is just above the limit of 16777216 bytes for one class.
    writeFile(QStringLiteral("bomb/Huge.class"), QByteArray(17 << 20, '\0'));
    // Comes after the huge class, to show that the scan goes on once that one is skipped.
    writeFile(QStringLiteral("bomb/Z.class"), classFile(2, utf8Constant("graphics/ships/z.png")));
    const QString jar = zipJar(QStringLiteral("bomb"), QStringLiteral("bomb.jar"));
    QFile file(jar);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    // The jar itself is below 1 MiB, so the limits tested here must act on the inflated size and
    // not on the size of the file.
    EXPECT_LT(bytes.size(), 1 << 20);

    QStringList lines;
    const auto logLine = [&](const QString& line) { lines.append(line); };
    // The huge class is skipped, the others read.
    EXPECT_EQ(scanJarBytes(bytes, {}, logLine),
              (QStringList{QStringLiteral("graphics/ships/a.png"), QStringLiteral("graphics/ships/b.png"),
                           QStringLiteral("graphics/ships/c.png"), QStringLiteral("graphics/ships/z.png")}));
    ASSERT_EQ(lines.size(), 1);
    EXPECT_TRUE(lines.first().startsWith(QStringLiteral("class Huge.class larger than 16777216 bytes")))
        << lines.first().toStdString();
    // Past the whole jar's allowance the scan stops with what it found.
    lines.clear();
    // With 1048576 bytes in all, A and B fit with about 716800. C would bring the sum to about
    // 1433600, so it is not read, and neither is anything after it.
    EXPECT_EQ(scanJarBytes(bytes, {}, logLine, {.maxInflatedBytes = 1 << 20}),
              (QStringList{QStringLiteral("graphics/ships/a.png"), QStringLiteral("graphics/ships/b.png")}));
    EXPECT_EQ(lines, QStringList{QStringLiteral("more than 1048576 bytes inflated")});
}

TEST_F(ReferenceParsersTest, ReadsJavaLiteralsOutsideComments) {
    // The line break after a line comment stays, a block comment leaves nothing in its place, and
    // slashes inside a literal are no comment. A block comment that is never closed runs to the
    // end.
    EXPECT_EQ(stripJavaComments(QStringLiteral("a // \"x\"\nb /* \"y\" */ c \"// kept\" /* open")),
              QStringLiteral("a \nb  c \"// kept\" "));
    EXPECT_EQ(javaStringLiterals(QStringLiteral(R"(s = "a\"b\\c\n\u0041\'"; t = ""; u = "graphics/x";)")),
              (QStringList{QStringLiteral("a\"b\\c\nu0041'"), QStringLiteral("graphics/x")}));
    // Literals joined with + are not put together: "graphics/fx/glow" is expected with every
    // ending, and ".png" alone gives nothing. The folder literal brings in the mod's image below
    // it.
    modFile(QStringLiteral("src/Fx.java"), R"(
        // String old = "graphics/fx/old.png";
        /* "graphics/fx/older.png" */
        String glow = "graphics/fx/glow" + ".png";
        String folder = "graphics/ships/";
        String plain = "com.example.Thing";)");
    modFile(QStringLiteral("graphics/ships/a.png"));
    const ReferenceMap map = collect("java-sources");
    EXPECT_EQ(map.paths(), withImageExtensions(QStringLiteral("graphics/fx/glow")) +
                               QStringList{QStringLiteral("graphics/ships/a.png")});
    EXPECT_EQ(sortedSources(map, QStringLiteral("graphics/ships/a.png")), QStringList{QStringLiteral("src/fx.java")});
}

TEST_F(ReferenceParsersTest, ExpandsFramesAndPhaseGlowsInTheReferencedImagesFolder) {
    for (int frame = 0; frame < 8; ++frame)
        modFile(QStringLiteral("graphics/weapons/gun_%1.png").arg(frame, 2, 10, QLatin1Char('0')));
    // Has the name of a frame but lies in another folder, so it must not join the series.
    modFile(QStringLiteral("graphics/other/gun_01.png"));
    // Each name tries one rule: ship10 has more digits than ship1, "12" is a number without a
    // name, and "ship" and "beam" have no number. aXb3 would join the a.b series if the dot were
    // taken as a wildcard of a pattern.
    for (const char* name :
         {"wolf.png", "wolf_glow.png", "wolf_glow1.png", "wolf_glow_old.png", "ship1.png", "ship2.png", "ship10.png",
          "ship.png", "12.png", "13.png", "beam.png", "beam1.png", "a.b1.png", "a.b2.png", "aXb3.png"}) {
        modFile(QStringLiteral("graphics/ships/") + QLatin1String(name));
    }
    const auto referencedSet = [](const QStringList& paths) {
        OrderedPathSet set;
        for (const QString& path : paths) set.insert(path);
        return set;
    };
    // One numbered image brings in the whole series, itself included. "12" and "beam" are
    // referenced but expand to nothing.
    const ReferenceMap frames = FrameAnimationReferences::expand(
        files, context,
        referencedSet({QStringLiteral("graphics/weapons/gun_00.png"), QStringLiteral("graphics/weapons/gun_03.png"),
                       QStringLiteral("graphics/ships/ship2.png"), QStringLiteral("graphics/ships/12.png"),
                       QStringLiteral("graphics/ships/beam.png"), QStringLiteral("graphics/ships/a.b1.png")}));
    QStringList expected;
    for (int frame = 0; frame < 8; ++frame)
        expected.append(QStringLiteral("graphics/weapons/gun_%1.png").arg(frame, 2, 10, QLatin1Char('0')));
    expected += {QStringLiteral("graphics/ships/ship1.png"), QStringLiteral("graphics/ships/ship2.png"),
                 QStringLiteral("graphics/ships/ship10.png"), QStringLiteral("graphics/ships/a.b1.png"),
                 QStringLiteral("graphics/ships/a.b2.png")};
    EXPECT_EQ(frames.paths(), expected);
    // Two frames of this series were referenced, so each path in it is listed once but has both of
    // them as sources.
    EXPECT_EQ(
        sortedSources(frames, QStringLiteral("graphics/weapons/gun_05.png")),
        (QStringList{QStringLiteral("graphics/weapons/gun_00.png"), QStringLiteral("graphics/weapons/gun_03.png")}));

    const ReferenceMap glows = PhaseGlowReferences::expand(
        files, context,
        referencedSet({QStringLiteral("graphics/ships/wolf.png"), QStringLiteral("graphics/ships/wolf_glow.png")}));
    // A glow is the referenced name with "_glow" and perhaps a number, so wolf_glow_old is left
    // out. The glow's own reference adds no source, as the next check shows.
    EXPECT_EQ(glows.paths(), (QStringList{QStringLiteral("graphics/ships/wolf_glow.png"),
                                          QStringLiteral("graphics/ships/wolf_glow1.png")}));
    EXPECT_EQ(sortedSources(glows, QStringLiteral("graphics/ships/wolf_glow1.png")),
              QStringList{QStringLiteral("graphics/ships/wolf.png")});

    EXPECT_TRUE(FrameAnimationReferences::expand(files, context, {}).isEmpty());
    // With no files in the list nothing is found: glows are taken from files that exist and not
    // made up from the name.
    EXPECT_TRUE(
        PhaseGlowReferences::expand({}, context, referencedSet({QStringLiteral("graphics/ships/wolf.png")})).isEmpty());
}

}  // namespace
