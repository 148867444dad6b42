/*
 * Runs one conversation, private or group, whose visible rows are read from the local store by
 * room id. Sending writes a row to the store, hands the packet to the link and then appends what
 * the store holds beyond the last visible row; an incoming-message notification takes the same
 * append path. A private conversation may open without a room id, and its list then stays empty
 * until a request supplies one. talkArray and rowHeights_ must keep the same length. Observers are
 * registered when the page appears and removed when it disappears.
 */
#include "messages/TalkViewController.h"

#include "core/net/CommonObject.h"
#include "core/net/RequestManage.h"
#include "core/store/SaveRoom.h"
#include "core/store/wines_model.h"
#include "core/ui/BackButton.h"
#include "core/ui/LinkStateBanner.h"
#include "core/ui/WDAlert.h"
#include "core/util/Notifications.h"
#include "core/util/Utils.h"
#include "messages/ChatMessageBody.h"
#include "messages/TextLimit.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/render/Image.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Animation.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/Screen.h"

using platform::Rect;

namespace {

// On a 568-high screen the resting bar spans 460 to 505 in the view's coordinates.
constexpr double kBarHeight = 45;
constexpr double kBarOffset = 108;  // the bar's top and the list's bottom above the screen's

platform::Size screenSize() {
    return platform::Screen::main().size();
}

platform::NotificationCenter& center() {
    return platform::NotificationCenter::defaultCenter();
}

std::shared_ptr<platform::Button> whiteBarButton(const Rect& frame, const std::string& title) {
    auto button = platform::Button::withType(platform::ButtonType::RoundedRect);
    button->setFrame(frame);
    button->setBackgroundColor(platform::Color::white());
    button->setCornerRadius(3);
    button->setClipsToBounds(true);
    if (!title.empty()) {
        button->setTitle(title);
        button->setTitleColor(platform::Color::black());
    }
    return button;
}

}  // namespace

TalkViewController::TalkViewController() = default;

TalkViewController::~TalkViewController() = default;

// Read from the settings at each call and not cached, so store queries and packets use the id that
// is current at that moment.
std::string TalkViewController::ownUserId() const {
    return platform::UserDefaults::standardUserDefaults().stringForKey("UserId");
}

// ---- Loading and appearing ----

void TalkViewController::viewDidLoad() {
    platform::ViewController::viewDidLoad();
    const auto size = screenSize();
    const double W = size.width;
    const double H = size.height;
    auto self = selfAs<TalkViewController>();
    view()->setBackgroundColor(platform::Color::rgb(235, 235, 235));

    // 1. The right navigation button.
    rightButton = platform::Button::withType(platform::ButtonType::Custom);
    rightButton->setFrame(Rect(0, 0, 27, 27));
    if (isGroup) {
        rightButton->setImage("set_nor_btn");
        rightButton->setImage("set_press_btn", platform::ControlStateHighlighted);
    } else {
        rightButton->setImage("pull_nor");
        rightButton->setImage("drop-down_nor", platform::ControlStateSelected);
    }
    rightButton->addTarget(self, &TalkViewController::rightItemAction,
                           platform::ControlEventTouchUpInside);
    navigationItem().rightBarButtonItem = platform::BarButtonItem::withCustomView(rightButton);

    // 2. The input bar; 3. the keyboard.
    buildInputBar();
    observeKeyboard();
    messageTextField->resignFirstResponder();

    // 4. Back button and title.
    std::weak_ptr<TalkViewController> weak = self;
    // The button belongs to this page, so a strong capture here would make the page keep itself
    // alive.
    addBackButton(*this, [weak] {
        if (auto me = weak.lock()) me->backAction();
    });
    setTitle(anaHeadNickName);

    // 5. Identify and fetch; 6. the recorder.
    getOldMessage();
    auto recorder = RecordAndPlayViewController::sharedInstance();
    recorder->initRecord();
    // The recorder is shared by the whole program, so a page takes over its callbacks when it
    // loads.
    recorder->setRecordDelegate(
        std::static_pointer_cast<RecordAndPlayViewControllerDelegate>(self));

    // 7. The message list; 8. the room.
    talkTableView = std::make_shared<platform::TableView>(Rect(0, 0, W, H - kBarOffset));
    talkTableView->separatorStyle = platform::TableViewCellSeparatorStyle::None;
    talkTableView->setBackgroundColor(platform::Color::clear());
    talkTableView->setDataSource(selfAs<platform::TableViewDataSource>());
    talkTableView->setDelegate(selfAs<platform::TableViewDelegate>());
    // Index 0 puts the list beneath the input bar, although the bar was added earlier.
    view()->insertSubview(talkTableView, 0);
    // Called once the list exists; before that, getTalkArray would fill the array without showing
    // anything.
    getTalkArray();

    // 9. The recording overlay.
    buildVoiceView();

    // 10. Group title, or the private conversation's room id.
    if (isGroup) {
        // Replaces the title set from anaHeadNickName above; without a groupDict that earlier
        // title stays.
        if (groupDict) setTitle(groupDict->stringForKey("GroupName"));
    } else if (roomId.empty()) {
        // Marking as read needs a room id, so on this path it waits for the reply, where
        // getRoomIdWithTalk does it.
        getRoomIdWithTalk();
    } else {
        markRead();
    }

    // While the link is lost, a strip says it is coming back.
    view()->addSubview(LinkStateBanner::make(0, 0, W));
}

