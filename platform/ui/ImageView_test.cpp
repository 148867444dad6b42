// Pictures from addresses on image views and buttons, against a picture server on 127.0.0.1.
#include "platform/ui/ImageView.h"

#include <gtest/gtest.h>

#include "platform/foundation/TestLoop.h"
#include "platform/net/PictureServer_test.h"
#include "platform/testing/UiTestScope.h"
#include "platform/ui/Button.h"

namespace platform {
namespace {

using testing::PictureServer;

// The tests expect ten pixels of width per character of a picture's name ("ab" 20, "second2" 70),
// so a width alone tells which picture a view ended with. Members are built in this order and
// destroyed in reverse, so the scope with its loop is there before the server and outlives it.
class ImageViewURLTest : public ::testing::Test {
  protected:
    UiTestScope scope;
    TestDataDir dataDir;
    PictureServer server;
    ImagePtr placeholder = Image::withColor(Color::gray(), {5, 5});

    bool settle() {
        return scope.loop().loop().runUntil([] { return !ImageLoader::shared().isBusy(); });
    }
    // -1 stands for no picture, so a missing one fails the width check instead of being
    // dereferenced.
    static int widthOf(const ImagePtr& image) { return image ? image->pixelWidth() : -1; }
};

TEST_F(ImageViewURLTest, PlaceholderUntilLoadedThenThePictureAtOnceForTheNextView) {
    auto view = std::make_shared<ImageView>(Rect{0, 0, 40, 40});
    view->setImageWithURL(server.picture("ab"), placeholder);
    // The loop has not run since the call, so this sees what the view shows while the load is
    // pending.
    EXPECT_EQ(view->image(), placeholder);
    EXPECT_EQ(view->imageURL(), server.picture("ab"));
    ASSERT_TRUE(settle());
    EXPECT_EQ(widthOf(view->image()), 20);

    ImagePtr seen;
    auto next = std::make_shared<ImageView>();
    // No settle() before the checks: the picture and the callback both have to arrive within this
    // call, and the two views together cost one request.
    next->setImageWithURL(server.picture("ab"), placeholder, 0,
                          [&](const ImagePtr& image) { seen = image; });
    EXPECT_EQ(next->image(), view->image());  // from memory, no placeholder shown
    EXPECT_EQ(seen, view->image());
    EXPECT_EQ(server.requests("/p/ab.png"), 1);
}

TEST_F(ImageViewURLTest, AddressesThatAreNotLoadedLeaveThePlaceholder) {
    for (const std::string& url :
         {std::string(), std::string("touxiang.png"), std::string("ftp://127.0.0.1/a.png"),
          server.url("/missing.png")}) {
        SCOPED_TRACE(url);
        auto view = std::make_shared<ImageView>();
        // An earlier picture, so the check proves that the placeholder replaces it even when the
        // address is empty or fails to load.
        view->setImage(Image::withColor(Color::red(), {9, 9}));
        view->setImageWithURL(url, placeholder);
        ASSERT_TRUE(settle());
        EXPECT_EQ(view->image(), placeholder);
    }
    EXPECT_EQ(server.requests("/missing.png"), 1);
}

TEST_F(ImageViewURLTest, ReusedViewEndsWithItsLastAddressWhateverFinishesFirst) {
    // Held before it is asked for, so the answer cannot come before the view has moved on.
    server.hold("first");
    auto view = std::make_shared<ImageView>();
    view->setImageWithURL(server.picture("first"), placeholder);
    // Another view still wants the first picture, so its download goes on.
    auto other = std::make_shared<ImageView>();
    other->setImageWithURL(server.picture("first"), placeholder);
    ASSERT_TRUE(scope.loop().loop().runUntil([&] { return server.requests("/p/first.png") == 1; }));
    view->setImageWithURL(server.picture("second2"), placeholder);  // the cell shows another row
    // Waits for the width and not with settle(), since the held first picture is still under way.
    ASSERT_TRUE(scope.loop().loop().runUntil([&] { return widthOf(view->image()) == 70; }));
    server.release("first");
    ASSERT_TRUE(settle());
    EXPECT_EQ(widthOf(other->image()), 50);
    EXPECT_EQ(widthOf(view->image()), 70);
    // A plain picture also ends a load under way.
    server.hold("third");
    // The third picture would be 50 wide; finding the placeholder after the release shows that it
    // was not set late.
    view->setImageWithURL(server.picture("third"), placeholder);
    view->setImage(placeholder);
    server.release("third");
    ASSERT_TRUE(settle());
    EXPECT_EQ(view->image(), placeholder);
}

TEST_F(ImageViewURLTest, ButtonStatesLoadTheirOwnPictures) {
    server.hold("abc");
    auto button = std::make_shared<Button>(Rect{0, 0, 40, 40});
    button->setBackgroundImageWithURL(server.picture("abc"), ControlStateNormal, placeholder);
    // Without a placeholder the highlighted state has no picture of its own until its load ends.
    button->setImageWithURL(server.picture("a"), ControlStateHighlighted);
    EXPECT_EQ(button->backgroundImageForState(ControlStateNormal), placeholder);
    EXPECT_FALSE(button->ownImage(ControlStateHighlighted));
    ASSERT_TRUE(scope.loop().loop().runUntil([&] { return server.requests("/p/abc.png") == 1; }));
    // Filled in again by a layout pass while loading: the same request goes on.
    button->setBackgroundImageWithURL(server.picture("abc"), ControlStateNormal, placeholder);
    server.release("abc");
    ASSERT_TRUE(settle());
    EXPECT_EQ(server.requests("/p/abc.png"), 1);
    EXPECT_EQ(widthOf(button->ownBackgroundImage(ControlStateNormal)), 30);
    EXPECT_EQ(widthOf(button->ownImage(ControlStateHighlighted)), 10);
    EXPECT_FALSE(button->ownImage(ControlStateNormal));
}

TEST_F(ImageViewURLTest, ViewsGoneBeforeTheirPictureAreLeftAlone) {
    server.hold("late");
    auto view = std::make_shared<ImageView>();
    auto button = std::make_shared<Button>();
    view->setImageWithURL(server.picture("late"), placeholder);
    button->setBackgroundImageWithURL(server.picture("late"), ControlStateNormal, placeholder);
    ImagePtr arrived;
    // A third caller without a view still wants the picture once both views are gone, so the
    // release has someone to deliver to.
    auto keep =
        ImageLoader::shared().load(server.picture("late"), [&](const ImagePtr& p) { arrived = p; });
    ASSERT_TRUE(scope.loop().loop().runUntil([&] { return server.requests("/p/late.png") == 1; }));
    // Dropped after the request has reached the server and before its answer, so both loads are
    // under way when their views go.
    view.reset();
    button.reset();
    server.release("late");
    ASSERT_TRUE(settle());
    EXPECT_EQ(widthOf(arrived), 40);  // delivered to the one caller left, and only to it
}

}  // namespace
}  // namespace platform
