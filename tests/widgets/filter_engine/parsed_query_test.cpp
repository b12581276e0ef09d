#include "widgets/filter_engine/parsed_query.h"
#include "widgets/filter_engine/search_field.h"

#include <gtest/gtest.h>

namespace {

QueryToken queryWord(const char* text, bool negated = false) { return QueryToken{negated, std::nullopt, QueryOperator::equals, text}; }
QueryToken queryField(const char* key, const char* value, QueryOperator op = QueryOperator::equals, bool negated = false) {
    return QueryToken{negated, QString::fromUtf8(key), op, QString::fromUtf8(value)};
}

TEST(ParsedQuery, SplitsWordsNegationsFieldsOperatorsAndQuotes) {
    struct Case {
        const char* query;
        QList<QueryToken> tokens;
    };
    const Case cases[] = {
        {"", {}},
        {"   \t ", {}},
        {"\"\"", {}},
        {"Alpha  beta", {queryWord("Alpha"), queryWord("beta")}},
        {"-beta", {queryWord("beta", true)}},
        {"-", {queryWord("-")}},
        {"\"alpha beta\" gamma", {queryWord("alpha beta"), queryWord("gamma")}},
        {"author:Alex", {queryField("author", "Alex")}},
        {"-enabled:true", {queryField("enabled", "true", QueryOperator::equals, true)}},
        {"version:>1.0 version:<2 version:>=1.5 version:<=3",
         {queryField("version", "1.0", QueryOperator::greater), queryField("version", "2", QueryOperator::less),
          queryField("version", "1.5", QueryOperator::greaterOrEqual), queryField("version", "3", QueryOperator::lessOrEqual)}},
        {"name:\"alpha beta\" x", {queryField("name", "alpha beta"), queryWord("x")}},
        {"name:", {queryField("name", "")}},
        // No key before the colon, or a key with characters a key cannot hold: a word.
        {":bar", {queryWord(":bar")}},
        {"a.b:c", {queryWord("a.b:c")}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ParsedQuery::parse(QString::fromUtf8(c.query)).tokens, c.tokens) << c.query;
    }
}

TEST(ParsedQuery, FieldTokensReadAsTextKeepTheirSignKeyAndOperator) {
    EXPECT_EQ(queryField("Foo", "Bar").asLowerText(), QStringLiteral("foo:bar"));
    EXPECT_EQ(queryField("foo", "bar", QueryOperator::equals, true).asLowerText(), QStringLiteral("-foo:bar"));
    EXPECT_EQ(queryField("foo", "1", QueryOperator::greaterOrEqual).asLowerText(), QStringLiteral("foo:>=1"));
    EXPECT_EQ(queryWord("Beta", true).asLowerText(), QStringLiteral("beta"));
}

struct Fruit {
    QString id;
    QString colour;
};

class ApplyQuery : public ::testing::Test {
protected:
    const QList<Fruit> fruits{{"apple", "Red"}, {"banana", "yellow"}, {"cherry", "red"}, {"plain", ""}};
    QHash<QString, SearchField<Fruit>> fields{
        {"colour", SearchField<Fruit>::string(QStringLiteral("colour"), QStringLiteral("Colour"),
                                              [](const Fruit& fruit) -> std::optional<QString> { return fruit.colour; })}};
    // "plain" has no search text at all.
    const QHash<QString, QString> texts{{"apple", "apple\nred\nfoo:bar"}, {"banana", "banana\nyellow\n-foo:bar"},
                                        {"cherry", "cherry\nred"}};

    QStringList idsFor(const char* query) const {
        QStringList ids;
        for (const Fruit& fruit :
             applyQuery<Fruit>(fruits, QString::fromUtf8(query), fields, texts, [](const Fruit& f) { return f.id; })) {
            ids << fruit.id;
        }
        return ids;
    }
};

TEST_F(ApplyQuery, EveryTokenMustMatch) {
    struct Case {
        const char* query;
        QStringList ids;
    };
    const Case cases[] = {
        {"", {"apple", "banana", "cherry", "plain"}},
        {"   ", {"apple", "banana", "cherry", "plain"}},
        {"RED", {"apple", "cherry"}},
        {"red an", {}},
        {"-red", {"banana"}},  // an item without a search text never passes a word
        {"colour:RED", {"apple", "cherry"}},
        {"-colour:red", {"banana", "plain"}},
        {"colour:>a", {}},  // string fields decide only the plain form
        {"-colour:>a", {"apple", "banana", "cherry", "plain"}},
        // An unknown key is looked up as its own text, sign included.
        {"foo:bar", {"apple", "banana"}},
        {"-foo:bar", {"apple", "cherry"}},
    };
    for (const Case& c : cases) EXPECT_EQ(idsFor(c.query), c.ids) << c.query;
}

TEST_F(ApplyQuery, StringFieldSuggestsDistinctLowerCasedValuesSorted) {
    const SearchFieldMeta meta = fields.value(QStringLiteral("colour")).toMeta(fruits);
    EXPECT_EQ(meta.key, QStringLiteral("colour"));
    EXPECT_EQ(meta.suggestions(), (QStringList{"red", "yellow"}));
}

}  // namespace
