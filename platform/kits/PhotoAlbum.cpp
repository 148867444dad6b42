/*
 * Writes a picture to the first free numbered file in the album folder and posts the outcome to
 * the main loop. Access is checked before the picture, so a closed album reports that error even
 * for a null image. The access flag and the count last as long as the process.
 */
#include "platform/kits/PhotoAlbum.h"

#include <cstdio>
#include <filesystem>

#include "platform/foundation/Files.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/RunLoop.h"

namespace platform {
namespace {

bool& accessible() {
    static bool a = true;
    return a;
}
int& saved() {
    static int n = 0;
    return n;
}

}  // namespace

std::string PhotoAlbum::folder() {
    return Paths::join(Paths::documents(), "PhotoAlbum");
}

void PhotoAlbum::setAccessible(bool a) {
    accessible() = a;
}

int PhotoAlbum::savedCount() {
    return saved();
}

void PhotoAlbum::saveImage(const ImagePtr& image, Completion completion) {
    Status result = Status::OK();
    if (!accessible()) {
        result = Status::Error(kErrorNotAccessible, "the photo album is not accessible");
    } else if (!image) {
        result = Status::Error(kErrorWriteFailed, "no picture");
    } else {
        std::error_code ec;
        Files::createDirectories(folder());
        std::string path;
        // With IMG_1.png and IMG_3.png present the new picture becomes IMG_2.png. An error in
        // exists() reads as false and also ends the search.
        for (int i = 1;; ++i) {
            path = Paths::join(folder(), "IMG_" + std::to_string(i) + ".png");
            if (!std::filesystem::exists(path, ec)) break;
        }
        const auto png = image->encodePng();
        bool written = false;
        if (std::FILE* f = png.empty() ? nullptr : Files::openForWriting(path)) {
            written = std::fwrite(png.data(), 1, png.size(), f) == png.size();
            // fclose() stands first so that the file is closed even after a short write. It
            // flushes buffered data, so its failure means the picture was not saved.
            written = (std::fclose(f) == 0) && written;
        }
        if (written) {
            ++saved();
            log("photo album: picture saved");
        } else {
            result = Status::Error(kErrorWriteFailed, "the picture could not be written");
        }
    }
    RunLoop::main().post([completion = std::move(completion), result] {
        if (completion) completion(result);
    });
}

}  // namespace platform
