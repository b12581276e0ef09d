/*
 * Checks that the program's arguments become a list of strings decoded from UTF-8, without the
 * first entry, and that an undecodable argument doesn't shift the ones after it.
 */
#include "halyx/startup/command_line.h"

#include <gtest/gtest.h>

namespace {

TEST(CommandLineTest, DropsTheProgramPathAndReadsUtf8) {
    struct Case {
        const char* name;
        std::vector<const char*> argv;
        QStringList expected;
    };
    const Case cases[] = {
        {"no arguments", {"/opt/halyx/Halyx"}, {}},
        {"one install link", {"Halyx", "halyx://install?url=https%3A%2F%2Fexample.org%2Fmod.7z"},
         {QStringLiteral("halyx://install?url=https%3A%2F%2Fexample.org%2Fmod.7z")}},
        {"non-ASCII", {"Halyx", "\xe6\xa8\xa1\xe7\xbb\x84", "plain"}, {QStringLiteral("模组"), QStringLiteral("plain")}},
        {"invalid UTF-8 keeps its place", {"Halyx", "a", "\xff\xfe", "b"},
         {QStringLiteral("a"), QString(), QStringLiteral("b")}},
        {"empty argument", {"Halyx", ""}, {QString()}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Unlike a real argv, the vector has no closing null pointer, so the count alone marks the
        // end.
        EXPECT_EQ(commandLineArgumentsUtf8(static_cast<int>(c.argv.size()), c.argv.data()), c.expected);
    }
    EXPECT_EQ(commandLineArgumentsUtf8(0, nullptr), QStringList());
}

}  // namespace