// Builds both input modes in the same strip: the text field with its send button, and the wide
// recording button that covers their place. Only one mode may be visible at a time.
void TalkViewController::buildInputBar() {
    const auto size = screenSize();
    const double W = size.width;
    auto self = selfAs<TalkViewController>();
    talkView = std::make_shared<platform::View>(Rect(0, size.height - kBarOffset, W, kBarHeight));
    talkView->setBackgroundColor(platform::Color::rgb(244, 244, 246));
    talkView->setBorderColor(platform::Color::rgb(214, 214, 214));
    talkView->setBorderWidth(0.5);

    changeButton = platform::Button::withType(platform::ButtonType::Custom);
    changeButton->setFrame(Rect(20, 8, 30, 30));
    // The button's tag holds the current mode. It starts as text, which must agree with the
    // recording button being hidden below.
    changeButton->setTag(kTextModeTag);
    changeButton->setImage("btn_chat_voice_normal.png");
    changeButton->addTarget(self, &TalkViewController::TalkVideoChangeButton,
                            platform::ControlEventTouchUpInside);
    talkView->addSubview(changeButton);

    sendMessageButton = whiteBarButton(Rect(W - 55, 8, 45, 30), "发送");
    sendMessageButton->addTarget(self, &TalkViewController::sendMessage,
                                 platform::ControlEventTouchUpInside);
    // On a 320-wide screen the field spans 65 to 255, then a gap of 10 leads to the send button at
    // 265. The recording button spans 65 to 310, across both.
    messageTextField = std::make_shared<platform::TextField>(Rect(65, 8, W - 55 - 10 - 65, 30));
    messageTextField->setBackgroundColor(platform::Color::white());
    messageTextField->setCornerRadius(3);
    messageTextField->setClipsToBounds(true);
    messageTextField->setDelegate(selfAs<platform::TextFieldDelegate>());
    // The text and the caret stand a little in from the field's rounded left edge.
    messageTextField->leftView = std::make_shared<platform::View>(Rect(0, 0, 6, 30));
    messageTextField->leftViewMode = platform::TextFieldViewMode::Always;
    sendAudioButton = whiteBarButton(Rect(65, 8, W - 10 - 65, 30), "按下开始录音");
    // Press, release inside and release outside go to separate handlers, so sliding the finger off
    // the button before lifting it reaches cancelSendVoice instead of sendVoice.
    sendAudioButton->addTarget(self, &TalkViewController::recordButton,
                               platform::ControlEventTouchDown);
    sendAudioButton->addTarget(self, &TalkViewController::sendVoice,
                               platform::ControlEventTouchUpInside);
    sendAudioButton->addTarget(self, &TalkViewController::cancelSendVoice,
                               platform::ControlEventTouchUpOutside);
    sendAudioButton->setHidden(true);
    talkView->addSubview(sendMessageButton);
    talkView->addSubview(messageTextField);
    talkView->addSubview(sendAudioButton);
    view()->addSubview(talkView);
}

