/*
 * Connects the chat list view to the room in both directions. Closures set in build carry the
 * view's buttons to the send methods, and room notifications fill the list through the two receive
 * methods. Outgoing messages share one path: ownRecord makes the body, postChat hands it to the
 * link and to sent_, and the row is shown once postChat has accepted it. sent_ ties the directions
 * together, as live echoes and histories are checked against it. build has to run before any send,
 * because the send methods use the view without a null check.
 */
#include "room/RoomChatPanel.h"

#include "core/net/CommonObject.h"
#include "core/ui/WDAlert.h"
#include "core/util/Utils.h"
#include "core/voice/RecordAndPlayViewController.h"
#include "platform/foundation/Files.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/render/Color.h"
#include "room/GroupTalkView.h"
#include "room/LiveMessagePackage.h"
#include "room/RoomCommands.h"
#include "room/RoomIdentity.h"

using namespace platform;

RoomChatPanel::~RoomChatPanel() {
    // The view may outlive the panel in the view tree: its actions no longer reach here.
    if (auto t = groupTalkTable_) {
        t->sendButtonAction = nullptr;
        t->beginRecordAction = nullptr;
        t->sendRecordAction = nullptr;
        t->cancelAction = nullptr;
        t->playVioce = nullptr;
        t->stopVoice = nullptr;
        t->sendPictureAction = nullptr;
    }
}

void RoomChatPanel::build(const Rect& frame, const std::shared_ptr<View>& container) {
    // The closures hold a plain pointer to the panel, so an action added here also has to be
    // cleared in the destructor.
    RoomChatPanel* self = this;
    groupTalkTable_ = GroupTalkView::initWithFrame(frame);
    auto& t = *groupTalkTable_;
    t.setHidden(true);
    t.setBackgroundColor(Color::clear());
    t.bottomView = container;
    t.sendButtonAction = [self] { self->groupTalkSend(); };
    t.beginRecordAction = [self] {
        if (self->hooks_.liveAudioOff) self->hooks_.liveAudioOff();
    };
    t.sendRecordAction = [self] {
        if (!RoomIdentity::isLoggedIn()) {
            // The live audio stays off until the login page closes and the room enters again.
            self->room_.askForLogin();
            return;
        }
        auto voice = RecordAndPlayViewController::sharedInstance();
        // If the recording cannot be read, nothing is sent, but the live audio still comes back.
        auto amr = Files::readFile(voice->outPutFilePath());
        if (amr) self->sendVoice(amr.value(), voice->recordTime());
        if (self->hooks_.liveAudioOn) self->hooks_.liveAudioOn();
    };
    t.cancelAction = [self] {
        if (self->hooks_.liveAudioOn) self->hooks_.liveAudioOn();
    };
    t.playVioce = [self] {
        if (self->hooks_.liveAudioOff) self->hooks_.liveAudioOff();
    };
    t.stopVoice = [self] {
        if (self->hooks_.liveAudioOn) self->hooks_.liveAudioOn();
    };
    t.sendPictureAction = [self](const std::string& thumb, const std::string& full, int index) {
        self->sendPictureImgUrl(thumb, full, index);
    };
    if (container) container->addSubview(groupTalkTable_);
}

void RoomChatPanel::groupTalkRecevice(const Notification& n) {
    if (!groupTalkTable_ || !n.object.isDict() || !room_.isThisRoom(n.object)) return;
    auto package = LiveMessagePackage::initWithJson(n.object.asDict());
    // Echoes are reported before the check for messages, since a push may carry an echo and
    // nothing to append.
    if (package) sent_.echoed(package->echoes);
    if (package && !package->messages.empty()) {
        // Without an isOpen hook the chat counts as closed, so the mark is lit.
        const bool open = hooks_.isOpen && hooks_.isOpen();
        if (!open && hooks_.markNew) hooks_.markNew();
        groupTalkTable_->appendRecords(package->messages);
    }
    groupTalkTable_->reloadAndScrollToEnd(false);
}

void RoomChatPanel::groupTalkHistoryRecevice(const Notification& n) {
    if (!groupTalkTable_ || !room_.isThisRoom(n.object)) return;
    // Stays empty when the push yields no package; the list is still replaced, and just the kept
    // rows remain.
    std::vector<std::shared_ptr<LiveMessageBody>> history;
    if (n.object.isDict())
        if (auto package = LiveMessagePackage::initWithJson(n.object.asDict()))
            history = std::move(package->messages);
    const auto& table = groupTalkTable_;
    // Has to run before the clear below, as it reads the rows now listed. With one history record,
    // a sent picture the history lacks and a placeholder still uploading, the new list has three
    // rows in that order.
    auto kept = sent_.reload(history, table->groupTalkArray,
                             [&table](const auto& row) { return table->isUploading(row); });
    table->groupTalkArray.clear();
    table->appendRecords(history);
    table->appendRecords(kept);
    table->reloadAndScrollToEnd(false);
}

