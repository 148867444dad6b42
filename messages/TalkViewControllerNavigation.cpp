// The chat screen's navigation: the back button, the private chat's header and the pages it
// opens, the group chat's member heads, and the group management results.
#include "core/store/GroupInfo.h"
#include "core/store/wines_model.h"
#include "core/ui/Pages.h"
#include "core/ui/PersonScreen.h"
#include "core/ui/WDAlert.h"
#include "core/util/Notifications.h"
#include "messages/ChatMessageBody.h"
#include "messages/GroupCreation.h"
#include "messages/IntoTalkCell.h"
#include "messages/ManageGroupPackage.h"
#include "messages/SelectorViewController.h"
#include "messages/TableViewController.h"
#include "messages/TalkViewController.h"
#include "platform/foundation/Log.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Screen.h"

using platform::Rect;

namespace {

platform::NotificationCenter& center() {
    return platform::NotificationCenter::defaultCenter();
}

}  // namespace

// ---- Navigation and the header ----

void TalkViewController::backAction() {
    // The controller is null while the screen is not on a navigation stack; then there is nothing
    // to go back to and the tap does nothing.
    if (auto nav = navigationController()) nav->popViewController(true);
}

// A group chat opens its settings page with the group's row and leaves the header state alone. A
// private chat flips the button and copies its state into isSelectedRightBtn before reloadData,
// because the table asks for the header's height and view during the reload and both read that
// flag.
void TalkViewController::rightItemAction() {
    if (isGroup) {
        auto settings = std::make_shared<TableViewController>();
        settings->groupDict = groupDict;
        if (auto nav = navigationController()) nav->pushViewController(settings, true);
        return;
    }
    rightButton->setSelected(!rightButton->isSelected());
    isSelectedRightBtn = rightButton->isSelected();
    talkTableView->reloadData();
}

// Has to follow the same flag as viewForHeaderInSection: 44 points when a header is given, 0 when
// that method returns null. Changing only one would leave an empty gap or a header without room.
double TalkViewController::heightForHeaderInSection(platform::TableView&, int) {
    return isSelectedRightBtn ? 44 : 0;
}

std::shared_ptr<platform::View> TalkViewController::viewForHeaderInSection(platform::TableView&,
                                                                           int) {
    if (!isSelectedRightBtn) return nullptr;
    const double W = platform::Screen::main().size().width;
    auto header = std::make_shared<platform::View>(Rect(0, 0, W, 44));
    header->setBackgroundColor(view()->backgroundColor());
    // At y 43 and 1 point high, the line fills the last point of the 44-point header.
    auto line = std::make_shared<platform::View>(Rect(0, 43, W, 1));
    line->setBackgroundColor(platform::Color::lightGray());
    header->addSubview(line);
    auto self = selfAs<TalkViewController>();
    const struct {
        const char* title;
        const char* image;
        int tag;
    } buttons[] = {{"  邀请", "colonization_btn_nor_red", kInviteTag},
                   {"  个人资料", "btn_fans_info_normal", kPersonTag}};
    // The buttons share the width: at W = 320 the first starts at 0 and the second at 160, each
    // 160 wide. W is a double, so i * W / 2 loses nothing on an odd width.
    for (int i = 0; i < 2; ++i) {
        auto b = platform::Button::withType(platform::ButtonType::Custom);
        b->setFrame(Rect(i * W / 2, 0, W / 2, 44));
        b->titleLabel().setFont(platform::Font::boldSystem(15));
        b->setTitle(buttons[i].title);
        b->setTitleColor(platform::Color::black());
        b->setImage(buttons[i].image);
        b->setTag(buttons[i].tag);
        b->addTarget(self, &TalkViewController::actionBtn, platform::ControlEventTouchUpInside);
        header->addSubview(b);
    }
    // Added after the buttons so that it is drawn over their common edge. It runs from y 5 to 39,
    // which leaves 5 points free above and below.
    auto separator = std::make_shared<platform::View>(Rect(W / 2, 5, 1, 34));
    separator->setBackgroundColor(platform::Color::lightGray());
    header->addSubview(separator);
    return header;
}

// Tells the two header buttons apart by the tags set in viewForHeaderInSection; a sender with
// another tag does nothing.
void TalkViewController::actionBtn(platform::Button* sender) {
    if (!sender) return;
    if (sender->tag() == kInviteTag) intoSelector();
    if (sender->tag() == kPersonTag) intoPersonDetail();
}

