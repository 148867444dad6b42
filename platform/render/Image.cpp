#include "platform/render/Image.h"

#include <cairo.h>
#include <gdk-pixbuf/gdk-pixbuf.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <optional>
#include <sstream>
#include <utility>

#include "platform/render/PictureTable.h"
#include "platform/render/Surface.h"

#ifndef FL_RESOURCE_DIR
#define FL_RESOURCE_DIR "resources"
#endif

namespace platform {
namespace detail {
void linkLeakSuppressions();
}  // namespace detail

namespace fs = std::filesystem;

// Pictures of the table are drawn at two pixels per point, as the screens are shown.
constexpr double kDrawnScale = 2;

Color Bitmap::colorAt(int x, int y) const {
    if (x < 0 || y < 0 || x >= width || y >= height) return Color::clear();
    uint32_t p = at(x, y);
    double a = ((p >> 24) & 0xff) / 255.0;
    if (a <= 0) return Color::clear();
    auto ch = [&](int shift) { return std::min(1.0, ((p >> shift) & 0xff) / 255.0 / a); };
    return {ch(16), ch(8), ch(0), a};
}

namespace {

uint32_t premultiplied(const Color& c) {
    double a = std::clamp(c.a, 0.0, 1.0);
    auto ch = [&](double v) { return uint32_t(std::lround(std::clamp(v, 0.0, 1.0) * a * 255)); };
    return (uint32_t(std::lround(a * 255)) << 24) | (ch(c.r) << 16) | (ch(c.g) << 8) | ch(c.b);
}

std::shared_ptr<Bitmap> solidBitmap(int w, int h, const Color& c) {
    auto bm = std::make_shared<Bitmap>();
    bm->width = std::max(w, 1);
    bm->height = std::max(h, 1);
    bm->pixels.assign(size_t(bm->width) * size_t(bm->height), premultiplied(c));
    return bm;
}

std::shared_ptr<Bitmap> bitmapFromPixbuf(GdkPixbuf* pb) {
    int w = gdk_pixbuf_get_width(pb), h = gdk_pixbuf_get_height(pb);
    int n = gdk_pixbuf_get_n_channels(pb), stride = gdk_pixbuf_get_rowstride(pb);
    bool alpha = gdk_pixbuf_get_has_alpha(pb);
    if (w <= 0 || h <= 0 || n < 3 || gdk_pixbuf_get_bits_per_sample(pb) != 8) return nullptr;
    const guchar* src = gdk_pixbuf_read_pixels(pb);
    auto bm = std::make_shared<Bitmap>();
    bm->width = w;
    bm->height = h;
    bm->pixels.resize(size_t(w) * size_t(h));
    for (int y = 0; y < h; ++y) {
        const guchar* row = src + size_t(y) * size_t(stride);
        for (int x = 0; x < w; ++x) {
            const guchar* p = row + size_t(x) * size_t(n);
            uint32_t a = alpha ? p[3] : 255;
            auto pm = [&](guchar v) { return (uint32_t(v) * a + 127) / 255; };
            bm->pixels[size_t(y) * size_t(w) + size_t(x)] =
                (a << 24) | (pm(p[0]) << 16) | (pm(p[1]) << 8) | pm(p[2]);
        }
    }
    return bm;
}

GdkPixbuf* pixbufFromBitmap(const Bitmap& bm) {
    GdkPixbuf* pb = gdk_pixbuf_new(GDK_COLORSPACE_RGB, TRUE, 8, bm.width, bm.height);
    if (!pb) return nullptr;
    int stride = gdk_pixbuf_get_rowstride(pb);
    guchar* dst = gdk_pixbuf_get_pixels(pb);
    for (int y = 0; y < bm.height; ++y) {
        for (int x = 0; x < bm.width; ++x) {
            Color c = bm.colorAt(x, y);
            guchar* p = dst + size_t(y) * size_t(stride) + size_t(x) * 4;
            p[0] = guchar(std::lround(c.r * 255));
            p[1] = guchar(std::lround(c.g * 255));
            p[2] = guchar(std::lround(c.b * 255));
            p[3] = guchar(std::lround(c.a * 255));
        }
    }
    return pb;
}

// Named pictures of more pixel bytes than this are kept only while in use.
constexpr size_t kKeptPictureBytes = 256 * 1024;

struct Registry {
    std::mutex mutex;
    std::string dir;
    std::map<std::string, ImagePtr, std::less<>> cache;
    // Large pictures (a guide page's background) are kept only while something shows them.
    std::map<std::string, std::weak_ptr<const Image>, std::less<>> large;
    std::map<std::string, Size, std::less<>> declared;
    bool sizesLoaded = false;
    std::optional<PictureTable> table;

