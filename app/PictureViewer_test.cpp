// The full-screen picture viewer against the local service stand-in's pictures, and the
// photo-browser data source.
#include <filesystem>

#include "app/AppTestFixture.h"
#include "core/ui/ImageContentScrollView.h"
#include "core/ui/PhotoAlbumDataSource.h"
#include "core/ui/ShowimageScrollView.h"
#include "platform/kits/PhotoAlbum.h"
#include "platform/ui/ImageView.h"

using platform::Rect;

namespace {

// Pictures are scaled to the 320-point width. 600 by 2000 becomes 2000 * 320 / 600 = 1066.7 high,
// more than the 548 available, so it starts at the top and scrolls. 800 by 400 becomes 160 high
// and is centred at y = (548 - 160) / 2 = 194.
TEST(PictureFit, PortraitScrollsLandscapeIsCentred) {
    const Rect tall = ImageContentScrollView::fittedFrame({600, 2000}, 548);
    EXPECT_DOUBLE_EQ(tall.origin.y, 0);
    EXPECT_NEAR(tall.size.height, 1066.7, 0.05);
    const Rect wide = ImageContentScrollView::fittedFrame({800, 400}, 548);
    EXPECT_EQ(wide, Rect(0, (548 - 160) / 2.0, 320, 160));
}

class PictureViewerTest : public AppTest {};

TEST_F(PictureViewerTest, ShowsPagesCountsThemAndClosesOnTheThumbnail) {
    defaults().setInteger(1, "isFirstKey");
    launch();
    auto viewer = ShowimageScrollView::share();
    auto thumb = std::make_shared<platform::ImageView>(Rect(10, 100, 60, 60));
    app->window()->addSubview(thumb);
    viewer->showWithImageArray(
        {"http://127.0.0.1:1/a.jpg", "http://127.0.0.1:1/b.jpg", "http://127.0.0.1:1/c.jpg"}, thumb,
        2);
    // The start index counts from zero and the label from one, so index 2 reads "3/3" and the
    // offset is two page widths.
    EXPECT_EQ(viewer->pageText(), "3/3");
    EXPECT_EQ(viewer->contentOffset().x, 2 * viewer->frame().size.width);
    viewer->setContentOffset({0, 0});
    // Called by hand to stand for the end of a swipe; the label is worked out from the offset at
    // that moment.
    viewer->scrollViewDidEndDecelerating(*viewer);
    EXPECT_EQ(viewer->pageText(), "1/3");

    // Not downloaded: saving fails with the toast.
    ASSERT_TRUE(ui().tap(ui().findAccessibility("save")));
    EXPECT_TRUE(ui().find("图片保存失败!"));

    // Closing is animated, so the loop and then the clock have to move on before the viewer is
    // gone. The page label is checked separately, as it must leave the screen too.
    viewer->remove();
    loop().runUntilIdle();
    ui().advance(0.3);
    EXPECT_FALSE(viewer->superview());
    EXPECT_FALSE(viewer->pageLabel->superview());
    thumb->removeFromSuperview();
}

TEST_F(PictureViewerTest, DoubleTapToggleIsSharedByEveryPage) {
    // The toggle is one value for all pages, so the test sets its start itself. Page a turns 1
    // into 5 and page b turns 5 back into 1, though b was never tapped before.
    ImageContentScrollView::sharedZoomToggle() = 1;
    auto a = ImageContentScrollView::create(Rect(0, 0, 320, 548), nullptr, "", nullptr);
    auto b = ImageContentScrollView::create(Rect(0, 0, 320, 548), nullptr, "", nullptr);
    a->handleDoubleTapFrom({100, 100});
    EXPECT_EQ(ImageContentScrollView::sharedZoomToggle(), 5);
    b->handleDoubleTapFrom({100, 100});
    EXPECT_EQ(ImageContentScrollView::sharedZoomToggle(), 1);
    // At scale 4 the visible part is 320 / 4 = 80 by 548 / 4 = 137, centred on the point: x = 160
    // - 40 = 120 and y = 274 - 68.5 = 205.5.
    EXPECT_EQ(a->zoomRectForScale(4, {160, 274}), Rect(120, 205.5, 80, 137));
}

TEST_F(PictureViewerTest, DownloadedPictureCanBeSaved) {
    defaults().setInteger(1, "isFirstKey");
    launch();
    auto viewer = ShowimageScrollView::share();
    viewer->showWithImageArray({svc.pictureURL("cover", "30001")}, nullptr, 0);
    std::shared_ptr<ImageContentScrollView> page;
    for (const auto& v : viewer->subviews())
        if (auto p = std::dynamic_pointer_cast<ImageContentScrollView>(v)) page = p;
    ASSERT_TRUE(page);
    // Saving needs the downloaded picture, so the button is tapped only after it has arrived.
    ASSERT_TRUE(loop().runUntil([&] { return page->touchImageView->image() != nullptr; }));
    EXPECT_EQ(page->touchImageView->image()->pixelWidth(), 240);
    // The view fills the 320-point width although the picture is only 240 pixels wide.
    EXPECT_EQ(page->touchImageView->frame().size.width, 320);
    ASSERT_TRUE(ui().tap(ui().findAccessibility("save")));
    loop().runUntilIdle();
    EXPECT_TRUE(ui().find("图片已保存当前相册!"));
    EXPECT_EQ(platform::PhotoAlbum::savedCount() > 0, true);
    viewer->remove();
    loop().runUntilIdle();
    ui().advance(0.3);
}

TEST(PhotoAlbumSource, HandsOutPicturesByKind) {
    platform::UiTestScope scope;
    auto source = std::make_shared<PhotoAlbumDataSource>();
    auto memory = std::make_shared<ISSPhoto>();
    // The type decides where a picture comes from: type 3 hands out the image it holds, while type
    // 2 has an address and shows the placeholder until the download is done.
    memory->type = 3;
    memory->image = platform::Image::withColor(platform::Color::blue(), {5, 5});
    auto web = std::make_shared<ISSPhoto>();
    web->type = 2;
    web->source = "http://127.0.0.1:1/p.jpg";
    source->photos = {memory, web};
    source->imageStrs = {"m", "w"};
    EXPECT_EQ(source->numberOfPhotos(), 2u);
    platform::ImageView v;
    source->imageAtIndex(0, v);
    EXPECT_EQ(v.image(), memory->image);
    source->imageAtIndex(1, v);
    ASSERT_TRUE(v.image());
    EXPECT_EQ(v.image(), platform::Image::named("photoDefault.png"));

    bool called = false;
    // Asking for a deletion removes nothing yet, as the unchanged count shows. handleDelPic()
    // completes it: it drops the entry from photos and from imageStrs, which must stay in step,
    // and the callback has run once the loop is idle.
    source->deleteImageAtIndex(0, [&](bool ok, const std::string&) { called = ok; });
    EXPECT_EQ(source->numberOfPhotos(), 2u);
    source->handleDelPic({"x", {}, nullptr});
    scope.loop().loop().runUntilIdle();
    EXPECT_TRUE(called);
    EXPECT_EQ(source->numberOfPhotos(), 1u);
    EXPECT_EQ(source->imageStrs, std::vector<std::string>{"w"});
}

}  // namespace
