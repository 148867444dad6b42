// MessageViewController: the messages tab's root page ("消息"). Lists the conversations of
// the logged-in user (the newest stored row of each room, newest first) with their unread
// counts, shows pending group notices with agree and reject buttons, keeps the local group
// table in step with the server (request 140418), opens the chat, the analyst page and the
// contacts page, and deletes conversations. Made by the tab bar at launch, so it observes
// "RecvMessage" (counts it, lights the tab's unread dot) and "ResultSuccess" for the whole
// run, and the store's wines_model::kRowsCarried (rows of a damaged store carried in: the list
// on view reads the store again). Main thread.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "core/store/PrivateData.h"
#include "core/ui/DazImageMessage.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Value.h"
#include "platform/ui/Button.h"
#include "platform/ui/TableView.h"
#include "platform/ui/ViewController.h"

class MessageViewController : public platform::ViewController,
                              public platform::TableViewDataSource,
                              public platform::TableViewDelegate {
  public:
    static constexpr int kHeadTagBase = 1000;
    static constexpr int kNoticeButtonTagBase = 1438;
    static constexpr int kTabDotHolderTag = 3;
    static constexpr int kTabDotTag = 2030;

    MessageViewController();
    ~MessageViewController() override;

    std::vector<PrivateDataPtr> messageArray;
    platform::Dict unreadCount = platform::Dictionary::make();
    std::shared_ptr<platform::TableView> talkTableView;
    std::shared_ptr<DazImageMessage> placeHolderImage;

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;

    void recvNewmsg(const platform::Notification& note);
    void dealResult(const platform::Notification& note);
    // Request 140418: replaces the group table with the user's groups; then, whatever the
    // request came to, reloadTable. The list does not wait for it: each appearance shows what
    // is stored first.
    void sentRequest();
    void reloadTable();
    void anaListPage();
    void pushDetail(platform::Button* sender);
    void agreeAction(platform::Button* sender);
    void rejectAction(platform::Button* sender);

    // The group dictionary a group chat opened from the list gets (a 140418 row's shape).
    static platform::Dict groupDictFor(int32_t groupId);

    int numberOfRowsInSection(platform::TableView&, int) override;
    std::shared_ptr<platform::TableViewCell> cellForRowAtIndexPath(
        platform::TableView&, const platform::IndexPath&) override;
    double heightForRowAtIndexPath(platform::TableView&, const platform::IndexPath&) override;
    void didSelectRowAtIndexPath(platform::TableView&, const platform::IndexPath&) override;
    bool canEditRowAtIndexPath(platform::TableView&, const platform::IndexPath&) override {
        return true;
    }
    void commitEditingStyle(platform::TableView&, platform::TableViewCellEditingStyle,
                            const platform::IndexPath&) override;

    // Tests: forget that the groups were asked for in this process.
    static void resetForTesting();

  private:
    // Reads the stored list again at the end of the turn (once however many ask).
    void reloadSoon();
    void setTabDotHidden(bool hidden);
    void presentLogin();
    void saveCounts();
    long long countOf(const std::string& room) const;
    std::shared_ptr<int> observerToken_ = std::make_shared<int>(0);
    // The list's reload after new or carried messages, once per run-loop turn however many came.
    platform::ScheduledCall reloadForMessages_;
};
