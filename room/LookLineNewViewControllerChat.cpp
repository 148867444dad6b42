// The live room's chat: the pushes that fill the chat list, the user's own text, voice and
// picture messages (sent at once and shown without waiting for the server).
#include <algorithm>

#include "core/ui/WDAlert.h"
#include "core/util/Utils.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/UserDefaults.h"
#include "room/GroupTalkView.h"
#include "room/LiveMessagePackage.h"
#include "room/LookLineNewViewController.h"
#include "room/RoomCommands.h"
#include "room/RoomIdentity.h"

using namespace platform;

// Incoming chat arrives by notification, is checked against this room and parsed into records for
// groupTalkTable, where a live push appends and a history push replaces. Outgoing chat starts from
// ownRecord, gets its content from one of the send methods and goes through postChat; the same
// record object is put in the list, so the user sees it without a reply. groupTalkTable must exist
// before a send method is called, since those use it unchecked.
void LookLineNewViewController::groupTalkRecevice(const Notification& n) {
    if (!groupTalkTable || !n.object.isDict() || !isThisRoom(n.object)) return;
    auto package = LiveMessagePackage::initWithJson(n.object.asDict());
    if (package && !package->messages.empty()) {
        // The new-message mark is raised only while the chat panel is closed; with the panel open
        // the user sees the rows arrive.
        if (!isChatPanelOpen()) msgNew->setHidden(false);
        groupTalkTable->appendRecords(package->messages);
    }
    groupTalkTable->reloadAndScrollToEnd(false);
}

void LookLineNewViewController::groupTalkHistoryRecevice(const Notification& n) {
    if (!groupTalkTable || !isThisRoom(n.object)) return;
    // The list is emptied before the body is parsed, so a history that is not an object or cannot
    // be parsed leaves an empty chat, not the old rows.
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
    // The division drops the last three digits of the current time: 1700000000123 is stored as
    // 1700000000.
    body->chartTime = Value(Utils::getNowTime()).integerValue() / 1000;
    body->status = "0";
    body->nickName = settings.stringForKey("NickName");
    return body;
}

void LookLineNewViewController::postChat(const std::shared_ptr<LiveMessageBody>& body) {
    auto package = LiveMessagePackage::init();
    package->SendKind = 2;
    package->SendCommand = 7;
    package->RoomNumber = Value(context_.roomId).intValue();
    package->appendMessageWithBody(body);
    // A package that yields no data is not sent, and callers are not told; their row is shown all
    // the same.
    if (auto data = package->toRequestJsonData()) RoomCommands::send(*data);
}

// Pattern 1 marks a text record, 2 a voice record and 3 a picture.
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
    // An index inside the list replaces that row in place and posts the record. Any other index,
    // such as -1, appends the row and posts nothing.
    if (index >= 0 && size_t(index) < rows.size()) {
        rows[size_t(index)] = body;
        postChat(body);
    } else {
        groupTalkTable->appendRecords({body});
    }
    groupTalkTable->reloadAndScrollToEnd(true);
}
