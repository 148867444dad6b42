// TopAndBottomView: the live room's two bars over its stage. Location type 0 is the top bar
// (back button, the room's title, the category and cycle labels); type 1 the bottom bar
// (listener count, like button and count, share, collect, notice and follow buttons, play
// time and mute button). The parts of the other type are not made and stay null. The room
// wires the buttons and writes the labels. Main thread.
#pragma once

#include <memory>

#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/View.h"

class TopAndBottomView : public platform::View {
  public:
    static constexpr int kTop = 0;
    static constexpr int kBottom = 1;
    static constexpr int kSoundButtonTag = 123;

    // Builds the bar of the location type; any other type gives the bare bar.
    TopAndBottomView(const platform::Rect& frame, int locationType);
    static std::shared_ptr<TopAndBottomView> initWithFrame(const platform::Rect& frame,
                                                           int locationType) {
        return std::make_shared<TopAndBottomView>(frame, locationType);
    }

    // A label in the bars' style: left aligned, system font 14, white, clear background.
    [[nodiscard]] static std::shared_ptr<platform::Label> creatLabelWithFrame(
        const platform::Rect& frame);

    int locationType() const { return locationType_; }

    // Top bar.
    std::shared_ptr<platform::Button> backBtn;
    std::shared_ptr<platform::Label> playNowUserName;
    std::shared_ptr<platform::Label> categoryLabel;
    std::shared_ptr<platform::Label> zhouqiLabel;
    // Bottom bar.
    std::shared_ptr<platform::Label> playUserName;
    std::shared_ptr<platform::Label> listenPersonCount;
    std::shared_ptr<platform::Button> zanButton;
    std::shared_ptr<platform::Label> zanLabel;
    std::shared_ptr<platform::Button> shareButton;
    std::shared_ptr<platform::Button> storeUpBtn;
    std::shared_ptr<platform::Button> showNoticBtn;
    std::shared_ptr<platform::Button> likeButton;
    std::shared_ptr<platform::Label> playNowTime;
    std::shared_ptr<platform::Button> soundButton;

  private:
    void buildTop(double w, double h);
    void buildBottom(double w, double h);
    int locationType_;
};
