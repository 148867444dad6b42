// ShowimageScrollView: the full-screen picture viewer laid over the key window: one page per
// picture address, the tapped thumbnail flying into place, a "%d/%d" page label, a save
// button that writes the current picture to the photo album, and a shrink back onto the
// thumbnail when a page is tapped. One process-wide instance. Nothing shows it yet.
// Main thread.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/foundation/Result.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/PageControl.h"
#include "platform/ui/ScrollView.h"

class ShowimageScrollView : public platform::ScrollView, public platform::ScrollViewDelegate {
  public:
    static std::shared_ptr<ShowimageScrollView> share();
    ShowimageScrollView();

    void showWithImageArray(const std::vector<std::string>& images,
                            const std::shared_ptr<platform::View>& currentView, int index);
    void scrollViewDidEndDecelerating(platform::ScrollView& sv) override;
    void saveImage();
    void imageDidFinishSaving(const platform::Status& error);
    // Closes the viewer (on the next loop turn).
    void remove();
    // The page label's text now.
    std::string pageText() const;

    std::vector<std::string> imageArray;
    std::weak_ptr<platform::View> originalImageView;
    std::shared_ptr<platform::Button> saveButton;
    std::shared_ptr<platform::Label> pageLabel;
    std::shared_ptr<platform::PageControl> imagePageControl;
};
