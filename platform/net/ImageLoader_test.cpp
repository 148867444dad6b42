/*
 * Runs the shared image loader against a local HTTP server and checks request sharing, both
 * caches, replaced pictures, failures, time-outs and cancelling. A fixture test starts loads whose
 * completions fill local variables, then runs the test loop until those variables or the loader's
 * state change. Holding a name on the server keeps its answer back, so a test can act while the
 * request is under way. The server's count per path tells a real fetch from an answer out of a
 * cache. The last two tests use no server: they check the address helpers and the shared loader's
 * lifetime.
 */
#include "platform/net/ImageLoader.h"

#include <gtest/gtest.h>

#include <optional>

#include "platform/foundation/Files.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/TestLoop.h"
#include "platform/net/ImageCache.h"
#include "platform/net/PictureServer_test.h"

namespace platform {
namespace {

using testing::PictureServer;

class ImageLoaderTest : public ::testing::Test {
  protected:
    // Declared first because ImageLoader::shared() below belongs to the current main loop, so that
    // loop must exist by then. Destruction runs in reverse: the server stops before the loop goes
    // and takes the loader with it.
    TestLoop t;
    TestDataDir dataDir;
    PictureServer server;
    ImageLoader& loader = ImageLoader::shared();

    // Loads an address to the end; the picture, or null.
    ImagePtr loadNow(const std::string& url, unsigned options = 0) {
        // The optional tells "no answer yet" from "answered with null", which is how a failed load
        // ends.
        std::optional<ImagePtr> got;
        // The handle has to be kept, since dropping it cancels the load. Declared after got, it is
        // destroyed first, so no completion can write to a dead variable if the wait below fails.
        auto handle = loader.load(
            url, [&](const ImagePtr& p) { got = p; }, options);
        EXPECT_TRUE(t.loop().runUntil([&] { return got.has_value(); }));
        return got.value_or(nullptr);
    }
    // Waits on isBusy() and not on loadsInFlight(), so decoding and undelivered completions are
    // finished too.
    void settle() {
        ASSERT_TRUE(t.loop().runUntil([&] { return !loader.isBusy(); }));
    }
};

TEST_F(ImageLoaderTest, ManyCallersOfOneAddressShareOneRequest) {
    const std::string url = server.picture("abc");
    server.hold("abc");
    // Sized up front: the completions keep references to the slots, so the vector must not grow
    // afterwards.
    std::vector<ImagePtr> got(5);
    std::vector<ImageLoadHandle> handles;
    for (auto& slot : got)
        handles.push_back(loader.load(url, [&slot](const ImagePtr& p) { slot = p; }));
    EXPECT_EQ(loader.loadsInFlight(), 1u);
    ASSERT_TRUE(t.loop().runUntil([&] { return server.requests("/p/abc.png") == 1; }));
    server.release("abc");
    settle();
    for (const auto& p : got) {
        ASSERT_TRUE(p);
        // Three letters in "abc" make a picture 3 x 10 = 30 wide.
        EXPECT_EQ(p->pixelWidth(), 30);
    }
    EXPECT_EQ(server.requests("/p/abc.png"), 1);
    // Now held in memory: the same picture, no request, and still not inside load().
    bool ran = false;
    // Compares pointers, so an equal picture decoded a second time would not pass.
    auto again = loader.load(url, [&](const ImagePtr& p) { ran = p == got[0]; });
    EXPECT_FALSE(ran);
    t.runUntilIdle();
    EXPECT_TRUE(ran);
    EXPECT_EQ(loader.cachedImage(url), got[0]);
    EXPECT_EQ(server.requests("/p/abc.png"), 1);
}

TEST_F(ImageLoaderTest, DiskCacheAnswersOnceMemoryIsEmptied) {
    const std::string url = server.picture("ab");
    ASSERT_TRUE(loadNow(url));
    EXPECT_TRUE(Files::exists(ImageCache::diskPath(url)));
    // Empties memory only; the file stays, so the next load gives a picture while the request
    // count remains 1.
    loader.clearMemory();
    EXPECT_FALSE(loader.cachedImage(url));
    ImagePtr fromDisk = loadNow(url);
    ASSERT_TRUE(fromDisk);
    EXPECT_EQ(fromDisk->pixelWidth(), 20);
    EXPECT_EQ(server.requests("/p/ab.png"), 1);
    // Without either cache it is fetched again.
    loader.clearMemory();
    loader.clearDisk();
    ASSERT_TRUE(loadNow(url));
    EXPECT_EQ(server.requests("/p/ab.png"), 2);
}

// Bytes given for an address take the place of the picture both caches held for it, and of
// the answer of a load under way; no request goes out for them.
TEST_F(ImageLoaderTest, ReplacedBytesAreTheAddresssPictureFromThenOn) {
    const std::string url = server.picture("ab");
    ASSERT_EQ(loadNow(url)->pixelWidth(), 20);
    // The width 7 cannot be confused with the server's own pictures, which are 20 and 40 wide
    // here.
    const auto sent = Image::withColor(Color::rgb(10, 20, 200), {7, 5})->encodePng();
    loader.replace(url, std::string(sent.begin(), sent.end()));
    // There is no settle() before this load on purpose: it may start before the new bytes are
    // decoded and must still get them.
    ImagePtr now = loadNow(url);
    ASSERT_TRUE(now);
    EXPECT_EQ(now->pixelWidth(), 7);
    loader.clearMemory();
    ASSERT_TRUE(loadNow(url));
    EXPECT_EQ(loadNow(url)->pixelWidth(), 7);  // from the disk
    EXPECT_EQ(server.requests("/p/ab.png"), 1);

    // A load waiting on the server when the bytes come gets them, not the server's answer.
    const std::string slow = server.picture("abcd");
    server.hold("abcd");
    std::optional<ImagePtr> got;
    auto handle = loader.load(slow, [&](const ImagePtr& p) { got = p; });
    ASSERT_TRUE(t.loop().runUntil([&] { return server.requests("/p/abcd.png") == 1; }));
    loader.replace(slow, std::string(sent.begin(), sent.end()));
    // The server still holds its answer here, so the completion can only have come from the
    // replaced bytes.
    ASSERT_TRUE(t.loop().runUntil([&] { return got.has_value(); }));
    server.release("abcd");
    // Gives a late server answer the chance to arrive, so the next checks would notice if it
    // displaced the replaced picture.
    settle();
    ASSERT_TRUE(*got);
    EXPECT_EQ((*got)->pixelWidth(), 7);
    EXPECT_EQ(loadNow(slow)->pixelWidth(), 7);

    // Bytes that are no picture: the address is fetched again.
    loader.replace(url, "not a picture");
    // cachedImage() does not wait, so the bytes must have been tried and rejected before it is
    // asked.
    settle();
    EXPECT_FALSE(loader.cachedImage(url));
    EXPECT_EQ(loadNow(url)->pixelWidth(), 20);
    EXPECT_EQ(server.requests("/p/ab.png"), 2);
}

TEST_F(ImageLoaderTest, RedirectionIsFollowedAndKeptUnderTheFirstAddress) {
    const std::string url = server.url("/moved/abcd.png");
    ImagePtr image = loadNow(url);
    ASSERT_TRUE(image);
    // The width 40 comes from the four letters of "abcd", the name the redirection leads to.
    EXPECT_EQ(image->pixelWidth(), 40);
    EXPECT_EQ(server.requests("/p/abcd.png"), 1);
    EXPECT_EQ(loader.cachedImage(url), image);
}

TEST_F(ImageLoaderTest, MemoryCacheKeepsTheMostRecentWithinItsLimit) {
    // 10 x 10 pictures cost 400 bytes each; room for two.
    loader.setMemoryLimit(900);
    const std::string a = server.picture("a"), b = server.picture("b"), c = server.picture("c");
    ASSERT_TRUE(loadNow(a));
    ASSERT_TRUE(loadNow(b));
    // The lookup itself counts as a use. It leaves b the oldest, so when c brings the total to
    // 1200 bytes, over the limit of 900, b is dropped and 800 remain.
    EXPECT_TRUE(loader.cachedImage(a));  // a is now the more recent
    ASSERT_TRUE(loadNow(c));
    EXPECT_TRUE(loader.cachedImage(a));
    EXPECT_FALSE(loader.cachedImage(b));
    EXPECT_TRUE(loader.cachedImage(c));
    EXPECT_EQ(loader.memoryUsage(), 800u);
    // A picture bigger than the whole limit is handed over but not kept.
    ASSERT_TRUE(loadNow(server.picture("abcdef")));
    EXPECT_FALSE(loader.cachedImage(server.picture("abcdef")));
    // A lower limit takes effect at once, and a picture that fills it exactly may stay.
    loader.setMemoryLimit(400);
    EXPECT_EQ(loader.memoryUsage(), 400u);
}

TEST_F(ImageLoaderTest, FailedAddressIsNotAskedForAgainForAWhile) {
    struct Case {
        const char* path;
        size_t maxBytes;
        const char* logged;
    };
    // The third case fails on length alone: a PNG's signature, header and end chunk already take
    // 45 bytes, more than the 40 allowed.
    const Case cases[] = {
        {"/missing.png", ImageLoader::kDefaultMaxBytes, "HTTP status 404"},
        {"/text.png", ImageLoader::kDefaultMaxBytes, "not a picture"},
        {"/p/abcdefgh.png", 40, "too large"},
    };
    loader.setFailureInterval(std::chrono::minutes(5));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        loader.setMaxBytes(c.maxBytes);
        LogCapture logs;
        // The query gives the log something it must leave out. The server counts by path, without
        // the query.
        const std::string url = server.url(c.path) + "?token=s3cret";
        EXPECT_FALSE(loadNow(url));
        EXPECT_TRUE(logs.contains(c.path));
        EXPECT_TRUE(logs.contains(c.logged));
        EXPECT_FALSE(logs.contains("s3cret"));
        // Asked again (a reused cell): answered at once, no request.
        EXPECT_FALSE(loadNow(url));
        const std::string plain = std::string(c.path).substr(0, std::string(c.path).find('?'));
        EXPECT_EQ(server.requests(plain), 1);
        // Asked explicitly, or after the interval: fetched again.
        EXPECT_FALSE(loadNow(url, ImageLoadRetryFailed));
        EXPECT_EQ(server.requests(plain), 2);
        // The interval is counted on the loop's clock, so moving it by the full five minutes makes
        // the address due again without real waiting.
        t.advance(std::chrono::minutes(5));
        EXPECT_FALSE(loadNow(url));
        EXPECT_EQ(server.requests(plain), 3);
    }
}

TEST_F(ImageLoaderTest, TimeOutRunsOnTheLoopClockAndFails) {
    loader.setTimeout(std::chrono::seconds(30));
    server.hold("slow");
    std::optional<ImagePtr> got;
    auto handle = loader.load(server.picture("slow"), [&](const ImagePtr& p) { got = p; });
    // The request must be under way before the clock moves, or the 30 seconds would not be
    // measured from a running request.
    ASSERT_TRUE(t.loop().runUntil([&] { return server.requests("/p/slow.png") == 1; }));
    t.advance(std::chrono::seconds(29));
    EXPECT_FALSE(got.has_value());
    t.advance(std::chrono::seconds(1));
    // A value that holds null: the completion did run, with a failure.
    ASSERT_TRUE(got.has_value());
    EXPECT_FALSE(*got);
    server.release("slow");
}

TEST_F(ImageLoaderTest, CancelledCallersAreNotCalledAndTheLastOneEndsTheRequest) {
    server.hold("abcd");
    bool firstRan = false, secondRan = false;
    auto first = loader.load(server.picture("abcd"), [&](const ImagePtr&) { firstRan = true; });
    auto second = loader.load(server.picture("abcd"), [&](const ImagePtr&) { secondRan = true; });
    ASSERT_TRUE(t.loop().runUntil([&] { return server.requests("/p/abcd.png") == 1; }));
    first.cancel();
    // One of the two callers is left, so the shared load goes on.
    EXPECT_EQ(loader.loadsInFlight(), 1u);
    second = ImageLoadHandle();  // dropping a handle cancels too
    EXPECT_EQ(loader.loadsInFlight(), 0u);
    server.release("abcd");
    // Lets the loop deliver whatever is left, so a completion that wrongly survived would set its
    // flag before the checks.
    settle();
    EXPECT_FALSE(firstRan);
    EXPECT_FALSE(secondRan);
    // Not a failure: the next caller fetches it.
    EXPECT_TRUE(loadNow(server.picture("abcd")));
}

TEST(ImageLoaderAddress, OnlyHttpAndHttpsAndTheLogLeavesSecretsOut) {
    for (const char* url : {"http://a/b.png", "HTTPS://a/b.png"})
        EXPECT_TRUE(ImageLoader::isLoadable(url));
    for (const char* url : {"", "http://", "ftp://a/b.png", "touxiang.png", "file:///etc/passwd"})
        EXPECT_FALSE(ImageLoader::isLoadable(url)) << url;
    EXPECT_EQ(ImageLoader::redacted("http://u:pw@h:80/a/b.png?t=1#x"), "http://h:80/a/b.png");
    // An "@" after the host's slash is part of the path. Only one before it ends a user name and
    // password, as in the line above.
    EXPECT_EQ(ImageLoader::redacted("https://h/a@b.png"), "https://h/a@b.png");
}

TEST(ImageLoaderShared, BelongsToTheMainLoopAndGoesWithIt) {
    ImageLoader* first;
    {
        TestLoop t;
        first = &ImageLoader::shared();
        EXPECT_EQ(&ImageLoader::shared(), first);
        TestLoop inner;
        // Compared while both loops are alive, so the two loaders cannot share an address through
        // reused memory. For that reason the loader made further down is not compared with first.
        EXPECT_NE(&ImageLoader::shared(), first);
    }
    TestLoop t;
    (void)ImageLoader::shared().cachedImage("http://a/b.png");  // a fresh one, usable
}

}  // namespace
}  // namespace platform
