// PhotoAlbumDataSource and ISSPhoto: the data source of a photo browser (local file, web
// address through the picture cache, or a picture in memory) and its item record. Nothing
// uses them yet. Main thread.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/foundation/NotificationCenter.h"
#include "platform/render/Image.h"
#include "platform/ui/ImageView.h"

class ISSPhoto {
  public:
    int32_t type = 0;  // 1 local file path, 2 web address, 3 picture in memory
    std::string source;
    platform::ImagePtr image;
    int32_t imgKey = 0;
    std::string imagePath;
};

class PhotoAlbumDataSource : public std::enable_shared_from_this<PhotoAlbumDataSource> {
  public:
    using Continuation = std::function<void(bool, const std::string& error)>;
    ~PhotoAlbumDataSource();

    size_t numberOfPhotos() const { return photos.size(); }
    void imageAtIndex(size_t index, platform::ImageView& photoView);
    void thumbImageAtIndex(size_t, platform::ImageView&) {}
    platform::Color imageBackgroundColor() const { return platform::Color::black(); }
    void deleteImageAtIndex(size_t index, Continuation continuation);
    void handleDelPic(const platform::Notification& n);

    std::vector<std::shared_ptr<ISSPhoto>> photos;
    std::vector<std::string> imageStrs;
    size_t delIndex = 0;
    Continuation continuation;
};
