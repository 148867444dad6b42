// RoomBarsPanel: the live room's two bars over the stage and the stage button that slides
// them away and back. The top bar shows the room's title and category and has the back
// button; the bottom bar the analyst, the listener, like and share counts, the play time and
// the like, follow, collect, share, notice and mute buttons. The panel fills the bars from
// the room row, answers the like, follow, collect and share buttons (the back, mute and
// notice buttons the room screen wires to their owners) and keeps the counts and the play
// time up to date from the room's pushes, which the screen forwards. Main thread.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/Value.h"
#include "platform/ui/Button.h"
#include "room/RoomContext.h"

class TopAndBottomView;

class RoomBarsPanel {
  public:
    static constexpr int kStageButtonTag = 1010;
    static constexpr const char* kAppDisplayName = "朔衡直播";

    explicit RoomBarsPanel(const RoomContext& room);
    ~RoomBarsPanel();
    RoomBarsPanel(const RoomBarsPanel&) = delete;
    RoomBarsPanel& operator=(const RoomBarsPanel&) = delete;

    // The stage button, clear, at frame in the room's view: a tap slides the bars away and
    // back.
    void initStageButton(const platform::Rect& frame);
    // The top bar at topFrame and the bottom bar at bottomFrame, filled from the room row, in
    // the room's view; the play time and the mute button only in an audio room.
    void build(const platform::Rect& topFrame, const platform::Rect& bottomFrame);
    // The stage button: slides the bars away (the bottom one down behind the tickers) and back.
    void hindenbtn(platform::Button& sender);
    // Slides the bars away unless they are (a pop view of the left bar comes in).
    void slideAway();
    // The pop view went: the bars that slideAway took away come back, so that their buttons are
    // where the user saw them before (unless the stage was tapped since).
    void slideBack();
    // The play time and the mute button are shown (an audio room) or not (a video room).
    void showAudioControls(bool shown);

    // --- The buttons ---
    // Like button.
    void zanButton(platform::Button& sender);
    // Follow button: follows or unfollows the analyst.
    void likeAna(platform::Button& sender);
    // Collect button: collects the room or takes it out of the collection.
    void storeUpAction(platform::Button& sender);
    // Share button.
    void shareAction(platform::Button& sender);
    void shareQucik(const std::string& text);
    // The share text of the room row.
    [[nodiscard]] static std::string shareText(const platform::Dictionary& row);

    // --- Pushes ---
    // "ZANCOUNTNOT": the like count.
    void zanCount(const platform::Notification& n);
    // "INITPLAYNOW": room statistics (command 18) or a listener who came or went (9).
    void initPlayDetail(const platform::Notification& n);
    // "VIEWPLAYTIME": the play time of a room (the body bytes).
    void viewPlayTime(const platform::Notification& n);
    // The play time and room number of a play-time body; nothing when the body is short.
    struct PlayTime {
        std::string text;
        int64_t room = 0;
    };
    [[nodiscard]] static std::optional<PlayTime> readPlayTime(const platform::Bytes& body);

    const std::shared_ptr<TopAndBottomView>& top() const { return MtopView_; }
    const std::shared_ptr<TopAndBottomView>& bottom() const { return MendView_; }
    const std::shared_ptr<platform::Button>& stageButton() const { return hiddenButton_; }
    // The user follows the room's analyst (as the bars were filled).
    bool islike() const { return islike_; }

  private:
    void fillBars();

    const RoomContext& room_;
    std::shared_ptr<platform::Button> hiddenButton_;
    std::shared_ptr<TopAndBottomView> MtopView_;
    std::shared_ptr<TopAndBottomView> MendView_;
    platform::Rect topFrame_;
    platform::Rect bottomFrame_;
    bool islike_ = false;
    // The bars are away because slideAway took them, not the stage button.
    bool awayForPop_ = false;
};
