/*
 * Requests lists of rooms for the stored user and shows them as the sections of a table.
 * sentRequest starts again at page 1; the replies meet in handleReply, which fills data or
 * careAnaList and has finishLater reload the table after a short delay. The table's callbacks then
 * read the lists through listOf. A cell's buttons carry their "section,row" as title, which
 * openNotic and intoPersonDetail parse to find the row again. The value of pages decides whether a
 * reply replaces its list or extends it, so it must be set before a request goes out.
 */
#include "directory/CareofTableView.h"

#include "core/net/RequestManage.h"
#include "core/ui/ViewGeometry.h"
#include "core/util/FactoryFunction.h"
#include "directory/PersonDeatilViewController.h"
#include "directory/PlayTableViewCell.h"
#include "directory/RoomEntry.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/render/Image.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Screen.h"

using namespace platform;

namespace {

// As page size this brings a whole list in one reply; only the recent rooms are fetched in pages
// of 10.
constexpr int kCareofAllRows = 999999;

// Falls back to the temporary id while no user id is stored. It is read anew for each request, so
// a change of user counts from the next one.
std::string careofOwnerId() {
    auto& d = UserDefaults::standardUserDefaults();
    const std::string user = d.stringForKey("UserId");
    return user.empty() ? d.stringForKey("TempUserId") : user;
}

// "section,row" of a fold or head button; false unless exactly two parts.
bool careofSplitTitle(const std::string& title, int& first, int& second) {
    // "1,4" gives 1 and 4; "12" and "1,2,3" are refused here.
    const auto comma = title.find(',');
    if (comma == std::string::npos || title.find(',', comma + 1) != std::string::npos) return false;
    try {
        first = std::stoi(title.substr(0, comma));
        // stoi throws on an empty, non-numeric or too large part, which ends as false. For "1,"
        // the first number has already been written by then, so callers must not use either number
        // after a false.
        second = std::stoi(title.substr(comma + 1));
    } catch (...) {
        return false;
    }
    return true;
}

// Starts hidden; viewForHeaderInSection shows it when its section has no rows. Its height of 300
// matches the header height of an empty section.
std::shared_ptr<DazImageMessage> careofEmptyView(int tag, const char* text) {
    auto v = std::make_shared<DazImageMessage>(Rect(0, 0, Screen::main().size().width, 300));
    v->setBackgroundColor(Color::clear());
    v->setTag(tag);
    v->label().setText(text);
    v->setHidden(true);
    return v;
}

}  // namespace

// The two empty-list views are made once and kept, while the headers that hold them are built anew
// on each request of the table.
CareofTableView::CareofTableView(const Rect& frame) : BaseTableView(frame) {
    careAnaList = Array::make();
    separatorStyle = TableViewCellSeparatorStyle::None;
    roomsEmpty_ = careofEmptyView(kRoomsEmptyTag, "您还没有收藏房间喔~");
    analystsEmpty_ = careofEmptyView(kAnalystsEmptyTag, "您还没有关注分析师喔~");
}

std::shared_ptr<DazImageMessage> CareofTableView::emptyView(int section) const {
    return section == 0 ? roomsEmpty_ : analystsEmpty_;
}

// Returns the list itself, not a copy, and it can be null, so callers check before use. The recent
// form has only section 0 and thus reads data.
List CareofTableView::listOf(int section) const {
    return section == 0 ? data : careAnaList;
}

void CareofTableView::sentRequest() {
    // Both requests read pages for their PageIndex, and handleReply takes 1 as the sign to clear
    // the old rows, so it is reset first.
    pages = 1;
    // The unfolded row is remembered by position, which would point at some other room once the
    // list is replaced; -1,-1 matches no row.
    indexpath = IndexPath{-1, -1};
    if (!isloading_) getDataWithKey(searchKey);
    if (!isRecently) getCareAnaListWithKey(searchKey);
}

void CareofTableView::sentMoreRequest() {
    // With pages above 1 the reply is appended: for the recent rooms, page 2 adds rows 11 to 20.
    ++pages;
    getDataWithKey(searchKey);
}