// Builds the overlay once and leaves it hidden. It is added after the list and the bar, so it lies
// above both when shown.
void TalkViewController::buildVoiceView() {
    const auto size = screenSize();
    constexpr double kSide = 140;
    voiceView = std::make_shared<platform::View>(
        Rect((size.width - kSide) / 2, size.height / 2 - 64, kSide, kSide));
    voiceView->setBackgroundColor(platform::Color::clear());
    auto plate = std::make_shared<platform::View>(Rect(0, 0, kSide, kSide));
    // Opaque: the bubbles under it do not show through while the user records.
    plate->setBackgroundColor(platform::Color::rgb(44, 44, 44));
    plate->setCornerRadius(8);
    voiceView->addSubview(plate);
    auto mic = std::make_shared<platform::ImageView>(Rect(30, 34, 50, 50));
    mic->setImage(platform::Image::named("talk_record_mic"));
    voiceView->addSubview(mic);
    vioceImageView = std::make_shared<platform::ImageView>(Rect(90, kSide - 33 - 8, 24, 8));
    vioceImageView->setImage(platform::Image::named("amp1.png"));
    voiceView->addSubview(vioceImageView);
    view()->addSubview(voiceView);
    voiceView->setHidden(true);
}

// Safe to repeat: the old registration is removed first. Both viewDidLoad and viewWillAppear call
// this, and without the removal one keyboard notification would run the handler twice.
void TalkViewController::observeKeyboard() {
    std::weak_ptr<const void> owner = weak_from_this();
    center().removeObserver(owner, platform::kKeyboardWillShowNotification);
    std::weak_ptr<TalkViewController> weak = selfAs<TalkViewController>();
    center().addObserver(owner, platform::kKeyboardWillShowNotification,
                         [weak](const platform::Notification& n) {
                             if (auto me = weak.lock()) me->keyboardWillShowTalk(n);
                         });
}

void TalkViewController::viewWillAppear(bool animated) {
    platform::ViewController::viewWillAppear(animated);
    // Paired with the false posted in viewWillDisappear; dropping either one would leave the tab
    // bar in the wrong state for the next page.
    center().postNotificationName(Notifications::HidenTabbar, platform::Value(true));
    std::weak_ptr<const void> owner = weak_from_this();
    std::weak_ptr<TalkViewController> weak = selfAs<TalkViewController>();
    observeResults();
    observeKeyboard();
    // Without a room id there is no count to clear and nothing to report; getRoomIdWithTalk marks
    // the room as read once the id arrives.
    if (!roomId.empty()) {
        zeroUnread();
        markRead();
    }
    // Removed before being added, as in observeKeyboard, so that one message does not call the
    // handler twice.
    center().removeObserver(owner, Notifications::ShowMessage);
    center().addObserver(owner, Notifications::ShowMessage,
                         [weak](const platform::Notification& n) {
                             if (auto me = weak.lock()) me->reloadNewMessage(n);
                         });
}

// Undoes the registrations of viewWillAppear, so a covered page neither moves its bar for another
// page's keyboard nor clears unread counts for messages the user is not looking at.
void TalkViewController::viewWillDisappear(bool animated) {
    platform::ViewController::viewWillDisappear(animated);
    center().postNotificationName(Notifications::HidenTabbar, platform::Value(false));
    std::weak_ptr<const void> owner = weak_from_this();
    stopObservingResults();
    center().removeObserver(owner, Notifications::ShowMessage);
    center().removeObserver(owner, platform::kKeyboardWillShowNotification);
}

// ---- The room ----

void TalkViewController::getOldMessage() {
    // Both packets carry the same body; the identifying one is sent before the one that asks for
    // stored messages.
    const auto body = ChatMessageBody::userIdBody(ownUserId());
    auto link = CommonObject::sharedInstance();
    link->send(ChatMessageBody::kIdentify, body, 1);
    link->send(ChatMessageBody::kFetchStored, body, 1);
}