    Registry() {
        detail::linkLeakSuppressions();
        const char* env = std::getenv("FL_RESOURCES_DIR");
        dir =
            (env && *env) ? std::string(env) + "/images" : std::string(FL_RESOURCE_DIR) + "/images";
    }

    // resources/images/sizes.txt: "name width height" per line, '#' starts a comment.
    void loadSizes() {
        if (sizesLoaded) return;
        sizesLoaded = true;
        std::ifstream in(dir + "/sizes.txt");
        std::string line;
        while (std::getline(in, line)) {
            if (line.empty() || line[0] == '#') continue;
            std::istringstream ss(line);
            std::string name;
            double w = 0, h = 0;
            if (ss >> name >> w >> h && w > 0 && h > 0) declared.emplace(name, Size{w, h});
        }
    }

    // resources/images/pictures.txt: the pictures drawn rather than loaded (PictureTable).
    const PictureTable& pictures() {
        if (!table) table = PictureTable::load(dir + "/pictures.txt");
        return *table;
    }
};

Registry& registry() {
    static Registry r;
    return r;
}

// "a/b.png" -> "a/b"; "x@2x.png" -> "x".
std::string baseName(std::string_view name) {
    std::string s(name);
    for (std::string_view ext : {".png", ".PNG", ".jpg", ".jpeg", ".JPG", ".gif"}) {
        if (s.size() > ext.size() && s.compare(s.size() - ext.size(), ext.size(), ext) == 0) {
            s.resize(s.size() - ext.size());
            break;
        }
    }
    for (std::string_view suffix : {"@2x", "@3x"}) {
        if (s.size() > suffix.size() &&
            s.compare(s.size() - suffix.size(), suffix.size(), suffix) == 0) {
            s.resize(s.size() - suffix.size());
            break;
        }
    }
    return s;
}

struct Found {
    std::string path;
    double scale = 1;
};

std::optional<Found> findFile(const std::string& dir, const std::string& base) {
    static const struct {
        const char* suffix;
        double scale;
    } kCandidates[] = {{"@2x.png", 2}, {".png", 1}, {"@3x.png", 3},
                       {"@2x.jpg", 2}, {".jpg", 1}, {".jpeg", 1}};
    // Names stay inside the pictures folder.
    if (base.empty() || base.front() == '/' || base.find("..") != std::string::npos)
        return std::nullopt;
    for (const auto& c : kCandidates) {
        std::error_code ec;
        fs::path p = fs::path(dir) / (base + c.suffix);
        if (fs::is_regular_file(p, ec)) return Found{p.string(), c.scale};
    }
    return std::nullopt;
}

}  // namespace

Image::Image(std::shared_ptr<const Bitmap> bitmap, double scale, std::string name, bool placeholder)
    : bitmap_(std::move(bitmap)),
      scale_(scale > 0 ? scale : 1),
      name_(std::move(name)),
      placeholder_(placeholder) {
    size_ = {bitmap_->width / scale_, bitmap_->height / scale_};
    const auto& px = bitmap_->pixels;
    oneColour_ = !px.empty() && std::all_of(px.begin(), px.end(), [first = px.front()](uint32_t p) {
        return p == first;
    });
}

ImagePtr Image::named(std::string_view name) {
    Registry& r = registry();
    std::string base = baseName(name);
    std::lock_guard lock(r.mutex);
    auto it = r.cache.find(base);
    if (it != r.cache.end()) return it->second;
    if (auto held = r.large.find(base); held != r.large.end()) {
        if (ImagePtr img = held->second.lock()) return img;
        r.large.erase(held);
    }
    ImagePtr img;
    if (auto f = findFile(r.dir, base)) {
        img = fromFile(f->path, f->scale);
        if (img) img = std::make_shared<Image>(img->bitmap_, img->scale_, base, false);
    }
    if (!img) {
        if (const DrawnPicture* drawn = r.pictures().find(base)) {
            auto drawnImage = std::make_shared<Image>(
                std::make_shared<Bitmap>(drawn->draw(kDrawnScale)), kDrawnScale, base, false);
            drawnImage->size_ = drawn->size;
            img = std::move(drawnImage);
        }
    }
    if (!img) {
        r.loadSizes();
        auto d = r.declared.find(base);
        img = placeholder(d != r.declared.end() ? d->second : kPlaceholderSize, base);
    }
    if (img->bitmap_->pixels.size() * sizeof(uint32_t) > kKeptPictureBytes) {
        r.large[base] = img;
    } else {
        r.cache.emplace(base, img);
    }
    return img;
}

bool Image::exists(std::string_view name) {
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    return findFile(r.dir, baseName(name)).has_value();
}

void Image::setResourceDirectory(std::string dir) {
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    r.dir = std::move(dir);
    r.cache.clear();
    r.large.clear();
    r.declared.clear();
    r.sizesLoaded = false;
    r.table.reset();
}

std::string Image::resourceDirectory() {
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    return r.dir;
}

void Image::declareSize(std::string_view name, Size size) {
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    r.loadSizes();
    std::string base = baseName(name);
    r.declared[base] = size;
    auto it = r.cache.find(base);
    if (it != r.cache.end() && it->second->isPlaceholder()) r.cache.erase(it);
}

namespace {

// The loader for the formats the service sends, told apart by their first bytes; nullptr for
// any other bytes.
const char* formatOf(const uint8_t* data, size_t size) {
    static const struct {
        std::string_view magic;
        const char* type;
    } kFormats[] = {{"\x89PNG\r\n\x1a\n", "png"},
                    {"\xff\xd8\xff", "jpeg"},
                    {"GIF87a", "gif"},
                    {"GIF89a", "gif"}};
    const std::string_view head(reinterpret_cast<const char*>(data), size);
    for (const auto& f : kFormats) {
        if (head.substr(0, f.magic.size()) == f.magic) return f.type;
    }
    return nullptr;
}

struct HeaderState {
    bool sized = false;
    bool refused = false;
    bool headerOnly = false;  // stop once the size is known (nothing is decoded)
    int width = 0;            // the size declared
    int height = 0;
    int fitWidth = 0;  // when not 0: the box a bigger picture is made smaller to fit
    int fitHeight = 0;
    // When not 0: a bigger picture is made smaller as long as its shorter side keeps this many
    // pixels (it then covers a box of that side however it is turned).
    int coverSide = 0;
};

// Called by the loader once the header is read, before any pixel memory is taken: a size
// of 0 x 0 makes the loader stop with an error.
void onSizePrepared(GdkPixbufLoader* loader, int width, int height, gpointer data) {
    auto* state = static_cast<HeaderState*>(data);
    state->sized = true;
    state->width = width;
    state->height = height;
    const bool bounded =
        width > 0 && height > 0 && int64_t(width) * int64_t(height) <= Image::kMaxPixels;
    if (!bounded || state->headerOnly) {
        state->refused = !bounded;
        gdk_pixbuf_loader_set_size(loader, 0, 0);
        return;
    }
    double factor = 1;
    if (state->fitWidth > 0 && state->fitHeight > 0 &&
        (width > state->fitWidth || height > state->fitHeight))
        factor = std::min(double(state->fitWidth) / width, double(state->fitHeight) / height);
    if (state->coverSide > 0 && std::min(width, height) > state->coverSide)
        factor = double(state->coverSide) / std::min(width, height);
    if (factor < 1) {
        // Rounded up, so that a covering size still covers. The JPEG loader decodes at the
        // smallest of 1/2, 1/4 and 1/8 that is at least this big and scales the rest.
        gdk_pixbuf_loader_set_size(loader, std::max(1, int(std::ceil(width * factor - 1e-9))),
                                   std::max(1, int(std::ceil(height * factor - 1e-9))));
    }
}

// The header goes to the loader in pieces, the first this big and each next one twice the
// last, until it knows the size: a PNG's header and the start of its data fit the first.
constexpr size_t kFirstHeaderPiece = 256;
// After the header, the bytes go to the loader in pieces of at most this many.
constexpr size_t kDataPiece = 1u << 20;

// Where a decoder's bytes come from: a buffer, or a file read piece by piece.
class ByteSource {
  public:
    virtual ~ByteSource() = default;
    // The next bytes, at most n of them (fewer only at the end); none at the end or when the
    // bytes cannot be read. Valid until the next call.
    virtual std::pair<const uint8_t*, size_t> next(size_t n) = 0;
    // Whether the bytes were cut before their end (too many of them).
    virtual bool cutShort() const { return false; }
};

class BufferSource final : public ByteSource {
  public:
    BufferSource(const uint8_t* data, size_t size) : data_(data), size_(data ? size : 0) {}
    std::pair<const uint8_t*, size_t> next(size_t n) override {
        const size_t k = std::min(n, size_ - pos_);
        const uint8_t* at = data_ + pos_;
        pos_ += k;
        return {at, k};
    }

