// GroupListTableView: the contacts page's list of the user's groups (request 140418). Every
// reply with content also rewrites the local group table that the conversation list reads.
// A row opens the group chat through the owner's callback. Main thread.
#pragma once

#include <functional>
#include <memory>

#include "core/ui/BaseTableView.h"
#include "core/ui/DazImageMessage.h"

class GroupListTableView : public BaseTableView {
  public:
    explicit GroupListTableView(const platform::Rect& frame);

    std::shared_ptr<DazImageMessage> placeHolder;
    std::function<void(const platform::Dict& group)> openGroup;

    void sentRequest() override;
    // Keeps a reply: the list and the local group table (an error reply changes neither).
    void takeReply(const platform::Value& reply);

    int numberOfRowsInSection(platform::TableView&, int) override;
    std::shared_ptr<platform::TableViewCell> cellForRowAtIndexPath(
        platform::TableView&, const platform::IndexPath&) override;
    double heightForRowAtIndexPath(platform::TableView&, const platform::IndexPath&) override {
        return 70;
    }
    void didSelectRowAtIndexPath(platform::TableView&, const platform::IndexPath&) override;
};
