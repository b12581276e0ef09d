/*
 * Checks the clipboard texts made from a parsed log: system details, mods in full and minified
 * form, errors, and all of them together. One sample log feeds most cases, and the expected parts
 * are reused to build the expected text of the combined copy.
 */
#include "brannix/log_copy_text.h"

#include <gtest/gtest.h>

namespace {

// The Java version is left unset to bring out the placeholder text. The three mods are one
// complete entry, one without an id and one without a name or version, so both fallbacks of the
// minified form are used.
LogChips sampleChips() {
    LogChips chips;
    chips.gameVersion = QStringLiteral("0.97a-RC11");
    chips.os = QStringLiteral("Linux");
    chips.modList = UserMods{{ModEntry{QStringLiteral("LazyLib"), QStringLiteral("lw_lazylib"), QStringLiteral("2.8b")},
                              ModEntry{QStringLiteral("Old Thing"), std::nullopt, QStringLiteral("1.0")},
                              ModEntry{std::nullopt, QStringLiteral("noname"), std::nullopt}},
                             true};
    chips.errorBlock = {UnknownLogLine{7, QStringLiteral("1 [Thread-2] ERROR a  - boom")},
                        StacktraceLogLine{8, QStringLiteral("\tat data.scripts.A.b(A.java:1)"), {}, {}, {}, {}}};
    return chips;
}

TEST(LogCopyText, EachClipboardTextByItsForm) {
    const LogChips chips = sampleChips();
    // The flag after the entries is false here and true in the sample; with false, the full form
    // too lists bare names.
    LogChips csvOnly;
    csvOnly.modList = UserMods{{ModEntry{QStringLiteral("Zeta"), std::nullopt, std::nullopt},
                                ModEntry{QStringLiteral("alpha"), std::nullopt, std::nullopt}},
                               false};
    const QString system = QStringLiteral("Game: 0.97a-RC11\nJava: Not found in log.\nOS: Linux");
    // The full form keeps its marks around missing parts: no name and no version leave two spaces,
    // the v, two more spaces and then the id in brackets.
    const QString modsFull =
        QStringLiteral("Mods (3)\nLazyLib  v2.8b  [lw_lazylib]\nOld Thing  v1.0  []\n  v  [noname]");
    const QString errors =
        QStringLiteral("Line: Error message\n7: 1 [Thread-2] ERROR a  - boom\n8: \tat data.scripts.A.b(A.java:1)");
    const struct {
        const char* name;
        QString copied;
        QString expected;
    } cases[] = {
        {"system", createSystemCopyString(chips), system},
        {"system of an empty log", createSystemCopyString(LogChips{}),
         QStringLiteral("Game: Not found in log.\nJava: Not found in log.\nOS: Not found in log.")},
        {"mods, full", createModsCopyString(chips), modsFull},
        // The id stands in for the name, the name for a missing id; no trailing space.
        {"mods, minified", createModsCopyString(chips, true),
         QStringLiteral("Mods (3)\nlw_lazylib 2.8b\nOld Thing 1.0\nnoname")},
        {"mods from CSV lines are bare names", createModsCopyString(csvOnly), QStringLiteral("Mods (2)\nZeta\nalpha")},
        {"mods from CSV lines minified", createModsCopyString(csvOnly, true), QStringLiteral("Mods (2)\nZeta\nalpha")},
        {"no mods", createModsCopyString(LogChips{}), QStringLiteral("Mods (0)\n")},
        {"errors", createErrorsCopyString(chips), errors},
        {"copy all", createCopyAllString(chips),
         system + QStringLiteral("\n\n") + modsFull + QStringLiteral("\n\n") + errors},
    };
    for (const auto& c : cases) EXPECT_EQ(c.copied, c.expected) << c.name;
    // An entry with no fields at all gives an empty line in both forms, without the v and brackets
    // that a partly filled entry keeps.
    EXPECT_EQ(modEntryCopyLine(ModEntry{}, false), QString());
    EXPECT_EQ(modEntryCopyLine(ModEntry{}, true), QString());
}

}  // namespace
