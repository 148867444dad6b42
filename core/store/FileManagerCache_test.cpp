/*
 * Checks that a picture address is fetched into the image cache, and that bad addresses leave no
 * file. The cache path comes back before the download has ended, so the tests run the loop through
 * settle() before they look at the disk or the request count. TearDown resets the download state,
 * which FileManager holds outside the fixture.
 */
#include <gtest/gtest.h>

#include "core/store/FileManager.h"
#include "platform/foundation/Crypto.h"
#include "platform/foundation/Files.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/TestLoop.h"
#include "platform/net/PictureServer_test.h"

namespace {

class PictureCacheTest : public ::testing::Test {
  protected:
    platform::TestLoop testLoop;
    platform::TestDataDir dataDir;
    platform::testing::PictureServer server;

    void TearDown() override { FileManager::resetImageDownloadsForTesting(); }
    void settle() {
        // A failed ASSERT_TRUE leaves only settle(); the calling test is marked failed but runs
        // on.
        ASSERT_TRUE(
            testLoop.loop().runUntil([] { return FileManager::imageDownloadsInFlight() == 0; }));
    }
};

TEST_F(PictureCacheTest, PictureIsFetchedOnceAndKeptAsPngNamedByTheAddress) {
    const std::string url = server.picture("ab");
    const std::string path = FileManager::cacheImageWithUrl(url);
    EXPECT_EQ(path, platform::Paths::caches() + "/CACHE_IMAGE/" + platform::Crypto::md5Hex(url));
    settle();
    ASSERT_TRUE(platform::Files::exists(path));
    auto picture = platform::Image::fromFile(path);
    ASSERT_TRUE(picture);
    EXPECT_GT(picture->bitmap().width, 0);
    EXPECT_EQ(FileManager::cacheImageWithUrl(url), path);
    // Gives a wrongly repeated download time to reach the server before the requests are counted.
    settle();
    EXPECT_EQ(server.requests("/p/ab.png"), 1);
}

TEST_F(PictureCacheTest, WhatIsNoPictureOrNoWebAddressWritesNothing) {
    const std::string cases[] = {server.url("/text.png"), server.url("/missing.png"),
                                 "file:///etc/passwd", "ftp://127.0.0.1/a.png"};
    for (const auto& url : cases) {
        const std::string path = FileManager::cacheImageWithUrl(url);
        settle();
        EXPECT_FALSE(platform::Files::exists(path)) << url;
    }
}

}  // namespace
