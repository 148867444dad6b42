/*
 * Makes PNG pictures on demand and keeps them in made_, keyed by kind and id, under one mutex.
 * png() first looks there, then takes flags from named images and draws the other known kinds from
 * a hash of the key; store() puts ready bytes into the same map. The remaining functions work on
 * JSON: one prefixes picture paths with a base address, the others look up a short text for a
 * prop, organisation or avatar in the state's datasets.
 */
#include "service/Pictures.h"

#include <cmath>
#include <memory>

#include "platform/render/Image.h"
#include "platform/render/Surface.h"
#include "service/State.h"

namespace service {
namespace {

struct Look {
    int width;
    int height;
};

// An unknown kind has no size, and png() then returns nothing unless bytes were stored for it.
std::optional<Look> lookOf(const std::string& kind) {
    if (kind == "cover") return Look{240, 240};
    if (kind == "avatar") return Look{160, 160};
    if (kind == "banner") return Look{640, 240};
    if (kind == "prop") return Look{120, 120};
    if (kind == "org") return Look{240, 240};
    return std::nullopt;
}

// Accepts 1 to 64 letters, digits, hyphens and underscores. With no slash allowed in an id, the
// last slash of a "kind/id" key always separates the two.
bool plainId(const std::string& id) {
    if (id.empty() || id.size() > 64) return false;
    // The unsigned type matters: std::isalnum is undefined for negative values, which a plain char
    // may give for bytes above 0x7F.
    for (unsigned char c : id) {
        if (!std::isalnum(c) && c != '-' && c != '_') return false;
    }
    return true;
}

// FNV-1a: the same id gives the same picture in every run.
uint32_t hashOf(const std::string& text) {
    // The multiplication wraps at 32 bits, which is part of the hash and well defined for unsigned
    // types.
    uint32_t h = 2166136261u;
    for (unsigned char c : text) h = (h ^ c) * 16777619u;
    return h;
}

// Expects hue in degrees from 0 to below 360, and s and v from 0 to 1. The hue's 60-degree sector
// decides which channels get the large part c and the middle part x, and m lifts all three. Hue
// 120 with 0.55 and 0.80 gives c 0.44, x 0 and m 0.36, so the colour is 0.36, 0.80, 0.36.
platform::Color fromHsv(double hue, double s, double v) {
    const double c = v * s;
    const double x = c * (1 - std::fabs(std::fmod(hue / 60.0, 2) - 1));
    const double m = v - c;
    double r = 0, g = 0, b = 0;
    switch (int(hue / 60) % 6) {
        case 0:
            r = c, g = x;
            break;
        case 1:
            r = x, g = c;
            break;
        case 2:
            g = c, b = x;
            break;
        case 3:
            g = x, b = c;
            break;
        case 4:
            r = x, b = c;
            break;
        default:
            r = c, b = x;
            break;
    }
    return {r + m, g + m, b + m, 1};
}

// The first UTF-8 character of a text.
std::string firstCharacter(const std::string& text) {
    if (text.empty()) return {};
    const unsigned char lead = static_cast<unsigned char>(text[0]);
    // The lead byte tells the length, so 0xE4 means three bytes; the min below copes with a text
    // that ends in the middle of a character.
    const size_t n = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    return text.substr(0, std::min(n, text.size()));
}

void drawCentred(platform::GraphicsContext& g, const std::string& text, const platform::Rect& box,
                 const platform::Font& font) {
    const platform::Size size = g.measureText(text, font);
    // Only the vertical position is computed here, from the measured height; the alignment centres
    // the line across the box. Text wider than the box is clipped, not wrapped.
    const platform::Rect line{box.x(), box.y() + (box.height() - size.height) / 2, box.width(),
                              size.height};
    g.drawText(text, line, font, platform::Color::white(), platform::TextAlignment::Center,
               platform::LineBreakMode::Clip, 1);
}

std::string draw(const std::string& kind, const Look& look, const std::string& id,
                 const std::string& label) {
    // The kind is hashed too, so an avatar and a cover with the same id look different. The label
    // has no influence on colours or shape.
    const uint32_t h = hashOf(kind + "/" + id);
    const double hue = double(h % 360);
    const double w = look.width, ht = look.height;
    platform::Surface surface(look.width, look.height, 1.0);
    auto g = surface.context();
    g->fillRect({0, 0, w, ht}, fromHsv(hue, 0.55, 0.80));
    // A lighter shape of a neighbouring hue, chosen by the hash too.
    g->setFillColor(fromHsv(std::fmod(hue + 40, 360), 0.35, 0.95).withAlpha(0.6));
    g->beginPath();
    // Bits 9 and 10 of the hash place the centre at 0.38, 0.46, 0.54 or 0.62 of the width; the
    // shift binds tighter than the mask.
    const double cx = w * (0.38 + double(h >> 9 & 3) * 0.08), cy = ht * 0.45, r = ht * 0.3;
    // Bits 12 and 13 choose between circle, diamond, triangle and rounded square.
    switch (h >> 12 & 3) {
        case 0:
            g->addEllipse({cx - r, cy - r, 2 * r, 2 * r});
            break;
        case 1:
            g->moveTo({cx, cy - r});
            g->lineTo({cx + r, cy});
            g->lineTo({cx, cy + r});
            g->lineTo({cx - r, cy});
            g->closePath();
            break;
        case 2:
            g->moveTo({cx, cy - r});
            g->lineTo({cx + r, cy + r});
            g->lineTo({cx - r, cy + r});
            g->closePath();
            break;
        default:
            g->addRoundedRect({cx - r, cy - r, 2 * r, 2 * r}, r / 4);
            break;
    }
    g->fillPath();
    // The text in the middle: the views that show these pictures lay their own strips and
    // badges along the edges.
    const std::string text = label.empty() ? id : label;
    // Labelled avatars and props get large text, 80 for a 160-pixel avatar. Everything else uses
    // 16% of the shorter side, 38.4 for a banner, to leave room for longer names or an id.
    const bool word = (kind == "avatar" || kind == "prop") && !label.empty();
    const double size = word ? ht * 0.5 : std::min(w, ht) * 0.16;
    drawCentred(*g, text, {0, 0, w, ht}, platform::Font::boldSystem(size));
    // Drawing ends here, before the surface is encoded.
    g.reset();
    const std::vector<uint8_t> png = surface.encodePng();
    return std::string(png.begin(), png.end());
}

}  // namespace

// The label counts only when the picture is first drawn. The key does not contain it, so later
// calls get the kept picture whatever label they pass.
std::optional<std::string> Pictures::png(const std::string& kind, const std::string& id,
                                         const std::string& label) {
    if (!plainId(id)) return std::nullopt;
    // Held while drawing as well, so two requests for the same new picture do not both draw it;
    // requests for other pictures wait meanwhile.
    std::lock_guard lock(mu_);
    const std::string key = kind + "/" + id;
    auto it = made_.find(key);
    // Comes before the kind is examined, so stored bytes win over a drawn picture and may belong
    // to a kind that lookOf() does not know.
    if (it != made_.end()) return it->second;
    if (kind == "flag") {
        // A country's flag ("/pictures/flag/cn.png"): the app's own picture of it.
        auto img = platform::Image::named("flag-" + id);
        // A missing flag is not remembered, so the next request looks it up again.
        if (img->isPlaceholder()) return std::nullopt;
        const std::vector<uint8_t> png = img->encodePng();
        return made_.emplace(key, std::string(png.begin(), png.end())).first->second;
    }
    const auto look = lookOf(kind);
    if (!look) return std::nullopt;
    if (it == made_.end()) it = made_.emplace(key, draw(kind, *look, id, label)).first;
    return it->second;
}

void Pictures::store(const std::string& kind, const std::string& id, std::string bytes) {
    // A kind or id outside the plain form is dropped without notice to the caller.
    if (!plainId(kind) || !plainId(id)) return;
    std::lock_guard lock(mu_);
    // Assignment replaces a picture already drawn or stored under this key.
    made_[kind + "/" + id] = std::move(bytes);
}

// The leading "/pictures/" is what resolvePictureAddresses() recognises, so the two must change
// together.
std::string picturePath(const std::string& kind, const std::string& id) {
    return "/pictures/" + kind + "/" + id + ".png";
}

// Walks the whole value and changes it in place; object member names are left alone.
void resolvePictureAddresses(Json& value, const std::string& base, JsonAlloc& alloc) {
    if (value.IsString()) {
        const std::string_view s(value.GetString(), value.GetStringLength());
        // Matches only at the start of the string, so a path in the middle of a text stays. The
        // new string is built in full before the assignment replaces the value that s points into.
        if (s.rfind("/pictures/", 0) == 0) value = text(base + std::string(s), alloc);
    } else if (value.IsArray()) {
        for (auto& v : value.GetArray()) resolvePictureAddresses(v, base, alloc);
    } else if (value.IsObject()) {
        for (auto& m : value.GetObject()) resolvePictureAddresses(m.value, base, alloc);
    }
}

// Returns an empty text when the shop or the prop is missing, and draw() shows the id in place of
// an empty label.
std::string propLabel(State& state, const std::string& id) {
    const Json& shop = member(state.data("wallets"), "Shop");
    if (!shop.IsArray()) return {};
    for (const auto& prop : shop.GetArray())
        if (textOf(member(prop, "id")) == id) return firstCharacter(textOf(member(prop, "name")));
    return {};
}

// Takes the whole name of the first room listed for the organisation; later rooms with the same
// OrganId are not considered.
std::string orgLabel(State& state, const std::string& id) {
    const Json& rooms = state.data("rooms");
    if (!rooms.IsArray()) return {};
    for (const auto& room : rooms.GetArray())
        if (textOf(member(room, "OrganId")) == id) return textOf(member(room, "name"));
    return {};
}

std::string avatarLabel(State& state, const std::string& id) {
    struct Source {
        const char* dataset;
        const char* idKey;
        const char* nameKey;
    };
    // The order is the priority: an id found among the analysts is not looked up in users or
    // rooms.
    static constexpr Source kSources[] = {{"analysts", "Id", "NickName"},
                                          {"users", "UserId", "NickName"},
                                          {"rooms", "AnalystId", "AnalystNickName"}};
    for (const Source& source : kSources) {
        const Json& rows = state.data(source.dataset);
        // A dataset that is not an array is passed over so that the next one still gets its turn.
        if (!rows.IsArray()) continue;
        for (const auto& row : rows.GetArray()) {
            // The first matching row ends the search, even if its name is empty.
            if (textOf(member(row, source.idKey)) == id)
                return firstCharacter(textOf(member(row, source.nameKey)));
        }
    }
    return {};
}

}  // namespace service
