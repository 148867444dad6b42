// CropTestViewController: the page on which a picked picture is cropped before the room's
// chat panel uploads it. It shows the picture in a cropper (at most 1024 x 600) over a
// textured background; its "发送" button cuts the crop rectangle out of the picture and hands
// the new picture to sendAction. It does not close itself. Main thread.
#pragma once

#include <functional>
#include <memory>

#include "platform/render/Image.h"
#include "platform/ui/ImageCropperView.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/ViewController.h"

class CropTestViewController : public platform::ViewController {
  public:
    static constexpr platform::Size kLargestSize{1024, 600};

    void setShowImage(platform::ImagePtr image) { showImage = std::move(image); }
    void setSendAction(std::function<void(const platform::ImagePtr&)> action) {
        sendAction = std::move(action);
    }
    void viewDidLoad() override;
    // The right bar button.
    void sendImage();

    platform::ImagePtr showImage;
    std::function<void(const platform::ImagePtr&)> sendAction;
    std::shared_ptr<platform::ImageCropperView> imageCropper;
    std::shared_ptr<platform::ImageView> preview;  // not used
};
