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

}  // namespace
}  // namespace platform