// Asks the server for the room shared by the user and talkAnaId. A failed request changes nothing,
// so the list stays empty and roomId stays unset.
void TalkViewController::getRoomIdWithTalk() {
    auto params =
        platform::Dictionary::make({{"OwnerId", ownUserId()}, {"AttentionId", talkAnaId}});
    std::weak_ptr<TalkViewController> weak = selfAs<TalkViewController>();
    RequestManage::requestWithParams(
        params, RequestManage::endpointURL(), "50086",
        [weak](const platform::Value& reply) {
            // The reply may come after the page is gone, in which case it is dropped.
            auto me = weak.lock();
            if (!me) return;
            auto data = reply["Data"].listValue();
            // A reply without a room id leaves the conversation as it is.
            if (!data || data->empty() || (*data)[0].isNil()) return;
            // The first item of the list is the id, so a Data of [1203] gives roomId "1203".
            me->roomId = std::to_string((*data)[0].integerValue());
            // Messages sent before the reply were stored with an empty room id. They must receive
            // the new id before getTalkArray runs, because it selects rows by room and would
            // otherwise miss them.
            wines_model::shareObject()
                ->setRoomIdOfUnplacedRows(me->talkAnaId, me->roomId, me->ownUserId())
                .ignore();
            me->getTalkArray();
            me->markRead();
        },
        [](const platform::Status&) {});
}

// Reads the whole conversation again and rebuilds the list, which suits the first load and a
// change of room id. For messages added to a known room, appendNewRows does less work.
void TalkViewController::getTalkArray() {
    // A conversation without its room id has no rows to show yet.
    if (roomId.empty()) {
        talkArray.clear();
    } else {
        talkArray = wines_model::shareObject()->getPrivateOnePerson(roomId, ownUserId());
    }
    // Starts every row at -1, a value no real height can have, and drops the heights of the
    // previous rows.
    rowHeights_.assign(talkArray.size(), -1);
    if (!talkTableView) return;
    talkTableView->reloadData();
    scrollToBottom();
}

// Adds just the rows stored since the last one held, keeping the existing rows and their heights.
// It relies on talkArray being in ascending rowId order, since the last element serves as the
// starting mark.
void TalkViewController::appendNewRows() {
    if (roomId.empty()) {
        getTalkArray();
        return;
    }
    // With nothing held the mark is 0, which comes before the first stored row.
    const int64_t last = talkArray.empty() ? 0 : talkArray.back()->rowId;
    auto rows = wines_model::shareObject()->getPrivateOnePersonAfter(roomId, ownUserId(), last);
    // Taken before the array grows, as it is the index of the first new row. With 3 rows held and
    // 2 fetched, first is 3 and the list is told to insert rows 3 and 4.
    const int first = int(talkArray.size());
    talkArray.insert(talkArray.end(), rows.begin(), rows.end());
    // Both arrays grow before the list is told about the insertion, so the rows it asks for
    // already exist. The resize fills just the new places with -1.
    rowHeights_.resize(talkArray.size(), -1);
    if (!talkTableView) return;
    if (!rows.empty()) {
        std::vector<platform::IndexPath> added;
        for (int row = first; row < int(talkArray.size()); ++row)
            added.push_back(platform::IndexPath::forRow(row, 0));
        talkTableView->insertRowsAtIndexPaths(added, platform::TableViewRowAnimation::None);
    }
    scrollToBottom();
}

void TalkViewController::scrollToBottom() {
    // One or two rows are left where they are; from three on, the last row is brought to the
    // bottom.
    if (talkArray.size() < 3 || !talkTableView) return;
    talkTableView->scrollToRowAtIndexPath(platform::IndexPath::forRow(int(talkArray.size()) - 1, 0),
                                          platform::TableViewScrollPosition::Bottom, true);
}

// Does not check roomId itself: callers make sure it is set first.
void TalkViewController::markRead() {
    CommonObject::sharedInstance()->sendReadedNewsRoomid(roomId, ownUserId());
}

