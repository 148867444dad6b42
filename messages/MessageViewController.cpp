#include "messages/MessageViewController.h"

#include "core/net/RequestManage.h"
#include "core/store/GroupInfo.h"
#include "core/store/SaveRoom.h"
#include "core/store/wines_model.h"
#include "core/ui/Pages.h"
#include "core/ui/PersonScreen.h"
#include "core/ui/TalkScreen.h"
#include "core/ui/XXNavigationController.h"
#include "core/util/Notifications.h"
#include "core/util/Utils.h"
#include "messages/ManageGroupPackage.h"
#include "messages/SearchAnaViewController.h"
#include "messages/TalkCell.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/render/Image.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/Screen.h"
#include "platform/ui/TabBarController.h"

using platform::Rect;

namespace {

bool groupsAskedThisRun = false;

platform::UserDefaults& listSettings() {
    return platform::UserDefaults::standardUserDefaults();
}

bool loggedIn() {
    return !listSettings().stringForKey("UserId").empty();
}

std::optional<std::string> listOwner() {
    if (!loggedIn()) return std::nullopt;
    return listSettings().stringForKey("UserId");
}

bool isNoticeRow(const PrivateData& row) {
    return row.type >= 1 && row.type <= 7;
}

}  // namespace

void MessageViewController::resetForTesting() {
    groupsAskedThisRun = false;
}

MessageViewController::MessageViewController() {
    setTitle("消息");
    auto& center = platform::NotificationCenter::defaultCenter();
    // The page lives for the whole run; the token ends the observations with it.
    center.addObserver(observerToken_, Notifications::ResultSuccess,
                       [this](const platform::Notification& n) { dealResult(n); });
    center.addObserver(observerToken_, Notifications::RecvMessage,
                       [this](const platform::Notification& n) { recvNewmsg(n); });
    // Rows of a damaged store carried in as the store is used: a list on view shows them as
    // they come (one not shown yet reads the store when it first appears).
    center.addObserver(observerToken_, wines_model::kRowsCarried,
                       [this](const platform::Notification&) {
                           if (isViewLoaded()) reloadSoon();
                       });
    if (auto stored = SaveRoom::readUnreadMsg()) unreadCount = stored;
}

MessageViewController::~MessageViewController() {
    reloadForMessages_.cancel();
    platform::NotificationCenter::defaultCenter().removeObserver(observerToken_);
}

void MessageViewController::viewDidLoad() {
    platform::ViewController::viewDidLoad();
    setTitle("消息");
    const auto size = platform::Screen::main().size();
    auto self = selfAs<MessageViewController>();
    talkTableView =
        std::make_shared<platform::TableView>(Rect(0, 0, size.width, size.height - 115));
    talkTableView->separatorStyle = platform::TableViewCellSeparatorStyle::None;
    talkTableView->setDataSource(std::static_pointer_cast<platform::TableViewDataSource>(self));
    talkTableView->setDelegate(std::static_pointer_cast<platform::TableViewDelegate>(self));
    view()->addSubview(talkTableView);

    placeHolderImage = std::make_shared<DazImageMessage>(Rect(0, 0, size.width, size.height - 64));
    placeHolderImage->setBackgroundColor(platform::Color::clear());
    placeHolderImage->label().setText("您还未联系过任何人喔~");
    placeHolderImage->setHidden(true);
    view()->addSubview(placeHolderImage);

    auto button = platform::Button::withType(platform::ButtonType::Custom);
    button->setFrame(Rect(5, 5, 30, 30));
    button->setImage("personnellist_btn_nor");
    button->setImage("personnellist_btn_press", platform::ControlStateHighlighted);
    button->addTarget(self, &MessageViewController::anaListPage,
                      platform::ControlEventTouchUpInside);
    navigationItem().rightBarButtonItem = platform::BarButtonItem::withCustomView(button);

    if (!loggedIn()) presentLogin();
}

void MessageViewController::viewWillAppear(bool animated) {
    platform::ViewController::viewWillAppear(animated);
    setTabDotHidden(true);
    if (loggedIn()) {
        placeHolderImage->label().setText("您还未联系过任何人喔~");
        // The stored conversations show at once; the first time, the groups request follows
        // and its reply reloads the list again with the groups it brought.
        reloadTable();
        if (!groupsAskedThisRun) {
            groupsAskedThisRun = true;
            sentRequest();
        }
    } else {
        messageArray.clear();
        placeHolderImage->label().setText("您还没有登录喔~");
        talkTableView->reloadData();
    }
}

