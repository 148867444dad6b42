/*
 * Runs the two bars over the live room: it fills them from the room's row, slides them in and out,
 * handles their buttons and updates their counts from pushes. build has to come before the button
 * handlers and the pushes, since they use the bars without a check; the stage button is made
 * separately by initStageButton. Follow and collect turn their button when the service has
 * answered, while like and share counts go up at once. Pushes are matched against the room first,
 * so those of other rooms change nothing.
 */
#include "room/RoomBarsPanel.h"

#include <algorithm>
#include <cstdio>

#include "BuildSettings.h"
#include "core/net/CommonObject.h"
#include "core/net/RequestManage.h"
#include "core/store/SaveRoom.h"
#include "core/ui/WDAlert.h"
#include "core/util/NullTolerance.h"
#include "core/util/Utils.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/kits/ShareSheet.h"
#include "platform/render/Color.h"
#include "platform/ui/Animation.h"
#include "room/RoomCommands.h"
#include "room/RoomIdentity.h"
#include "room/TopAndBottomView.h"

using namespace platform;

namespace {

// Brings ids to one written form, so an id held as text and the same id held as a number compare
// equal.
std::string decimalOf(const Value& v) {
    return std::to_string(v.intValue());
}

std::string decimalText(const Value& v) {
    return std::to_string(v.integerValue());
}

// A member of a kind-1 envelope's pair text; missing: empty.
std::string envelopeMember(const Value& envelope, const std::string& key) {
    return Utils::componString(envelope.objectForKey("Json").description(), key);
}

int envelopeNumber(const Value& envelope, const std::string& key) {
    // The member comes out of the envelope as text, and wrapping it in a Value parses it to a
    // number.
    return Value(envelopeMember(envelope, key)).intValue();
}

}  // namespace

RoomBarsPanel::RoomBarsPanel(const RoomContext& room) : room_(room) {}

RoomBarsPanel::~RoomBarsPanel() = default;

// --- The bars and the stage button ---

void RoomBarsPanel::initStageButton(const Rect& frame) {
    RoomBarsPanel* self = this;
    hiddenButton_ = std::make_shared<Button>(frame);
    hiddenButton_->setTag(kStageButtonTag);
    hiddenButton_->setBackgroundColor(Color::clear());
    hiddenButton_->addAction(
        ControlEventTouchUpInside, [self](Control& c) { self->hindenbtn(static_cast<Button&>(c)); },
        this);
    room_.view()->addSubview(hiddenButton_);
}

void RoomBarsPanel::build(const Rect& topFrame, const Rect& bottomFrame) {
    // The frames are kept as the places the bars return to when hindenbtn brings them back.
    topFrame_ = topFrame;
    bottomFrame_ = bottomFrame;
    MtopView_ = TopAndBottomView::initWithFrame(topFrame, TopAndBottomView::kTop);
    MendView_ = TopAndBottomView::initWithFrame(bottomFrame, TopAndBottomView::kBottom);
    // Needs both bars to exist, and runs before they are added, so they appear already filled.
    fillBars();
    auto host = room_.view();
    host->addSubview(MtopView_);
    host->addSubview(MendView_);
    const bool video = room_.isVideoRoom();
    showAudioControls(!video);
    if (video) MtopView_->categoryLabel->setText("超清直播");
}

