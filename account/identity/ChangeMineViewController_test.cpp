/*
 * Runs the profile page against a test service and checks what it shows, sends and stores. The
 * fixture logs in as user 100001, turns the camera off and gives the picker one picture; open()
 * then pushes the page and waits for its first 110061 reply. From there a test taps rows by index
 * and reads paramsArray, the recorded requests and the user defaults. Row values depend on
 * replies, so settleRequests() has to come between an action and its checks.
 */
#include "account/identity/ChangeMineViewController.h"

#include <algorithm>
#include <filesystem>

#include "account/AccountTestSupport_test.h"
#include "account/identity/EditCell.h"
#include "core/net/CommonObject.h"
#include "core/store/SaveRoom.h"
#include "platform/foundation/Base64.h"
#include "platform/net/ImageLoader.h"
#include "platform/ui/AlertView.h"

using platform::Value;

namespace {

class ProfileTest : public AccountTest {
  protected:
    std::shared_ptr<ChangeMineViewController> page = std::make_shared<ChangeMineViewController>();
    void TearDown() override {
        // The picture library is set through a static call and so belongs to the picker class, not
        // to the page. It is put back here so that a later test does not find this fixture's
        // picture.
        platform::ImagePickerController::useAlbumFolder();
        AccountTest::TearDown();
    }
    void SetUp() override {
        AccountTest::SetUp();
        platform::ImagePickerController::setCameraAvailable(false);
        // The picker shows this single picture under the name "@相册1", which the upload tests tap.
        platform::ImagePickerController::setLibrary(
            {platform::Image::withColor(platform::Color::rgb(46, 157, 72), {120, 120})});
        logInAs("100001");
        defaults().setObject(Value("13800138001"), "NickNum");
        defaults().setObject(Value("nick"), "NickName");
        defaults().setObject(Value("http://x/h.png"), "UserHeadImage");
        (void)credentials().set("Token", "t1");
        (void)credentials().set("LoginToken", "lt1");
    }
    void open() {
        push(page);
        settleRequests();
    }
    // Calls the delegate method directly, so a row need not be scrolled into view. The 0.6 seconds
    // let a sheet or a pushed page finish appearing before the test looks for it.
    void tapRow(int row) {
        page->didSelectRowAtIndexPath(*page->editTableView, {0, row});
        ui().advance(0.6);
    }
    // The last profile write's parameters.
    Value lastWrite() { return sent("110046").back(); }
};

TEST_F(ProfileTest, RowsShowTheProfileAndTheSettingsFollowIt) {
    open();
    ASSERT_EQ(page->paramsArray.size(), 12u);
    EXPECT_EQ(page->paramsArray[0], "13800138001");
    EXPECT_EQ(page->paramsArray[2], "方便您找回密码");
    EXPECT_EQ(page->paramsArray[4], "稳健投资者");
    EXPECT_EQ(page->paramsArray[7], "男");
    EXPECT_EQ(page->paramsArray[8], "1990-01-01");
    EXPECT_EQ(page->paramsArray[10], "黄金,股票");
    EXPECT_EQ(page->paramsArray[11], "稳健");
    // SetUp stored "nick" here, so this value can only have come from the profile reply.
    EXPECT_EQ(defaults().stringForKey("NickName"), "稳健投资者");
    // The member starts out true; the check shows that this reply did not clear it. ProfileSexTest
    // covers a reply that does.
    EXPECT_TRUE(page->isCanModifyUsername);
    EXPECT_TRUE(ui().exists("方便您找回密码"));
    EXPECT_EQ(sent("110061")[0]["UId"].string(), "100001");
}

// field is a piece of raw JSON with its own trailing comma, spliced in before "BrithDay". An empty
// string leaves the key out and the reply is still valid JSON.
struct SexCase {
    const char* field;
    const char* shown;
};

class ProfileSexTest : public ProfileTest, public ::testing::WithParamInterface<SexCase> {};

TEST_P(ProfileSexTest, SexAndBirthdayTexts) {
    // Has to be set before open(), because the page asks for the profile as it appears.
    svc.setCannedReply("110061", std::string("{\"Code\":0,\"Data\":[{\"UserName\":\"u\",") +
                                     GetParam().field +
                                     "\"BrithDay\":0,\"OldUserName\":\"old\"}]}");
    open();
    EXPECT_EQ(page->paramsArray[7], GetParam().shown);
    EXPECT_EQ(page->paramsArray[8], "1970-01-01");
    // The reply carries an OldUserName, meaning the account name was changed before. Row 0 then
    // loses its accessory, and tapping it shows a message instead of pushing an editor.
    EXPECT_FALSE(page->isCanModifyUsername);
    auto cell = std::dynamic_pointer_cast<EditCell>(
        page->cellForRowAtIndexPath(*page->editTableView, {0, 0}));
    EXPECT_EQ(cell->accessoryType, platform::TableViewCellAccessory::None);
    tapRow(0);
    EXPECT_TRUE(ui().exists("您已经修改过一次账号了"));
    EXPECT_EQ(nav->topViewController(), page);
}

// Only 1, as a number or as text, reads as 男. Any other value here reads as 女: 0, 2, a missing
// field and even the word 男 itself.
INSTANTIATE_TEST_SUITE_P(Sexes, ProfileSexTest,
                         ::testing::Values(SexCase{"\"UserSex\":1,", "男"},
                                           // The field write stores text: "1" reads as 1.
                                           SexCase{"\"UserSex\":\"1\",", "男"},
                                           SexCase{"\"UserSex\":0,", "女"},
                                           SexCase{"\"UserSex\":\"0\",", "女"},
                                           SexCase{"\"UserSex\":\"男\",", "女"},
                                           SexCase{"\"UserSex\":2,", "女"}, SexCase{"", "女"}));

// A birthday the profile does not hold shows as empty; a stored one, 0 included, as its date.
TEST_F(ProfileTest, BirthdayShownOnlyWhenOneIsStored) {
    open();
    // 946684800 is 10957 days of 86400 seconds: the 30 years from 1970 with their 7 leap days,
    // hence 2000-01-01.
    const std::pair<const char*, const char*> table[] = {
        {"", ""},
        {"\"BrithDay\":null,", ""},
        {"\"BrithDay\":\"\",", ""},
        {"\"BrithDay\":0,", "1970-01-01"},
        {"\"BrithDay\":\"946684800\",", "2000-01-01"},
        {"\"BrithDay\":946684800,", "2000-01-01"},
    };
    // The same page is reloaded for each case. It first showed 1990-01-01, so the empty result of
    // the first case also proves that an old date is cleared.
    for (const auto& [field, shown] : table) {
        svc.setCannedReply(
            "110061", std::string("{\"Code\":0,\"Data\":[{") + field + "\"UserName\":\"u\"}]}");
        page->reloadMessage();
        settleRequests();
        EXPECT_EQ(page->paramsArray[8], shown) << field;
    }
}

TEST_F(ProfileTest, SexSheetAndBirthdayDialogWriteTheirFields) {
    open();
    tapRow(7);
    ASSERT_TRUE(ui().tap("女"));
    settleRequests();
    // KeyEnum says which field the write changes: "6" goes with UserSex, and "9" below with
    // BrithDay. Values travel as text, 女 as "0".
    EXPECT_EQ(lastWrite()["KeyEnum"].string(), "6");
    EXPECT_EQ(lastWrite()["UserSex"].string(), "0");
    EXPECT_EQ(lastWrite()["Id"].string(), "100001");
    EXPECT_EQ(page->paramsArray[7], "女");
    ui().advance(1.1);

    tapRow(8);
    ASSERT_TRUE(ui().findClass<platform::DatePicker>());
    // Sets the picker directly in place of turning its wheels; 确认 then reads the date from it.
    page->picker->setDate(946684800);  // 2000-01-01 00:00 UTC
    ASSERT_TRUE(ui().tap("确认"));
    settleRequests();
    EXPECT_EQ(lastWrite()["KeyEnum"].string(), "9");
    EXPECT_EQ(lastWrite()["BrithDay"].string(), "946684800");
    EXPECT_EQ(page->paramsArray[8], "2000-01-01");
    ui().advance(1.1);

    tapRow(8);
    ASSERT_TRUE(ui().tap("取消"));
    settleRequests();
    // The two writes are the sex and the birthday above; cancelling the dialog added none.
    EXPECT_EQ(countOf("110046"), 2u);
}

TEST_F(ProfileTest, HeadPictureFromTheLibraryIsUploadedAsJpegAndServedBack) {
    open();
    tapRow(5);
    ASSERT_TRUE(ui().tap("拍照"));  // no camera: it says so, and no picker opens
    ui().advance(0.6);
    EXPECT_FALSE(page->changHead);
    auto alerts = platform::AlertView::visibleAlerts();
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0]->message(), "相机不可用");
    alerts[0]->dismissWithClickedButtonIndex(0, false);
    ui().advance(0.6);
    tapRow(5);
    ASSERT_TRUE(ui().tap("从手机相册选择"));
    ui().advance(0.6);
    // The flag goes up when a picker opens, and makes the page's next appearance skip its reload.
    // The camera attempt above opened none and left it false.
    EXPECT_TRUE(page->changHead);
    ASSERT_TRUE(ui().tap("@相册1"));
    settleRequests();
    ASSERT_EQ(countOf("110047"), 1u);
    const auto upload = sent("110047")[0];
    EXPECT_EQ(upload["UId"].string(), "100001");
    const auto jpeg = platform::Base64::decode(upload["HeadImg"].string());
    ASSERT_TRUE(jpeg && jpeg->size() > 3);
    // FF D8 opens every JPEG file, so the picture was encoded as JPEG before it was turned into
    // Base64.
    EXPECT_EQ((*jpeg)[0], 0xFF);
    EXPECT_EQ((*jpeg)[1], 0xD8);
    EXPECT_NE(defaults().stringForKey("UserHeadImage").find("/pictures/avatar/100001-1.png"),
              std::string::npos);
    // The picker's closing skipped one reload; the upload's reply reloaded.
    EXPECT_EQ(countOf("110061"), 2u);
    EXPECT_EQ(page->paramsArray[5], defaults().stringForKey("UserHeadImage"));
}

