// ImagePickerController: the photo-library picker, a navigation controller whose first page
// shows the library's pictures as a scrolling grid of thumbnails and a cancel button; a picked
// picture goes to the delegate with its media info, cancel to imagePickerControllerDidCancel.
// The library is what the process was given (setLibrary: a test supplies pictures, an empty
// item stands for a video), else the picture files of <data>/Documents/PhotoAlbum (the desktop
// user drops pictures there; saved pictures land there too), listed when the picker opens. The
// picker does not close itself: the delegate dismisses it, and may push pages of its own (a
// crop page) onto it first. Main thread.
//
// Memory: a thumbnail is made once, at its cell's size in pixels, from the picture decoded no
// bigger than that needs; only the cells on screen hold one, and the picker keeps the last few
// made besides. The full picture is decoded when it is picked and handed to the delegate: the
// picker keeps none, so it goes when the page that shows it goes.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/render/Image.h"
#include "platform/render/LruCache.h"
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

// One item of the library: a picture given in memory, a picture file (decoded only when it is
// shown or picked, and only while its path still names the file that was listed), or a video
// (neither).
struct ImagePickerLibraryItem {
    ImagePtr image;
    std::string path;
    PictureFile::Identity file;
    bool isVideo() const { return !image && path.empty(); }
};

class ImagePickerController : public NavigationController {
  public:
    // A cell of the grid, in points; its thumbnail has this many points times the screen's
    // scale in pixels.
    static constexpr double kThumbnailSide = 75;
    // Thumbnails the picker keeps: the latest used, those of the cells on screen among them
    // (about two screens of the grid, so that scrolling back does not make them again).
    static constexpr size_t kKeptThumbnails = 48;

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
    // The library as a picker opened now lists it: the given items, else the album folder's
    // picture files in name order (files that are no picture are left out, and so are links,
    // FIFOs, devices and files larger than Image::kMaxFileBytes; nothing decoded).
    static std::vector<ImagePickerLibraryItem> library();

    // The items this picker shows, as listed when it opened.
    const std::vector<ImagePickerLibraryItem>& items() const { return items_; }
    // The thumbnail of item `index`: a square of kThumbnailSide points at the screen's scale
    // that the picture fills keeping its shape (cut, not stretched). Made on first use, then
    // taken from those kept while it is among them. Null for a video, a picture that cannot be
    // read, or no such item.
    ImagePtr thumbnailAtIndex(size_t index);
    // Thumbnails made so far (not counting those taken from the kept ones).
    size_t thumbnailsMade() const { return thumbnailsMade_; }

    // Picks item `index` (as a tap on it does): its picture, decoded now at full size, goes to
    // the delegate. False when there is no such item or its picture cannot be read any more
    // (gone, changed past the bound, or its path names another file than the one listed).
    bool pickItem(size_t index);
    // The cancel button.
    void cancel();

  private:
    std::weak_ptr<ImagePickerControllerDelegate> delegate_;
    std::vector<ImagePickerLibraryItem> items_;
    LruCache<ImagePtr> thumbnails_{kKeptThumbnails};
    size_t thumbnailsMade_ = 0;
};

}  // namespace platform
