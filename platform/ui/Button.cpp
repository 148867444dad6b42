/*
 * Keeps titles, colours and pictures in maps keyed by control state, and paints them itself in
 * draw. A state without an entry of its own falls back through lookup, mostly to the normal one.
 * imageRect and titleRect place picture and title side by side as one group, and both drawing and
 * drawingExtent rest on them. Pictures come directly, by name or through loadURL, and end up in
 * the same maps.
 */
#include "platform/ui/Button.h"

#include <algorithm>

#include "platform/render/GraphicsContext.h"
#include "platform/render/TextMeasure.h"
#include "platform/ui/ImageURLLoad.h"

namespace platform {

Button::Button() : Button(Rect{}) {}

Button::Button(const Rect& frame) : Control(frame) {
    // The label is not added as a subview here: it carries the font and the number of lines, which
    // titleSize and draw read, while the text and its colour come from the maps.
    titleLabel_ = std::make_shared<Label>();
    titleLabel_->setFont(Font::system(15));
    titleLabel_->setTextAlignment(TextAlignment::Center);
    imageView_ = std::make_shared<ImageView>();
    imageView_->setContentMode(ContentMode::Center);
    // Their style changes show in this button.
    titleLabel_->setDisplayOwner(this);
    imageView_->setDisplayOwner(this);
    titleColors_[ControlStateNormal] = Color::white();
}

std::shared_ptr<Button> Button::withType(ButtonType type) {
    auto b = std::make_shared<Button>();
    b->type_ = type;
    if (type != ButtonType::Custom) {
        b->titleColors_[ControlStateNormal] = Color::rgb(0, 122, 255);
        b->titleColors_[ControlStateHighlighted] = Color::rgb(0, 122, 255, 0.3);
        b->titleColors_[ControlStateDisabled] = Color::gray();
    }
    return b;
}

// Tries the exact state, then Selected when the state is both selected and highlighted, then
// Normal. With entries for Normal and Highlighted only, selected plus highlighted therefore gets
// the Normal one. The result points into the map, so it must not be kept across changes to it.
template <class T>
const T* Button::lookup(const std::map<unsigned, T>& m, unsigned state) {
    auto it = m.find(state);
    if (it != m.end()) return &it->second;
    if ((state & ControlStateSelected) && (state & ControlStateHighlighted)) {
        it = m.find(ControlStateSelected);
        if (it != m.end()) return &it->second;
    }
    it = m.find(ControlStateNormal);
    if (it != m.end()) return &it->second;
    return nullptr;
}

void Button::setTitle(const std::string& title, unsigned state) {
    setNeedsDisplay();  // where the old title reached
    titles_[state] = title;
    setNeedsDisplay();
}
void Button::setTitleColor(const Color& color, unsigned state) {
    titleColors_[state] = color;
    setNeedsDisplay();
}
void Button::setTitleShadowColor(const Color& color, unsigned state) {
    titleShadowColors_[state] = color;
    setNeedsDisplay();
}
namespace {
// A null picture removes the entry instead of being stored, since lookup would find a stored null
// and not fall back to Normal.
void put(std::map<unsigned, ImagePtr>& pictures, unsigned state, ImagePtr image) {
    if (image)
        pictures[state] = std::move(image);
    else
        pictures.erase(state);
}
}  // namespace

void Button::setImage(ImagePtr image, unsigned state) {
    // Without this, a later loadURL of the same address for this state could be taken for a load
    // still under way and skipped.
    imageLoads_.erase(state);
    // Marked before and after the change, because a picture of another size also moves the title.
    setNeedsDisplay();
    put(images_, state, std::move(image));
    setNeedsDisplay();
}
void Button::setBackgroundImage(ImagePtr image, unsigned state) {
    backgroundLoads_.erase(state);
    setNeedsDisplay();
    put(backgrounds_, state, std::move(image));
    setNeedsDisplay();
}
// Shared by the image and the background loads: loads and pictures are the pair of member maps for
// one kind. The placeholder is put in before the load starts, so a picture delivered during the
// call itself is not overwritten by it.
void Button::loadURL(std::map<unsigned, URLLoad>& loads, std::map<unsigned, ImagePtr>& pictures,
                     const std::string& url, unsigned state, ImagePtr placeholder) {
    // The same address already loading for this state is left to finish, and the new placeholder
    // is not used.
    if (auto it = loads.find(state);
        it != loads.end() && it->second.url == url && it->second.handle.isLoading())
        return;
    loads.erase(state);
    setNeedsDisplay();
    put(pictures, state, std::move(placeholder));
    setNeedsDisplay();
    // The callback keeps this pointer after the call returns, so pictures must be a member of the
    // button, not a local map.
    auto* shown = &pictures;
    auto handle = loadImageForView(
        *this, url, 0,
        [this, shown, state](const ImagePtr& image) {
            setNeedsDisplay();
            put(*shown, state, image);
            setNeedsDisplay();
        },
        nullptr);
    // A load that is over by now needs no handle; only one still running is kept, for the check at
    // the top.
    if (handle.isLoading()) loads[state] = URLLoad{url, std::move(handle)};
}
void Button::setImageWithURL(const std::string& url, unsigned state, ImagePtr placeholder) {
    loadURL(imageLoads_, images_, url, state, std::move(placeholder));
}
void Button::setBackgroundImageWithURL(const std::string& url, unsigned state,
                                       ImagePtr placeholder) {
    loadURL(backgroundLoads_, backgrounds_, url, state, std::move(placeholder));
}
void Button::setImage(const std::string& name, unsigned state) {
    // An empty name clears the state's picture.
    setImage(name.empty() ? nullptr : Image::named(name), state);
}
void Button::setBackgroundImage(const std::string& name, unsigned state) {
    setBackgroundImage(name.empty() ? nullptr : Image::named(name), state);
}

Rect Button::drawingExtent() const {
    // A picture or a title larger than the button reaches past it.
    Rect r = bounds();
    if (currentImage()) r = r.unionWith(imageRect());
    if (!currentTitle().empty()) r = r.unionWith(titleRect());
    return r;
}

std::string Button::titleForState(unsigned state) const {
    auto* t = lookup(titles_, state);
    return t ? *t : std::string();
}
Color Button::titleColorForState(unsigned state) const {
    auto* c = lookup(titleColors_, state);
    return c ? *c : Color::white();
}
ImagePtr Button::imageForState(unsigned state) const {
    auto* i = lookup(images_, state);
    return i ? *i : nullptr;
}
ImagePtr Button::backgroundImageForState(unsigned state) const {
    auto* i = lookup(backgrounds_, state);
    return i ? *i : nullptr;
}
// No fallback here, unlike backgroundImageForState: draw needs to know whether the state was given
// a picture of its own.
ImagePtr Button::ownBackgroundImage(unsigned state) const {
    auto it = backgrounds_.find(state);
    return it == backgrounds_.end() ? nullptr : it->second;
}
ImagePtr Button::ownImage(unsigned state) const {
    auto it = images_.find(state);
    return it == images_.end() ? nullptr : it->second;
}

// The natural size without any width limit; titleRect cuts the width later. Without a title it is
// zero, so a picture alone is aligned by itself.
Size Button::titleSize() const {
    std::string t = currentTitle();
    if (t.empty()) return {0, 0};
    // A title label of several lines ("喊单\n历史") is measured with all of them.
    const int lines = titleLabel_->numberOfLines();
    return TextMeasure::size(t, titleLabel_->font(), {kUnbounded, kUnbounded}, LineBreakMode::Clip,
                             lines == 1 ? 1 : lines);
}

// Content wider than the box hangs over both sides when centred: 120 in a box of 100 starts 10
// before it.
static double alignX(ContentHorizontalAlignment a, const Rect& box, double w) {
    switch (a) {
        case ContentHorizontalAlignment::Left:
            return box.x();
        case ContentHorizontalAlignment::Right:
            return box.maxX() - w;
        default:
            return box.x() + (box.width() - w) / 2;
    }
}
static double alignY(ContentVerticalAlignment a, const Rect& box, double h) {
    switch (a) {
        case ContentVerticalAlignment::Top:
            return box.y();
        case ContentVerticalAlignment::Bottom:
            return box.maxY() - h;
        default:
            return box.y() + (box.height() - h) / 2;
    }
}

namespace {
// A picture larger than the button is scaled down to fit it, never cropped.
Size fittedImageSize(Size is, const Rect& box) {
    // A 100 x 40 picture in a 50 x 40 box gets k = min(0.5, 1) and becomes 50 x 20. Smaller
    // pictures are not enlarged, and the lower limit of 0 covers a box that the insets made
    // negative.
    if (is.width > 0 && is.height > 0 && (is.width > box.width() || is.height > box.height())) {
        const double k = std::max(0.0, std::min(box.width() / is.width, box.height() / is.height));
        is = {is.width * k, is.height * k};
    }
    return is;
}
}  // namespace

// Picture and title are aligned as one group, the picture first. In a box 100 wide, a picture of
// 20 and a title of 40 make 60, so when centred the picture starts at 20 and the title at 40. The
// image insets then only shift the result, by left minus right and top minus bottom; they do not
// resize it.
Rect Button::imageRect() const {
    auto img = currentImage();
    if (!img) return {};
    Rect box = bounds().inset(contentEdgeInsets);
    Size is = fittedImageSize(img->size(), box);
    Size ts = titleSize();
    double total = is.width + ts.width;
    double x = alignX(contentHorizontalAlignment, box, total);
    double y = alignY(contentVerticalAlignment, box, is.height);
    return Rect{x, y, is.width, is.height}.offset(imageEdgeInsets.left - imageEdgeInsets.right,
                                                  imageEdgeInsets.top - imageEdgeInsets.bottom);
}

Rect Button::titleRect() const {
    Rect box = bounds().inset(contentEdgeInsets);
    auto img = currentImage();
    Size is = img ? fittedImageSize(img->size(), box) : Size{};
    Size ts = titleSize();
    // The title gets what the picture leaves: with a box of 100 and a picture of 30, a title of 90
    // is cut to 70.
    ts.width = std::min(ts.width, std::max(0.0, box.width() - is.width));
    double total = is.width + ts.width;
    double x = alignX(contentHorizontalAlignment, box, total) + is.width;
    double y = alignY(contentVerticalAlignment, box, ts.height);
    return Rect{x, y, ts.width, ts.height}.offset(titleEdgeInsets.left - titleEdgeInsets.right,
                                                  titleEdgeInsets.top - titleEdgeInsets.bottom);
}

// The offered size is ignored and the picture counts unscaled. A 20 x 20 picture, a 40 x 18 title
// and insets of 5 all round give 70 x 30; a background of 80 x 25 raises that to 80 x 30.
Size Button::sizeThatFits(Size) const {
    auto img = currentImage();
    Size is = img ? img->size() : Size{};
    Size ts = titleSize();
    double w = is.width + ts.width + contentEdgeInsets.left + contentEdgeInsets.right;
    double h = std::max(is.height, ts.height) + contentEdgeInsets.top + contentEdgeInsets.bottom;
    if (auto bg = currentBackgroundImage()) {
        w = std::max(w, bg->size().width);
        h = std::max(h, bg->size().height);
    }
    return {w, h};
}

// Paints from back to front: background, picture, title, and last the highlight shade, which
// therefore darkens the title too.
void Button::draw(GraphicsContext& g, const Rect&) {
    unsigned s = state();
    if (auto bg = backgroundImageForState(s)) g.drawImage(*bg, bounds());
    if (auto img = imageForState(s)) {
        g.drawImage(*img, imageRect());
        // Shaded only when no picture was set for exactly the highlighted state, since such a
        // picture shows the press by itself.
        if (isHighlighted() && adjustsImageWhenHighlighted && !ownImage(ControlStateHighlighted)) {
            g.fillRect(imageRect(), Color::black().withAlpha(0.25));
        }
    }
    std::string t = titleForState(s);
    if (!t.empty()) {
        Rect r = titleRect();
        const int lines = titleLabel_->numberOfLines();
        // The extra point leaves room for rounding, so a title that just fits its measured size is
        // not shortened. A single line is truncated in the middle; other line counts wrap.
        g.drawText(t, Rect{r.x(), r.y(), r.width() + 1, r.height() + 1}, titleLabel_->font(),
                   titleColorForState(s), TextAlignment::Center,
                   lines == 1 ? LineBreakMode::TruncateMiddle : LineBreakMode::WordWrap, lines);
    }
    // Needs a background picture to be shown, so a button with only a title gets no shade over its
    // bounds.
    if (isHighlighted() && !ownBackgroundImage(ControlStateHighlighted) &&
        backgroundImageForState(s) && adjustsImageWhenHighlighted) {
        g.fillRect(bounds(), Color::black().withAlpha(0.2));
    }
}

}  // namespace platform
