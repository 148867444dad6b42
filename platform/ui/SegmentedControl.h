// SegmentedControl: a row of titled segments of which one is selected; a tap
// selects a segment and sends ControlEventValueChanged. Main thread only.
#pragma once

#include <string>
#include <vector>

#include "platform/render/Font.h"
#include "platform/ui/Control.h"

namespace platform {

class SegmentedControl : public Control {
  public:
    explicit SegmentedControl(std::vector<std::string> items = {});
    SegmentedControl(const Rect& frame, std::vector<std::string> items);

    static constexpr int kNoSegment = -1;
    int numberOfSegments() const { return int(items_.size()); }
    std::string titleForSegmentAtIndex(int i) const;
    void setTitle(const std::string& title, int segment);
    void insertSegmentWithTitle(const std::string& title, int segment);
    void removeAllSegments();
    int selectedSegmentIndex() const { return selected_; }
    void setSelectedSegmentIndex(int i);
    Color tintColor = Color::rgb(0, 122, 255);
    Font font = Font::system(13);
    // Segments that stay unselected after a tap (they act as buttons).
    bool momentary = false;
    // The rect of a segment in bounds coordinates.
    Rect segmentRect(int i) const;

    void touchesEnded(const TouchList& touches) override;
    void draw(GraphicsContext& g, const Rect& rect) override;
    std::string displayText() const override;
    const char* className() const override { return "SegmentedControl"; }

  private:
    std::vector<std::string> items_;
    int selected_ = kNoSegment;
};

}  // namespace platform
