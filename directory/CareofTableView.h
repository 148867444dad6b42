// CareofTableView: a list of rooms in two forms: the collected rooms together with the rooms
// of the followed analysts (two sections, each with its header and its empty-list view), or
// the recently heard rooms (one section). A row's notice unfolds to all its lines, one row at
// a time; a row enters its room (with the room password where there is one) and the room's
// picture opens the analyst's page. Main thread.
#pragma once

#include <memory>
#include <string>

#include "core/ui/BaseTableView.h"
#include "core/ui/DazImageMessage.h"
#include "platform/foundation/Value.h"
#include "platform/ui/Button.h"

class CareofTableView : public BaseTableView {
  public:
    static constexpr int kRoomsEmptyTag = 1333;
    static constexpr int kAnalystsEmptyTag = 1334;

    explicit CareofTableView(const platform::Rect& frame);

    bool isRecently = false;
    std::string searchKey;
    int pages = 1;
    platform::List careAnaList;
    platform::IndexPath indexpath{-1, -1};  // the unfolded row

    void sentRequest() override;
    void sentMoreRequest() override;
    void getDataWithKey(const std::string& key);
    void getCareAnaListWithKey(const std::string& key);
    void readRecentList() {}
    void openNotic(platform::Button* sender);
    void intoPersonDetail(platform::Button* sender);
    bool isLoading() const { return isloading_; }
    std::shared_ptr<DazImageMessage> emptyView(int section) const;

    int numberOfSectionsInTableView(platform::TableView&) override { return isRecently ? 1 : 2; }
    int numberOfRowsInSection(platform::TableView&, int section) override;
    std::shared_ptr<platform::TableViewCell> cellForRowAtIndexPath(
        platform::TableView&, const platform::IndexPath& ip) override;
    double heightForRowAtIndexPath(platform::TableView&, const platform::IndexPath& ip) override;
    double heightForHeaderInSection(platform::TableView&, int section) override;
    std::shared_ptr<platform::View> viewForHeaderInSection(platform::TableView&,
                                                           int section) override;
    void didSelectRowAtIndexPath(platform::TableView&, const platform::IndexPath& ip) override;

    const char* className() const override { return "CareofTableView"; }

  private:
    platform::List listOf(int section) const;
    void handleReply(const platform::Value& reply, bool second);
    void finishLater();
    bool isloading_ = false;
    std::shared_ptr<DazImageMessage> roomsEmpty_;
    std::shared_ptr<DazImageMessage> analystsEmpty_;
};