void RoomBarsPanel::fillBars() {
    RoomBarsPanel* self = this;
    const Dict& row = room_.row;
    MendView_->listenPersonCount->setText(std::to_string(row->intForKey("LineUserCount")));
    MtopView_->playNowUserName->setText(row->stringForKey("Title"));
    MendView_->playUserName->setText(row->stringForKey("AnalystNickName"));

    MendView_->storeUpBtn->setSelected(
        SaveRoom::isSaveRoomID(Value(decimalOf(row->objectForKey("LiveId")))));

    // The user's followed analysts may be missing altogether, and the button then shows not
    // followed. Otherwise an entry equal to this room's analyst sets the flag.
    islike_ = false;
    const std::string analyst = decimalOf(row->objectForKey("AnalystId"));
    if (auto liked = CommonObject::sharedInstance()->getMyLikeArrayWihtUser())
        for (size_t i = 0; i < liked->count(); ++i)
            if (decimalOf(liked->objectAtIndex(i)) == analyst) islike_ = true;
    MendView_->likeButton->setSelected(islike_);

    MendView_->zanButton->addAction(
        ControlEventTouchUpInside, [self](Control& c) { self->zanButton(static_cast<Button&>(c)); },
        this);
    // A placeholder until a push brings the real number through zanCount or initPlayDetail.
    MendView_->zanLabel->setText("0");
    MendView_->likeButton->addAction(
        ControlEventTouchUpInside, [self](Control& c) { self->likeAna(static_cast<Button&>(c)); },
        this);
    MendView_->storeUpBtn->addAction(
        ControlEventTouchUpInside,
        [self](Control& c) { self->storeUpAction(static_cast<Button&>(c)); }, this);
    MendView_->shareButton->addAction(
        ControlEventTouchUpInside,
        [self](Control& c) { self->shareAction(static_cast<Button&>(c)); }, this);
}

void RoomBarsPanel::hindenbtn(Button& sender) {
    // A direct tap takes over from slideAway, so slideBack will not undo what the user chose. This
    // is also why slideAway sets the flag after calling this method and not before.
    awayForPop_ = false;
    sender.setSelected(!sender.isSelected());
    const bool away = sender.isSelected();
    // The animation holds the bars themselves and plain numbers, so it doesn't depend on the panel
    // while it runs.
    auto top = MtopView_;
    auto bottom = MendView_;
    // Away, the bottom bar leaves the screen at its foot (below the tickers it sits on).
    const double bottomY = away ? room_.S : bottomFrame_.y();
    const double topY = topFrame_.y();
    Animation::animate(0.3, [top, bottom, away, topY, bottomY] {
        Rect t = top->frame();
        Rect b = bottom->frame();
        // The top bar leaves by its own height: one 44 high goes to -44, just above the view's
        // upper edge.
        t.origin.y = away ? -t.height() : topY;
        b.origin.y = bottomY;
        // The bottom bar takes the top bar's size on each toggle. The frames given to build should
        // therefore be equally large, or the bottom bar changes size at the first toggle.
        b.size = t.size;
        top->setFrame(t);
        bottom->setFrame(b);
    });
}

void RoomBarsPanel::slideAway() {
    // Bars that are already away stay untouched and the flag stays as it was, so bars the user has
    // hidden are not brought out by a later slideBack.
    if (!hiddenButton_ || hiddenButton_->isSelected()) return;
    hindenbtn(*hiddenButton_);
    awayForPop_ = true;
}

void RoomBarsPanel::slideBack() {
    // Brings back only what slideAway took off. The flag is cleared in either case, so a second
    // call does nothing.
    if (awayForPop_ && hiddenButton_ && hiddenButton_->isSelected()) hindenbtn(*hiddenButton_);
    awayForPop_ = false;
}

void RoomBarsPanel::showAudioControls(bool shown) {
    // Allows a call before build, when there is no bar yet.
    if (!MendView_) return;
    MendView_->playNowTime->setHidden(!shown);
    MendView_->soundButton->setHidden(!shown);
}

// --- The buttons ---

void RoomBarsPanel::zanButton(Button& sender) {
    if (!RoomIdentity::isLoggedIn()) {
        room_.askForLogin();
        return;
    }
    // The selected state marks that the like was sent, so a second tap gets a toast and sends
    // nothing.
    if (sender.isSelected()) {
        WDAlert::showAlertWithMessage("您已经点过赞了...", 1.5, room_.view());
        return;
    }
    sender.setSelected(true);
    room_.send(RoomCommands::likeBody(room_.roomId, RoomIdentity::userId(), Utils::getNowTime()));
    // Counted up without waiting for an answer, from "4" to "5" for example. The next push with a
    // count replaces the number.
    MendView_->zanLabel->setText(std::to_string(Value(MendView_->zanLabel->text()).intValue() + 1));
}

