/*
 * Builds the contacts page and routes its taps, searches and group results. Both tables fill the
 * same area below the search bar, the groups above the analysts, and the segmented control shows
 * or hides the upper one. Rows open pages made by name through Pages and filled through the
 * TalkScreen or PersonScreen interface. Creating a group runs from the picker to GroupCreation,
 * and the result comes back as a notification that dealResult uses to refresh the group list.
 */
#include "messages/SearchAnaViewController.h"

#include "core/store/GroupInfo.h"
#include "core/ui/BackButton.h"
#include "core/ui/Pages.h"
#include "core/ui/PersonScreen.h"
#include "core/ui/TalkScreen.h"
#include "core/ui/WDAlert.h"
#include "core/util/Notifications.h"
#include "messages/GroupCreation.h"
#include "messages/GroupPageSupport.h"
#include "messages/SelectorViewController.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/Screen.h"

using platform::Rect;

SearchAnaViewController::SearchAnaViewController() = default;

SearchAnaViewController::~SearchAnaViewController() {
    // token_ is the key under which viewDidLoad registered the observer, so this removes the
    // registration of this page alone.
    platform::NotificationCenter::defaultCenter().removeObserver(token_);
}

void SearchAnaViewController::viewDidLoad() {
    platform::ViewController::viewDidLoad();
    const auto size = platform::Screen::main().size();
    const double W = size.width;
    const double H = size.height;
    auto self = selfAs<SearchAnaViewController>();
    // The callbacks below are stored in objects the page itself owns. A shared pointer in them
    // would form a cycle, page to table to callback to page, and the destructor would never run.
    std::weak_ptr<SearchAnaViewController> weak = self;
    platform::NotificationCenter::defaultCenter().addObserver(
        token_, Notifications::ResultSuccess, [weak](const platform::Notification& n) {
            if (auto me = weak.lock()) me->dealResult(n);
        });
    setTitle("联系人");
    view()->setBackgroundColor(platform::Color::white());

    // The top, 89, is the search bar's 45 plus its height of 44; the height H - 159 ends the table
    // 70 points above the bottom of the screen. groupTable has to keep the same frame to cover
    // this one.
    searchTableView = std::make_shared<SearchAnaTableView>(Rect(0, 89, W, H - 159));
    // The block is handed the table it belongs to, so it needs to capture nothing.
    searchTableView->setPullDownBlock([](BaseTableView& t) { t.sentRequest(); });
    searchTableView->setFirstLoad(true);
    searchTableView->openChat = [weak](const platform::Dict& e) {
        auto me = weak.lock();
        if (!me) return;
        // Ends editing before the chat is pushed. The search bar is created further down, which is
        // fine because this runs only on a tap.
        me->search->resignFirstResponder();
        me->openChat(e);
    };
    searchTableView->openPerson = [weak](const platform::Dict& e) {
        auto me = weak.lock();
        if (!me) return;
        auto page = Pages::make("PersonDeatilViewController");
        // The page is reached through the PersonScreen interface, so this code does not depend on
        // its concrete class.
        if (auto screen = std::dynamic_pointer_cast<PersonScreen>(page)) screen->setPersonDict(e);
        page->setHidesBottomBarWhenPushed(true);
        if (auto nav = me->navigationController()) nav->pushViewController(page, true);
    };
    view()->addSubview(searchTableView);

    // Below the search bar, as the analysts list: its first row is not hidden under it.
    groupTable = std::make_shared<GroupListTableView>(Rect(0, 89, W, H - 159));
    groupTable->setPullDownBlock([](BaseTableView& t) { t.sentRequest(); });
    groupTable->setFirstLoad(true);
    groupTable->openGroup = [weak](const platform::Dict& g) {
        if (auto me = weak.lock()) me->openGroupChat(g);
    };
    // Matches segment 0, selected below: the page starts with the analysts.
    groupTable->setHidden(true);
    view()->addSubview(groupTable);

    search = std::make_shared<platform::SearchBar>(Rect(0, 45, W, 44));
    search->setDelegate(std::static_pointer_cast<platform::SearchBarDelegate>(self));
    search->setPlaceholder(kSearchPlaceholder);
    search->setShowsCancelButton(false);
    view()->addSubview(search);

    addBackButton(*this, [weak] {
        auto me = weak.lock();
        if (me && me->navigationController()) me->navigationController()->popViewController(true);
    });
    auto button = platform::Button::withType(platform::ButtonType::Custom);
    button->setFrame(Rect(5, 5, 30, 30));
    button->setImage("colonization_btn_nor");
    button->setImage("colonization_btn_press", platform::ControlStateHighlighted);
    button->addTarget(self, &SearchAnaViewController::createGroup,
                      platform::ControlEventTouchUpInside);
    // A custom view carries the button because it has separate images for the normal and the
    // pressed state.
    navigationItem().rightBarButtonItem = platform::BarButtonItem::withCustomView(button);

    // segmentChanged relies on this order: index 0 is the analysts, 1 the groups.
    segment = std::make_shared<platform::SegmentedControl>(
        Rect(10, 5, W - 20, 34), std::vector<std::string>{"我的分析师", "群组"});
    segment->setSelectedSegmentIndex(0);
    segment->tintColor = platform::Color::rgb(252, 13, 27);
    segment->setBackgroundColor(platform::Color::clear());
    segment->addTarget(self, &SearchAnaViewController::segmentChanged,
                       platform::ControlEventValueChanged);
    view()->addSubview(segment);
}

