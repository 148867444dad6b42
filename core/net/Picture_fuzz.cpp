// Fuzzes a 30001 picture packet as the main link takes it: the body reader finds the
// picture bytes, then they are decoded as a picture (PNG, JPEG, GIF or anything else
// gdk-pixbuf knows), as CommonObject does before posting "RecvPicture".
#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/net/LinkBodies.h"
#include "platform/render/Image.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // An exact-size copy, so any read past the body is caught.
    const std::vector<uint8_t> body(data, data + size);
    if (auto picture = LinkBodies::pictureData(body)) {
        if (platform::ImagePtr image = platform::Image::fromData(*picture)) {
            if (image->pixelWidth() <= 0 || image->pixelHeight() <= 0) __builtin_trap();
        }
    }
    return 0;
}