void RoomChatPanel::groupTalkSend() {
    // The login comes before the text check, so a guest with a blank field gets the login page,
    // not the toast.
    if (!RoomIdentity::isLoggedIn()) {
        room_.askForLogin();
        return;
    }
    const std::string text = groupTalkTable_->messageTextField->text();
    if (!isBlank(text))
        sendMessage(text);
    else
        WDAlert::showAlertWithMessage("请输入发送内容", 1.5, room_.view());
}

bool RoomChatPanel::isBlank(const std::string& text) {
    // Steps by UTF-8 length: three bytes for U+3000, two for U+00A0. A no-break space and a blank
    // move i from 0 to 2 to 3, the end, so the text is blank. A sequence cut short matches neither
    // and counts as text.
    for (size_t i = 0; i < text.size();) {
        if (text[i] == ' ' || text[i] == '\t') {
            ++i;
        } else if (text.compare(i, 3, "\u3000") == 0) {
            i += 3;
        } else if (text.compare(i, 2, "\u00a0") == 0) {
            i += 2;
        } else {
            return false;
        }
    }
    return true;
}

std::shared_ptr<LiveMessageBody> RoomChatPanel::ownRecord(int pattern) const {
    auto& settings = UserDefaults::standardUserDefaults();
    auto body = LiveMessageBody::init();
    body->accountFrom = Value(settings.stringForKey("UserId")).intValue();
    body->pattern = pattern;
    // Milliseconds to whole seconds: 1700000000123 becomes 1700000000.
    body->chartTime = Value(Utils::getNowTime()).integerValue() / 1000;
    // "0" marks a row as the user's own; other people's rows carry "1".
    body->status = "0";
    body->nickName = settings.stringForKey("NickName");
    return body;
}

bool RoomChatPanel::postChat(const std::shared_ptr<LiveMessageBody>& body) {
    // Asked before anything is built, so a refused message leaves no trace in sent_.
    const auto refusal =
        CommonObject::sharedInstance()->typedRefusal(RoomCommands::kRoomPacketType);
    if (refusal != TypedRefusal::Reason::None) {
        WDAlert::showAlertWithMessage(TypedRefusal::textOf(refusal), 1.5, room_.view());
        return false;
    }
    auto package = LiveMessagePackage::init();
    package->SendKind = 2;
    package->SendCommand = 7;
    package->RoomNumber = Value(room_.roomId).intValue();
    package->appendMessageWithBody(body);
    if (auto data = package->toRequestJsonData()) {
        room_.send(*data);
        sent_.sent(body);
    }
    return true;
}

// Does not check the login; groupTalkSend does that before calling.
void RoomChatPanel::sendMessage(const std::string& text) {
    auto body = ownRecord(1);
    body->chatMsg = text;
    if (!postChat(body)) return;
    groupTalkTable_->appendRecords({body});
    groupTalkTable_->messageTextField->setText("");
    groupTalkTable_->reloadAndScrollToEnd(true);
}

void RoomChatPanel::sendVoice(const Bytes& amr, int seconds) {
    auto body = ownRecord(2);
    body->voiceData = amr;
    body->voiceLong = seconds;
    body->chatMsg = " ";
    if (!postChat(body)) return;
    groupTalkTable_->appendRecords({body});
    groupTalkTable_->messageTextField->setText("");
    groupTalkTable_->reloadAndScrollToEnd(true);
}

void RoomChatPanel::sendPictureImgUrl(const std::string& thumb, const std::string& full,
                                      int index) {
    auto body = ownRecord(3);
    body->chatMsg = " ";
    body->imgUrl = full;
    body->imgThumUrl = thumb;
    auto& rows = groupTalkTable_->groupTalkArray;
    // With three rows, index 2 replaces the last one and index 3 appends a placeholder.
    if (index >= 0 && size_t(index) < rows.size()) {
        if (postChat(body)) {
            // The row now holds the same object that postChat gave to sent_.
            rows[size_t(index)] = body;
        } else {
            rows.erase(rows.begin() + index);
        }
    } else {
        // Never passed to postChat, so sent_ has no record of it; isUploading is what keeps it
        // through a history.
        groupTalkTable_->appendRecords({body});
    }
    groupTalkTable_->reloadAndScrollToEnd(true);
}