// Clears this room's entry in the saved unread counts by reading the whole dictionary, changing
// one key and writing it back, so the other rooms keep their counts.
void TalkViewController::zeroUnread() {
    if (roomId.empty()) return;
    platform::Dict counts = SaveRoom::readUnreadMsg();
    if (!counts) counts = platform::Dictionary::make();
    // A count at 0 already: the file stays as it is.
    const platform::Value& stored = counts->objectForKey(roomId);
    // A room with no entry is not an integer here, so it goes on and gets a stored 0.
    if (stored.isInteger() && stored.integerValue() == 0) return;
    counts->setObject(platform::Value(0), roomId);
    (void)SaveRoom::saveUnreadMsg(counts);
}

void TalkViewController::reloadNewMessage(const platform::Notification&) {
    // A burst of messages (the kept ones, after the fetch) reads the list again once.
    if (reloadForMessages_.isPending()) return;
    std::weak_ptr<TalkViewController> weak = selfAs<TalkViewController>();
    // The work waits for a later turn of the main loop, so five notifications arriving before then
    // lead to one append. Clearing the count comes along with it because the user has the
    // conversation open.
    reloadForMessages_ = platform::RunLoop::main().schedule(platform::Duration::zero(), [weak] {
        if (auto me = weak.lock()) {
            me->appendNewRows();
            me->zeroUnread();
        }
    });
}

// ---- Sending ----

void TalkViewController::storeOwnRow(PrivateData row) {
    // The row is filed under the other side's id, head and name, even though the user wrote it;
    // issend "0" accompanies these own rows. The parameter is a copy, so the caller's row does not
    // receive these fields.
    row.userid = talkAnaId;
    row.issend = "0";
    row.createTime = Utils::getNowTime();
    row.userHeadUrl = anaHeadImage;
    row.userNickName = anaHeadNickName;
    row.roomId = roomId;
    // Group rows are stored as type 8 and private ones as type 0.
    row.type = isGroup ? 8 : 0;
    (void)wines_model::shareObject()->insertOnePrivateMessage(row, ownUserId());
}

// Returns true when the link refuses this kind of message, after telling the user why. Call it
// before storing or sending anything, since it undoes nothing.
bool TalkViewController::refusedWhileDown() {
    const int32_t type =
        isGroup ? ChatMessageBody::kGroupMessage : ChatMessageBody::kPrivateMessage;
    const auto refusal = CommonObject::sharedInstance()->typedRefusal(type);
    if (refusal == TypedRefusal::Reason::None) return false;
    // Nothing is shown as sent that cannot be sent: the input stays as typed.
    WDAlert::showAlertWithMessage(TypedRefusal::textOf(refusal), 1.5);
    return true;
}

void TalkViewController::sendMessage() {
    const std::string text = messageTextField->text();
    if (text.empty()) {
        WDAlert::showAlertWithMessage("发送内容不能为空", 1);
        return;
    }
    // Checked before the row is stored, so a refused text leaves no bubble behind and can be sent
    // again from the field.
    if (refusedWhileDown()) return;
    PrivateData row;
    row.content = text;
    row.soundName = "";
    row.soundTime = "";
    // A typed text is stored with isvoice "1" and empty sound fields, despite what the name
    // suggests.
    row.isvoice = "1";
    storeOwnRow(row);
    // Must run before the field is emptied: the packet takes its text from the field, not from the
    // row.
    sendServiceWithMessage("message", row);
    messageTextField->setText("");
    // The new bubble comes from the store, so this has to follow storeOwnRow. While a private
    // conversation has no room id it shows nothing yet, and the row appears after
    // getRoomIdWithTalk has placed it.
    appendNewRows();
}

