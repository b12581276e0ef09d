#include "utils/insertion_ordered_map.h"

#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

namespace {

InsertionOrderedMap<int> orderedMapOf(int count, int offset = 0) {
    InsertionOrderedMap<int> map;
    for (int i = 0; i < count; ++i) map.insert(QStringLiteral("key%1").arg(i), i + offset);
    return map;
}

// Small maps search their list, large ones keep positions beside it: both must behave alike,
// also across the size where one turns into the other.
class InsertionOrderedMapSizes : public testing::TestWithParam<int> {};

TEST_P(InsertionOrderedMapSizes, KeepsFirstInsertionOrderFindsEveryKeyAndForgetsRemovedOnes) {
    const int count = GetParam();
    InsertionOrderedMap<int> map = orderedMapOf(count);
    ASSERT_EQ(map.size(), count);
    // A replaced entry keeps its place and takes the new value.
    map.insert(QStringLiteral("key0"), 100);
    EXPECT_EQ(map.keys().first(), QStringLiteral("key0"));
    EXPECT_EQ(map.at(QStringLiteral("key0")), 100);
    EXPECT_EQ(map.size(), count);

    // Removing one from the middle moves the later ones up; each is still found with its value.
    const QString middle = QStringLiteral("key%1").arg(count / 2);
    EXPECT_TRUE(map.remove(middle));
    EXPECT_FALSE(map.remove(middle));
    EXPECT_FALSE(map.contains(middle));
    EXPECT_EQ(map.find(middle), nullptr);
    QStringList expected;
    for (int i = 0; i < count; ++i) {
        if (i != count / 2) expected << QStringLiteral("key%1").arg(i);
    }
    EXPECT_EQ(map.keys(), expected);
    for (int i = 1; i < count; ++i) {
        if (i == count / 2) continue;
        const int* value = map.find(QStringLiteral("key%1").arg(i));
        ASSERT_NE(value, nullptr) << i;
        EXPECT_EQ(*value, i);
    }

    // A key put in again goes last.
    map.insert(middle, -1);
    EXPECT_EQ(map.keys().last(), middle);
    EXPECT_EQ(map.at(middle), -1);
    EXPECT_EQ(map.find(QStringLiteral("absent")), nullptr);
}

TEST_P(InsertionOrderedMapSizes, EqualWithTheSameEntriesInAnyOrderOnly) {
    const int count = GetParam();
    const InsertionOrderedMap<int> forward = orderedMapOf(count);
    InsertionOrderedMap<int> backward;
    for (int i = count - 1; i >= 0; --i) backward.insert(QStringLiteral("key%1").arg(i), i);
    EXPECT_TRUE(forward == backward);

    InsertionOrderedMap<int> changed = backward;
    changed.insert(QStringLiteral("key%1").arg(count - 1), -5);
    EXPECT_FALSE(forward == changed);
    InsertionOrderedMap<int> renamed = orderedMapOf(count - 1);
    renamed.insert(QStringLiteral("other"), count - 1);
    EXPECT_FALSE(forward == renamed);
    EXPECT_FALSE(forward == orderedMapOf(count - 1));
}

INSTANTIATE_TEST_SUITE_P(AroundTheSearchLimit, InsertionOrderedMapSizes, testing::Values(2, 8, 9, 10, 40));

}  // namespace
