// CallRobotPanels: the call robot's two panels as the live room sees them: the call history
// popup and the pushed call card. The directory builds them; the composition root registers
// their makers at launch, so the room uses them without including the directory. Without a
// maker (a test of the room alone) nothing is made. Main thread.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/foundation/Value.h"
#include "platform/ui/View.h"

// Told when the history popup has slid away.
class CallHistoryOwner {
  public:
    virtual ~CallHistoryOwner() = default;
    virtual void resetIsShowHistory(bool shown) = 0;
};

class CallHistoryPanel : public platform::View {
  public:
    using View::View;
    virtual void setRoomId(const std::string& roomId) = 0;
    virtual void setRobotId(const std::string& robotId) = 0;
    virtual void setWorkingMode(int mode) = 0;
    virtual void setIsShowHistory(bool shown) = 0;
    // Not retained.
    virtual void setDelegate(CallHistoryOwner* owner) = 0;
    // 1 shows the history tab, any other value the introduction.
    virtual void selectIndex(int index) = 0;
    // Loads the history again from its first page.
    virtual void reloadDataList() = 0;
    // The notice over the history: 0 hides it, 1 and 2 show their texts.
    virtual void setState(int state) = 0;
};

class CallCardPanel : public platform::View {
  public:
    using View::View;
    // Fills the card from one pushed call ("status", "name", "level", "average", "last",
    // "fail", "percent") and sets its height: 80 for the notices (status 1 and 2), else 120.
    virtual void showPushedCall(const platform::Dict& call) = 0;
};

class CallRobotPanels {
  public:
    using HistoryMaker = std::function<std::shared_ptr<CallHistoryPanel>(const platform::Rect&)>;
    using CardMaker = std::function<std::shared_ptr<CallCardPanel>(const platform::Rect&)>;

    static void registerMakers(HistoryMaker history, CardMaker card);
    static std::shared_ptr<CallHistoryPanel> makeHistory(const platform::Rect& frame);
    static std::shared_ptr<CallCardPanel> makeCard(const platform::Rect& frame);
    static void resetForTesting();
};