  private:
    const uint8_t* data_;
    size_t size_;
    size_t pos_ = 0;
};

// A picture file, read piece by piece from its start, never more than kMaxFileBytes of it: one
// that has grown past that since it was opened reads as cut there (and fails to decode). A file
// that shrinks or fails while it is read just ends early.
class FileSource final : public ByteSource {
  public:
    explicit FileSource(const PictureFile& file) : file_(file) {}

    std::pair<const uint8_t*, size_t> next(size_t n) override {
        if (!file_.isOpen() || ended_) return {nullptr, 0};
        n = size_t(std::min<int64_t>(int64_t(n), Image::kMaxFileBytes + 1 - read_));
        buffer_.resize(n);
        const size_t got = file_.readAt(read_, buffer_.data(), n);
        if (got < n) ended_ = true;
        read_ += int64_t(got);
        if (read_ > Image::kMaxFileBytes) {
            tooLong_ = true;
            return {nullptr, 0};
        }
        if (got == 0) return {nullptr, 0};
        return {buffer_.data(), got};
    }
    bool cutShort() const override { return tooLong_; }

  private:
    const PictureFile& file_;
    std::vector<uint8_t> buffer_;
    int64_t read_ = 0;
    bool ended_ = false;
    bool tooLong_ = false;
};

// Decodes what the source holds (header state as the caller set it up); null when the bytes
// are not a picture of the service's formats, are refused, or end early. With
// header.headerOnly, only the header is read and the result is always null.
ImagePtr decode(ByteSource& source, double scale, HeaderState& header) {
    auto [head, headSize] = source.next(kFirstHeaderPiece);
    if (headSize == 0) return nullptr;
    const char* type = formatOf(head, headSize);
    if (!type) return nullptr;
    GdkPixbufLoader* loader = gdk_pixbuf_loader_new_with_type(type, nullptr);
    if (!loader) return nullptr;
    g_signal_connect(loader, "size-prepared", G_CALLBACK(onSizePrepared), &header);
    GError* err = nullptr;
    // The header first: a picture that declares too many pixels is refused before the rest
    // of its data (a compressed flood of pixels) reaches the decoder.
    bool ok = gdk_pixbuf_loader_write(loader, head, headSize, &err);
    for (size_t piece = 2 * kFirstHeaderPiece; ok && !header.sized; piece *= 2) {
        auto [bytes, n] = source.next(std::min(piece, kDataPiece));
        if (n == 0) break;
        ok = gdk_pixbuf_loader_write(loader, bytes, n, &err);
    }
    while (ok && !header.refused && !header.headerOnly) {
        auto [bytes, n] = source.next(kDataPiece);
        if (n == 0) break;
        ok = gdk_pixbuf_loader_write(loader, bytes, n, &err);
    }
    if (err) g_clear_error(&err);
    ok = gdk_pixbuf_loader_close(loader, &err) && ok && !header.refused && !header.headerOnly;
    if (err) g_clear_error(&err);
    ok = ok && !source.cutShort();
    std::shared_ptr<Bitmap> bm;
    if (ok) {
        if (GdkPixbuf* pb = gdk_pixbuf_loader_get_pixbuf(loader)) {
            // Apply an EXIF orientation, as photos expect (the same pixbuf when there is none).
            GdkPixbuf* oriented = gdk_pixbuf_apply_embedded_orientation(pb);
            bm = bitmapFromPixbuf(oriented ? oriented : pb);
            if (oriented) g_object_unref(oriented);
        }
    }
    // The loader's pixels go now, before the caller works on the copy.
    g_object_unref(loader);
    if (!bm) return nullptr;
    return std::make_shared<Image>(std::move(bm), scale, std::string(), false);
}

}  // namespace

ImagePtr Image::fromData(const uint8_t* data, size_t size, double scale) {
    BufferSource source(data, size);
    HeaderState header;
    return decode(source, scale, header);
}

ImagePtr Image::fromDataFitting(const std::vector<uint8_t>& data, int maxWidth, int maxHeight,
                                double scale) {
    BufferSource source(data.data(), data.size());
    HeaderState header;
    header.fitWidth = std::max(1, maxWidth);
    header.fitHeight = std::max(1, maxHeight);
    return decode(source, scale, header);
}

PictureFile Image::openFile(const std::string& path) {
    return PictureFile(path, kMaxFileBytes);
}

ImagePtr Image::fromFile(const std::string& path, double scale) {
    return fromFile(openFile(path), scale);
}

ImagePtr Image::fromFile(const PictureFile& file, double scale) {
    FileSource source(file);
    HeaderState header;
    return decode(source, scale, header);
}

std::optional<Image::PixelSize> Image::pixelSizeOfFile(const std::string& path) {
    return pixelSizeOfFile(openFile(path));
}

std::optional<Image::PixelSize> Image::pixelSizeOfFile(const PictureFile& file) {
    FileSource source(file);
    HeaderState header;
    header.headerOnly = true;
    (void)decode(source, 1, header);
    if (!header.sized || header.width <= 0 || header.height <= 0 ||
        int64_t(header.width) * int64_t(header.height) > kMaxPixels)
        return std::nullopt;
    return PixelSize{header.width, header.height};
}

ImagePtr Image::fromFileFilling(const std::string& path, int width, int height, double scale) {
    return fromFileFilling(openFile(path), width, height, scale);
}

ImagePtr Image::fromFileFilling(const PictureFile& file, int width, int height, double scale) {
    if (width <= 0 || height <= 0) return nullptr;
    FileSource source(file);
    HeaderState header;
    header.coverSide = std::max(width, height);
    ImagePtr decoded = decode(source, 1, header);
    return decoded ? decoded->filledTo(width, height, scale) : nullptr;
}

ImagePtr Image::withColor(const Color& color, Size size) {
    int w = int(std::lround(size.width)), h = int(std::lround(size.height));
    auto img = std::make_shared<Image>(solidBitmap(w, h, color), 1.0, std::string(), false);
    img->size_ = size;  // keep a fractional size as asked
    return img;
}

ImagePtr Image::fromSurface(const Surface& surface) {
    return std::make_shared<Image>(std::make_shared<Bitmap>(surface.toBitmap()), surface.scale(),
                                   std::string(), false);
}

ImagePtr Image::fromBitmap(Bitmap bitmap, double scale) {
    if (bitmap.width <= 0 || bitmap.height <= 0 ||
        bitmap.pixels.size() != size_t(bitmap.width) * size_t(bitmap.height))
        return nullptr;
    return std::make_shared<Image>(std::make_shared<Bitmap>(std::move(bitmap)), scale,
                                   std::string(), false);
}

ImagePtr Image::placeholder(Size size, std::string name) {
    // A light grey field with a slightly darker frame, two pixels per point.
    const double scale = 2;
    int w = std::max(1, int(std::lround(size.width * scale)));
    int h = std::max(1, int(std::lround(size.height * scale)));
    auto bm = solidBitmap(w, h, kPlaceholderColor);
    uint32_t edge = premultiplied(Color(0.75, 0.75, 0.75, 1));
    for (int x = 0; x < w; ++x) {
        bm->pixels[size_t(x)] = edge;
        bm->pixels[size_t(h - 1) * size_t(w) + size_t(x)] = edge;
    }
    for (int y = 0; y < h; ++y) {
        bm->pixels[size_t(y) * size_t(w)] = edge;
        bm->pixels[size_t(y) * size_t(w) + size_t(w - 1)] = edge;
    }
    auto img = std::make_shared<Image>(std::move(bm), scale, std::move(name), true);
    img->size_ = size;
    return img;
}

ImagePtr Image::stretchable(const EdgeInsets& capInsets) const {
    auto img = std::make_shared<Image>(*this);
    img->capInsets_ = capInsets;
    return img;
}

ImagePtr Image::stretchable(double leftCapWidth, double topCapHeight) const {
    // The one column after the left cap and the one row after the top cap stretch.
    double right = leftCapWidth > 0 ? std::max(0.0, size_.width - leftCapWidth - 1) : 0;
    double bottom = topCapHeight > 0 ? std::max(0.0, size_.height - topCapHeight - 1) : 0;
    return stretchable(EdgeInsets(topCapHeight, leftCapWidth, bottom, right));
}

ImagePtr Image::scaledTo(Size size) const {
    int w = std::max(1, int(std::lround(size.width * scale_)));
    int h = std::max(1, int(std::lround(size.height * scale_)));
    Surface s(w, h, scale_);
    {
        auto ctx = s.context();
        ctx->drawImage(*this, Rect({0, 0}, size));
    }
    auto img = std::make_shared<Image>(std::make_shared<Bitmap>(s.toBitmap()), scale_, name_,
                                       placeholder_);
    return img;
}

ImagePtr Image::filledTo(int width, int height, double scale) const {
    const Bitmap& bm = *bitmap_;
    if (width <= 0 || height <= 0 || bm.width <= 0 || bm.height <= 0) return nullptr;
    cairo_surface_t* from = cairo_image_surface_create_for_data(
        reinterpret_cast<unsigned char*>(const_cast<uint32_t*>(bm.pixels.data())),
        CAIRO_FORMAT_ARGB32, bm.width, bm.height, bm.width * 4);
    cairo_surface_t* to = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    cairo_t* cr = cairo_create(to);
    const double s = std::max(double(width) / bm.width, double(height) / bm.height);
    cairo_translate(cr, (width - bm.width * s) / 2, (height - bm.height * s) / 2);
    cairo_scale(cr, s, s);
    cairo_set_source_surface(cr, from, 0, 0);
    cairo_pattern_t* pattern = cairo_get_source(cr);
    // Made once and kept: a filter that weighs every source pixel of a strong reduction, not
    // the few next to each target pixel.
    cairo_pattern_set_filter(pattern, CAIRO_FILTER_GOOD);
    cairo_pattern_set_extend(pattern, CAIRO_EXTEND_PAD);
    cairo_paint(cr);
    cairo_destroy(cr);
    cairo_surface_flush(to);
    auto out = std::make_shared<Bitmap>();
    if (cairo_surface_status(to) == CAIRO_STATUS_SUCCESS) {
        out->width = width;
        out->height = height;
        out->pixels.resize(size_t(width) * size_t(height));
        const unsigned char* data = cairo_image_surface_get_data(to);
        const int stride = cairo_image_surface_get_stride(to);
        for (int y = 0; y < height; ++y)
            std::memcpy(out->pixels.data() + size_t(y) * size_t(width),
                        data + size_t(y) * size_t(stride), size_t(width) * 4);
    }
    cairo_surface_destroy(to);
    cairo_surface_destroy(from);
    if (out->pixels.empty()) return nullptr;
    return std::make_shared<Image>(std::move(out), scale, name_, placeholder_);
}

namespace {
cairo_status_t appendBytes(void* closure, const unsigned char* data, unsigned int length) {
    auto* out = static_cast<std::vector<uint8_t>*>(closure);
    out->insert(out->end(), data, data + length);
    return CAIRO_STATUS_SUCCESS;
}
}  // namespace

std::vector<uint8_t> Image::encodePng() const {
    std::vector<uint8_t> out;
    const Bitmap& bm = *bitmap_;
    cairo_surface_t* s = cairo_image_surface_create_for_data(
        reinterpret_cast<unsigned char*>(const_cast<uint32_t*>(bm.pixels.data())),
        CAIRO_FORMAT_ARGB32, bm.width, bm.height, bm.width * 4);
    if (cairo_surface_write_to_png_stream(s, appendBytes, &out) != CAIRO_STATUS_SUCCESS)
        out.clear();
    cairo_surface_destroy(s);
    return out;
}

std::vector<uint8_t> Image::encodeJpeg(int quality) const {
    std::vector<uint8_t> out;
    GdkPixbuf* pb = pixbufFromBitmap(*bitmap_);
    if (!pb) return out;
    // JPEG has no alpha: flatten on white.
    GdkPixbuf* flat = gdk_pixbuf_composite_color_simple(
        pb, bitmap_->width, bitmap_->height, GDK_INTERP_NEAREST, 255, 8, 0xffffffu, 0xffffffu);
    GdkPixbuf* rgb = gdk_pixbuf_new(GDK_COLORSPACE_RGB, FALSE, 8, bitmap_->width, bitmap_->height);
    if (flat && rgb) {
        int fs = gdk_pixbuf_get_rowstride(flat), rs = gdk_pixbuf_get_rowstride(rgb);
        const guchar* src = gdk_pixbuf_read_pixels(flat);
        guchar* dst = gdk_pixbuf_get_pixels(rgb);
        int fn = gdk_pixbuf_get_n_channels(flat);
        for (int y = 0; y < bitmap_->height; ++y)
            for (int x = 0; x < bitmap_->width; ++x)
                for (int c = 0; c < 3; ++c)
                    dst[size_t(y) * size_t(rs) + size_t(x) * 3 + size_t(c)] =
                        src[size_t(y) * size_t(fs) + size_t(x) * size_t(fn) + size_t(c)];
        gchar* buf = nullptr;
        gsize len = 0;
        std::string q = std::to_string(std::clamp(quality, 1, 100));
        GError* err = nullptr;
        if (gdk_pixbuf_save_to_buffer(rgb, &buf, &len, "jpeg", &err, "quality", q.c_str(),
                                      nullptr)) {
            out.assign(reinterpret_cast<uint8_t*>(buf), reinterpret_cast<uint8_t*>(buf) + len);
        }
        if (err) g_clear_error(&err);
        g_free(buf);
    }
    if (flat) g_object_unref(flat);
    if (rgb) g_object_unref(rgb);
    g_object_unref(pb);
    return out;
}

}  // namespace platform