void MessageViewController::setTabDotHidden(bool hidden) {
    auto tabs = tabBarController();
    if (!tabs) return;
    auto holder = tabs->tabBar().viewWithTag(kTabDotHolderTag);
    auto dot = holder ? holder->viewWithTag(kTabDotTag) : nullptr;
    if (dot) dot->setHidden(hidden);
}

void MessageViewController::presentLogin() {
    presentViewController(
        std::make_shared<XXNavigationController>(Pages::make("LoginViewViewController")), true);
}

void MessageViewController::saveCounts() {
    (void)SaveRoom::saveUnreadMsg(unreadCount);
}

long long MessageViewController::countOf(const std::string& room) const {
    return unreadCount ? unreadCount->integerForKey(room) : 0;
}

void MessageViewController::reloadTable() {
    auto stored = SaveRoom::readUnreadMsg();
    unreadCount = stored ? stored : platform::Dictionary::make();
    messageArray = wines_model::shareObject()->getTalkUser(listOwner());
    if (talkTableView) talkTableView->reloadData();
}

void MessageViewController::recvNewmsg(const platform::Notification& note) {
    auto row = note.object.object<PrivateData>();
    auto stored = SaveRoom::readUnreadMsg();
    unreadCount = stored ? stored : platform::Dictionary::make();
    if (row) {
        const std::string room = row->roomId.value_or("");
        unreadCount->setObject(platform::Value(countOf(room) + 1), room);
        // Kept now, written to the file at the end of the turn.
        saveCounts();
    }
    reloadSoon();
    setTabDotHidden(false);
}

void MessageViewController::reloadSoon() {
    // A burst of messages reloads the list once, at the end of the turn.
    if (reloadForMessages_.isPending()) return;
    std::weak_ptr<MessageViewController> weak = selfAs<MessageViewController>();
    reloadForMessages_ = platform::RunLoop::main().schedule(platform::Duration::zero(), [weak] {
        if (auto me = weak.lock()) me->reloadTable();
    });
}

void MessageViewController::dealResult(const platform::Notification& note) {
    auto info = note.object.object<GroupInfo>();
    if (!info) return;
    if (info->Type == kGroupAccept) {
        const std::string room = std::to_string(info->GroupId);
        unreadCount->setObject(platform::Value(countOf(room) + 1), room);
        saveCounts();
        sentRequest();
        return;
    }
    if (ManageGroupPackage::integerValue(info->Info) == 2 &&
        (info->Type == kGroupRemove || info->Type == kGroupDissolve))
        reloadTable();
}

void MessageViewController::sentRequest() {
    auto params = platform::Dictionary::make({{"PageSize", "2000000"},
                                              {"PageIndex", "1"},
                                              {"UserId", listSettings().stringForKey("UserId")}});
    std::weak_ptr<MessageViewController> weak = selfAs<MessageViewController>();
    RequestManage::requestWithParams(
        params, RequestManage::endpointURL(), "140418",
        [weak](const platform::Value& reply) {
            auto me = weak.lock();
            if (!me) return;
            auto dict = reply.asDict();
            auto data = reply["Data"].asList();
            // An error reply (no "Data") keeps the groups we have.
            if (dict && !dict->empty() && data) {
                auto store = wines_model::shareObject();
                store->deleteAllGroup().ignore();
                for (const auto& v : *data) {
                    auto g = v.asDict();
                    if (!g) continue;
                    GroupInfo info;
                    info.GroupName = g->objectForKey("GroupName").isString()
                                         ? std::optional(g->stringForKey("GroupName"))
                                         : std::nullopt;
                    info.GroupId = g->intForKey("Id");
                    info.GroupImage = g->objectForKey("GroupIcon").isString()
                                          ? std::optional(g->stringForKey("GroupIcon"))
                                          : std::nullopt;
                    info.FromId = g->intForKey("CreaterId");
                    info.Nick = g->objectForKey("CreatorNickName").isString()
                                    ? std::optional(g->stringForKey("CreatorNickName"))
                                    : std::nullopt;
                    info.Type = 8;
                    (void)store->insertOneGroupInfo(info);
                }
            }
        },
        [](const platform::Status&) {},
        // Whatever the request came to (the groups, an error reply, no reply at all), the list
        // shows what is stored.
        [weak] {
            if (auto me = weak.lock()) me->reloadTable();
        });
}

