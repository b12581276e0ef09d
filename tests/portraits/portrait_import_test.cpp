/*
 * Checks how portraits are validated, copied into a mod folder and recorded by gender in that
 * mod's faction file. Everything is written below a temporary folder, while the VIC images are
 * read from the fixtures. Importing copies the image first and updates the faction file
 * afterwards, so the tests look at both the copied bytes and the parsed JSON. The faction file
 * lists paths relative to the mod folder, and a failed update must leave its old bytes alone.
 */
#include "portraits/portrait_import.h"

#include "support/test_support.h"
#include "utils/files/file_helpers.h"
#include "utils/json.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QDir>
#include <QImage>

namespace {

using namespace PortraitImport;

class PortraitImportTest : public TempFolderTest {
protected:
    QString companion() const { return path("mods/Halyx-Mod"); }
    QString factionFile() const {
        return companion() + QStringLiteral("/data/world/factions/halyx-companion-portraits.faction");
    }
    // Reads the file again on each call, so an expectation sees what the last update wrote.
    Json faction() const { return Json::parse(readAllBytes(factionFile()).toStdString()); }
    QString vic(const char* relative) const {
        return fixturePath(QStringLiteral("mods/VIC/") + QLatin1String(relative));
    }
    // The size is also the file name, so imageOfSize(128, 128) gives picked/128x128.jpg, a name
    // that later expectations rely on. A second call with the same size overwrites the file.
    QString imageOfSize(int width, int height) {
        QImage image(width, height, QImage::Format_RGB32);
        image.fill(Qt::darkCyan);
        const QString file = path(QStringLiteral("picked/%1x%2.jpg").arg(width).arg(height));
        QDir().mkpath(path("picked"));
        image.save(file, "JPG");
        return file;
    }
    void SetUp() override { QDir().mkpath(companion()); }
};

TEST_F(PortraitImportTest, OnlySquareImagesOfPortraitSizeAreValid) {
    struct Case {
        int width;
        int height;
        // Empty means the image is valid; the loop derives the expected flag from this.
        const char* message;
    };
    // Both limits are inclusive: 128 and 256 pass, 127 and 257 fail. 200x150 has both sides within
    // range, so only its shape can be rejected.
    const Case cases[] = {
        {128, 128, ""},
        {256, 256, ""},
        {127, 127, "Image must be between 256x256 and 128x128 (got 127x127)"},
        {257, 257, "Image must be between 256x256 and 128x128 (got 257x257)"},
        {200, 150, "Image must be square (200x150 is not square)"},
    };
    for (const Case& c : cases) {
        const Validation result = validatePortraitImage(imageOfSize(c.width, c.height));
        EXPECT_EQ(result.valid, QString::fromLatin1(c.message).isEmpty()) << c.width;
        EXPECT_EQ(result.message, QString::fromLatin1(c.message)) << c.width;
    }
    EXPECT_EQ(validatePortraitImage(vic("graphics/portraits/characters/full.png")).message,
              QStringLiteral("Image must be between 256x256 and 128x128 (got 1024x1024)"));
    // 410x256 breaks both rules, being too wide and not square; the message shows that the shape
    // is checked before the size.
    EXPECT_EQ(validatePortraitImage(vic("graphics/factions/vic_flag.png")).message,
              QStringLiteral("Image must be square (410x256 is not square)"));
    // Only the start is compared, as the rest of the message depends on the read error.
    EXPECT_TRUE(
        validatePortraitImage(path("missing.png")).message.startsWith(QStringLiteral("Failed to read image: ")));
}

TEST_F(PortraitImportTest, AnImageImportedTwiceGetsAFreeNameAndIsListedByGender) {
    const QString gurl = vic("graphics/portraits/vic_gurl11.png");
    // Round one takes the plain name vic_gurl11.png; round two finds it in use and gets
    // vic_gurl11_1.png.
    for (int round = 0; round < 2; ++round) {
        const QList<ImportResult> results =
            importPortraits(companion(), {PendingImport{QStringLiteral("vic_gurl11.png"), gurl, ImportGender::female}});
        ASSERT_EQ(results.size(), 1);
        EXPECT_TRUE(results[0].success) << results[0].message.toStdString();
    }
    // The copy is named after the source file, 128x128.jpg, and not after the "1024.jpg" given
    // first, as the standard_male list below shows.
    importPortraits(companion(),
                    {PendingImport{QStringLiteral("1024.jpg"), imageOfSize(128, 128), ImportGender::male}});
    // Equal bytes mean the image is copied as it is, not decoded and saved again.
    EXPECT_EQ(readAllBytes(companion() + QStringLiteral("/graphics/portraits/imported/vic_gurl11_1.png")),
              readAllBytes(gurl));
    const Json written = faction();
    EXPECT_EQ(written["id"], "halyx_companion_portraits");
    EXPECT_EQ(written["portraits"]["standard_female"],
              Json::parse(
                  R"(["graphics/portraits/imported/vic_gurl11.png", "graphics/portraits/imported/vic_gurl11_1.png"])"));
    EXPECT_EQ(written["portraits"]["standard_male"], Json::parse(R"(["graphics/portraits/imported/128x128.jpg"])"));
    // The file is written with tabs, one per level, so a top-level key follows a newline and a
    // single tab.
    EXPECT_TRUE(readAllBytes(factionFile()).contains("\n\t\"id\""));
    // A path already listed is not listed twice.
    updateCompanionModFactionFile(
        companion(), {{QStringLiteral("graphics/portraits/imported/vic_gurl11.png"), ImportGender::female}});
    EXPECT_EQ(faction()["portraits"]["standard_female"].size(), 2u);
    // The plain name and _1 are both on disk by now, so the first free number is 2.
    EXPECT_EQ(uniqueDestinationFile(companion() + QStringLiteral("/graphics/portraits/imported"),
                                    QStringLiteral("vic_gurl11.png")),
              companion() + QStringLiteral("/graphics/portraits/imported/vic_gurl11_2.png"));
}

TEST_F(PortraitImportTest, AnExistingFactionFileKeepsItsEntriesOrIsLeftAsItIs) {
    // The text is looser than strict JSON, with a # comment and trailing commas, and the update
    // still has to read it.
    writeFile(QStringLiteral("mods/Halyx-Mod/data/world/factions/halyx-companion-portraits.faction"),
              "{\n  # kept by hand\n  \"id\": \"halyx_companion_portraits\", \"color\": [1, 2, 3],\n"
              "  \"portraits\": {\"standard_male\": [\"graphics/portraits/imported/old.png\",], \"standard_female\": "
              "[]},\n}\n");
    updateCompanionModFactionFile(companion(),
                                  {{QStringLiteral("graphics/portraits/imported/new.png"), ImportGender::male}});
    // New paths go after the existing ones, and array comparison depends on that order.
    EXPECT_EQ(faction()["portraits"]["standard_male"],
              Json::parse(R"(["graphics/portraits/imported/old.png", "graphics/portraits/imported/new.png"])"));
    // Keys the import has no use for must survive the rewrite.
    EXPECT_EQ(faction()["color"], Json::parse("[1, 2, 3]"));

    // A file that cannot be read at all stays untouched, and the update says so.
    const QByteArray broken = "{\"portraits\": {\"standard_male\": [\"graphics/a.png\"";
    // The text breaks off inside the list, so parsing has to fail before anything is written; the
    // byte comparison below would catch a partial rewrite.
    writeFile(QStringLiteral("mods/Halyx-Mod/data/world/factions/halyx-companion-portraits.faction"), broken);
    EXPECT_ANY_THROW(updateCompanionModFactionFile(
        companion(), {{QStringLiteral("graphics/portraits/imported/x.png"), ImportGender::male}}));
    EXPECT_EQ(readAllBytes(factionFile()), broken);
    // So does one whose list is of the wrong kind; the copied image stays.
    writeFile(QStringLiteral("mods/Halyx-Mod/data/world/factions/halyx-companion-portraits.faction"),
              R"({"portraits": {"standard_male": "graphics/a.png"}})");
    // Here the JSON parses, but standard_male is a string where a list is needed. The exception
    // comes after the copy, which is why 128x128.jpg exists although the import failed.
    EXPECT_ANY_THROW(importPortraits(
        companion(), {PendingImport{QStringLiteral("x.jpg"), imageOfSize(128, 128), ImportGender::male}}));
    EXPECT_TRUE(QFileInfo::exists(companion() + QStringLiteral("/graphics/portraits/imported/128x128.jpg")));
}

}  // namespace
