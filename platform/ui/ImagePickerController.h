// ImagePickerController: the stand-in of the device's image picker. The photo library offers
// one picture (a test or the window sets it; a drawn sample picture by default); there is no
// camera unless a test says so. Presented modally; its page shows the picture with "选取" and
// "取消". Picking or cancelling tells the delegate, which closes the picker. Main thread.
#pragma once

#include <memory>

#include "platform/render/Image.h"
#include "platform/ui/ViewController.h"

namespace platform {

class ImagePickerController;

class ImagePickerControllerDelegate {
  public:
    virtual ~ImagePickerControllerDelegate() = default;
    virtual void didFinishPickingImage(ImagePickerController& picker, const ImagePtr& image) = 0;
    virtual void imagePickerControllerDidCancel(ImagePickerController& picker) = 0;
};

enum class ImagePickerSourceType { PhotoLibrary, Camera, SavedPhotosAlbum };

class ImagePickerController : public ViewController {
  public:
    static bool isSourceTypeAvailable(ImagePickerSourceType type);
    // Tests and the window: whether a camera is present; the library's picture.
    static void setCameraAvailable(bool available);
    static void setLibraryPicture(ImagePtr picture);
    static ImagePtr libraryPicture();

    ImagePickerSourceType sourceType = ImagePickerSourceType::PhotoLibrary;
    bool allowsEditing = false;
    void setDelegate(std::weak_ptr<ImagePickerControllerDelegate> d) { delegate_ = std::move(d); }

    void viewDidLoad() override;
    // What the user's taps do.
    void pick();
    void cancel();

  private:
    std::weak_ptr<ImagePickerControllerDelegate> delegate_;
};

}  // namespace platform
