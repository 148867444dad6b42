/*
 * Lists a room's analysts and gives the chosen one the prop in propDic. requestAnalyst fills
 * datalist, the table draws a give button per row, and the button's tag leads giveProp back to the
 * row. A successful gift refreshes the room's wallet panel, posts a chat line in the room and
 * closes the page; a refused one shows the server's text and leaves the page open.
 */
#include "room/FindAnlystViewController.h"

#include "core/net/RequestManage.h"
#include "core/ui/BackButton.h"
#include "core/ui/RoomMoneyPacketDelegate.h"
#include "core/ui/WDAlert.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/render/Color.h"
#include "platform/render/Image.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TableViewCell.h"
#include "room/LookLineNewViewController.h"
#include "room/RoomAnalysts.h"

using namespace platform;

void FindAnlystViewController::viewDidLoad() {
    ViewController::viewDidLoad();
    setTitle("选择分析师");
    if (auto nav = navigationController()) {
        nav->navigationBar().setBackgroundImage("top_bg");
        nav->navigationBar().setTitleTextColor(Color::white());
    }
    initBackButton();
    tableView = std::make_shared<TableView>(view()->bounds(), TableViewStyle::Plain);
    tableView->rowHeight = 80;
    // Rows cannot be selected; the button in each row is the only way to give.
    tableView->allowsSelection = false;
    tableView->setDataSource(selfAs<TableViewDataSource>());
    tableView->setDelegate(selfAs<TableViewDelegate>());
    view()->addSubview(tableView);
}

// The table is made with the bounds known at load time, so it is fitted again whenever the layout
// changes.
void FindAnlystViewController::viewDidLayoutSubviews() {
    ViewController::viewDidLayoutSubviews();
    if (tableView) tableView->setFrame(view()->bounds());
}

void FindAnlystViewController::initBackButton() {
    // The weak reference keeps the button's action from holding the page alive.
    std::weak_ptr<FindAnlystViewController> weak = selfAs<FindAnlystViewController>();
    addBackButton(*this, [weak] {
        if (auto self = weak.lock()) self->backAction();
    });
}

// Without a navigation controller the page dismisses itself. Otherwise the navigation controller
// is dismissed, after a pop if this page is not alone on its stack.
void FindAnlystViewController::backAction() {
    auto nav = navigationController();
    if (!nav) {
        dismissViewController(true);
        return;
    }
    if (nav->viewControllers().size() > 1) nav->popViewController(true);
    nav->dismissViewController(true);
}

// May be called before the view loads: the list is then only stored, and the table reads it once
// it exists. A reply that comes after the page is gone is dropped.
void FindAnlystViewController::requestAnalyst(const Value& analystId, const std::string& roomid) {
    roomID = roomid;
    std::weak_ptr<FindAnlystViewController> weak = selfAs<FindAnlystViewController>();
    requestRoomAnalysts(analystId, roomid, [weak](const List& list) {
        auto self = weak.lock();
        if (!self) return;
        self->datalist = list;
        if (self->tableView) self->tableView->reloadData();
    });
}

int FindAnlystViewController::numberOfRowsInSection(TableView&, int) {
    return int(datalist->count());
}

