// EScrollerView: an image banner that pages round in a loop: the pictures with a copy of the
// last before the first and a copy of the first after the last, a caption bar with the page
// indicator and the current title; a tap reports the picture's index to the delegate. A
// picture named by an "http://" address is loaded from it (ImageLoader).
// The application's toolbox; nothing shows it yet. Main thread.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/ui/Label.h"
#include "platform/ui/PageControl.h"
#include "platform/ui/ScrollView.h"

class EScrollerViewDelegate {
  public:
    virtual ~EScrollerViewDelegate() = default;
    virtual void EScrollerViewDidClicked(unsigned index) = 0;
};

class EScrollerView : public platform::View, public platform::ScrollViewDelegate {
  public:
    // `images` needs at least one name (or address) and `titles` at least as many entries.
    static std::shared_ptr<EScrollerView> create(const platform::Rect& frame,
                                                 const std::vector<std::string>& images,
                                                 const std::vector<std::string>& titles);

    void scrollViewDidScroll(platform::ScrollView& sv) override;
    void scrollViewDidEndDecelerating(platform::ScrollView& sv) override;
    void imagePressed(int tag);

    platform::Rect viewSize;
    std::shared_ptr<platform::ScrollView> scrollView;
    std::vector<std::string> imageArray;
    std::vector<std::string> titleArray;
    std::shared_ptr<platform::PageControl> pageControl;
    std::shared_ptr<platform::Label> noteTitle;
    int32_t currentPageIndex = 0;
    std::shared_ptr<EScrollerViewDelegate> delegate;
};
