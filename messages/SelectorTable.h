// SelectorTable: the user picker's list: the analysts the user follows (request 150060) or
// the users a search finds (140410, one page of at most 20). A row shows the head, the
// nickname, a detail text and a check box ticked when the entry is among the owner's
// chosen entries; tapping a row toggles it through `toggled`. Entries name their fields
// "userId"/"nickName"/"headImg"/"location" (search) or "UId"/"NickName"/"HeadImg"/"Area"
// (followed list); every reader takes the first and falls back to the second. Main thread.
#pragma once

#include <functional>
#include <string>

#include "core/ui/BaseTableView.h"

class SelectorTable : public BaseTableView {
  public:
    static constexpr double kRowHeight = 60;
    static constexpr const char* kReuse = "SearchCell";

    explicit SelectorTable(const platform::Rect& frame);

    std::string query;
    // Whether an entry is chosen (asked while drawing).
    std::function<bool(const platform::Dict& entry)> isChosen;
    // A row was tapped: the entry and whether it is now ticked.
    std::function<void(const platform::Dict& entry, bool ticked)> toggled;

    void sentRequest() override;
    void sentRequestSearch();

    // The entry's id: the integer value of "userId", else of "UId".
    static long long entryId(const platform::Dict& entry);
    // The first key's text, else the second's.
    static std::string field(const platform::Dict& entry, const char* first, const char* second);

    int numberOfRowsInSection(platform::TableView&, int) override;
    std::shared_ptr<platform::TableViewCell> cellForRowAtIndexPath(
        platform::TableView&, const platform::IndexPath&) override;
    double heightForRowAtIndexPath(platform::TableView&, const platform::IndexPath&) override {
        return kRowHeight;
    }
    void didSelectRowAtIndexPath(platform::TableView&, const platform::IndexPath&) override;
};
