// GroupCreation: a group the user asked for in the user picker (the private chat's invitation
// or the contacts page's create button) and the wait for the service's answer. It sends the
// create request and hears "ResultSuccess" until the first creation result comes, however late
// and whether or not the page that asked is still there. The group exists then, so it is
// stored in the local group table (unless the service refused it). An answer that comes while
// the picker's loading indicator still stands hides it and brings the asking page's navigation
// stack back to its root; once the indicator has reached its time limit ("数据请求超时") the
// user has moved on and stays on the page they are on. The toast and the conversation list's
// new row come from the result itself (ManageGroupPackage); the contacts page refreshes its
// group list on it. Made by the picker's finish actions; main thread.
#pragma once

#include <memory>
#include <string>

#include "core/store/GroupInfo.h"
#include "platform/foundation/NotificationCenter.h"

class ProgressHUD;
namespace platform {
class ViewController;
}

class GroupCreation : public std::enable_shared_from_this<GroupCreation> {
  public:
    // Sends the create request for `ids` (the chosen users' ids joined by ",") as the own user
    // and waits for its answer. Call it right after the picker showed its loading indicator;
    // `opener` is the page whose navigation stack a timely answer returns to its root.
    static void send(const std::shared_ptr<platform::ViewController>& opener,
                     const std::string& ids);

    // A creation result that tells of a refusal: its Info is a number below 1. An empty Info
    // is no refusal.
    static bool refused(const GroupInfo& info);

  private:
    void listen();
    void answer(const GroupInfo& info);

    std::weak_ptr<platform::ViewController> opener_;
    std::weak_ptr<ProgressHUD> indicator_;  // the picker's, shown just before the request
    platform::NotificationCenter::ObserverId observer_ = 0;
};
