/*
 * Follows a search query from its text to the items it keeps. The parser splits the text into
 * free-text and field tokens, and input that does not form a field token stays text instead of
 * failing. The matching tests run applyQuery over four hulls: a token for a listed field is
 * compared with the hull's value, any other is looked up in the hull's search text, and a hull has
 * to satisfy all tokens. The fields also describe themselves, with the values they can suggest.
 */
#include "widgets/filter_engine/parsed_query.h"
#include "widgets/filter_engine/search_field.h"

#include <gtest/gtest.h>

namespace {

QueryToken queryText(const char* text) { return TextToken{QString::fromUtf8(text)}; }
// The defaults describe a plain field:value token, so a case spells out only an operator or a
// negation.
QueryToken queryField(const char* field, const char* value, DslOperator op = DslOperator::equals,
                      bool negated = false) {
    return FieldToken{QString::fromUtf8(field), op, QString::fromUtf8(value), negated};
}

TEST(SearchDslParser, SplitsTextAndFieldTokens) {
    struct Case {
        const char* query;
        QList<QueryToken> tokens;
    };
    // A field token splits at its first colon and needs something after it: "a:b:c" has the value
    // "b:c", "name:" stays text, and a quoted empty value counts as one. In "range:>" nothing
    // follows the operator, so the sign itself becomes the value, with equals as operator.
    const Case cases[] = {
        {"", {}},
        {"   ", {}},
        {"Alpha  beta", {queryText("Alpha"), queryText("beta")}},
        // The minus sign negates field tokens only.
        {"-foo", {queryText("-foo")}},
        {"-", {queryText("-")}},
        {"\"alpha beta\" gamma", {queryText("\"alpha beta\""), queryText("gamma")}},
        {"size:large", {queryField("size", "large")}},
        {"-type:missile", {queryField("type", "missile", DslOperator::equals, true)}},
        {"range:>=800 range:<=9 range:>1 range:<2",
         {queryField("range", "800", DslOperator::greaterThanOrEqual),
          queryField("range", "9", DslOperator::lessThanOrEqual), queryField("range", "1", DslOperator::greaterThan),
          queryField("range", "2", DslOperator::lessThan)}},
        {"designation:\"heavy cruiser\" x", {queryField("designation", "heavy cruiser"), queryText("x")}},
        {"name:\"\"", {queryField("name", "")}},
        {"name:", {queryText("name:")}},
        {"range:>", {queryField("range", ">")}},
        {"a:b:c", {queryField("a", "b:c")}},
        {"Size:large", {queryField("Size", "large")}},
        // An unclosed quote keeps the rest in one token that neither pattern matches.
        {"size:\"heavy cruiser", {queryText("size:\"heavy cruiser")}},
        // Only U+0020 separates tokens.
        {"a\tb", {queryText("a\tb")}},
        {":bar", {queryText(":bar")}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(SearchDslParser::parse(QString::fromUtf8(c.query)).tokens, c.tokens) << c.query;
    }
    EXPECT_EQ(SearchDslParser::parse(QStringLiteral("  ")), ParsedQuery::empty());
    // Emptiness goes by content, not by the number of tokens: one blank text token still counts as
    // empty.
    EXPECT_TRUE(ParsedQuery{{TextToken{QStringLiteral(" ")}}}.isEmpty());
}

TEST(SearchDslParser, FieldTokensPrintBackToTheirCanonicalText) {
    // Quotes are printed where the value needs them. "heavy cruiser" would fall apart at its
    // space, while "large" loses its quotes.
    const std::pair<const char*, const char*> cases[] = {
        {"range:>=800", "range:>=800"},
        {"-designation:\"heavy cruiser\"", "-designation:\"heavy cruiser\""},
        {"size:\"large\"", "size:large"},
        {"op:<3", "op:<3"},
    };
    for (const auto& [query, printed] : cases) {
        const ParsedQuery parsed = SearchDslParser::parse(QString::fromUtf8(query));
        // Has to stop the test on failure, because first() may not be called on an empty list.
        ASSERT_EQ(parsed.tokens.size(), 1) << query;
        EXPECT_EQ(std::get<FieldToken>(parsed.tokens.first()).toQueryString(), QString::fromUtf8(printed));
    }
    // An empty value prints as the field and a colon, which reads back as free text.
    const QString empty = FieldToken{QStringLiteral("name"), DslOperator::equals, QString(), false}.toQueryString();
    EXPECT_EQ(empty, QStringLiteral("name:"));
    EXPECT_EQ(SearchDslParser::parse(empty).tokens, QList<QueryToken>{queryText("name:")});
}

// The optional members tell a missing value from an empty one. Either way a field token fails to
// match and its negation keeps the hull: lasher has an empty list of hints, paragon has none.
struct Hull {
    QString id;
    std::optional<QString> size;
    std::optional<double> range;
    std::optional<QStringList> hints;
};

class ApplyQuery : public ::testing::Test {
protected:
    const QList<Hull> hulls{{"onslaught", "large", 800, QStringList{"Carrier", "Station"}},
                            {"lasher", "small", 500, QStringList{}},
                            {"paragon", "large", 1000, std::nullopt},
                            {"probe", std::nullopt, std::nullopt, std::nullopt}};
    // The keys are the names a query uses, and their case matters: "Size:large" is not taken for
    // the size field.
    QHash<QString, SearchField<Hull>> fields{
        {"size", SearchField<Hull>::string(QStringLiteral("size"), QStringLiteral("Hull size"),
                                           [](const Hull& hull) { return hull.size; })},
        {"range", SearchField<Hull>::numeric(QStringLiteral("range"), QStringLiteral("Range"),
                                             [](const Hull& hull) { return hull.range; })},
        {"hint", SearchField<Hull>::multiValue(QStringLiteral("hint"), QStringLiteral("Hints"),
                                               [](const Hull& hull) { return hull.hints; })}};
    // "probe" has no search text at all.
    const QHash<QString, QString> texts{
        {"onslaught", "onslaught\nzzz:abc"}, {"lasher", "lasher\n-zzz:abc\n-foo"}, {"paragon", "paragon\nfoo"}};

    // The last argument yields the id under which a hull's search text is found in texts.
    QList<Hull> filtered(const QString& query) const {
        return applyQuery<Hull>(hulls, query, fields, texts, [](const Hull& hull) { return hull.id; });
    }
    QStringList idsFor(const char* query) const {
        QStringList ids;
        for (const Hull& hull : filtered(QString::fromUtf8(query))) ids << hull.id;
        return ids;
    }
};

TEST_F(ApplyQuery, EveryTokenMustMatch) {
    struct Case {
        const char* query;
        QStringList ids;
    };
    // Text tokens match parts of the search text, but "size:larg" fails because a string field
    // wants the whole value, in either case. An ordering operator finds nothing on a string field:
    // by alphabet "small" would come after "missile". Numeric fields compare numbers, so "800.0"
    // and "8e2" both equal 800, and "abc" matches nothing.
    const Case cases[] = {
        {"LASH", {"lasher"}},
        {"on ght", {"onslaught"}},
        {"-foo", {"lasher"}},
        {"size:large", {"onslaught", "paragon"}},
        {"size:LARGE size:small", {}},
        {"-size:large", {"lasher", "probe"}},
        {"size:larg", {}},
        {"size:>missile", {}},
        {"range:>=800", {"onslaught", "paragon"}},
        {"range:>=abc", {}},
        {"range:800", {"onslaught"}},
        {"range:800.0", {"onslaught"}},
        {"range:<800", {"lasher"}},
        {"range:<=8e2", {"onslaught", "lasher"}},
        {"-range:>600", {"lasher", "probe"}},
        {"hint:carrier", {"onslaught"}},
        {"-hint:carrier", {"lasher", "paragon", "probe"}},
        // A field the page does not list is looked up as text, its minus sign included.
        {"zzz:abc", {"onslaught", "lasher"}},
        // Without a search text the token cannot be found, so its negation keeps the item.
        {"-zzz:abc", {"onslaught", "paragon", "probe"}},
        {"Size:large", {}},
        {"size:\"large", {}},
    };
    for (const Case& c : cases) EXPECT_EQ(idsFor(c.query), c.ids) << c.query;
}

TEST_F(ApplyQuery, AnEmptyQueryReturnsTheSameList) {
    for (const char* query : {"", "   "}) {
        const QList<Hull> result = filtered(QString::fromUtf8(query));
        // Qt lists share their data until one is changed, so equal addresses prove that the list
        // was passed on without copying its items.
        EXPECT_EQ(result.constData(), hulls.constData()) << query;
    }
    // The hull "probe" has no search text and drops out, so this result needs a list of its own.
    EXPECT_NE(filtered(QStringLiteral("o")).constData(), hulls.constData());
}

TEST_F(ApplyQuery, FieldsSuggestDistinctLowerCasedValuesOnDemand) {
    const SearchFieldMeta size = fields.value(QStringLiteral("size")).toMeta(hulls);
    EXPECT_FALSE(size.isNumeric);
    // "large" occurs on two hulls and is offered once; the hull without a size adds nothing.
    EXPECT_EQ(size.valueSuggestions(), (QStringList{"large", "small"}));
    EXPECT_EQ(fields.value(QStringLiteral("hint")).toMeta(hulls).valueSuggestions(),
              (QStringList{"carrier", "station"}));
    const SearchFieldMeta range = fields.value(QStringLiteral("range")).toMeta(hulls);
    EXPECT_TRUE(range.isNumeric);
    // The numeric field adds the remark on operators to the given description, and it offers no
    // values.
    EXPECT_EQ(range.description, QStringLiteral("Range; supports numeric operators"));
    EXPECT_TRUE(range.valueSuggestions().isEmpty());
}

}  // namespace
