// The web picture cache and the GET helper; the helper against the local service stand-in.
#include <gtest/gtest.h>

#include "core/util/MyURLCache.h"
#include "core/util/RequstDatas.h"
#include "platform/foundation/Crypto.h"
#include "platform/foundation/TestLoop.h"
#include "platform/testing/UiTestScope.h"
#include "service/Service.h"

namespace {

// Each test gets a new scope and data folder, so pictures stored by one test are not found by the
// next.
class WebCacheTest : public ::testing::Test {
  protected:
    platform::UiTestScope scope;
    platform::TestDataDir dataDir;
};

TEST_F(WebCacheTest, StoredPictureIsAnsweredFromItsFile) {
    MyURLCache cache;
    const std::string url = "http://img.example/a/b.jpg";
    // Both lookups must miss before anything is stored, or the hits below would prove nothing.
    EXPECT_FALSE(cache.cachedResponseForRequest({url}));
    EXPECT_FALSE(cache.dataForURL(url));
    platform::CachedURLResponse response;
    response.data = {1, 2, 3, 4};
    cache.storeCachedResponse(response, {url});
    EXPECT_TRUE(cache.hasDataForURL(url));
    EXPECT_EQ(MyURLCache::pathForURL(url),
              MyURLCache::folder() + "/" + platform::Crypto::md5Hex(url));
    auto cached = cache.cachedResponseForRequest({url});
    ASSERT_TRUE(cached);
    // The stored response was given only its bytes; type and length are filled in when it is
    // answered from the file.
    EXPECT_EQ(cached->mimeType, "image/jpg");
    EXPECT_EQ(cached->expectedContentLength, 4);
    EXPECT_EQ(cached->textEncodingName, "");
    EXPECT_EQ(cached->data, (platform::Bytes{1, 2, 3, 4}));
}

TEST_F(WebCacheTest, OtherAddressesGoToTheOrdinaryCache) {
    MyURLCache cache;
    platform::CachedURLResponse response;
    response.data = {9};
    // An upper-case ending, a query after the ending and another file type each keep an address
    // out of the picture files, yet the response is still found again.
    for (const std::string url : {"http://img.example/a.JPG", "http://img.example/a.jpg?x=1",
                                  "http://img.example/page.html"}) {
        cache.storeCachedResponse(response, {url});
        EXPECT_FALSE(cache.hasDataForURL(url)) << url;
        auto cached = cache.cachedResponseForRequest({url});
        ASSERT_TRUE(cached) << url;
        EXPECT_EQ(cached->data, platform::Bytes{9});
    }
}

TEST_F(WebCacheTest, GetHelperHandsOverTheBodyOrNone) {
    service::Service svc;
    ASSERT_TRUE(svc.start().ok());
    // Declared before the helpers because their callback holds a reference to it.
    std::vector<std::optional<std::string>> bodies;
    auto a = std::make_shared<RequstDatas>();
    a->receiveData = [&](const std::optional<std::string>& body) { bodies.push_back(body); };
    a->requestDataWithUrl("http://127.0.0.1:" + std::to_string(svc.ports().http) +
                          "/web/about.html");
    auto b = std::make_shared<RequstDatas>();
    b->receiveData = a->receiveData;
    b->requestDataWithUrl("http://127.0.0.1:1/unreachable");
    // The test lets go of both helpers before running the loop, so a pending request has to keep
    // alive what it needs to deliver its answer.
    a.reset();
    b.reset();
    ASSERT_TRUE(scope.loop().loop().runUntil([&] { return bodies.size() == 2; }));
    // The two answers may come in either order, so bodies are counted instead of looked up by
    // position.
    int withBody = 0;
    for (const auto& body : bodies) {
        if (body) {
            ++withBody;
            EXPECT_NE(body->find("关于我们"), std::string::npos);
        }
    }
    EXPECT_EQ(withBody, 1);
    svc.stop();
}

}  // namespace
