#include "platform/render/LruCache.h"

#include <gtest/gtest.h>

#include <string>

namespace platform {
namespace {

TEST(LruCache, LetsGoOfTheEntryUsedLeastLatelyOneAtATime) {
    LruCache<int> cache(3);
    cache.insert("a", 1);
    cache.insert("b", 2);
    cache.insert("c", 3);
    ASSERT_NE(cache.find("a"), nullptr);  // "a" used: "b" is now the oldest
    cache.insert("d", 4);
    EXPECT_EQ(cache.size(), 3u);
    EXPECT_EQ(cache.find("b"), nullptr);
    ASSERT_NE(cache.find("a"), nullptr);
    EXPECT_EQ(*cache.find("a"), 1);
    EXPECT_EQ(*cache.find("c"), 3);
    EXPECT_EQ(*cache.find("d"), 4);
    // A flood of new keys keeps the cache full, never emptier.
    for (int i = 0; i < 100; ++i) {
        cache.insert("n" + std::to_string(i), i);
        EXPECT_EQ(cache.size(), 3u);
    }
    EXPECT_EQ(*cache.find("n99"), 99);
    EXPECT_EQ(cache.find("a"), nullptr);
}

// Long keys fill the budget before the count: the oldest go until the new one fits, and a
// value heavier than the whole budget is kept until the next insert.
TEST(LruCache, KeepsNoMoreThanItsWeight) {
    LruCache<int> cache(100, 1000);
    for (int i = 0; i < 10; ++i) cache.insert(std::string(10, char('a' + i)), i, 90);
    EXPECT_EQ(cache.size(), 10u);
    EXPECT_EQ(cache.weight(), 1000u);
    cache.insert("k", 10, 299);  // weighs three of the oldest
    EXPECT_EQ(cache.size(), 8u);
    EXPECT_EQ(cache.find(std::string(10, 'a')), nullptr);
    EXPECT_EQ(cache.find(std::string(10, 'c')), nullptr);
    ASSERT_NE(cache.find(std::string(10, 'd')), nullptr);
    EXPECT_LE(cache.weight(), 1000u);
    // A text that grows by one letter at a time (a field being typed in) keeps the budget.
    std::string typed;
    for (int i = 0; i < 2000; ++i) {
        typed += 'x';
        cache.insert(typed, i, 30 * typed.size());
        EXPECT_LE(cache.weight(), 1000u + 31 * typed.size());
    }
    EXPECT_EQ(cache.size(), 1u);
    EXPECT_EQ(*cache.find(typed), 1999);
    cache.insert("small", 1, 0);
    EXPECT_EQ(cache.size(), 1u);
    EXPECT_EQ(cache.weight(), 5u);
}

}  // namespace
}  // namespace platform
