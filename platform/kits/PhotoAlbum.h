// PhotoAlbum: the stand-in of the device's photo album. Saving writes the picture as a PNG
// file into <data>/Documents/PhotoAlbum/ (numbered) and reports the outcome to the callback
// on the next turn of the main loop. A test can make the album refuse access (error code
// -3310, as the platform reports it). Main thread.
#pragma once

#include <functional>
#include <string>

#include "platform/foundation/Result.h"
#include "platform/render/Image.h"

namespace platform {

class PhotoAlbum {
  public:
    static constexpr int kErrorNotAccessible = -3310;
    static constexpr int kErrorWriteFailed = -3301;

    using Completion = std::function<void(const Status& result)>;
    static void saveImage(const ImagePtr& image, Completion completion);
    static std::string folder();
    static void setAccessible(bool accessible);
    // Number of pictures saved by this process.
    static int savedCount();
};

}  // namespace platform