// A phone camera's photo: 3264 x 2448 pixels of gradients with sensor noise, as a JPEG of a
// few megabytes.
std::vector<uint8_t> cameraPhoto() {
    platform::Bitmap bitmap;
    bitmap.width = 3264;
    bitmap.height = 2448;
    bitmap.pixels.resize(size_t(bitmap.width) * size_t(bitmap.height));
    // A fixed seed gives the same noise on every run, which keeps the encoded size within the
    // limits the test asserts.
    uint32_t seed = 12345;
    for (int y = 0; y < bitmap.height; ++y) {
        for (int x = 0; x < bitmap.width; ++x) {
            // Unsigned arithmetic wraps at 32 bits by definition, and the generator relies on
            // that.
            seed = seed * 1664525u + 1013904223u;
            // The top five bits give 0 to 31, so noise runs from -16 to 15. The low bits of such a
            // generator repeat after short cycles and would draw visible patterns.
            const int noise = int(seed >> 27) - 16;
            // Without the clamp, a base of 0 with noise -16 would turn into a huge unsigned number
            // and spill over the neighbouring channels.
            auto channel = [&](int base) { return uint32_t(std::clamp(base + noise, 0, 255)); };
            bitmap.pixels[size_t(y) * size_t(bitmap.width) + size_t(x)] =
                0xff000000u | channel(x * 255 / bitmap.width) << 16 |
                channel(y * 255 / bitmap.height) << 8 | channel(128);
        }
    }
    return platform::Image::fromBitmap(std::move(bitmap))->encodeJpeg(92);
}