// Builds the packet from the page's current state: the text field for a text, the shared recorder
// for a voice message. Both must still hold the message when this is called.
void TalkViewController::sendServiceWithMessage(const std::string& kind, const PrivateData&) {
    auto& settings = platform::UserDefaults::standardUserDefaults();
    auto recorder = RecordAndPlayViewController::sharedInstance();
    ChatMessageBody::Message m;
    m.userId = ownUserId();
    m.nickName = settings.stringForKey("NickName");
    m.headImage = settings.stringForKey("UserHeadImage");
    m.addTime = ChatMessageBody::integerOfId(Utils::getNowTime());
    // A group without a room id uses its own id instead: with talkAnaId "57" the packet names room
    // 57. A private message passes roomId on even when it is empty.
    m.roomId = ChatMessageBody::integerOfId(roomId.empty() && isGroup ? talkAnaId : roomId);
    m.group = isGroup;
    m.voice = kind == "voice";
    m.content = m.voice ? recorder->recordBase64String() : messageTextField->text();
    m.soundLong = m.voice ? recorder->recordTime() : 0;
    const auto body = ChatMessageBody::body(m, talkAnaId);
    CommonObject::sharedInstance()->send(ChatMessageBody::packetType(m), body, 1);
}

// Works out the text as it would be after the edit and measures that, so replacing a selection is
// judged by the result and not by the length of the pasted part.
bool TalkViewController::shouldChangeCharactersInRange(platform::TextField& field,
                                                       platform::TextRange range,
                                                       const std::string& replacement) {
    if (replacement == "\n") return true;
    if (&field != messageTextField.get()) return true;
    const std::string next = TextLimit::replaced(field.text(), range, replacement);
    if (TextLimit::length(next) <= kMaxTextLength) return true;
    // The field is set here to as much as fits, and returning false below keeps the edit from
    // being applied again. With room for 2 more characters, pasting 5 at the end keeps the first
    // 2; pasting them in the middle pushes the old ending out instead.
    field.setText(TextLimit::prefix(next, kMaxTextLength));
    auto alert = std::make_shared<platform::AlertView>(
        "", "超过最大字数不能输入了", std::weak_ptr<platform::AlertViewDelegate>(), "Ok");
    alert->show();
    return false;
}

bool TalkViewController::textFieldShouldReturn(platform::TextField&) {
    // The return key neither sends nor breaks the line. The keys come from the computer's
    // keyboard, which no focus change hides: the field keeps the focus, so what is typed after
    // the return key goes on into the message instead of nowhere. The voice toggle still ends
    // editing.
    return false;
}

// Puts the bar and the list back at their resting places, undoing keyboardWillShowTalk. On a
// 568-high screen the bar's top and the list's height both return to 460.
void TalkViewController::textFieldDidEndEditing(platform::TextField&) {
    const double H = screenSize().height;
    // Copies of the pointers go into the animation, which keeps the two views alive without
    // holding the page.
    auto bar = talkView;
    auto table = talkTableView;
    platform::Animation::animate(0.3, [bar, table, H] {
        Rect b = bar->frame();
        b.origin.y = H - kBarOffset;
        bar->setFrame(b);
        Rect t = table->frame();
        t.size.height = H - kBarOffset;
        table->setFrame(t);
    });
}

void TalkViewController::keyboardWillShowTalk(const platform::Notification& note) {
    // Stays 0 when the notification carries no details, which leaves the bar 1 above its resting
    // place.
    double K = 0;
    if (note.userInfo)
        K = note.userInfo->dictForKey(platform::kKeyboardFrameEndKey)->doubleForKey("height");
    const double H = screenSize().height;
    auto bar = talkView;
    auto table = talkTableView;
    // The keyboard is observed from early in viewDidLoad, before the list is created, so either
    // view may be absent.
    if (!bar || !table) return;
    platform::Animation::animate(0.25, [bar, table, H, K] {
        Rect b = bar->frame();
        // With a height of 568 and a keyboard of 216 the bar's top goes to 243 and the list
        // becomes 244 high, reaching 1 under the bar so that no gap shows between them.
        b.origin.y = H - 115 - K + 6;
        bar->setFrame(b);
        Rect t = table->frame();
        t.size.height = H - 115 - K + 7;
        table->setFrame(t);
    });
    // The list loses height at its bottom end, so the newest row has to be brought back into view
    // above the bar.
    scrollToBottom();
}
