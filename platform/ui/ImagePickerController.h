// ImagePickerController: the photo-library picker, a navigation controller whose first page
// shows the library's pictures as buttons and a cancel button; a picked picture goes to the
// delegate with its media info, cancel to imagePickerControllerDidCancel. The library is
// what the process was given (setLibrary: a test supplies pictures, an empty item stands
// for a video), else the picture files of <data>/Documents/PhotoAlbum, read when the picker
// opens (the desktop user drops pictures there; saved pictures land there too). The picker does not
// close itself: the delegate dismisses it, and may push pages of its own (a crop page) onto it
// first. Main thread.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/render/Image.h"
#include "platform/ui/NavigationController.h"

namespace platform {

class ImagePickerController;

// What a picked item carries (the platform's info keys).
struct ImagePickerMediaInfo {
    static constexpr const char* kMediaType = "UIImagePickerControllerMediaType";
    static constexpr const char* kOriginalImage = "UIImagePickerControllerOriginalImage";
    static constexpr const char* kEditedImage = "UIImagePickerControllerEditedImage";
    std::string mediaType;  // "public.image" or "public.movie"
    ImagePtr originalImage;
    ImagePtr editedImage;
};

class ImagePickerControllerDelegate {
  public:
    virtual ~ImagePickerControllerDelegate() = default;
    virtual void imagePickerControllerDidFinishPickingMediaWithInfo(
        ImagePickerController& picker, const ImagePickerMediaInfo& info) = 0;
    virtual void imagePickerControllerDidCancel(ImagePickerController& picker) = 0;
};

enum class ImagePickerSourceType { PhotoLibrary, Camera, SavedPhotosAlbum };

class ImagePickerController : public NavigationController {
  public:
    ImagePickerController();

    ImagePickerSourceType sourceType = ImagePickerSourceType::PhotoLibrary;
    std::vector<std::string> mediaTypes{"public.image"};
    bool allowsEditing = false;
    void setDelegate(std::weak_ptr<ImagePickerControllerDelegate> d) { delegate_ = std::move(d); }
    std::shared_ptr<ImagePickerControllerDelegate> delegate() const { return delegate_.lock(); }

    // Whether a source is there: the library always, the camera when a test says so.
    static bool isSourceTypeAvailable(ImagePickerSourceType type);
    static void setCameraAvailable(bool available);
    // The media types the library holds.
    static std::vector<std::string> availableMediaTypesForSourceType(ImagePickerSourceType);
    // The library: pictures, a null entry for a video.
    static void setLibrary(std::vector<ImagePtr> items);
    // Back to the album folder.
    static void useAlbumFolder();
    static const std::vector<ImagePtr>& library();

    // Picks library item `index` (as a tap on it does); false when there is none.
    bool pickItem(size_t index);
    // The cancel button.
    void cancel();

  private:
    std::weak_ptr<ImagePickerControllerDelegate> delegate_;
};

}  // namespace platform
