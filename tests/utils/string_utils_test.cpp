/*
 * Pins down the exact results of the text helpers: comparing and splitting version-like texts,
 * filling placeholders, changing case, making file names, and cutting or filtering text. Most
 * tests walk a table of inputs and expected results, and a failing row names itself and lets the
 * rest run. The rows share no state, so one can be added or moved freely. Many of them fix a
 * choice at an edge, such as empty input or a cut inside a character, and changing such a row
 * changes what callers get.
 */
#include "utils/string_utils.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

// Reduces a comparison result to -1, 0 or 1, so the tables check its sign and not its size.
int signOf(int value) { return value < 0 ? -1 : (value > 0 ? 1 : 0); }

// One row of a table of text operations: what it checks, the call, the text it must give.
struct TextCase {
    const char* what;
    // Runs inside expectAll, not when the table is built. Lambdas that capture a test's local
    // variables by reference rely on those still being alive then.
    std::function<QString()> run;
    QString expected;
};

// Uses EXPECT, so a failing row is reported under its label and the rows after it still run.
void expectAll(const std::vector<TextCase>& cases) {
    for (const TextCase& c : cases) EXPECT_EQ(c.run(), c.expected) << c.what;
}

}  // namespace

TEST(CompareRecognizingNumbers, OrdersVersionLikeTexts) {
    struct Case {
        QString a;
        QString b;
        int expectedSign;
    };
    // A missing number counts as zero, so 1.2 equals 1.2.0 and the empty text equals 0. Extra
    // letters sort later, which puts 1.0-rc1 after 1.0. Case matters: B comes before a. In the
    // last row the text order decides by the first digit, 9 against 1, so the smaller number sorts
    // later.
    const Case cases[] = {
        {"1.2", "1.2.0", 0},
        {"1.9", "1.10", -1},
        {"1.10", "1.9", 1},
        {"alpha2", "alpha10", -1},
        {"1.0", "1.0a", -1},
        {"1.0", "1.0-rc1", -1},
        {"1.0-rc1", "1.0", 1},
        {"B", "a", -1},
        {"1.0-rc", "1.0-rcx", -1},  // a shorter text piece sorts first
        {"1.a", "1.1", 1},  // any letter after any digit
        {"0.95.0", "0.95", 0},
        {"v2.0", "v10.0", -1},
        {"", "0", 0},
        // Digit runs too long for 64 bits fall back to text order.
        {"99999999999999999999", "100000000000000000000", 1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(signOf(compareRecognizingNumbers(c.a, c.b)), c.expectedSign)
            << c.a.toStdString() << " vs " << c.b.toStdString();
    }
}

TEST(SplitIntoAlphaAndNumeric, CutsAtDigitBoundariesAndKeepsOnlyLettersAndDigits) {
    struct Case {
        QString text;
        QStringList expected;
    };
    // A dot between digits ends a number, so 1.10 gives 1 and 10, but a dot between letters just
    // disappears and a.b stays one piece, ab.
    const Case cases[] = {
        {"1.10.2-rc1", {"1", "10", "2", "rc", "1"}},
        {"a.b", {"ab"}},
        {"", {}},
        {"...", {}},
        {QStringLiteral("\u00e91"), {"1"}},  // a precomposed é is not a-z
        // A letter with a combining mark is one user-perceived character and stays whole.
        {QStringLiteral("e\u0301x2"), {QStringLiteral("e\u0301x"), "2"}},
    };
    for (const Case& c : cases) EXPECT_EQ(splitIntoAlphaAndNumeric(c.text), c.expected) << c.text.toStdString();
}

TEST(Substitutions, SplitsIntoPlainAndHighlightedPieces) {
    using P = SubstitutionPart;
    struct Case {
        const char* what;
        QString text;
        // Absent and empty both mean that there are no values, and the placeholders stay as they
        // are. A single space is one value, which is trimmed to an empty highlighted piece.
        std::optional<QString> values;
        QList<SubstitutionPart> expected;
    };
    // Values are separated by a bar and trimmed, so "10 | 5" gives 10 and 5; a third %s stays in
    // the text but is still highlighted. A doubled percent sign becomes a plain one, and the s
    // after it no longer makes a placeholder: %%s gives the plain text %s.
    const Case cases[] = {
        {"values run out", "Deals %s damage over %s seconds, %s", "10 | 5",
         {P{"Deals ", false}, P{"10", true}, P{" damage over ", false}, P{"5", true}, P{" seconds, ", false},
          P{"%s", true}}},
        {"double percent", "100%% sure", std::nullopt, {P{"100% sure", false}}},
        {"percent before space", "50% more %s", "x", {P{"50% more ", false}, P{"x", true}}},
        {"percent at end", "ends with %", std::nullopt, {P{"ends with %", false}}},
        {"escaped placeholder", "%%s", "x", {P{"%s", false}}},
        {"empty values", "%s and %s", "", {P{"%s", true}, P{" and ", false}, P{"%s", true}}},
        {"absent values", "%s", std::nullopt, {P{"%s", true}}},
        {"blank value", "[%s]", " ", {P{"[", false}, P{"", true}, P{"]", false}}},
        {"empty text", "", "a", {}},
    };
    for (const Case& c : cases) EXPECT_EQ(parseStarsectorSubstitutions(c.text, c.values), c.expected) << c.what;
}

TEST(Substitutions, ReplaceJoinsThePieces) {
    EXPECT_EQ(replaceSubstitutions("Deals %s damage over %s seconds, %s", "10 | 5"),
              "Deals 10 damage over 5 seconds, %s");
    // The placeholder is filled first from the left, then the doubled sign shrinks to one: 25
    // followed by %.
    EXPECT_EQ(replaceSubstitutions("+%s%% speed", "25"), "+25% speed");
}

TEST(TextHelpers, Casing) {
    // toTitleCase lowers the rest of a word, so WORLD becomes World, while capitalize touches the
    // first letter alone and turns hELLO into HELLO.
    expectAll({
        {"title words", [] { return toTitleCase("hello WORLD"); }, "Hello World"},
        {"title underscores", [] { return toTitleCase("high_tech_ship"); }, "High Tech Ship"},
        {"title keeps space runs", [] { return toTitleCase("a  b"); }, "A  B"},
        {"title empty", [] { return toTitleCase(""); }, ""},
        {"capitalize", [] { return capitalize("hELLO"); }, "HELLO"},
        {"capitalize empty", [] { return capitalize(""); }, ""},
        {"alphanumericLower", [] { return alphanumericLower("Ship-Pack_2 (Beta)!"); }, "shippack2beta"},
    });
}

TEST(TextHelpers, FileNames) {
    const QString longName(300, u'x');
    // 254 units, then a surrogate pair that the 255-character cut would split.
    const QString emojiAtCut = QString(254, u'y') + QStringLiteral("\U0001F680") + QStringLiteral("z");
    // The limit counts UTF-16 units. In emojiAtCut unit 255 is the first half of the pair, so it
    // is dropped as well and 254 units remain.
    expectAll({
        {"reserved characters",
         [] { return fixFilenameForFileSystem(QStringLiteral("a<b>c:d\"e/f\\g|h?i*j#k\x01l\x1fm")); },
         "a_b_c_d_e_f_g_h_i_j_k_l_m"},
        {"trimmed", [] { return fixFilenameForFileSystem("  Mod Name  "); }, "Mod Name"},
        {"cut to 255", [&] { return fixFilenameForFileSystem(longName); }, QString(255, u'x')},
        {"no half surrogate", [&] { return fixFilenameForFileSystem(emojiAtCut); }, QString(254, u'y')},
        {"unchanged", [] { return fixFilenameForFileSystem("Ship Pack 1.2.zip"); }, "Ship Pack 1.2.zip"},
    });
}

TEST(TextHelpers, NamesFromOutsideBecomeOneShowableName) {
    struct Case {
        const char* what;
        QString text;
        QString name;
    };
    // Forbidden characters are replaced before the trimming: a tab between spaces leaves an
    // underscore, while spaces alone leave nothing. Dots are replaced only when the whole trimmed
    // name is one or two of them. The last row is trimmed again after the cut: 254 letters and a
    // space fill the 255 units, and the space then goes. The DEL literal is split in two because
    // the b would otherwise be read as part of the hex escape.
    const QList<Case> cases = {
        {"an id that climbs", QStringLiteral("../../halyx_escape_id"), QStringLiteral(".._.._halyx_escape_id")},
        {"a Windows path", QStringLiteral("..\\..\\x"), QStringLiteral(".._.._x")},
        {"the folder itself", QStringLiteral("."), QStringLiteral("_")},
        {"its parent", QStringLiteral(".."), QStringLiteral("__")},
        {"its parent in spaces", QStringLiteral("  ..  "), QStringLiteral("__")},
        {"three dots are a name", QStringLiteral("..."), QStringLiteral("...")},
        {"a line break", QStringLiteral("My\nMod"), QStringLiteral("My_Mod")},
        {"DEL", QStringLiteral("a\x7f" "b"), QStringLiteral("a_b")},
        {"a C1 control", QStringLiteral("a\u0085b"), QStringLiteral("a_b")},
        {"a line separator", QStringLiteral("a\u2028b"), QStringLiteral("a_b")},
        {"a direction override", QStringLiteral("mod\u202Egpj.exe"), QStringLiteral("mod_gpj.exe")},
        {"an isolate", QStringLiteral("a\u2066b\u2069"), QStringLiteral("a_b_")},
        {"a byte order mark", QStringLiteral("\ufeffMod"), QStringLiteral("_Mod")},
        {"half a surrogate pair", QString(QChar(0xd83d)) + QStringLiteral("x"), QStringLiteral("_x")},
        {"a whole pair stays", QStringLiteral("\U0001F680 Mod"), QStringLiteral("\U0001F680 Mod")},
        {"letters of any script stay", QStringLiteral("远行星号 Mod ü"), QStringLiteral("远行星号 Mod ü")},
        {"only spaces", QStringLiteral("   "), QString()},
        {"a control among spaces", QStringLiteral(" \t "), QStringLiteral("_")},
        {"a space before the cut", QString(254, u'x') + QStringLiteral(" y"), QString(254, u'x')},
    };
    for (const Case& c : cases) {
        const QString name = fixFilenameForFileSystem(c.text);
        EXPECT_EQ(name, c.name) << c.what;
        // Ties the two functions together: any non-empty name the first one makes must pass the
        // second, and an empty one must not.
        EXPECT_EQ(isSafeFileName(name), !name.isEmpty()) << c.what;
    }
    // Names that the fixing function would have altered, plus the empty one; 256 units is one over
    // the limit.
    for (const QString& unsafe : {QString(), QStringLiteral("."), QStringLiteral(".."), QStringLiteral("a/b"),
                                  QStringLiteral(" padded"), QStringLiteral("tab\there"), QString(256, u'x')}) {
        EXPECT_FALSE(isSafeFileName(unsafe)) << unsafe.toStdString();
    }
}

TEST(TextHelpers, CuttingAndTrimming) {
    // The ellipsis comes on top of the limit, so cutting abcde to 3 gives four characters.
    // takeWhile stops at the first mismatch and ignores the later 4, and trimStart leaves nothing
    // of a text made up of zeros.
    expectAll({
        {"truncate longer", [] { return truncateText("abcde", 3); }, QStringLiteral("abc…")},
        {"truncate equal", [] { return truncateText("abc", 3); }, "abc"},
        {"takeWhile", [] { return takeWhile("123abc4", [](QChar c) { return c.isDigit(); }); }, "123"},
        {"takeWhile none", [] { return takeWhile("abc", [](QChar c) { return c.isDigit(); }); }, ""},
        {"trimStart zeros", [] { return trimStart("000120"); }, "120"},
        {"trimStart all zeros", [] { return trimStart("0000"); }, ""},
        {"removePrefix", [] { return removePrefix("java.exe -Xmx2g", "java.exe"); }, " -Xmx2g"},
        {"removePrefix absent", [] { return removePrefix("javaw.exe", "java.exe"); }, "javaw.exe"},
    });
}

TEST(TextHelpers, Lines) {
    const auto isComment = [](const QString& line) { return line.startsWith(u'#'); };
    // Only the leading run is dropped, so the comment after c stays. If no line ends the run, the
    // whole text comes back unchanged, not empty.
    expectAll({
        {"drops leading lines", [&] { return skipLinesWhile("#a\n#b\nc\n#d", isComment); }, "c\n#d"},
        {"nothing to drop", [&] { return skipLinesWhile("c\n#d", isComment); }, "c\n#d"},
        {"all lines pass", [&] { return skipLinesWhile("#a\n#b", isComment); }, "#a\n#b"},
    });
    QString buffer = "start\n";
    QStringList printed;
    // The callback gets the line without a line break; the break is added when the line goes into
    // the buffer.
    appendAndPrint(buffer, "line", [&](const QString& line) {
        EXPECT_EQ(buffer, "start\n");  // printed before it is appended
        printed.append(line);
    });
    EXPECT_EQ(buffer, "start\nline\n");
    EXPECT_EQ(printed, QStringList{"line"});
}

TEST(TextHelpers, FilterWorksOnUserPerceivedCharacters) {
    // The flag is two code points, or four UTF-16 units, and the last letter is an e with a
    // combining accent. Both must reach the predicate as one piece, or filtering could tear them
    // apart.
    const QString flagsAndText = QStringLiteral("a\U0001F1E9\U0001F1EAb e\u0301");
    QStringList seen;
    const QString kept = filter(flagsAndText, [&](const QString& character) {
        seen.append(character);
        return character != QStringLiteral(" ");
    });
    EXPECT_EQ(seen, (QStringList{"a", QStringLiteral("\U0001F1E9\U0001F1EA"), "b", " ", QStringLiteral("e\u0301")}));
    EXPECT_EQ(kept, QStringLiteral("a\U0001F1E9\U0001F1EAbe\u0301"));
}

TEST(TextHelpers, Predicates) {
    EXPECT_TRUE(equalsAnyIgnoreCase(".ZIP", {".zip", ".7z"}));
    // The whole text has to match an entry; a shared beginning is not enough.
    EXPECT_FALSE(equalsAnyIgnoreCase(".zipx", {".zip", ".7z"}));
    EXPECT_TRUE(isBlank(""));
    EXPECT_TRUE(isBlank(" \t\n"));
    EXPECT_FALSE(isBlank(" a "));
    EXPECT_TRUE(isNullOrBlank(std::nullopt));
    EXPECT_TRUE(isNullOrBlank(QString("  ")));
    EXPECT_FALSE(isNullOrBlank(QString("x")));
    EXPECT_TRUE(isNotNullOrBlank(QString("x")));
    // No value counts as blank, so the negated form is false for it too.
    EXPECT_FALSE(isNotNullOrBlank(std::nullopt));
}