void CareofTableView::getDataWithKey(const std::string& key) {
    isloading_ = true;
    // The recent rooms are asked for without a search key; the key filters only the collected
    // rooms and those of followed analysts.
    Dict params = isRecently
                      ? Dictionary::make(
                            {{"PageIndex", pages}, {"OwnerId", careofOwnerId()}, {"PageSize", 10}})
                      : Dictionary::make({{"PageIndex", pages},
                                          {"OwnerId", careofOwnerId()},
                                          {"KeyQuery", key},
                                          {"PageSize", kCareofAllRows}});
    // The callbacks hold the table weakly, so a request under way doesn't keep it alive and a
    // reply that comes after its release is dropped.
    std::weak_ptr<CareofTableView> weak = selfAs<CareofTableView>();
    RequestManage::requestWithParams(
        params, RequestManage::endpointURL(), isRecently ? "50526" : "50517",
        [weak](const Value& reply) {
            if (auto self = weak.lock()) self->handleReply(reply, false);
        },
        [weak](const Status&) {
            if (auto self = weak.lock()) self->doneLoadingTableViewData();
        });
}

// Takes the same path as getDataWithKey, but passes true to handleReply so that the rows land in
// careAnaList.
void CareofTableView::getCareAnaListWithKey(const std::string& key) {
    auto params = Dictionary::make({{"PageSize", kCareofAllRows},
                                    {"PageIndex", pages},
                                    {"KeyQuery", key},
                                    {"OwnerId", careofOwnerId()}});
    std::weak_ptr<CareofTableView> weak = selfAs<CareofTableView>();
    RequestManage::requestWithParams(
        params, RequestManage::endpointURL(), "50519",
        [weak](const Value& reply) {
            if (auto self = weak.lock()) self->handleReply(reply, true);
        },
        [weak](const Status&) {
            if (auto self = weak.lock()) self->doneLoadingTableViewData();
        });
}

void CareofTableView::handleReply(const Value& reply, bool second) {
    // A reference to the member, so that a list created on the next line is kept by the table and
    // not lost on return.
    List& list = second ? careAnaList : data;
    if (!list) list = Array::make();
    // Clearing comes before the reply's rows are looked at: a first page without a Data array
    // leaves the list empty, while a later page without one leaves it as it was.
    if (pages == 1) list->removeAllObjects();
    if (List rows = reply["Data"].asList())
        for (const auto& row : *rows) list->addObject(row);
    isMore = false;
    isloading_ = false;
    finishLater();
}

void CareofTableView::finishLater() {
    std::weak_ptr<CareofTableView> weak = selfAs<CareofTableView>();
    // The lists have already changed when this half second starts, so the table may still ask for
    // rows of its former contents. The comparisons of ip.row with the count in the row callbacks
    // cover that gap.
    RunLoop::main().schedule(secondsF(0.5), [weak] {
        auto self = weak.lock();
        if (!self) return;
        self->reloadData();
        self->doneLoadingTableViewData();
    });
}

int CareofTableView::numberOfRowsInSection(TableView&, int section) {
    const List list = listOf(section);
    return list ? int(list->count()) : 0;
}

// 30 holds the title bar alone; 300 makes room for the empty-list view when the section has no
// rows.
double CareofTableView::heightForHeaderInSection(TableView&, int section) {
    if (isRecently) return 0;
    const List list = listOf(section);
    return list && list->count() > 0 ? 30 : 300;
}

std::shared_ptr<View> CareofTableView::viewForHeaderInSection(TableView&, int section) {
    if (isRecently) return nullptr;
    const double W = Screen::main().size().width;
    auto header = std::make_shared<View>(Rect(0, 0, W, 30));
    auto title = std::make_shared<Label>(Rect(0, 0, W, 30));
    title->setTextColor(Color::white());
    title->setBackgroundColor(Color::rgb(237, 94, 60));
    title->setText(section == 0 ? "我收藏的直播间" : "我关注分析师的直播间");
    header->addSubview(title);
    auto empty = emptyView(section);
    // The empty view outlives a search, so its text is set on both branches; otherwise the search
    // wording would remain after the key is cleared.
    if (!searchKey.empty()) {
        empty->label().setText("没有搜索到符合条件的房间");
    } else {
        empty->label().setText(section == 0 ? "您还没有收藏房间喔~" : "您还没有关注分析师喔~");
    }
    // The tag is looked up in the whole table, so the two sections need different tags; with a
    // shared one the second view would not be added.
    if (!viewWithTag(empty->tag())) header->addSubview(empty);
    const List list = listOf(section);
    empty->setHidden(list && list->count() > 0);
    return header;
}

double CareofTableView::heightForRowAtIndexPath(TableView&, const IndexPath& ip) {
    // Only the unfolded row is measured; all others have the fixed height of 90.
    if (ip.section != indexpath.section || ip.row != indexpath.row) return 90;
    const List list = listOf(ip.section);
    if (!list || std::size_t(ip.row) >= list->count()) return 90;
    const Dict row = list->objectAtIndex(std::size_t(ip.row)).asDict();
    const std::string notice =
        "公告：" + (row ? row->objectForKey("noticeCon").description() : std::string());
    const double W = Screen::main().size().width;
    // The width leaves 160 for the rest of the row, and the huge height limit lets every line of
    // the notice count.
    const double h = FactoryFunction::getSizeWithStrig(notice, {W - 160, 1e6}, 13).height;
    // The 90 already includes 20 for the notice, so only the excess is added: a text 52 high gives
    // 90 + 32 = 122, one of 18 stays at 90.
    return h > 20 ? 90 + (h - 20) : 90;
}