// Following needs a logged-in user; collecting is open to guests.
void RoomBarsPanel::likeAna(Button& sender) {
    if (!RoomIdentity::isLoggedIn()) {
        room_.askForLogin();
        return;
    }
    // Read before the request, because it picks the command and fixes the state the button turns
    // to: 150095 when already following, 150075 when not.
    const bool following = sender.isSelected();
    auto params = Dictionary::make(
        {{"OwnerId", Value(UserDefaults::standardUserDefaults().stringForKey("UserId"))},
         {"AttentionId", Value(decimalText(room_.row->objectForKey("AnalystId")))}});
    // The reply holds the button and not the panel, so it can arrive after the panel is gone.
    auto button = MendView_->likeButton;
    RequestManage::requestWithParams(
        params, RequestManage::endpointURL(), following ? "150095" : "150075",
        [button, following](const Value& reply) {
            // Only a change the service accepted turns the button.
            if (!reply.isDict() || reply.objectForKey("Code").intValue() != 0) return;
            button->setSelected(!following);
            // Reloads the shared list from which fillBars works out whether the analyst is
            // followed.
            CommonObject::sharedInstance()->reloadLike();
        },
        [](const Status&) {});
}

void RoomBarsPanel::storeUpAction(Button& sender) {
    const bool collected = sender.isSelected();
    auto& settings = UserDefaults::standardUserDefaults();
    // Guests collect under their temporary id, so this handler needs no login check.
    const std::string user = RoomIdentity::isLoggedIn() ? settings.stringForKey("UserId")
                                                        : settings.stringForKey("TempUserId");
    const Value liveId = room_.row->objectForKey("LiveId");
    auto params =
        Dictionary::make({{"roomId", Value(decimalText(liveId))}, {"investorId", Value(user)}});
    auto button = MendView_->storeUpBtn;
    // The row and the id are taken now, so the reply stores the room the request was made for.
    const Dict row = room_.row;
    RequestManage::requestWithParams(
        params, RequestManage::endpointURL(), collected ? "32233" : "32232",
        [button, collected, row, liveId](const Value& reply) {
            if (!reply.isDict()) return;
            const Value& data = reply.objectForKey("Data");
            // The result is the first entry of "Data"; an empty list or another type counts as 0.
            // A positive result turns the button and updates the local collection, a negative one
            // updates the collection alone, and 0 changes nothing.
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

std::string RoomBarsPanel::shareText(const Dictionary& row) {
    char text[1024];
    // Status 3 gives an announcement with the analyst, the title and the start time; other states
    // give the general text with the download link. snprintf limits both to the buffer, so a very
    // long title shortens the text instead of overrunning it.
    if (row.intForKey("LiveStatus") == 3) {
        std::snprintf(text, sizeof text,
                      "@%s 的【%s】的直播解盘在%s分开始，很不错的分析师，能给出很好的操作建议，别错"
                      "过，一起来看看！（下载 @朔衡 分析师实时解盘。",
                      shownText(row.objectForKey("AnalystNickName")).c_str(),
                      shownText(row.objectForKey("Title")).c_str(),
                      Utils::StringWithTime(shownText(row.objectForKey("StartTime"))).c_str());
    } else {
        std::snprintf(text, sizeof text,
                      "我在观看“视频直播”，视频、互动、交友、看盘，透析市场的秘密，研判投资的意义，"
                      "众多精彩尽在这里（APP下载链接：%s）",
                      FL_APP_DOWNLOAD_URL);
    }
    return text;
}

void RoomBarsPanel::shareAction(Button&) {
    shareQucik(shareText(*room_.row));
}

void RoomBarsPanel::shareQucik(const std::string& text) {
    const ShareContent content = ShareContent::news(text, kAppDisplayName, FL_APP_DOWNLOAD_URL);
    // The sheet's answer may come after the room has closed. Weak references let it arrive then
    // without keeping the views alive.
    std::weak_ptr<View> weakView = room_.view();
    std::weak_ptr<TopAndBottomView> weakBar = MendView_;
    ShareSheet::show(content, true, [weakView, weakBar](const std::string&, ShareState state) {
        if (state == ShareState::Success) {
            log("分享成功");
            // The share count follows at once, as the like count does.
            if (auto bar = weakBar.lock()) {
                // The count is read back from the button's title, so " 12" becomes " 13". A
                // negative number counts as 0, and the share then shows as 1.
                const int shares =
                    Value(bar->shareButton->titleForState(ControlStateNormal)).intValue();
                bar->shareButton->setTitle(" " + std::to_string(std::max(shares, 0) + 1));
            }
        } else if (state == ShareState::Fail) {
            log("分享失败,错误码:-1,错误描述:share failed");
        } else if (auto v = weakView.lock()) {
            // Reached for states other than success and failure. The room's view goes back to the
            // origin and keeps its size.
            Animation::animate(0.25, [v] {
                const Rect f = v->frame();
                v->setFrame({0, 0, f.width(), f.height()});
            });
        }
    });
}

// --- Pushes ---

void RoomBarsPanel::zanCount(const Notification& n) {
    if (!n.object.isDict() || !room_.isThisRoom(n.object)) return;
    // The push carries the full count, so it replaces the number, including a like that zanButton
    // added by itself.
    MendView_->zanLabel->setText(std::to_string(envelopeNumber(n.object, "count")));
}

void RoomBarsPanel::initPlayDetail(const Notification& n) {
    if (!n.object.isDict() || !room_.isThisRoom(n.object)) return;
    const int command = n.object.objectForKey("SendCommand").intValue();
    // Command 18 brings complete counts and overwrites all three. Command 9 tells of one change,
    // so it works from the number on the bar: status 101 adds a listener, and any other status
    // takes one away.
    if (command == 18) {
        MendView_->zanLabel->setText(std::to_string(envelopeNumber(n.object, "praises")));
        MendView_->listenPersonCount->setText(std::to_string(envelopeNumber(n.object, "lineuses")));
        MendView_->shareButton->setTitle(" " + std::to_string(envelopeNumber(n.object, "shares")));
    } else if (command == 9) {
        const int now = Value(MendView_->listenPersonCount->text()).intValue();
        // The count of listeners never goes below none.
        const int next = envelopeNumber(n.object, "status") == 101 ? now + 1 : std::max(now - 1, 0);
        MendView_->listenPersonCount->setText(std::to_string(next));
    }
}

std::optional<RoomBarsPanel::PlayTime> RoomBarsPanel::readPlayTime(const Bytes& body) {
    // The body is a two-byte length, the text, then an eight-byte room number, both numbers with
    // the high byte first. For "12:30" the length is 5, so at least 15 bytes are needed: 2 + 5 +
    // 8.
    if (body.size() < 2) return std::nullopt;
    const size_t n = (size_t(body[0]) << 8) | body[1];
    // Checked before the text and the room number are read, so a length larger than the body gives
    // nothing instead of reading past its end. Extra bytes after the room number are ignored.
    if (body.size() < n + 10) return std::nullopt;
    PlayTime out;
    out.text.assign(body.begin() + 2, body.begin() + 2 + long(n));
    // Built up unsigned, since shifting bytes into the sign bit of a signed number is a trap in
    // older C++ rules. The sign comes back with the final cast.
    uint64_t room = 0;
    for (size_t i = n + 2; i < n + 10; ++i) room = (room << 8) | body[i];
    out.room = int64_t(room);
    return out;
}

void RoomBarsPanel::viewPlayTime(const Notification& n) {
    if (!n.object.isData()) return;
    // A body that can't be read leaves the time already shown in place.
    const auto time = readPlayTime(n.object.data());
    // The whole room number must match: a room whose low half is the same is another room.
    if (!time || std::to_string(time->room) != room_.roomId) return;
    MendView_->playNowTime->setText(time->text);
}