void SearchAnaViewController::segmentChanged() {
    // Only the group table is switched. It was added after the analysts' table and has the same
    // frame, so showing it covers the analysts and hiding it uncovers them, with their loaded rows
    // kept.
    if (segment->selectedSegmentIndex() == 0) {
        groupTable->setHidden(true);
    } else {
        groupTable->setHidden(false);
        // The search applies to the analysts only, so editing ends when the groups come up.
        search->resignFirstResponder();
    }
}

void SearchAnaViewController::createGroup() {
    auto picker = std::make_shared<SelectorViewController>();
    std::weak_ptr<SearchAnaViewController> weak = selfAs<SearchAnaViewController>();
    // The picker calls this once users are chosen. It holds the page weakly, so send gets a null
    // page if this one has gone by then.
    picker->finishAction = [weak](const platform::List& chosen) {
        GroupCreation::send(weak.lock(), SelectorViewController::joinedIds(chosen));
    };
    if (auto nav = navigationController()) nav->pushViewController(picker, true);
}

void SearchAnaViewController::dealResult(const platform::Notification& note) {
    // Null when the notification carries something other than a GroupInfo; the next check relies
    // on that.
    auto info = note.object.object<GroupInfo>();
    // Results other than a creation just end the busy indicator here. A creation passes on even
    // when its answer is late: in the tests group 7301 arrives after the timeout, and the list
    // asks again and grows from one group to two.
    if (!info || info->Type != kGroupCreate) {
        WDAlert::shareAlert()->hiddenHUD();
        return;
    }
    // The creation itself (asked for here or from a chat) is its GroupCreation's: the
    // indicator, the group table, the way back to the root. A new group joins the list.
    if (!GroupCreation::refused(*info)) groupTable->sentRequest();
}

void SearchAnaViewController::openChat(const platform::Dict& analyst) {
    auto page = Pages::make("TalkViewController");
    auto chat = std::dynamic_pointer_cast<TalkScreen>(page);
    // Covers both a page that could not be made and one that is no TalkScreen. page and chat are
    // the same object: chat takes the data, page is what gets pushed.
    if (!chat) return;
    // The id passes through an integer, so the chat receives it as plain decimal text. No room id
    // is set for a private chat here, unlike in openGroupChat.
    chat->setTalkAnaId(std::to_string(GroupPages::integerOf(analyst->objectForKey("UId"))));
    chat->setAnaHeadNickName(analyst->stringForKey("NickName"));
    chat->setAnaHeadImage(analyst->stringForKey("HeadImg"));
    page->setHidesBottomBarWhenPushed(true);
    if (auto nav = navigationController()) nav->pushViewController(page, true);
}

void SearchAnaViewController::openGroupChat(const platform::Dict& group) {
    auto page = Pages::make("TalkViewController");
    auto chat = std::dynamic_pointer_cast<TalkScreen>(page);
    if (!chat) return;
    // A group's id serves as both the peer and the room: for group 6001, talkAnaId and roomId are
    // both "6001".
    const std::string id = std::to_string(GroupPages::integerOf(group->objectForKey("Id")));
    chat->setIsGroup(true);
    chat->setTalkAnaId(id);
    chat->setAnaHeadNickName(group->stringForKey("GroupName"));
    chat->setAnaHeadImage(group->stringForKey("GroupIcon"));
    // The chat gets the whole entry as well, so it can read fields that have no setter of their
    // own here.
    chat->setGroupDict(group);
    chat->setRoomId(id);
    page->setHidesBottomBarWhenPushed(true);
    if (auto nav = navigationController()) nav->pushViewController(page, true);
}

void SearchAnaViewController::searchBarTextDidBeginEditing(platform::SearchBar& bar) {
    bar.setShowsCancelButton(true, true);
}

void SearchAnaViewController::searchBarSearchButtonClicked(platform::SearchBar& bar) {
    // The query is stored in the table, not just passed along, so a later pull-down repeats the
    // same search. It must be set before sentRequest, which reads it while building the
    // parameters.
    searchTableView->query = bar.text();
    searchTableView->sentRequest();
}

void SearchAnaViewController::searchBarCancelButtonClicked(platform::SearchBar& bar) {
    // Undoes what searchBarTextDidBeginEditing showed and ends editing; no request is sent.
    bar.setShowsCancelButton(false, true);
    bar.resignFirstResponder();
}