TEST_F(ProfileTest, CameraSizedPhotoIsTakenByTheStandIn) {
    const auto photo = cameraPhoto();
    // These limits check the input itself: a photo that came out small would let the test pass
    // without trying a large upload.
    ASSERT_GT(photo.size(), 2u * 1024 * 1024);
    ASSERT_LT(photo.size(), 4u * 1024 * 1024);
    platform::ImagePickerController::setLibrary({platform::Image::fromData(photo)});
    open();
    tapRow(5);
    ASSERT_TRUE(ui().tap("从手机相册选择"));
    ui().advance(0.6);
    ASSERT_TRUE(ui().tap("@相册1"));
    settleRequests();
    ASSERT_EQ(countOf("110047"), 1u);
    // JPEG at 0.6 of the picture as taken: the camera's size, hundreds of kilobytes.
    const auto jpeg = platform::Base64::decode(sent("110047")[0]["HeadImg"].string());
    ASSERT_TRUE(jpeg);
    // Base64 adds a third, so 512 KB of JPEG travels as more than 680 KB of text.
    EXPECT_GT(jpeg->size(), 512u * 1024);
    // From here on this variable hides the fixture's sent(), so the request has to be read before
    // it.
    auto sent = platform::Image::fromData(*jpeg);
    ASSERT_TRUE(sent);
    EXPECT_EQ(sent->size().width, 3264);
    EXPECT_FALSE(ui().exists("修改失败"));
    EXPECT_NE(defaults().stringForKey("UserHeadImage").find("/pictures/avatar/100001-1.png"),
              std::string::npos);
    EXPECT_EQ(page->paramsArray[5], defaults().stringForKey("UserHeadImage"));
}

