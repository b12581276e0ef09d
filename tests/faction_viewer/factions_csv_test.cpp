#include "faction_viewer/factions_csv.h"

#include <gtest/gtest.h>

TEST(FactionsCsv, EveryWayOfNamingAFileGivesOneLowerCaseKey) {
    struct Case {
        const char* text;
        QSet<QString> keys;
    };
    const QList<Case> cases{
        // A full game path, a bare key in another case, a quoted path with backslashes.
        {"faction\ndata/world/factions/vic.faction\n", {QStringLiteral("vic")}},
        {"faction\nVIC\n", {QStringLiteral("vic")}},
        {"faction\n\"data\\world\\factions\\vic.faction\"\n", {QStringLiteral("vic")}},
        // The header, a comment line, a trailing comment, a quoted "#" that is no comment.
        {"faction\r\n#data/world/factions/rebel.faction\r\nnex_temp # later\r\n\"a#b\",x\r\n",
         {QStringLiteral("nex_temp"), QStringLiteral("a#b")}},
        // A file in a subfolder keeps the subfolder; blank and comment-only rows give nothing.
        {"data/world/factions/sub/Thing.faction\n\n   \n# only\n\"\"\n", {QStringLiteral("sub/thing")}},
    };
    for (const Case& test : cases) {
        EXPECT_EQ(parseFactionsCsvKeys(QString::fromUtf8(test.text)), test.keys) << test.text;
    }
}
