// The web picture cache: pictures in files of their own, everything else in the ordinary cache.
#include "core/net/MyURLCache.h"

#include <gtest/gtest.h>

#include "platform/foundation/Crypto.h"
#include "platform/foundation/TestLoop.h"
#include "platform/testing/UiTestScope.h"

namespace {

class WebCacheTest : public ::testing::Test {
  protected:
    platform::UiTestScope scope;
    platform::TestDataDir dataDir;
};

TEST_F(WebCacheTest, StoredPictureIsAnsweredFromItsFile) {
    MyURLCache cache;
    const std::string url = "http://img.example/a/b.jpg";
    // A picture without a file falls through to the base class, so this miss needs both places to
    // be empty for the address.
    EXPECT_FALSE(cache.cachedResponseForRequest({url}));
    EXPECT_FALSE(cache.dataForURL(url));
    platform::CachedURLResponse response;
    // Only the body is set here, so the type and the length of 4 checked below must come from the
    // rebuilding in cachedResponseForRequest.
    response.data = {1, 2, 3, 4};
    cache.storeCachedResponse(response, {url});
    EXPECT_TRUE(cache.hasDataForURL(url));
    EXPECT_EQ(MyURLCache::pathForURL(url),
              MyURLCache::folder() + "/" + platform::Crypto::md5Hex(url));
    auto cached = cache.cachedResponseForRequest({url});
    ASSERT_TRUE(cached);
    EXPECT_EQ(cached->mimeType, "image/jpg");
    EXPECT_EQ(cached->expectedContentLength, 4);
    EXPECT_EQ(cached->textEncodingName, "");
    EXPECT_EQ(cached->data, (platform::Bytes{1, 2, 3, 4}));
}

TEST_F(WebCacheTest, OtherAddressesGoToTheOrdinaryCache) {
    MyURLCache cache;
    platform::CachedURLResponse response;
    response.data = {9};
    // The suffix test turns down each of these: the first for its capitals, the second because it
    // ends in "?x=1", the third for its other extension.
    for (const std::string url : {"http://img.example/a.JPG", "http://img.example/a.jpg?x=1",
                                  "http://img.example/page.html"}) {
        cache.storeCachedResponse(response, {url});
        // With no picture file present, the hit that follows can only come from the base class's
        // cache.
        EXPECT_FALSE(cache.hasDataForURL(url)) << url;
        auto cached = cache.cachedResponseForRequest({url});
        ASSERT_TRUE(cached) << url;
        EXPECT_EQ(cached->data, platform::Bytes{9});
    }
}

}  // namespace