platform::Dict MessageViewController::groupDictFor(int32_t groupId) {
    auto g = wines_model::shareObject()->fetchGroupInfo(groupId);
    return platform::Dictionary::make({{"Capacity", 0},
                                       {"CreaterId", g->FromId},
                                       {"CreaterTime", 0},
                                       {"CreatorNickName", g->Nick.value_or("")},
                                       {"GroupIcon", g->GroupImage.value_or("")},
                                       {"GroupMembers", ""},
                                       {"GroupName", g->GroupName.value_or("")},
                                       {"Id", g->GroupId},
                                       {"MembersCount", 0},
                                       {"Status", 0}});
}

void MessageViewController::anaListPage() {
    if (!loggedIn()) {
        presentLogin();
        return;
    }
    auto page = std::make_shared<SearchAnaViewController>();
    page->setHidesBottomBarWhenPushed(true);
    if (auto nav = navigationController()) nav->pushViewController(page, true);
}

void MessageViewController::pushDetail(platform::Button* sender) {
    if (!sender) return;
    const int row = sender->tag() - kHeadTagBase;
    if (row < 0 || row >= int(messageArray.size())) return;
    const PrivateData& r = *messageArray[size_t(row)];
    auto page = Pages::make("PersonDeatilViewController");
    if (auto screen = std::dynamic_pointer_cast<PersonScreen>(page))
        screen->setPersonDict(
            platform::Dictionary::make({{"AnalystNickName", r.userNickName.value_or("")},
                                        {"AnalystId", r.userid.value_or("")},
                                        {"AnalystHeadImg", r.userHeadUrl.value_or("")}}));
    page->setHidesBottomBarWhenPushed(true);
    if (auto nav = navigationController()) nav->pushViewController(page, true);
}

void MessageViewController::agreeAction(platform::Button* sender) {
    if (!sender) return;
    const int row = sender->tag() - kNoticeButtonTagBase;
    if (row < 0 || row >= int(messageArray.size())) return;
    if (auto cell = std::dynamic_pointer_cast<TalkCell>(
            talkTableView->cellForRowAtIndexPath(platform::IndexPath{0, row}))) {
        cell->agreeButton->setHidden(true);
        cell->rejectButton->setHidden(true);
    }
    PrivateData& r = *messageArray[size_t(row)];
    const auto own = listOwner();
    ManageGroupPackage::sendManageGroupType(
        kGroupAccept, int32_t(ManageGroupPackage::integerValue(r.userid)),
        int32_t(ManageGroupPackage::integerValue(own)),
        listSettings().objectForKey("NickName").isString()
            ? std::optional(listSettings().stringForKey("NickName"))
            : std::nullopt,
        platform::Value(std::to_string(row)));
    r.type = 8;
    auto store = wines_model::shareObject();
    store->deleteMsgWithRoomid(r.roomId.value_or(""), own).ignore();
    (void)store->insertOnePrivateMessage(r, own);
}

void MessageViewController::rejectAction(platform::Button* sender) {
    if (!sender) return;
    const int row = sender->tag() - kNoticeButtonTagBase;
    if (row < 0 || row >= int(messageArray.size())) return;
    // Read the row before it leaves the list.
    const PrivateDataPtr r = messageArray[size_t(row)];
    const auto own = listOwner();
    auto store = wines_model::shareObject();
    store->deleteMsgWithRoomid(r->userid.value_or(""), own).ignore();
    messageArray.erase(messageArray.begin() + row);
    talkTableView->deleteRowsAtIndexPaths({platform::IndexPath{0, row}},
                                          platform::TableViewRowAnimation::Fade);
    ManageGroupPackage::sendManageGroupType(
        kGroupReject, int32_t(ManageGroupPackage::integerValue(r->userid)),
        int32_t(ManageGroupPackage::integerValue(own)),
        listSettings().objectForKey("NickName").isString()
            ? std::optional(listSettings().stringForKey("NickName"))
            : std::nullopt,
        platform::Value(""));
    store->deleteMsgWithRoomid(r->roomId.value_or(""), own).ignore();
    reloadTable();
}

int MessageViewController::numberOfRowsInSection(platform::TableView&, int) {
    if (placeHolderImage) placeHolderImage->setHidden(!messageArray.empty());
    return int(messageArray.size());
}

double MessageViewController::heightForRowAtIndexPath(platform::TableView&,
                                                      const platform::IndexPath&) {
    return TalkCell::kHeight;
}

