// RoomListTableView: a paged list of live rooms, three tiles to a row (PlayNewCell): the
// category, recommended and search lists of the live-rooms tab and the collected and
// recently heard rooms. It asks the service for one page at a time and opens the live
// room when a tile is tapped, handing it the room row itself (the same shared dictionary).
// A room with an entry password opens only once the service accepts the typed password.
// Created and wired by HomePlayViewController. Main thread.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "core/net/PageRequests.h"
#include "core/ui/BaseTableView.h"
#include "core/ui/DazImageMessage.h"
#include "directory/AssetCell.h"
#include "platform/foundation/Value.h"

class RoomListTableView : public BaseTableView {
  public:
    static constexpr int kTileTagBase = 1349;
    static constexpr int kRecommended = 999999;
    static constexpr int kPageSize = 30;

    explicit RoomListTableView(const platform::Rect& frame);

    int typeList = 0;
    int flag = 2;
    int marketId = 0;
    int isPlaying = 1;
    std::string searchKey;
    std::string anaId;
    int pages = 1;

    void sentRequest() override;
    void sentMoreRequest() override;
    // One page of the list selected by typeList.
    void getDataWithKey(const std::string& key);
    // Every room of the analyst in anaId.
    void getAnaRoom();
    // Enters the room of a tapped tile (tag - 1349 is its position in the list).
    void TapIntoRoom(AssetCell& tile);
    // Opens the live room for this row (the row object itself is handed over).
    void openRoom(const platform::Dict& row);
    // The parameters of one page request and its code, for typeList and the key; the
    // code is empty for a list kind that asks for nothing.
    virtual std::string requestFor(const std::string& key, platform::Dict& params) const;

    // Whether the latest page request has not ended yet.
    bool isLoading() const { return pageRequests_.busy(); }
    const std::shared_ptr<DazImageMessage>& placeHolderImage() const { return placeHolder_; }
    int selectIndexpath = -1;

    void reloadData() override;
    int numberOfRowsInSection(platform::TableView&, int section) override;
    std::shared_ptr<platform::TableViewCell> cellForRowAtIndexPath(
        platform::TableView&, const platform::IndexPath& ip) override;
    double heightForRowAtIndexPath(platform::TableView&, const platform::IndexPath&) override;
    void didSelectRowAtIndexPath(platform::TableView&, const platform::IndexPath& ip) override;
    const char* className() const override { return "RoomListTableView"; }

  protected:
    // Whether a list reply with a failing "Code" is refused (its "Des" shown) rather than used.
    virtual bool checksReplyCode() const { return true; }
    // Whether the rows carry the ranking order and row 0 the marks 1, 2, 3.
    virtual bool ranksRows() const { return true; }
    // "UserId", else "TempUserId"; empty when neither is stored.
    static std::string ownerId();

  private:
    // Asks for one page; the analyst's rooms (anaRooms) come in one page, unchecked.
    void load(const platform::Dict& params, const std::string& code, int page, bool anaRooms);
    void handleReply(const platform::Value& reply, int page, bool anaRooms);
    void handleFailure(int page);
    void finishLater();
    void askPassword(const platform::Dict& row);
    std::weak_ptr<RoomListTableView> weakSelf();

    std::shared_ptr<DazImageMessage> placeHolder_;
    // A reply to a page asked before the latest first page is dropped.
    PageRequests pageRequests_;
};
