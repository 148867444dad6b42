// PlayingTableView: the room list of the analyst page's "直播" page (all of one analyst's
// rooms) and of the classification lists (ranking, the user's own rooms, market rooms, rooms
// on air, recently heard rooms). Built like the live-rooms tab's lists (RoomListTableView:
// same tiles, paging, password panel and entering), it differs in that replies are used
// whatever their "Code", its request table is its own, flag starts at 0 and only the ranking
// list (typeList 0) carries the ranking marks. Main thread.
#pragma once

#include "directory/RoomListTableView.h"

class PlayingTableView : public RoomListTableView {
  public:
    explicit PlayingTableView(const platform::Rect& frame);

    std::string requestFor(const std::string& key, platform::Dict& params) const override;
    const char* className() const override { return "PlayingTableView"; }

  protected:
    bool checksReplyCode() const override { return false; }
    bool ranksRows() const override { return typeList == 0; }
};