// Every failed upload says so: a refusal, a reply that is no JSON (an HTTP error page), no
// service at all.
TEST_F(ProfileTest, FailedUploadsSayTheChangeFailed) {
    open();
    const std::tuple<const char*, const char*, int> replies[] = {
        {"refused", R"({"Code":-2,"Des":"图片格式不正确","Data":[]})", 200},
        {"error page", "<html>Request Entity Too Large</html>", 413},
        {"no service", nullptr, 0}};
    // The case without a reply stops the service for good, so it has to stay last.
    for (const auto& [what, reply, status] : replies) {
        if (reply)
            svc.setCannedReply("110047", reply, status);
        else
            svc.stop();
        // Skips the picker and uploads directly; the cases differ only in how the service answers.
        page->chengeUserHeadBase64("/9j/");
        settleRequests();
        EXPECT_TRUE(ui().exists("修改失败")) << what;
        // Lets the message disappear, so that the next case cannot pass on the one before it.
        ui().advance(2);
    }
}

TEST_F(ProfileTest, CancellingThePickerSkipsOneReloadOnly) {
    open();
    tapRow(5);
    ASSERT_TRUE(ui().tap("从手机相册选择"));
    ui().advance(0.6);
    ASSERT_TRUE(ui().tap("取消"));
    settleRequests();
    EXPECT_EQ(countOf("110061"), 1u);
    // The return from the picker used up the flag, so this appearance loads again: one request
    // from open() and one from here.
    page->viewWillAppear(false);
    settleRequests();
    EXPECT_EQ(countOf("110061"), 2u);
}

TEST_F(ProfileTest, LogoutRemovesExactlyItsKeysAndFiles) {
    SaveRoom::saveAllRoom(platform::Array::make({Value("r")}));
    SaveRoom::saveUnreadMsg(platform::Dictionary::make({{"a", Value(1)}}));
    SaveRoom::flushUnread();  // written at once rather than at the end of the turn
    // Both paths are taken while the user is logged in and kept for the checks after the logout,
    // when UserId is gone. The asserts make sure there are files to remove.
    const std::string rooms = SaveRoom::getPath();
    const std::string unread = SaveRoom::getPathUnread();
    ASSERT_TRUE(std::filesystem::exists(rooms));
    ASSERT_TRUE(std::filesystem::exists(unread));
    // A key the logout does not own; it has to survive.
    defaults().setObject(Value("keep"), "TempUserId");
    open();
    ASSERT_TRUE(ui().tap("注销"));
    settleRequests();
    ui().advance(0.6);
    EXPECT_EQ(sent("10009")[0]["LoginToken"].string(), "lt1");
    EXPECT_EQ(sent("10009")[0].count(), 5u);
    for (const char* key : {"UserId", "NickName", "UserHeadImage"})
        EXPECT_FALSE(defaults().hasKey(key)) << key;
    EXPECT_EQ(defaults().stringForKey("NickNum"), "13800138001");
    EXPECT_EQ(defaults().stringForKey("TempUserId"), "keep");
    EXPECT_FALSE(credentials().has("Token"));
    EXPECT_FALSE(credentials().has("LoginToken"));
    EXPECT_FALSE(std::filesystem::exists(rooms));
    EXPECT_FALSE(std::filesystem::exists(unread));
    EXPECT_EQ(nav->topViewController(), host);
}

// The session is cleared on the service's reply, not on the tap. With the service stopped after
// the page has loaded, the user id, the token and the page all stay.
TEST_F(ProfileTest, AFailedLogoutLeavesEverything) {
    open();
    svc.stop();
    ASSERT_TRUE(ui().tap("注销"));
    settleRequests();
    EXPECT_EQ(defaults().stringForKey("UserId"), "100001");
    EXPECT_TRUE(credentials().has("LoginToken"));
    EXPECT_EQ(nav->topViewController(), page);
}

}  // namespace
