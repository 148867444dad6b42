/*
 * Turns the list kind in typeList into a service request: requestFor fills params from the list's
 * paging, flag and id fields and returns the request code.
 */
#include "directory/PlayingTableView.h"

using namespace platform;

PlayingTableView::PlayingTableView(const Rect& frame) : RoomListTableView(frame) {
    flag = 0;
}

std::string PlayingTableView::requestFor(const std::string& key, Dict& params) const {
    params = Dictionary::make();
    params->setObject(pages, "PageIndex");
    const std::string owner = ownerId();
    // Without an owner the key is left out altogether instead of being sent empty.
    auto addOwner = [&] {
        if (!owner.empty()) params->setObject(owner, "OwnerId");
    };
    switch (typeList) {
        case 0:
            params->setObject("30", "PageSize");
            params->setObject(flag, "Flag");
            addOwner();
            return "50523";
        case 1:
            // Flag 1 asks for everything in what is in effect one page; other flags use another
            // request code with pages of ten.
            params->setObject(flag == 1 ? "2000000" : "10", "PageSize");
            params->setObject(key, "KeyQuery");
            addOwner();
            return flag == 1 ? "50517" : "50526";
        case 2:
        case 3:
            params->setObject("30", "PageSize");
            params->setObject(key, "KeyQuery");
            params->setObject(marketId, "MarketId");
            return "50521";
        case 4:
            params->setObject("30", "PageSize");
            params->setObject(key, "KeyQuery");
            return "50515";
        case 5:
            params->setObject("10", "PageSize");
            addOwner();
            return "50526";
        case 6:
            params->setObject("30", "PageSize");
            params->setObject(key, "KeyQuery");
            params->setObject(anaId, "AnalystsId");
            return "131190";
        default:
            // An unknown typeList gives an empty code although params already holds PageIndex, so
            // the returned string decides whether there is a request.
            return {};
    }
}