std::shared_ptr<TableViewCell> CareofTableView::cellForRowAtIndexPath(TableView& t,
                                                                      const IndexPath& ip) {
    auto cell = std::dynamic_pointer_cast<PlayTableViewCell>(t.dequeueReusableCell("PlayCell"));
    if (!cell) {
        cell = std::make_shared<PlayTableViewCell>();
        // Targets are attached only to a new cell; a reused one already has them.
        cell->downArrow->addTarget(selfAs<CareofTableView>(), &CareofTableView::openNotic,
                                   ControlEventTouchUpInside);
        cell->userHeadButton->addTarget(selfAs<CareofTableView>(),
                                        &CareofTableView::intoPersonDetail,
                                        ControlEventTouchUpInside);
    }
    const List list = listOf(ip.section);
    if (!list || std::size_t(ip.row) >= list->count()) return cell;
    const Dict row = list->objectAtIndex(std::size_t(ip.row)).asDict();
    // Section 1, row 4 becomes "1,4". The format must stay in step with careofSplitTitle, or the
    // buttons stop responding.
    const std::string key = std::to_string(ip.section) + "," + std::to_string(ip.row);
    const bool open = ip.section == indexpath.section && ip.row == indexpath.row;
    // Set before setModel, so that the cell already knows whether it is unfolded when it takes the
    // row.
    cell->isOpenNotic = open;
    cell->setModel(row);
    cell->userHeadButton->setTag(ip.row);
    cell->userHeadButton->setTitle(key);
    // The title is data for the handler, not text for the user, so it is drawn in a clear colour.
    cell->userHeadButton->setTitleColor(Color::clear());
    // Put in place even when there is no row data, so a reused cell doesn't keep the picture of an
    // earlier room.
    cell->userHeadButton->setBackgroundImage("touxiang.png");
    if (row)
        cell->userHeadButton->setBackgroundImageWithURL(row->objectForKey("RoomIco").description(),
                                                        ControlStateNormal,
                                                        Image::named("touxiang.png"));
    cell->downArrow->setTitle(key);
    // openNotic reads this state to tell folding from unfolding, so it has to mirror the
    // remembered row.
    cell->downArrow->setSelected(open);
    return cell;
}

void CareofTableView::openNotic(Button* sender) {
    int section = 0, row = 0;
    if (!sender || !careofSplitTitle(sender->currentTitle(), section, row)) return;
    // A tap on the unselected arrow of "0,3" unfolds that row and thereby folds any other, since a
    // single position is kept; a second tap folds it. The reload then makes the table ask again
    // for heights and cells.
    indexpath = sender->isSelected() ? IndexPath{-1, -1} : IndexPath{section, row};
    reloadData();
}

void CareofTableView::intoPersonDetail(Button* sender) {
    int section = 0, row = 0;
    if (!sender || !careofSplitTitle(sender->currentTitle(), section, row)) return;
    const List list = section == 0 ? data : careAnaList;
    // The title supplies the section and the tag the row. The position is checked again because
    // the list may have become shorter since the cell was filled.
    const int pos = sender->tag();
    if (!list || pos < 0 || std::size_t(pos) >= list->count()) return;
    auto vc = ViewAdditions::viewController(*this);
    auto nav = vc ? vc->navigationController() : nullptr;
    // A table that is not inside a navigation controller has nowhere to push the page, so the tap
    // does nothing.
    if (!nav) return;
    auto person = std::make_shared<PersonDeatilViewController>();
    person->setPersonDict(list->objectAtIndex(std::size_t(pos)).asDict());
    person->setHidesBottomBarWhenPushed(true);
    nav->pushViewController(person, true);
}

void CareofTableView::didSelectRowAtIndexPath(TableView& t, const IndexPath& ip) {
    // Done before the checks, so the row doesn't stay highlighted when it no longer exists in the
    // list.
    t.deselectRowAtIndexPath(ip, false);
    const List list = listOf(ip.section);
    if (!list || std::size_t(ip.row) >= list->count()) return;
    RoomEntry::enter(*this, list->objectAtIndex(std::size_t(ip.row)).asDict());
}
