/*
 * Checks how the forum bundle is read: the thread index, the optional AI blocks inside it, and the
 * post details kept under topic ids. The main rule is how far damage spreads: a bad entry or block
 * costs only itself, while a document of the wrong overall shape throws. The last test covers the
 * packed post text, which is unpacked on first read and shared between copies.
 */
#include "catalog/forum_data.h"

#include "support/catalog_test_support.h"
#include "utils/json/record_mapping.h"

#include <gtest/gtest.h>

namespace {

// One thread of the index with every required key; `extra` adds or replaces keys.
QByteArray forumThreadJson(int topicId, const char* title, const char* extra = "") {
    // The topic id fills both places marked %1. The extra text must begin with a comma and goes
    // last, because the last of two equal keys wins when the JSON is parsed. A title must not
    // contain a marker such as %3, since the next arg call would fill it.
    return QStringLiteral(R"({"topicId": %1, "title": "%2", "inModIndex": true, "isArchivedModIndex": false,
        "author": "someone", "replies": 1, "views": 2, "topicUrl": "https://127.0.0.1/t/%1", "isWip": false%3})")
        .arg(topicId)
        .arg(QLatin1String(title))
        .arg(QLatin1String(extra))
        .toUtf8();
}

// Expects the text of a JSON value for the index and wraps it with a valid date, so only the index
// can make the reading fail.
ForumDataBundle bundleOf(const QByteArray& index) {
    return ForumDataBundle::fromJson(
        Json::parse(QByteArray(R"({"updatedAt": "2026-02-01T10:20:30.000Z", "index": )") + index + "}"));
}

TEST(ForumDataBundle, ForumDatesAreReadInTheForumsOwnForm) {
    const ForumDataBundle bundle = bundleOf(
        "[" +
        forumThreadJson(1, "A",
                        R"(, "createdDate": "January 15, 2023, 03:04:05 PM", "lastPostDate": "2023-01-15T15:04:05Z")") +
        "]");
    ASSERT_EQ(bundle.index.size(), 1);
    // 03:04:05 PM becomes 15:04:05 in local time, as the forum's text names no zone. The ISO date
    // is not in the forum's form and is read as missing, yet the thread itself is kept. Writing
    // the date gives back the same text.
    EXPECT_EQ(bundle.index[0].createdDate, QDateTime(QDate(2023, 1, 15), QTime(15, 4, 5), Qt::LocalTime));
    EXPECT_FALSE(bundle.index[0].lastPostDate.has_value());
    EXPECT_EQ(ForumDateHook::write(bundle.index[0].createdDate), Json("January 15, 2023, 03:04:05 PM"));
}

TEST(ForumDataBundle, ABadEntryCostsOnlyThatEntry) {
    QByteArray index = "[" + forumThreadJson(9, "kept");
    // Each round takes a complete thread and overrides one required key with null. Together with
    // the thread whose replies are text, that makes nine broken entries around the single good
    // one.
    for (const char* key : {"title", "inModIndex", "isArchivedModIndex", "author", "replies", "views", "topicUrl", "isWip"}) {
        index += ", " + forumThreadJson(1, "A", (QByteArray(", \"") + key + "\": null").constData());
    }
    index += ", " + forumThreadJson(2, "B", R"(, "replies": "many")") + "]";
    const ForumDataBundle bundle = bundleOf(index);
    ASSERT_EQ(bundle.index.size(), 1);
    EXPECT_EQ(bundle.index[0].title, QStringLiteral("kept"));
}

TEST(ForumDataBundle, ADocumentOfAnotherShapeFails) {
    // In turn: an unreadable date, a missing date, a missing index, and an index that is an
    // object. Unlike a bad entry, these leave nothing to keep, so reading throws.
    for (const char* document :
         {R"({"updatedAt": "yesterday", "index": []})", R"({"index": []})", R"({"updatedAt": "2026-02-01T10:20:30Z"})",
          R"({"updatedAt": "2026-02-01T10:20:30Z", "index": {}})"}) {
        EXPECT_THROW(ForumDataBundle::fromJson(Json::parse(document)), RecordMappingException) << document;
    }
}

