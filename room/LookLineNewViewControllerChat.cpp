// The live room's chat: the pushes that fill the chat list, the user's own text, voice and
// picture messages (sent at once and shown without waiting for the server), and the chat
// panel's blocks.
#include <algorithm>

#include "core/net/CommonObject.h"
#include "core/ui/WDAlert.h"
#include "core/util/Utils.h"
#include "core/voice/RecordAndPlayViewController.h"
#include "platform/foundation/Files.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/UserDefaults.h"
#include "room/GroupTalkView.h"
#include "room/LiveMessagePackage.h"
#include "room/LookLineNewViewController.h"
#include "room/RoomCommands.h"
#include "room/RoomIdentity.h"

using namespace platform;

void LookLineNewViewController::buildChatPanel() {
    LookLineNewViewController* self = this;
    // The pop container beside the left bar; the left bar slides it in and out.
    const double width = (L_ - u_) * 2 / 3;
    popbgView = std::make_shared<View>(Rect{u_, 20, width, S_ - 20});
    popbgView->setBackgroundColor(Color::rgb(0, 0, 0, 0.35));
    popbgView->setHidden(!isShowPop);
    groupTalkTable = GroupTalkView::initWithFrame({25, 10, width - 35, S_ - 40});
    groupTalkTable->setBackgroundColor(Color::clear());
    groupTalkTable->bottomView = popbgView;
    groupTalkTable->sendButtonAction = [self] { self->groupTalkSend(); };
    groupTalkTable->beginRecordAction = [self] { self->deleteVoice(); };
    groupTalkTable->sendRecordAction = [self] {
        if (!RoomIdentity::isLoggedIn()) {
            // The live audio stays off until the login page closes and the room enters again.
            self->presentLogin();
            return;
        }
        auto voice = RecordAndPlayViewController::sharedInstance();
        auto amr = Files::readFile(voice->outPutFilePath());
        if (amr) self->sendVoice(amr.value(), voice->recordTime());
        self->openVoice();
    };
    groupTalkTable->cancelAction = [self] { self->openVoice(); };
    groupTalkTable->playVioce = [self] { self->deleteVoice(); };
    groupTalkTable->stopVoice = [self] { self->openVoice(); };
    groupTalkTable->sendPictureAction = [self](const std::string& thumb, const std::string& full,
                                               int index) {
        self->sendPictureImgUrl(thumb, full, index);
    };
    popbgView->addSubview(groupTalkTable);
    view()->addSubview(popbgView);
    // The left bar's chat button, with the new-message mark on it.
    chatButton = std::make_shared<Button>(Rect{0, 20 + (S_ - 80) / 4, u_, u_});
    chatButton->setTag(kChatButtonTag);
    chatButton->setBackgroundColor(Color::clear());
    chatButton->setImage("duihua_nor");
    chatButton->setImage("duihua_press", ControlStateHighlighted);
    chatButton->setImage("duihua_press", ControlStateSelected);
    chatButton->setAccessibilityLabel("聊天");
    chatButton->addAction(
        ControlEventTouchUpInside,
        [self](Control& c) { self->chatButtonAction(static_cast<Button&>(c)); }, this);
    msgNew = std::make_shared<ImageView>(Rect{u_ - 12, 4, 8, 8});
    msgNew->setBackgroundColor(Color::rgb(252, 13, 27));
    msgNew->setCornerRadius(4);
    msgNew->setHidden(true);
    chatButton->addSubview(msgNew);
    view()->addSubview(chatButton);
}

void LookLineNewViewController::chatButtonAction(Button& sender) {
    sender.setSelected(!sender.isSelected());
    leftBarSelectTag = sender.tag() - 1359;
    isShowPop = sender.isSelected();
    if (isShowPop) msgNew->setHidden(true);
    popbgView->setHidden(!isShowPop);
    if (!isShowPop) groupTalkTable->messageTextField->resignFirstResponder();
}

void LookLineNewViewController::groupTalkRecevice(const Notification& n) {
    if (!groupTalkTable || !n.object.isDict() || !isThisRoom(n.object)) return;
    auto package = LiveMessagePackage::initWithJson(n.object.asDict());
    if (package && !package->messages.empty()) {
        if (!isChatPanelOpen()) msgNew->setHidden(false);
        groupTalkTable->appendRecords(package->messages);
    }
    groupTalkTable->reloadAndScrollToEnd(false);
}

void LookLineNewViewController::groupTalkHistoryRecevice(const Notification& n) {
    if (!groupTalkTable || !isThisRoom(n.object)) return;
    groupTalkTable->groupTalkArray.clear();
    if (n.object.isDict())
        if (auto package = LiveMessagePackage::initWithJson(n.object.asDict()))
            groupTalkTable->appendRecords(package->messages);
    groupTalkTable->reloadAndScrollToEnd(false);
}

void LookLineNewViewController::groupTalkSend() {
    if (!RoomIdentity::isLoggedIn()) {
        presentLogin();
        return;
    }
    const std::string text = groupTalkTable->messageTextField->text();
    if (!text.empty())
        sendMessage(text);
    else
        WDAlert::showAlertWithMessage("请输入发送内容", 1.5, view());
}

std::shared_ptr<LiveMessageBody> LookLineNewViewController::ownRecord(int pattern) const {
    auto& settings = UserDefaults::standardUserDefaults();
    auto body = LiveMessageBody::init();
    body->accountFrom = Value(settings.stringForKey("UserId")).intValue();
    body->pattern = pattern;
    body->chartTime = Value(Utils::getNowTime()).integerValue() / 1000;
    body->status = "0";
    body->nickName = settings.stringForKey("NickName");
    return body;
}

void LookLineNewViewController::postChat(const std::shared_ptr<LiveMessageBody>& body) {
    auto package = LiveMessagePackage::init();
    package->SendKind = 2;
    package->SendCommand = 7;
    package->RoomNumber = Value(roomId_).intValue();
    package->appendMessageWithBody(body);
    if (auto data = package->toRequestJsonData())
        CommonObject::sharedInstance()->postData(RoomCommands::packet(*data));
}

void LookLineNewViewController::sendMessage(const std::string& text) {
    auto body = ownRecord(1);
    body->chatMsg = text;
    postChat(body);
    groupTalkTable->appendRecords({body});
    groupTalkTable->messageTextField->setText("");
    groupTalkTable->reloadAndScrollToEnd(true);
}

void LookLineNewViewController::sendVoice(const Bytes& amr, int seconds) {
    auto body = ownRecord(2);
    body->voiceData = amr;
    body->voiceLong = seconds;
    body->chatMsg = " ";
    postChat(body);
    groupTalkTable->appendRecords({body});
    groupTalkTable->messageTextField->setText("");
    groupTalkTable->reloadAndScrollToEnd(true);
}

void LookLineNewViewController::sendPictureImgUrl(const std::string& thumb, const std::string& full,
                                                  int index) {
    auto body = ownRecord(3);
    body->chatMsg = " ";
    body->imgUrl = full;
    body->imgThumUrl = thumb;
    auto& rows = groupTalkTable->groupTalkArray;
    if (index >= 0 && size_t(index) < rows.size()) {
        rows[size_t(index)] = body;
        postChat(body);
    } else {
        groupTalkTable->appendRecords({body});
    }
    groupTalkTable->reloadAndScrollToEnd(true);
}
