/*
 * Checks the two ways of exporting a mod list: as CSV with one row per mod under a fixed header,
 * and as plain text for the clipboard. The CSV tests compare complete output, so column order,
 * quoting and line ends are fixed by them. The clipboard test puts its own hooks into a
 * ProviderContainer, which record the copied text and the notice shown after it.
 */
#include "mod_manager/mod_list_export.h"

#include "models/models_test_support.h"
#include "version_checker_test_support.h"

#include <gtest/gtest.h>

namespace {

// The order of the cells in the expected rows follows this line. It ends in CRLF, as the rows do.
const QString header = QStringLiteral(
    "id,name,version,description,gameVersion,author,dependencies,originalGameVersion,isUtility,isTotalConversion,"
    "sortString,modTypes\r\n");

// The description holds a comma and double quotes, so it cannot be written to CSV without quoting.
ModVariant fullVariant() {
    ModVariant variant = makeVariant(QStringLiteral("lw_lazylib"), QStringLiteral("2.8b"));
    variant.modInfo.name = QStringLiteral("LazyLib");
    variant.modInfo.description = QStringLiteral("Library, \"lazy\" edition");
    variant.modInfo.gameVersion = QStringLiteral("0.97a-RC11");
    variant.modInfo.author = QStringLiteral("LazyWizard");
    variant.modInfo.dependencies = {Dependency{QStringLiteral("dep"), QStringLiteral("Dep"), std::nullopt}};
    variant.modInfo.isUtility = true;
    return variant;
}

}  // namespace

TEST(AllModsAsCsvTest, OneRowPerModUnderAFixedHeader) {
    const ModVariant lazy = fullVariant();
    ModVariant tc = makeVariant(QStringLiteral("tc"), QStringLiteral("1.0"));
    tc.modInfo.name = QStringLiteral("Conversion");
    tc.modInfo.isTotalConversion = true;
    tc.modInfo.sortString = QStringLiteral("aaa");
    tc.modInfo.originalGameVersion = QStringLiteral("0.96a");

    struct Case {
        const char* name;
        QList<Mod> mods;
        QString expected;
    };
    // A mod without a variant still takes up a line, which is empty. Absent texts become empty
    // cells, while lists are written as JSON: no dependencies give [] without quotes, but
    // ["totalConversion"] contains quotes, so the cell is quoted and each inner quote doubled. A
    // dependency without a version says null.
    const Case cases[] = {
        {"no mods", {}, header},
        {"a mod without a variant first",
         {Mod(QStringLiteral("gone"), false, {}), Mod(QStringLiteral("tc"), false, {tc})},
         header + QStringLiteral("\r\n") +
             QStringLiteral("tc,Conversion,1.0,,,,[],0.96a,false,true,aaa,\"[\"\"totalConversion\"\"]\"\r\n")},
        {"quoting where needed",
         {Mod(QStringLiteral("lw_lazylib"), true, {lazy})},
         header +
             QStringLiteral("lw_lazylib,LazyLib,2.8b,\"Library, \"\"lazy\"\" edition\",0.97a-RC11,LazyWizard,"
                            "\"[{\"\"id\"\":\"\"dep\"\",\"\"name\"\":\"\"Dep\"\",\"\"version\"\":null}]\",,true,false,,"
                            "\"[\"\"utility\"\"]\"\r\n")},
    };
    for (const Case& c : cases) EXPECT_EQ(allModsAsCsv(c.mods), c.expected) << c.name;
}

TEST(AllModsAsCsvTest, CellsThatSpreadsheetsWouldRunAsFormulasArePlainText) {
    struct Case {
        const char* description;
        const char* expectedCell;
    };
    // An apostrophe goes in front when the first character is "=", "+", "-" or "@". Only that
    // position counts: "a = b" and a text starting with a blank stay as they are. The first case
    // needs both treatments, the apostrophe and then CSV quoting because of its inner quotes.
    const Case cases[] = {
        {"=HYPERLINK(\"http://x\")", "\"'=HYPERLINK(\"\"http://x\"\")\""},
        {"+1+2", "'+1+2"},
        {"-2+3", "'-2+3"},
        {"@SUM(A1)", "'@SUM(A1)"},
        {"a = b", "a = b"},
        {" =not first", " =not first"},
    };
    for (const Case& c : cases) {
        ModVariant variant = makeVariant(QStringLiteral("m"), QStringLiteral("1"));
        variant.modInfo.name = QStringLiteral("M");
        variant.modInfo.description = QString::fromUtf8(c.description);
        const QString csv = allModsAsCsv({Mod(QStringLiteral("m"), false, {variant})});
        // The description is the fourth column, after id, name and version, and the rest of the
        // row is what a variant with nothing else set produces.
        EXPECT_EQ(csv, header + QStringLiteral("m,M,1,") + QString::fromUtf8(c.expectedCell) +
                           QStringLiteral(",,,[],,false,false,,[]\r\n"))
            << c.description;
    }
}

TEST(ModListClipboardTest, CopiesTheHeadingAndOneLinePerModThenShowsTheNotice) {
    ModVariant enabled = makeVariant(QStringLiteral("alpha"), QStringLiteral("1.0"));
    enabled.modInfo.name = QStringLiteral("Alpha");
    // The higher version is there to be ignored: the line for "alpha" must say 1.0.
    ModVariant newer = makeVariant(QStringLiteral("alpha"), QStringLiteral("2.0"), std::nullopt, false);
    ModVariant bare = makeVariant(QStringLiteral("beta"), QStringLiteral("1"));
    // A mod without a name or version is still listed, with the word "null" in those places.
    bare.modInfo.name.reset();
    bare.modInfo.version.reset();
    const QList<Mod> mods{Mod(QStringLiteral("alpha"), true, {enabled, newer}),
                          Mod(QStringLiteral("beta"), false, {bare})};

    EXPECT_EQ(modListAsText(mods), QStringLiteral("Mods (2)\nAlpha  v1.0  [alpha]\nnull  vnull  [beta]"));
    // With no mods the heading keeps its line break and nothing follows it.
    EXPECT_EQ(modListAsText({}), QStringLiteral("Mods (0)\n"));

    QStringList copied;
    QStringList messages;
    std::chrono::milliseconds shownFor{0};
    QObject context;
    QObject* seenContext = nullptr;
    ProviderContainer container;
    // The hooks stand between the export and the real clipboard and notice. They write to the
    // locals above by reference, so those have to outlive the call below.
    container.notifier(modListExportHooks)
        .set({[&](const QString& text) { copied.append(text); },
              [&](QObject* where, const QString& message, std::chrono::milliseconds duration) {
                  seenContext = where;
                  messages.append(message);
                  shownFor = duration;
              }});
    copyModListToClipboardFromMods(container, mods, &context);

    EXPECT_EQ(copied, QStringList{modListAsText(mods)});
    EXPECT_EQ(messages, QStringList{QStringLiteral("Copied mod list to clipboard.")});
    EXPECT_EQ(shownFor, std::chrono::seconds(4));
    // The notice must be given the very object the caller passed in, so it appears where the copy
    // was asked for.
    EXPECT_EQ(seenContext, &context);
}