void TalkViewController::intoSelector() {
    auto picker = std::make_shared<SelectorViewController>();
    // The picker keeps the block below, so a strong reference there would keep the chat screen
    // alive with it. Once the screen is gone, lock() passes null on to GroupCreation::send.
    std::weak_ptr<TalkViewController> weak = selfAs<TalkViewController>();
    picker->finishAction = [weak](const platform::List& chosen) {
        // The picker stays over this screen with its indicator until the answer comes; the
        // creation waits for it even if this screen goes.
        GroupCreation::send(weak.lock(), SelectorViewController::joinedIds(chosen));
    };
    if (auto nav = navigationController()) nav->pushViewController(picker, true);
}

namespace {

// Shared by the private chat's header and the group's member heads. The person is set before the
// push, so the page has it by the time it is shown; a page that is not a PersonScreen is pushed
// without one.
void pushAnalystPage(platform::ViewController& from, const platform::Dict& person) {
    auto page = Pages::make("PersonDeatilViewController");
    if (auto screen = std::dynamic_pointer_cast<PersonScreen>(page)) screen->setPersonDict(person);
    page->setHidesBottomBarWhenPushed(true);
    if (auto nav = from.navigationController()) nav->pushViewController(page, true);
}

}  // namespace

// Builds the person from the fields the opener set, under the same three keys as intoPerson, so
// the page reads both alike.
void TalkViewController::intoPersonDetail() {
    pushAnalystPage(*this, platform::Dictionary::make({{"AnalystNickName", anaHeadNickName},
                                                       {"AnalystId", talkAnaId},
                                                       {"AnalystHeadImg", anaHeadImage}}));
}

void TalkViewController::intoPerson(platform::Button* sender) {
    if (!sender) return;
    // The tag carries the row: kMemberHeadTag + 3 means row 3. The range check below keeps a tag
    // that no longer matches the list from reading past talkArray.
    const int row = sender->tag() - IntoTalkCell::kMemberHeadTag;
    if (row < 0 || row >= int(talkArray.size())) return;
    const PrivateData& data = *talkArray[size_t(row)];
    pushAnalystPage(
        *this, platform::Dictionary::make({{"AnalystNickName", data.userNickName.value_or("")},
                                           {"AnalystId", data.userid.value_or("")},
                                           {"AnalystHeadImg", data.userHeadUrl.value_or("")}}));
}

// ---- Group management results ----

void TalkViewController::observeResults() {
    // The owner is the key the registration is kept and removed under, here and in
    // stopObservingResults. The block holds only a weak pointer, so the notification center does
    // not keep the screen alive.
    std::weak_ptr<const void> owner = weak_from_this();
    std::weak_ptr<TalkViewController> weak = selfAs<TalkViewController>();
    // Removing first leaves one registration however often this is called; with two, one result
    // would run dealResult twice.
    center().removeObserver(owner, Notifications::ResultSuccess);
    center().addObserver(owner, Notifications::ResultSuccess,
                         [weak](const platform::Notification& n) {
                             if (auto me = weak.lock()) me->dealResult(n);
                         });
}

void TalkViewController::stopObservingResults() {
    center().removeObserver(weak_from_this(), Notifications::ResultSuccess);
}

void TalkViewController::dealResult(const platform::Notification& note) {
    auto info = note.object.object<GroupInfo>();
    // A group created from this screen's invitation is its GroupCreation's: stored, and the
    // picker's indicator hidden, whether or not this screen is still there.
    if (info && info->Type == kGroupCreate) return;
    WDAlert::shareAlert()->hiddenHUD();
    // Without a group's row there is no group to compare with, so the result has only hidden the
    // indicator.
    if (!info || !groupDict) return;
    const int64_t infoValue = ChatMessageBody::integerOfId(info->Info.value_or(""));
    // All three must match. In the chat of group 6001, Type 3 with Info "2" and GroupId 6002
    // changes nothing; the same result with GroupId 6001 deletes the rows and leaves.
    if (groupDict->integerForKey("Id") == info->GroupId && infoValue == 2 &&
        (info->Type == 3 || info->Type == 4)) {
        // A group's rows are stored with the group id as their room id, so the id as text selects
        // them. The outcome is ignored, so the screen is left even when the deletion fails.
        wines_model::shareObject()
            ->deletePrivateMessage(std::to_string(groupDict->integerForKey("Id")), ownUserId())
            .ignore();
        if (auto nav = navigationController()) nav->popToRootViewController(true);
    }
}