TEST(ForumDataBundle, TheSampleBundleKeepsGoodEntriesAndDropsBrokenAiBlocks) {
    // The drop counter is shared by the whole process, so it is emptied first in case an earlier
    // test has left something in it.
    ForumLlmDataHook::flushDroppedBlocks();
    const ForumDataBundle bundle = ForumDataBundle::fromJson(
        Json::parse(catalogSampleText(QStringLiteral("forum-data-bundle.json")).toStdString()));
    // The entry without views is dropped; the rest stay, broken AI blocks or not.
    ASSERT_EQ(bundle.index.size(), 6);
    EXPECT_TRUE(bundle.index[0].llm.has_value());
    EXPECT_EQ(bundle.index[1].llm->mods[0].requires_,
              (QStringList{QStringLiteral("LazyLib"), QStringLiteral("MagicLib")}));
    EXPECT_FALSE(bundle.index[2].llm.has_value());  // a list
    EXPECT_FALSE(bundle.index[3].llm.has_value());  // a download without its address
    EXPECT_EQ(bundle.index[3].replies, 7);
    EXPECT_EQ(bundle.index[3].views, 70);
    EXPECT_EQ(bundle.index[5].sourceBoard, 3);
    // Just the blocks of entries 2 and 3 were dropped; their threads still count among the six.
    EXPECT_EQ(ForumLlmDataHook::droppedBlockCount(), 2);
    // Each summary reports only what was dropped since the one before.
    ForumLlmDataHook::flushDroppedBlocks();
    EXPECT_EQ(ForumLlmDataHook::droppedBlockCount(), 0);
}

TEST(ForumModDetails, PostsAreReadByTheirKeyAndBrokenOnesSkipped) {
    const ForumDetailsByTopicId posts = parseForumDetails(catalogSampleText(QStringLiteral("forum-data-bundle.json")));
    EXPECT_EQ(posts.size(), 2);
    const ForumModDetails& lazy = posts.value(5444);
    EXPECT_EQ(lazy.contentHtml(), QStringLiteral("<p>LazyLib <b>post</b></p>"));
    EXPECT_EQ(lazy.authorPostCount, 3000);
    ASSERT_TRUE(lazy.links.has_value());
    EXPECT_EQ(lazy.links->at(1), (ForumLink{QStringLiteral("https://example.org/page"), QString(), false, false}));
    EXPECT_TRUE(posts.value(4242).isPlaceholderDetail);
    // Writing the details and reading them again must give an equal value, the post text included.
    EXPECT_EQ(ForumModDetails::fromJson(toJson(lazy)), lazy);

    // The keys "12" and "012" are the same number, so the later post replaces the earlier one. The
    // post is filed under its key, 12, and not under the topicId inside it.
    const ForumDetailsByTopicId keys = parseForumDetails(QStringLiteral(R"({"details": {
        "12": {"topicId": 1, "title": "first", "author": "a", "contentHtml": "", "isPlaceholderDetail": false},
        "012": {"topicId": 2, "title": "second", "author": "a", "contentHtml": "", "isPlaceholderDetail": false}}})"));
    ASSERT_EQ(keys.size(), 1);
    EXPECT_EQ(keys.value(12).title, QStringLiteral("second"));
    // A details value of the wrong type gives an empty result, but a document that is not an
    // object at all throws.
    EXPECT_TRUE(parseForumDetails(QStringLiteral(R"({"details": 3})")).isEmpty());
    EXPECT_THROW(parseForumDetails(QStringLiteral("[1]")), RecordMappingException);
}

}  // namespace

namespace {

TEST(ForumModDetails, ThePostStaysPackedUntilItsFirstRead) {
    // Makes a long post of 3 + 2000 × 5 + 4 = 10007 characters.
    const QString html = QStringLiteral("<p>") + QString(QStringLiteral("post ")).repeated(2000) + QStringLiteral("</p>");
    const Json json = {{"topicId", 7}, {"title", "T"}, {"author", "A"}, {"contentHtml", toStd(html)}, {"isPlaceholderDetail", false}};
    const ForumModDetails details = ForumModDetails::fromJson(json);
    const ForumModDetails copy = details;
    // The counter covers the whole process, so the test compares against its value just before the
    // reads.
    const int before = ForumModDetails::unpackedHtmlCount();
    EXPECT_EQ(details.contentHtml(), html);
    EXPECT_EQ(copy.contentHtml(), html);
    EXPECT_EQ(details.contentHtml(), html);
    // Three reads through two objects unpack the text once: the copy was made before the first
    // read and still shares its result. The comparisons come after this check, so any reading they
    // do cannot affect the count.
    EXPECT_EQ(ForumModDetails::unpackedHtmlCount(), before + 1);
    EXPECT_EQ(ForumModDetails::fromJson(json), details);
    ForumModDetails other = details;
    // New text set on a copy must not reach the value it was copied from; if the two still shared
    // their text, they would compare equal.
    other.setContentHtml(QStringLiteral("<p>other</p>"));
    EXPECT_FALSE(other == details);
}

}  // namespace
