/*
 * Loads the user's groups, shows them as rows and mirrors them into the local group table.
 * sentRequest asks the service, and takeReply swaps in the new list, rewrites the table and
 * reloads the rows. The table callbacks then read the same `data` list, which stays null until a
 * first usable reply. An entry that is not a dictionary keeps its row, so row numbers and list
 * indexes stay equal.
 */
#include "messages/GroupListTableView.h"

#include "core/net/RequestManage.h"
#include "core/store/GroupInfo.h"
#include "core/store/wines_model.h"
#include "messages/GroupPageSupport.h"
#include "messages/SearchCell.h"
#include "platform/ui/Screen.h"

using platform::Rect;

namespace {

// Accepts a number as well as text, because an entry may carry either. A missing value or another
// type gives nullopt, which leaves the stored field unset instead of empty. `g` must not be null.
std::optional<std::string> groupText(const platform::Dict& g, const char* key) {
    const platform::Value& v = g->objectForKey(key);
    if (v.isString()) return v.string();
    if (v.isInteger() || v.isReal()) return v.description();
    return std::nullopt;
}

}  // namespace

GroupListTableView::GroupListTableView(const Rect& frame) : BaseTableView(frame) {
    const auto size = platform::Screen::main().size();
    placeHolder = std::make_shared<DazImageMessage>(Rect(0, 0, size.width, size.height - 108));
    placeHolder->label().setText("您还没有任何群组喔~");
    placeHolder->setBackgroundColor(platform::Color::clear());
    placeHolder->setHidden(true);
    addSubview(placeHolder);
}

void GroupListTableView::sentRequest() {
    auto params = platform::Dictionary::make(
        {{"PageSize", "2000000"}, {"PageIndex", "1"}, {"UserId", GroupPages::ownId()}});
    // The reply may come after the list is gone; the weak pointer then drops it.
    std::weak_ptr<GroupListTableView> weak = selfAs<GroupListTableView>();
    RequestManage::requestWithParams(
        params, RequestManage::endpointURL(), "140418",
        [weak](const platform::Value& reply) {
            if (auto me = weak.lock()) me->takeReply(reply);
        },
        [](const platform::Status&) {});
}

void GroupListTableView::takeReply(const platform::Value& reply) {
    auto dict = reply.asDict();
    auto list = reply["Data"].asList();
    // An error reply (no "Data") keeps the groups we have, on screen and stored.
    if (dict && !dict->empty() && list) {
        // An empty "Data" list passes the test above as well: it empties the list and the stored
        // table, as for a user who has left the last group.
        data = list;
        auto store = wines_model::shareObject();
        // The table is cleared before the inserts, so a group that is no longer in the reply does
        // not linger in the store.
        store->deleteAllGroup().ignore();
        for (size_t i = 0; i < data->count(); ++i) {
            platform::Dict g = (*data)[i].asDict();
            // Such an entry is not stored, though it still counts as a row.
            if (!g) continue;
            GroupInfo info;
            info.GroupName = groupText(g, "GroupName");
            info.GroupId = int32_t(GroupPages::integerOf(g->objectForKey("Id")));
            info.GroupImage = groupText(g, "GroupIcon");
            info.FromId = int32_t(GroupPages::integerOf(g->objectForKey("CreaterId")));
            info.Nick = groupText(g, "CreatorNickName");
            info.Type = 8;
            (void)store->insertOneGroupInfo(info);
        }
    }
    // Runs for an error reply too, so that the loading state ends and the rows are drawn again
    // from whatever `data` holds.
    isMore = false;
    doneLoadingTableViewData();
    reloadData();
}

// Also switches the "no groups" picture, so it follows the row count at each reload without a
// separate call.
int GroupListTableView::numberOfRowsInSection(platform::TableView&, int) {
    const int n = data ? int(data->count()) : 0;
    if (placeHolder) placeHolder->setHidden(n > 0);
    return n;
}

std::shared_ptr<platform::TableViewCell> GroupListTableView::cellForRowAtIndexPath(
    platform::TableView& table, const platform::IndexPath& ip) {
    auto cell = std::dynamic_pointer_cast<SearchCell>(table.dequeueReusableCell("SearchCell"));
    if (!cell) cell = std::make_shared<SearchCell>();
    platform::Dict g = (*data)[size_t(ip.row)].asDict();
    // An entry that is not a dictionary is drawn as a blank row; the lookups below need a
    // dictionary to read from.
    if (!g) g = platform::Dictionary::make();
    // A group made here has no icon of its own yet: it shows the default group icon.
    cell->show(g->stringForKey("GroupName"), g->stringForKey("CreatorNickName"),
               g->stringForKey("GroupIcon"), platform::Image::named("GroupIcon"));
    cell->userInverLabel->setTextColor(platform::Color::lightGray());
    cell->userInverLabel->setFont(platform::Font::system(13));
    return cell;
}

void GroupListTableView::didSelectRowAtIndexPath(platform::TableView& table,
                                                 const platform::IndexPath& ip) {
    table.deselectRowAtIndexPath(ip, false);
    // The bounds are checked against the present list, as a reply can replace `data` after the
    // tapped row was drawn.
    if (!data || ip.row < 0 || ip.row >= int(data->count())) return;
    platform::Dict g = (*data)[size_t(ip.row)].asDict();
    if (g && openGroup) openGroup(g);
}
