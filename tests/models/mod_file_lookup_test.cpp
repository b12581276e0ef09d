#include "models/mod_file_lookup.h"

#include "support/test_support.h"

#include <QDir>

#include <gtest/gtest.h>

namespace {

class CaseFoldedFolderIndexTest : public TempFolderTest {
protected:
    QString clean(const QString& relative) const { return QDir::cleanPath(path(relative)); }
};

TEST_F(CaseFoldedFolderIndexTest, FindsFilesInAnyLetterCase) {
    writeFile("Data/Hulls/Ship_Data.csv", "x");
    writeFile("data/hulls/other.csv", "y");  // a second folder that differs only in case
    writeFile("Graphics/a.png", "upper");
    writeFile("Graphics/A.png", "lower");
    CaseFoldedFolderIndex index(path());

    const struct {
        QString relative;
        std::optional<QString> found;
    } cases[] = {
        // "data/hulls" exists in this spelling but lacks it; its twin "Data/Hulls" has it.
        {"data/hulls/ship_data.csv", clean("Data/Hulls/Ship_Data.csv")},
        {"Data/hulls/ship_data.csv", clean("Data/Hulls/Ship_Data.csv")},
        {"DATA\\HULLS\\SHIP_DATA.CSV", clean("Data/Hulls/Ship_Data.csv")},
        {"DATA/HULLS/OTHER.CSV", clean("data/hulls/other.csv")},
        {"./Data//Hulls/./Ship_Data.csv", clean("Data/Hulls/Ship_Data.csv")},
        // Two files differ only in case: the exact spelling, else the first in name order.
        {"graphics/A.png", clean("Graphics/A.png")},
        {"graphics/a.png", clean("Graphics/a.png")},
        {"graphics/a.PNG", clean("Graphics/A.png")},
        {"graphics", std::nullopt},  // a folder
        {"graphics/a.png/x", std::nullopt},
        {"", std::nullopt},
        {"Data/../Data/Hulls/Ship_Data.csv", std::nullopt},
        {"/Data/Hulls/Ship_Data.csv", std::nullopt},
        {"C:/Data/Hulls/Ship_Data.csv", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(index.findFile(c.relative), c.found) << c.relative.toStdString();
}

TEST_F(CaseFoldedFolderIndexTest, ListsEachFolderOnce) {
    writeFile("data/weapons/a.wpn", "a");
    writeFile("data/weapons/b.wpn", "b");
    CaseFoldedFolderIndex index(path());
    EXPECT_TRUE(index.findFile("data/weapons/a.wpn"));
    EXPECT_EQ(index.listedFolderCount(), 3);
    EXPECT_TRUE(index.findFile("DATA/WEAPONS/B.WPN"));
    EXPECT_FALSE(index.findFile("data/weapons/c.wpn"));
    EXPECT_EQ(index.listedFolderCount(), 3);

    // Later changes on disk are not seen by this index.
    writeFile("data/weapons/c.wpn", "c");
    EXPECT_FALSE(index.findFile("data/weapons/c.wpn"));
    EXPECT_TRUE(CaseFoldedFolderIndex(path()).findFile("data/weapons/c.wpn"));
}

}  // namespace
