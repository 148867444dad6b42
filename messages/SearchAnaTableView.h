// SearchAnaTableView: the contacts page's list of the analysts the user follows (request
// 150060 with the search filter `query`), in sections by the first pinyin letter of the
// nickname ("#" first, then "A" to "Z"). A row opens the private chat, its avatar the
// analyst page; both through the owner's callbacks. Main thread.
#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "core/ui/BaseTableView.h"
#include "platform/ui/ImageView.h"

class SearchAnaTableView : public BaseTableView {
  public:
    using Section = std::pair<std::string, std::vector<platform::Dict>>;

    explicit SearchAnaTableView(const platform::Rect& frame);

    std::string query;
    std::vector<Section> talbeViewArray;
    std::shared_ptr<platform::ImageView> bgimage;
    std::function<void(const platform::Dict& entry)> openChat;
    std::function<void(const platform::Dict& entry)> openPerson;

    // The letter a nickname is filed under: its first character's pinyin initial in upper
    // case, "#" for anything that is not "A" to "Z" and for a blank or missing name.
    static std::string letterFor(const platform::Value& nickName);
    static std::vector<Section> sectionsFor(const platform::List& entries);

    void sentRequest() override;

    int numberOfSectionsInTableView(platform::TableView&) override;
    int numberOfRowsInSection(platform::TableView&, int section) override;
    std::shared_ptr<platform::TableViewCell> cellForRowAtIndexPath(
        platform::TableView&, const platform::IndexPath&) override;
    double heightForRowAtIndexPath(platform::TableView&, const platform::IndexPath&) override {
        return 70;
    }
    std::shared_ptr<platform::View> viewForHeaderInSection(platform::TableView&, int) override;
    double heightForHeaderInSection(platform::TableView&, int) override { return 25; }
    void didSelectRowAtIndexPath(platform::TableView&, const platform::IndexPath&) override;
    void reloadData() override;
};
