/*
 * Checks the text form in which mod lists are shared, by writing lists, reading them back and
 * comparing both the text and the fields. The text may open with a header of name and id over a
 * line of dashes, followed by one line per mod with name, version and id. Names, versions and ids
 * can contain the very characters that delimit them, so much of the testing is about escaping and
 * about which blank or parenthesis counts as a delimiter. Reading throws a format error with a
 * line number, or falls back to a given name when there is no header. The last test runs the same
 * text through the clipboard command.
 */
#include "mod_profiles/shared_mod_list.h"

#include "mod_manager/mod_list_export.h"
#include "models/mod_variant.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

namespace {

// The parsed version goes into both the variant id and versionName, so the two agree. Without a
// version the id is built from the mod id alone and versionName stays absent.
SharedModVariant sharedMod(const QString& id, const std::optional<QString>& name,
                           const std::optional<QString>& version) {
    const std::optional<Version> parsed = version ? std::optional<Version>(Version::parse(*version)) : std::nullopt;
    return SharedModVariant{
        .modId = id, .modName = name, .zuliVariantId = createZuliId(id, parsed), .versionName = parsed};
}

// The first mod needs no escaping; the second has parentheses in its name and a " v" inside its
// version. Both dates are left absent.
SharedModList weekendRun() {
    return SharedModList::create(
        QStringLiteral("abc12"), QStringLiteral("Weekend run"), QStringLiteral("ignored"),
        {sharedMod(QStringLiteral("alpha"), QStringLiteral("Alpha Ships"), QStringLiteral("1.2")),
         sharedMod(QStringLiteral("beta_x"), QStringLiteral("Beta (Extras)"), QStringLiteral("0.9 vb"))},
        std::nullopt, std::nullopt);
}

// Turns the exception into its message so that error cases can be compared as strings. A text that
// reads without error gives "(no error)", which matches none of the expected messages and so fails
// the test.
QString formatError(const QString& text) {
    try {
        SharedModListCodec::fromShareString(text, QStringLiteral("Fallback"));
    } catch (const SharedModListFormatException& error) {
        return QString::fromUtf8(error.what());
    }
    return QStringLiteral("(no error)");
}

TEST(SharedModListCodecTest, TheWorkedExampleIsWrittenAsFourLinesAndReadsBack) {
    const QString text = SharedModListCodec::toShareString(weekendRun());
    // The blank in "0.9 vb" must be escaped because the last unescaped " v" marks where the
    // version starts. Left plain, the line would read back with the version "b" and the rest of it
    // in the name.
    EXPECT_EQ(text, QStringLiteral(
                        "Weekend run (abc12)\n---\nAlpha Ships v1.2 (alpha)\nBeta \\(Extras\\) v0.9\\ vb (beta_x)"));

    const QDateTime before = QDateTime::currentDateTime();
    const SharedModList read = SharedModListCodec::fromShareString(text, QStringLiteral("Fallback"));
    EXPECT_EQ(read.id, QStringLiteral("abc12"));
    EXPECT_EQ(read.name, QStringLiteral("Weekend run"));
    // The description "ignored" has no place in the text, so it is lost on the way and comes back
    // empty.
    EXPECT_EQ(read.description, QStringLiteral(""));
    ASSERT_EQ(read.mods.size(), 2);
    EXPECT_EQ(read.mods[0].modId, QStringLiteral("alpha"));
    EXPECT_EQ(read.mods[0].modName, QStringLiteral("Alpha Ships"));
    EXPECT_EQ(read.mods[0].versionName->toString(), QStringLiteral("1.2"));
    EXPECT_EQ(read.mods[1].modId, QStringLiteral("beta_x"));
    EXPECT_EQ(read.mods[1].modName, QStringLiteral("Beta (Extras)"));
    // The version text after unescaping is "v0.9 vb"; its raw text keeps what followed the v.
    EXPECT_EQ(read.mods[1].versionName->toString(), QStringLiteral("0.9 vb"));
    // The variant id is not in the text either; reading rebuilds it from the mod id and the parsed
    // version.
    EXPECT_EQ(read.mods[1].zuliVariantId, createZuliId(QStringLiteral("beta_x"), read.mods[1].versionName));
    ASSERT_TRUE(read.dateCreated && read.dateModified);
    EXPECT_GE(*read.dateCreated, before);

    // And the read list writes the same text again.
    EXPECT_EQ(SharedModListCodec::toShareString(read), text);
}

// The name ends up in the test's own name, where GoogleTest accepts no blanks or punctuation and
// needs each one to be unique. The text and the message are taken as UTF-8.
struct ErrorCase {
    const char* name;
    const char* text;
    const char* message;
};

class SharedModListErrorTest : public ::testing::TestWithParam<ErrorCase> {};

TEST_P(SharedModListErrorTest, TheFirstUnreadableLineEndsTheReadingWithItsNumber) {
    EXPECT_EQ(formatError(QString::fromUtf8(GetParam().text)), QString::fromUtf8(GetParam().message));
}

// Line numbers count from 1 over the whole text: in noId the header is 1, the separator 2, the
// good mod 3 and the bad one 4. In escapedClose the text ends in a backslash and a parenthesis, so
// the id is never closed and counts as missing.
INSTANTIATE_TEST_SUITE_P(
    Cases, SharedModListErrorTest,
    ::testing::Values(ErrorCase{"empty", " \n\r\n  \t\n", "Empty share string"},
                      // Header and separator count: the bad mod is line 4.
                      ErrorCase{"noId", "List (x)\n---\nGood v1 (good)\nBad v1 no parens",
                                "Line 4: missing mod id in parentheses at end"},
                      ErrorCase{"blankId", "Bad v1 (   )", "Line 1: missing mod id in parentheses at end"},
                      ErrorCase{"escapedClose", "Bad v1 (bad\\)", "Line 1: missing mod id in parentheses at end"},
                      ErrorCase{"noVersion", "List (x)\n---\nNoVersion (nv)",
                                "Line 3: missing version (expected \" v<version>\") for \"nv\""},
                      // A header-like line without a separator is a mod line, and has no version.
                      ErrorCase{"headerWithoutSeparator", "Weekend run (abc12)\nAlpha v1 (alpha)",
                                "Line 1: missing version (expected \" v<version>\") for \"abc12\""},
                      // The only blank before a "v" is escaped: no delimiter.
                      ErrorCase{"escapedDelimiterOnly", "Name\\ v1 (n)",
                                "Line 1: missing version (expected \" v<version>\") for \"n\""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SharedModListCodecTest, TolerantReading) {
    // CRLF, blank lines, "---" between mods, no header at all (a first line over "---" would
    // be one).
    const SharedModList read = SharedModListCodec::fromShareString(
        QStringLiteral(
            "\r\nAlpha v1.0 (alpha)\r\n\r\n  Nova vessels v2.0 (nova)  \r\n---\r\n--\r\nEmpty v (empty)\r\n"),
        QStringLiteral("Shared Mod List"));
    // Without a header the fallback name serves twice: as it stands for the name, and in lower
    // case with hyphens for blanks as the id.
    EXPECT_EQ(read.id, QStringLiteral("shared-mod-list"));
    EXPECT_EQ(read.name, QStringLiteral("Shared Mod List"));
    // The "---" and "--" lines between the mods are skipped; they neither count as mods nor raise
    // an error.
    ASSERT_EQ(read.mods.size(), 3);
    EXPECT_EQ(read.mods[0].modName, QStringLiteral("Alpha"));
    // Only the last " v" delimits the version.
    EXPECT_EQ(read.mods[1].modName, QStringLiteral("Nova vessels"));
    // "Nova vessels v2.0" has two places with " v". Splitting at the first would give the name
    // "Nova" and the version "essels v2.0".
    EXPECT_EQ(read.mods[1].versionName->toString(), QStringLiteral("2.0"));
    // " v" right before " (": a version whose raw text is empty, not no version.
    ASSERT_TRUE(read.mods[2].versionName.has_value());
    EXPECT_EQ(read.mods[2].versionName->raw, QStringLiteral(""));
}

TEST(SharedModListCodecTest, IdsNamesAndHeadersKeepTheirEdges) {
    // The separator may be longer than three dashes. In the last line the text holds two
    // backslashes before the blank: they are one escaped backslash, which leaves the blank
    // unescaped and still able to start " v3".
    const SharedModList read = SharedModListCodec::fromShareString(
        QStringLiteral(" ()\n-----\nSpaced v1 ( my id )\nName\\\\ v3 (slash)"), QStringLiteral("Fallback"));
    // Empty header parts: an empty name and an empty id.
    EXPECT_EQ(read.id, QStringLiteral(""));
    EXPECT_EQ(read.name, QStringLiteral(""));
    ASSERT_EQ(read.mods.size(), 2);
    // Blanks inside the id's parentheses stay.
    EXPECT_EQ(read.mods[0].modId, QStringLiteral(" my id "));
    EXPECT_EQ(read.mods[1].modName, QStringLiteral("Name\\"));

    // A name ending in a backslash is written doubled and reads back single.
    const SharedModList list = SharedModList::create(
        std::nullopt, std::nullopt, std::nullopt,
        {sharedMod(QStringLiteral("s"), QStringLiteral("Ends\\"), QStringLiteral("1"))}, std::nullopt, std::nullopt);
    const QString text = SharedModListCodec::toShareString(list);
    // A single backslash would escape the blank after it and hide the " v" delimiter, so the line
    // could not be read back.
    EXPECT_EQ(text, QStringLiteral("Ends\\\\ v1 (s)"));
    EXPECT_EQ(SharedModListCodec::fromShareString(text, QStringLiteral("F")).mods[0].modName, QStringLiteral("Ends\\"));
}

TEST(SharedModListCodecTest, BackslashesBeforeParenthesesAndBlanksReadBackAsWritten) {
    // listName comes last and has a default, so a case gives it just when the header itself is
    // under test.
    struct Case {
        const char* id;
        const char* name;
        const char* version;
        const char* listName = "Run \\(two\\)";
    };
    // The values already contain backslashes in front of parentheses and blanks, which look like
    // the writer's own escapes. The writer must escape the backslash as well as the character
    // after it, or the reader would take the pair for one escape. In the tab case, "\v3" is a
    // vertical tab and a 3, so the header starts with a blank character other than a space.
    for (const Case& c : {
             Case{"beta_x", "Alpha Sh", "1.2 c\\)ea(c)dvb"},  // the backslash once went missing
             Case{"a\\(b\\)", "N\\(ame\\) x", "1\\("},
             Case{"id", "Name \\ v2", "0.9\\ vb"},
             Case{"id\\", "\\\\(", "2 v\\ v"},
             // Lines are trimmed when read: a blank that starts a name once went missing.
             Case{"lead", " Spaced", "1", " v3"},
             Case{"tab", "\tTabbed", "1", "\v3"},
         }) {
        SCOPED_TRACE(c.id);
        const SharedModList list = SharedModList::create(
            QStringLiteral("h\\(1\\)"), QString::fromUtf8(c.listName), std::nullopt,
            {sharedMod(QString::fromUtf8(c.id), QString::fromUtf8(c.name), QString::fromUtf8(c.version))}, std::nullopt,
            std::nullopt);
        const QString text = SharedModListCodec::toShareString(list);
        const SharedModList back = SharedModListCodec::fromShareString(text, QStringLiteral("F"));
        // The text is attached to each comparison, because a failed round trip can be understood
        // just by seeing what was written.
        EXPECT_EQ(back.id, list.id) << text.toStdString();
        EXPECT_EQ(back.name, list.name) << text.toStdString();
        // Stops the test on a wrong count, since the lines below index the first mod.
        ASSERT_EQ(back.mods.size(), 1) << text.toStdString();
        EXPECT_EQ(back.mods[0].modId, list.mods[0].modId) << text.toStdString();
        EXPECT_EQ(back.mods[0].modName, list.mods[0].modName) << text.toStdString();
        EXPECT_EQ(back.mods[0].versionName->toString(), list.mods[0].versionName->toString()) << text.toStdString();
    }
}

TEST(SharedModListCodecTest, WritingFillsInAFreshIdAndLeavesOutWhatTheListLacks) {
    // The same list is written twice and yields two different ids, so the id made up for the
    // header is not stored in the list.
    SharedModList named = weekendRun();
    named.id.reset();
    const QString first = SharedModListCodec::toShareString(named);
    const QString second = SharedModListCodec::toShareString(named);
    // The made-up id has 36 characters, hex digits and hyphens, which is the usual length of a
    // UUID without braces.
    static const QRegularExpression header(QStringLiteral("^Weekend run \\(([0-9a-f-]{36})\\)\n---\n"));
    ASSERT_TRUE(header.match(first).hasMatch()) << first.toStdString();
    EXPECT_NE(header.match(first).captured(1), header.match(second).captured(1));

    // No header without name and id; no version text without a version; the id when the name
    // is empty; nothing at all for an empty list.
    const SharedModList bare = SharedModList::create(
        std::nullopt, std::nullopt, std::nullopt, {sharedMod(QStringLiteral("x(1)"), QStringLiteral(""), std::nullopt)},
        std::nullopt, std::nullopt);
    // The empty name is replaced by the id x(1), escaped in both places. The bare " v" is still
    // written, because a line without that delimiter would be refused as missing its version.
    EXPECT_EQ(SharedModListCodec::toShareString(bare), QStringLiteral("x\\(1\\) v (x\\(1\\))"));
    EXPECT_EQ(SharedModListCodec::toShareString(SharedModList{}), QString());
    const SharedModList back =
        SharedModListCodec::fromShareString(SharedModListCodec::toShareString(bare), QStringLiteral("F"));
    EXPECT_EQ(back.mods[0].modId, QStringLiteral("x(1)"));
}

TEST(SharedModListTest, TheJsonFormKeepsEveryField) {
    SharedModList list = weekendRun();
    // The date carries 123 ms, so a form that kept whole seconds would fail the equality below.
    list.dateCreated = QDateTime::fromMSecsSinceEpoch(1700000000123, Qt::UTC);
    const Json json = toJson(list);
    // The key is variantId although the field is zuliVariantId, and the version is stored as its
    // text, not as its parts.
    EXPECT_EQ(json["mods"][1]["variantId"], toStd(list.mods[1].zuliVariantId));
    EXPECT_EQ(json["mods"][1]["versionName"], "0.9 vb");
    EXPECT_EQ(SharedModList::fromJson(json), list);
}

}  // namespace

TEST(ModListClipboardTest, AProfilesVariantsAreCopiedAsTheShareableTextTheProfilesPageReads) {
    const Version version = Version::parse(QStringLiteral("0.9 vb"));
    const QList<ShallowModVariant> variants{
        ShallowModVariant{.modId = QStringLiteral("beta_x"),
                          .modName = QStringLiteral("Beta (Extras)"),
                          .zuliVariantId = createZuliId(QStringLiteral("beta_x"), version),
                          .version = version}};

    // The variants know nothing of a list name or id, so a list made from them alone has no id.
    // The header has to come from the caller, as in the copy below.
    const SharedModList bare = createSharedModListFromVariants(variants);
    EXPECT_EQ(bare.description, QStringLiteral("Generated mod list from Halyx"));
    EXPECT_FALSE(bare.id);
    EXPECT_EQ(bare.mods[0].zuliVariantId, variants[0].zuliVariantId);

    // Declared before the container because the hooks stored in it refer to both lists, which must
    // outlive it.
    QStringList copied;
    QStringList messages;
    QObject context;
    ProviderContainer container;
    // The hooks are replaced by recorders, so the text and the message can be compared without the
    // desktop's clipboard or a window.
    container.notifier(modListExportHooks)
        .set({[&](const QString& text) { copied.append(text); },
              [&](QObject*, const QString& message, std::chrono::milliseconds) { messages.append(message); }});
    copyModListToClipboard(container, &context, variants,
                           SharedModListHeader{.id = QStringLiteral("abc12"), .name = QStringLiteral("Weekend run")});

    EXPECT_EQ(copied, QStringList{QStringLiteral("Weekend run (abc12)\n---\nBeta \\(Extras\\) v0.9\\ vb (beta_x)")});
    EXPECT_EQ(messages, QStringList{QStringLiteral("Copied mod list to clipboard. Import via Mod Profiles page.")});
    // The text has a header, so the fallback name plays no part in the reading.
    const SharedModList back = SharedModListCodec::fromShareString(copied[0], QStringLiteral("unused"));
    EXPECT_EQ(back.mods[0].modName, QStringLiteral("Beta (Extras)"));
    EXPECT_EQ(back.mods[0].versionName->toString(), QStringLiteral("0.9 vb"));
}