std::shared_ptr<TableViewCell> FindAnlystViewController::cellForRowAtIndexPath(
    TableView& table, const IndexPath& ip) {
    // Everything that is the same for all rows is built once per cell. That includes the button's
    // action: adding it again on each reuse would send several gifts for one tap.
    auto cell = table.dequeueReusableCell("cellID");
    if (!cell) {
        cell = std::make_shared<TableViewCell>(TableViewCellStyle::Default, "cellID");
        auto head = std::make_shared<ImageView>(Rect{10, 10, 60, 60});
        head->setTag(kHeadTag);
        head->setBackgroundColor(Color::clear());
        cell->contentView().addSubview(head);
        auto give = std::make_shared<Button>(Rect{0, 0, 50, 30});
        give->setBackgroundImage(Image::withColor(Color::rgb(252, 13, 27), {50, 30}));
        give->setBackgroundImage(Image::withColor(Color::rgb(253, 80, 91), {50, 30}),
                                 ControlStateSelected);
        give->setTitle("赠送");
        give->titleLabel().setFont(Font::system(13));
        give->setTitleColor(Color::white());
        give->setCornerRadius(3);
        give->setClipsToBounds(true);
        FindAnlystViewController* self = this;
        give->addAction(
            ControlEventTouchUpInside,
            [self](Control& c) { self->giveProp(static_cast<Button&>(c)); }, this);
        cell->setAccessoryView(give);
    }
    const Value& row = datalist->objectAtIndex(size_t(ip.row));
    // The picture is found by its tag because a reused cell keeps no other reference to it here.
    if (auto head = std::dynamic_pointer_cast<ImageView>(cell->contentView().viewWithTag(kHeadTag)))
        head->setImageWithURL(row["headimg"].string(), Image::named("head_180"));
    const std::string name =
        row["nickname"].isNil() ? std::string() : row["nickname"].description();
    // The leading spaces push the name clear of the head picture, which covers the left 70 of the
    // cell.
    cell->textLabel().setText("                " + name);
    // Set on every call, since a reused cell carries its former row's tag. Row 3 gets kGiveTagBase
    // + 3, and giveProp subtracts the base to get 3 again.
    cell->accessoryView()->setTag(kGiveTagBase + ip.row);
    return cell;
}

void FindAnlystViewController::giveProp(Button& sender) {
    const int index = sender.tag() - kGiveTagBase;
    // The list may have been replaced by a shorter one since the button was tagged, so the index
    // is checked before use.
    if (index < 0 || size_t(index) >= datalist->count()) return;
    const Value row = datalist->objectAtIndex(size_t(index));
    // With no prop set, an empty dictionary stands in, so the lookups below need no null check.
    const Dict prop = propDic ? propDic : Dictionary::make();
    WDAlert::shareAlert()->showLodingWithTitle("");
    auto params = Dictionary::make(
        {{"InvestorId", UserDefaults::standardUserDefaults().objectForKey("UserId")},
         {"PropId", prop->objectForKey("id")},
         {"orgId", Value(orgid)},
         {"RoomId", Value(roomID)},
         {"ReceiveId", row["invitedid"]}});
    // The chat line is put together before the request and kept by the reply handler, so it names
    // the analyst and prop of this tap even if the list changes meanwhile. Nickname "A" and prop
    // "B" give "送给A老师一个礼物 B"; a nil name leaves its place empty.
    const std::string line =
        "送给" + (row["nickname"].isNil() ? std::string() : row["nickname"].description()) +
        "老师一个礼物 " +
        (prop->objectForKey("name").isNil() ? std::string()
                                            : prop->objectForKey("name").description());
    std::weak_ptr<FindAnlystViewController> weak = selfAs<FindAnlystViewController>();
    RequestManage::requestWithParams(
        params, RequestManage::endpointURL(), "32250",
        [weak, line](const Value& reply) {
            auto self = weak.lock();
            if (!self) return;
            // Only Code 1 counts as success. Any other value shows Des, or an empty message if it
            // is nil, and skips the steps below.
            if (reply["Code"].intValue() != 1) {
                WDAlert::showAlertWithMessage(
                    reply["Des"].isNil() ? std::string() : reply["Des"].description(), 2);
                return;
            }
            WDAlert::showAlertWithMessage("赠送成功", 2);
            // The room is held weakly: if it is gone, the panel and chat steps are skipped and the
            // page still closes. A room without a wallet panel still gets the chat line.
            if (auto room = self->delegate.lock()) {
                if (auto panel = std::dynamic_pointer_cast<RoomWalletPanel>(
                        room->view()->viewWithTag(LookLineNewViewController::kWalletPanelTag)))
                    panel->requestMyProp();
                room->sendMessage(line);
            }
            self->backAction();
        },
        [](const Status&) {}, [] { WDAlert::shareAlert()->hiddenHUD(); });
}
