// Pictures: named pictures from resources/images/ (with or without ".png", "@2x" variants
// preferred), else drawn from the picture table there (pictures.txt, see PictureTable);
// decoded PNG/JPEG data, one-colour pictures and stretchable pictures with cap insets. A
// picture that is neither is never an error: it is a neutral placeholder of its declared size
// (resources/images/sizes.txt or declareSize) or kPlaceholderSize.
// Images are immutable and shared (std::shared_ptr<const Image>); loading by name caches.
// Main thread for named loading; decoding data works on any thread.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/render/Color.h"
#include "platform/render/Geometry.h"
#include "platform/render/PictureFile.h"

namespace platform {

class Surface;

// Premultiplied ARGB32 pixels in native byte order (Cairo's and SDL's ARGB8888 layout).
struct Bitmap {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> pixels;  // width * height, row after row

    uint32_t at(int x, int y) const { return pixels[size_t(y) * size_t(width) + size_t(x)]; }
    // Unpremultiplied colour of one pixel.
    Color colorAt(int x, int y) const;
};

class Image;
using ImagePtr = std::shared_ptr<const Image>;

class Image {
  public:
    static constexpr Size kPlaceholderSize{30, 30};
    static constexpr Color kPlaceholderColor{0.85, 0.85, 0.85, 1};

    // The picture of that name ("top_bg", "top_bg.png", "btn_back_normal.png"); never null.
    // "name@2x.png" is preferred to "name.png"; ".jpg" is tried too. Without a file, the
    // picture table's drawing of that name, at scale 2; else the placeholder. An animated
    // picture's name ("flash_normal@2x.gif") gives its still picture of the table. Pictures
    // are kept once loaded, large ones (a guide page's) only while in use.
    static ImagePtr named(std::string_view name);
    // Whether a picture file of that name exists (no placeholder).
    static bool exists(std::string_view name);
    // The folder named pictures come from. Default: $FL_RESOURCES_DIR/images if set, else the
    // source tree's resources/images. Changing it empties the cache.
    static void setResourceDirectory(std::string dir);
    static std::string resourceDirectory();
    // Declares the size in points of a picture that may be missing, for its placeholder
    // (pictures of the table have their own size).
    static void declareSize(std::string_view name, Size size);

    // The most pixels a decoded picture may have (4096 x 4096, in any shape).
    static constexpr int64_t kMaxPixels = 4096 * 4096;
    // Decodes PNG, JPEG or GIF bytes (the first frame); null when they are not one of those,
    // or declare more than kMaxPixels (refused before the pixels are decoded). scale: pixels
    // per point.
    static ImagePtr fromData(const uint8_t* data, size_t size, double scale = 1.0);
    static ImagePtr fromData(const std::vector<uint8_t>& data, double scale = 1.0) {
        return fromData(data.data(), data.size(), scale);
    }
    // The same, made smaller as it is decoded (in its proportions) when it is wider or taller
    // than maxWidth x maxHeight pixels, so that the full-sized pixels are never kept.
    static ImagePtr fromDataFitting(const std::vector<uint8_t>& data, int maxWidth, int maxHeight,
                                    double scale = 1.0);
    // The most bytes a picture file may have: a picture of kMaxPixels stored uncompressed, and
    // room for its header. A file is read piece by piece, never whole.
    static constexpr int64_t kMaxFileBytes = 4 * kMaxPixels + (1 << 20);
    // A picture file opened to be read (PictureFile): not open when the name is a link, no
    // regular file, or a file larger than kMaxFileBytes. The functions below that take a path
    // open it so; those that take an opened file read that file from its start.
    static PictureFile openFile(const std::string& path);
    static ImagePtr fromFile(const std::string& path, double scale = 1.0);
    static ImagePtr fromFile(const PictureFile& file, double scale = 1.0);
    // The size in pixels a picture file declares, as stored (before an EXIF turn); only its
    // header is read. Nothing when it is not a PNG, JPEG or GIF, declares more than
    // kMaxPixels, or the file is not one that openFile opens.
    struct PixelSize {
        int width = 0;
        int height = 0;
    };
    static std::optional<PixelSize> pixelSizeOfFile(const std::string& path);
    static std::optional<PixelSize> pixelSizeOfFile(const PictureFile& file);
    // A picture file as a thumbnail of exactly width x height pixels, made as filledTo makes
    // it. It is decoded no bigger than needed to cover that box: a JPEG decodes at 1/2, 1/4 or
    // 1/8 of its size then, so that its full-sized pixels are never made. scale: pixels per
    // point of the thumbnail.
    static ImagePtr fromFileFilling(const std::string& path, int width, int height,
                                    double scale = 1.0);
    static ImagePtr fromFileFilling(const PictureFile& file, int width, int height,
                                    double scale = 1.0);
    // A picture of one colour and a size in points (scale 1).
    static ImagePtr withColor(const Color& color, Size size);
    // A copy of what a surface holds.
    static ImagePtr fromSurface(const Surface& surface);
    static ImagePtr fromBitmap(Bitmap bitmap, double scale = 1.0);
    // The neutral placeholder of a size.
    static ImagePtr placeholder(Size size, std::string name = {});

    // The same picture, stretched between the cap insets (in points) when drawn bigger.
    ImagePtr stretchable(const EdgeInsets& capInsets) const;
    // Old-style stretching: the column right of leftCap and the row below topCap stretch.
    ImagePtr stretchable(double leftCapWidth, double topCapHeight) const;
    // A copy scaled to a size in points (same pixel scale).
    ImagePtr scaledTo(Size size) const;
    // A copy of exactly width x height pixels that the picture fills keeping its shape: scaled
    // by the larger of the two ratios, centred, and what passes the box cut off (what an
    // aspect-fill view shows of it). scale: pixels per point of the copy. Null for an empty box.
    ImagePtr filledTo(int width, int height, double scale = 1.0) const;

    Size size() const { return size_; }  // in points
    double scale() const { return scale_; }
    int pixelWidth() const { return bitmap_->width; }
    int pixelHeight() const { return bitmap_->height; }
    const Bitmap& bitmap() const { return *bitmap_; }
    // The pixels, shared with the stretchable and scaled copies of the same picture.
    const std::shared_ptr<const Bitmap>& sharedBitmap() const { return bitmap_; }
    const std::string& name() const { return name_; }
    bool isPlaceholder() const { return placeholder_; }
    const EdgeInsets& capInsets() const { return capInsets_; }
    bool isStretchable() const { return !capInsets_.isZero(); }
    // Whether every pixel is the same (a plain colour, however it is stretched or scaled), and
    // that pixel.
    bool isOneColour() const { return oneColour_; }
    uint32_t firstPixel() const { return bitmap_->pixels.empty() ? 0 : bitmap_->pixels.front(); }

    // Encoded bytes; empty on failure.
    std::vector<uint8_t> encodePng() const;
    std::vector<uint8_t> encodeJpeg(int quality = 90) const;

    Image(std::shared_ptr<const Bitmap> bitmap, double scale, std::string name, bool placeholder);

  private:
    std::shared_ptr<const Bitmap> bitmap_;
    double scale_ = 1;
    Size size_;
    std::string name_;
    bool placeholder_ = false;
    bool oneColour_ = false;
    EdgeInsets capInsets_;
};

}  // namespace platform
