// The room's actions from the bottom bar: following the analyst, collecting the room and
// sharing it. Following needs a logged-in user; collecting is open to guests.
#include <algorithm>
#include <cstdio>

#include "BuildSettings.h"
#include "core/net/CommonObject.h"
#include "core/net/RequestManage.h"
#include "core/store/SaveRoom.h"
#include "core/util/Utils.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/kits/ShareSheet.h"
#include "platform/ui/Animation.h"
#include "room/LookLineNewViewController.h"
#include "room/RoomIdentity.h"
#include "room/TopAndBottomView.h"

using namespace platform;

namespace {

// Each action is a request whose reply decides what the screen shows: the selected flag of the
// tapped button is both the current state and the choice between the two request codes, and it
// turns when the service has answered. Reply handlers hold the button and row values rather than
// the controller, so they need nothing from the room by the time they run. Sharing has no request
// here; shareAction builds a text from the row and shareQucik hands it to the sheet, then updates
// the room from the reported outcome.
std::string decimalText(const Value& v) {
    return std::to_string(v.integerValue());
}

}  // namespace

void LookLineNewViewController::likeAna(Button& sender) {
    if (!RoomIdentity::isLoggedIn()) {
        presentLogin();
        return;
    }
    // The state is read before the request and captured, so the reply sets a fixed target. Two
    // quick taps send the same request twice and both replies end on the same state instead of
    // toggling back.
    const bool following = sender.isSelected();
    auto params = Dictionary::make(
        {{"OwnerId", Value(UserDefaults::standardUserDefaults().stringForKey("UserId"))},
         {"AttentionId", Value(decimalText(context_.row->objectForKey("AnalystId")))}});
    auto button = MendView->likeButton;
    RequestManage::requestWithParams(
        params, RequestManage::endpointURL(), following ? "150095" : "150075",
        [button, following](const Value& reply) {
            // Only a change the service accepted turns the button.
            if (!reply.isDict() || reply.objectForKey("Code").intValue() != 0) return;
            button->setSelected(!following);
            CommonObject::sharedInstance()->reloadLike();
        },
        [](const Status&) {});
}

void LookLineNewViewController::storeUpAction(Button& sender) {
    const bool collected = sender.isSelected();
    auto& settings = UserDefaults::standardUserDefaults();
    // A guest's collection is filed under the temporary id, so the request carries an investorId
    // from the settings in both cases.
    const std::string user = RoomIdentity::isLoggedIn() ? settings.stringForKey("UserId")
                                                        : settings.stringForKey("TempUserId");
    const Value liveId = context_.row->objectForKey("LiveId");
    auto params =
        Dictionary::make({{"roomId", Value(decimalText(liveId))}, {"investorId", Value(user)}});
    auto button = MendView->storeUpBtn;
    // The row is held by the handler because saving the room needs it after the reply, when the
    // controller's context may no longer be there.
    const Dict row = context_.row;
    RequestManage::requestWithParams(
        params, RequestManage::endpointURL(), collected ? "32233" : "32232",
        [button, collected, row, liveId](const Value& reply) {
            if (!reply.isDict()) return;
            const Value& data = reply.objectForKey("Data");
            // The result is the first entry of the Data list. A reply without a list, or with an
            // empty one, counts as 0 and leaves both the button and the saved rooms as they were.
            const int r = data.isList() && data.asList()->count() > 0
                              ? data.asList()->objectAtIndex(0).intValue()
                              : 0;
            if (r > 0) button->setSelected(!collected);
            if (r == 0) return;
            if (!collected) {
                // A room is kept once in the collection.
                if (!SaveRoom::isSaveRoomID(Value(decimalText(liveId))))
                    SaveRoom::saveRoomID(liveId, row);
            } else {
                SaveRoom::deleteRoomID(Value(decimalText(liveId)));
            }
        },
        [](const Status&) {});
}

std::string LookLineNewViewController::shareText(const Dictionary& row) {
    char text[1024];
    // Status 3 announces a broadcast with its analyst, title and start time; every other status
    // gets the general invitation with the download address.
    if (row.intForKey("LiveStatus") == 3) {
        std::snprintf(text, sizeof text,
                      "@%s 的【%s】的直播解盘在%s分开始，很不错的分析师，能给出很好的操作建议，别错"
                      "过，一起来看看！（下载 @朔衡 分析师实时解盘。",
                      row.objectForKey("AnalystNickName").description().c_str(),
                      row.objectForKey("Title").description().c_str(),
                      Utils::StringWithTime(row.objectForKey("StartTime").description()).c_str());
    } else {
        std::snprintf(text, sizeof text,
                      "我在观看“视频直播”，视频、互动、交友、看盘，透析市场的秘密，研判投资的意义，"
                      "众多精彩尽在这里（APP下载链接：%s）",
                      FL_APP_DOWNLOAD_URL);
    }
    return text;
}

void LookLineNewViewController::shareAction(Button&) {
    shareQucik(shareText(*context_.row));
}

void LookLineNewViewController::shareQucik(const std::string& text) {
    const ShareContent content = ShareContent::news(text, kAppDisplayName, FL_APP_DOWNLOAD_URL);
    // The sheet can report after the room has closed, so the handler holds the view and the bar
    // weakly and skips whatever is gone.
    std::weak_ptr<View> weakView = view();
    std::weak_ptr<TopAndBottomView> weakBar = MendView;
    ShareSheet::show(content, true, [weakView, weakBar](const std::string&, ShareState state) {
        if (state == ShareState::Success) {
            log("分享成功");
            // The share count follows at once, as the like count does.
            if (auto bar = weakBar.lock()) {
                // The count exists only as the button's title, so it is read back from there. A
                // title read as 12 becomes \" 13\", and a negative reading is raised to 0 first,
                // giving \" 1\".
                const int shares =
                    Value(bar->shareButton->titleForState(ControlStateNormal)).intValue();
                bar->shareButton->setTitle(" " + std::to_string(std::max(shares, 0) + 1));
            }
        } else if (state == ShareState::Fail) {
            log("分享失败,错误码:-1,错误描述:share failed");
        } else if (auto v = weakView.lock()) {
            // Any outcome other than success or failure slides the room's view back to the origin,
            // with its size kept.
            Animation::animate(0.25, [v] {
                const Rect f = v->frame();
                v->setFrame({0, 0, f.width(), f.height()});
            });
        }
    });
}
