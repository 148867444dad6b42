// AssetView: the small labelled tile of the editors of an ordered code list (the watchlist
// editor, the quote tab chooser, the live-room category chooser). It shows one name, carries
// one code and reports its gestures to its owner: style 1 (a chosen tile) reports a tap as a
// delete and a long press in phases 0 (began), 1 (moved) and 2 (ended); any other style (a
// candidate) reports a tap as an add and has no long press. A cancelled or failed long press
// reports nothing. The point is the finger in the superview's coordinates. Main thread.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/ui/Label.h"
#include "platform/ui/View.h"

class AssetView : public platform::View {
  public:
    using ActionFinish = std::function<void(AssetView& tile, bool isDelete)>;
    using ActionMove = std::function<void(AssetView& tile, platform::Point point, int phase)>;

    AssetView(const platform::Rect& frame, int tapActionStyle);

    std::shared_ptr<platform::Label> name;
    std::string code;
    ActionFinish actionFinish;
    ActionMove actionMove;

    void setName(std::shared_ptr<platform::Label> l) { name = std::move(l); }
    void setCode(std::string c) { code = std::move(c); }
    void setActionFinish(ActionFinish f) { actionFinish = std::move(f); }
    void setActionMove(ActionMove m) { actionMove = std::move(m); }
    int tapActionStyle() const { return style_; }

    void setFrame(const platform::Rect& frame) override;
    const char* className() const override { return "AssetView"; }

  private:
    int style_;
};