std::shared_ptr<platform::TableViewCell> MessageViewController::cellForRowAtIndexPath(
    platform::TableView& table, const platform::IndexPath& ip) {
    auto cell = std::dynamic_pointer_cast<TalkCell>(table.dequeueReusableCell(TalkCell::kReuse));
    if (!cell) cell = std::make_shared<TalkCell>();
    const PrivateData& r = *messageArray[size_t(ip.row)];
    auto self = selfAs<MessageViewController>();
    const bool notice = isNoticeRow(r);
    cell->setNoticeButtonsShown(notice);
    for (auto* b : {&cell->agreeButton, &cell->rejectButton}) {
        (*b)->setBorderColor(platform::Color::lightGray());
        (*b)->setBorderWidth(1);
        (*b)->setTag(ip.row + kNoticeButtonTagBase);
    }
    cell->agreeButton->removeTarget(this);
    cell->rejectButton->removeTarget(this);
    cell->agreeButton->addTarget(self, &MessageViewController::agreeAction,
                                 platform::ControlEventTouchUpInside);
    cell->rejectButton->addTarget(self, &MessageViewController::rejectAction,
                                  platform::ControlEventTouchUpInside);

    cell->headImage->setImageWithURL(r.userHeadUrl.value_or(""),
                                     platform::Image::named("投资者-头像_03.png"));
    cell->userHeadButton->setTag(ip.row + kHeadTagBase);
    cell->userHeadButton->removeTarget(this);
    cell->userHeadButton->addTarget(self, &MessageViewController::pushDetail,
                                    platform::ControlEventTouchUpInside);

    cell->setUnread(countOf(r.roomId.value_or("")));
    std::string time = r.createTime.value_or("");
    if (time.size() >= 13) time.resize(time.size() - 3);
    cell->setTime(Utils::calcCreateTime(time));
    cell->contentLable->setText(r.isvoice.value_or("") == "2" ? "[语音]" : r.content.value_or(""));
    cell->userName->setText(r.userNickName.value_or(""));
    if (r.type == 8) {
        auto g = wines_model::shareObject()->fetchGroupInfo(
            int32_t(ManageGroupPackage::integerValue(r.roomId)));
        // A group made here has no icon of its own yet: the default group icon.
        cell->headImage->setImageWithURL(g->GroupImage.value_or(""),
                                         platform::Image::named("GroupIcon"));
        cell->userName->setText(g->GroupName.value_or(""));
    }
    return cell;
}

void MessageViewController::didSelectRowAtIndexPath(platform::TableView& table,
                                                    const platform::IndexPath& ip) {
    table.deselectRowAtIndexPath(ip, true);
    if (ip.row < 0 || ip.row >= int(messageArray.size())) return;
    const PrivateData& r = *messageArray[size_t(ip.row)];
    if (isNoticeRow(r)) return;
    auto page = Pages::make("TalkViewController");
    auto chat = std::dynamic_pointer_cast<TalkScreen>(page);
    if (!chat) return;
    page->setHidesBottomBarWhenPushed(true);
    chat->setAnaHeadNickName(r.userNickName.value_or(""));
    chat->setAnaHeadImage(r.userHeadUrl.value_or(""));
    const std::string room = r.roomId.value_or("");
    chat->setRoomId(room);
    unreadCount->setObject(platform::Value(0), room);
    saveCounts();
    if (r.type == 8) {
        chat->setTalkAnaId(room);
        chat->setIsGroup(true);
        chat->setGroupDict(groupDictFor(int32_t(ManageGroupPackage::integerValue(r.roomId))));
    } else {
        chat->setTalkAnaId(r.userid.value_or(""));
    }
    if (auto nav = navigationController()) nav->pushViewController(page, true);
}

void MessageViewController::commitEditingStyle(platform::TableView& table,
                                               platform::TableViewCellEditingStyle style,
                                               const platform::IndexPath& ip) {
    if (style != platform::TableViewCellEditingStyle::Delete) return;
    if (ip.row < 0 || ip.row >= int(messageArray.size())) return;
    wines_model::shareObject()
        ->deletePrivateMessage(messageArray[size_t(ip.row)]->roomId.value_or(""), listOwner())
        .ignore();
    messageArray.erase(messageArray.begin() + ip.row);
    table.deleteRowsAtIndexPaths({ip}, platform::TableViewRowAnimation::Fade);
}
