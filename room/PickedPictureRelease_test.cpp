// The picture the chat panel's picker hands to the crop page is that page's alone: it goes
// when the picker closes, cancelled or after the crop was sent, and nothing keeps it.
#include <filesystem>

#include "core/net/RequestManage.h"
#include "platform/foundation/Files.h"
#include "platform/foundation/Paths.h"
#include "platform/render/GraphicsContext.h"
#include "platform/render/Surface.h"
#include "platform/ui/ImagePickerController.h"
#include "room/CropTestViewController.h"
#include "room/GroupTalkView.h"
#include "room/RoomTestSupport_test.h"

using namespace platform;

namespace {

class RoomPickedPictureTest : public RoomTest {
  protected:
    void SetUp() override {
        RoomTest::SetUp();
        ImagePickerController::useAlbumFolder();
        // One picture in the album folder: a red disc on blue, 400 x 300 pixels.
        Surface s(400, 300, 1.0);
        auto g = s.context();
        g->setFillColor(Color::blue());
        g->beginPath();
        g->addRect({0, 0, 400, 300});
        g->fillPath();
        g->setFillColor(Color::red());
        g->beginPath();
        g->addEllipse({100, 50, 200, 200});
        g->fillPath();
        const auto jpeg = Image::fromBitmap(s.toBitmap())->encodeJpeg(90);
        const std::string folder = Paths::join(Paths::documents(), "PhotoAlbum");
        std::filesystem::create_directories(folder);
        ASSERT_TRUE(Files::writeAtomically(Paths::join(folder, "IMG_1.jpg"),
                                           Bytes(jpeg.begin(), jpeg.end()))
                        .isOk());
        defaults().setObject(Value("7"), "UserId");
        defaults().setObject(Value("我自己"), "NickName");
        open(row(0));
        RequestManage::setEndpointURL(svc.endpoint());
    }
    GroupTalkView& panel() { return *room->chat().table(); }
    // Opens the picker from the panel and picks the album's picture: the crop page's picture.
    std::weak_ptr<const Image> pickIntoCropPage() {
        panel().getphoto();
        ui().settle();
        auto picker = panel().picker;
        if (!picker || !picker->pickItem(0)) return {};
        ui().settle();
        auto crop = std::dynamic_pointer_cast<CropTestViewController>(picker->topViewController());
        if (!crop) return {};
        (void)scope.window().snapshot(2);  // shown, as the user sees it
        return crop->showImage;
    }
};

TEST_F(RoomPickedPictureTest, TheCropPagesPictureGoesWhenThePickerIsCancelled) {
    auto picture = pickIntoCropPage();
    {
        auto full = picture.lock();
        ASSERT_TRUE(full);
        EXPECT_EQ(full->pixelWidth(), 400);
    }
    panel().picker->cancel();
    ui().settle();
    (void)scope.window().snapshot(2);
    EXPECT_EQ(panel().picker, nullptr);
    EXPECT_TRUE(picture.expired());
}

TEST_F(RoomPickedPictureTest, TheCropPagesPictureGoesOnceTheCropIsSent) {
    auto picture = pickIntoCropPage();
    ASSERT_FALSE(picture.expired());
    auto crop =
        std::dynamic_pointer_cast<CropTestViewController>(panel().picker->topViewController());
    ASSERT_TRUE(crop);
    crop->sendImage();
    crop.reset();
    ui().settle();
    (void)scope.window().snapshot(2);
    EXPECT_EQ(panel().picker, nullptr);
    EXPECT_TRUE(picture.expired());
    // The upload went all the same.
    ASSERT_TRUE(loop().runUntil([&] { return sent("110205") == 1; }));
}

}  // namespace
