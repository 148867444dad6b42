// PushCallView: the small card the live room shows when the call robot pushes a call: five
// rows (instrument, direction, entry, target and stop-loss price) and a badge saying rise or
// fall and by how much, or, for users who may not see calls, only a notice. Main thread.
#pragma once

#include <memory>

#include "core/ui/CallRobotPanels.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

class PushCallView : public CallCardPanel {
  public:
    explicit PushCallView(const platform::Rect& frame);

    std::shared_ptr<platform::Label> valueKind;
    std::shared_ptr<platform::Label> valueDirection;
    std::shared_ptr<platform::Label> valueComein;
    std::shared_ptr<platform::Label> valueGoal;
    std::shared_ptr<platform::Label> valueStop;
    std::shared_ptr<platform::Label> valueFlv;
    std::shared_ptr<platform::ImageView> flvImage;
    std::shared_ptr<platform::Label> tipView;

    void showPushedCall(const platform::Dict& call) override;

    const char* className() const override { return "PushCallView"; }
};
