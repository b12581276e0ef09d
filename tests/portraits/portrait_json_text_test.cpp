#include "portraits/portrait_replacements.h"

#include <gtest/gtest.h>

namespace {

// The replacements file as written, key by key, so that a changed name or order shows.
TEST(PortraitJsonTextTest, ReplacementsKeepTheirWrittenForm) {
    PortraitReplacements replacements;
    replacements.insert(
        QStringLiteral("00ff"),
        ReplacedSavedPortrait{
            SavedPortrait{QStringLiteral("graphics/a.png"), QStringLiteral("/game/a.png"), QStringLiteral("00ff")},
            SavedPortrait{QStringLiteral("graphics/b.png"), QStringLiteral("/mods/b.png"), QStringLiteral("11ee")}});
    EXPECT_EQ(
        PortraitReplacementsStorage().toMap(replacements).dump(),
        R"({"00ff":{"original":{"relativePath":"graphics/a.png","lastKnownFullPath":"/game/a.png","hash":"00ff"},)"
        R"("replacement":{"relativePath":"graphics/b.png","lastKnownFullPath":"/mods/b.png","hash":"11ee"}}})");
}

}  // namespace
