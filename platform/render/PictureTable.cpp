/*
 * Turns lines of text into drawn pictures and looks them up by name. Each line gets its own
 * picture, filled in token by token; the first error drops the whole line and leaves a message
 * instead, so a half-read picture does not reach the table. Rules that involve several keys are
 * checked after the line's last token, which lets keys come in any order. Sorting and removal of
 * repeated names follow once all lines are read, and the binary search in the lookup depends on
 * both.
 */
#include "platform/render/PictureTable.h"

#include <algorithm>
#include <charconv>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>

#include "platform/render/IconFont.h"

namespace platform {

namespace {

// Accepts the text only if the conversion uses all of it: "8px" stops at the "p" and gives
// nothing, and so does an empty string.
std::optional<double> number(std::string_view s) {
    double v = 0;
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    if (ec != std::errc() || end != s.data() + s.size()) return std::nullopt;
    return v;
}

std::optional<double> positive(std::string_view s) {
    auto v = number(s);
    return v && *v > 0 ? v : std::nullopt;
}

// "#rrggbb" or "#rrggbb/alpha".
std::optional<Color> colour(std::string_view s) {
    // With no slash the position is npos, so the substr below takes the whole text and the alpha
    // stays as the hex parser set it.
    const size_t slash = s.find('/');
    std::string_view hex = s.substr(0, slash);
    // Requires "#" and six digits before parsing, so a short form such as "#f00" is refused here.
    if (hex.size() != 7 || hex[0] != '#') return std::nullopt;
    auto c = Color::fromHexString(hex);
    if (!c) return std::nullopt;
    if (slash != std::string_view::npos) {
        auto a = number(s.substr(slash + 1));
        if (!a || *a < 0 || *a > 1) return std::nullopt;
        c->a = *a;
    }
    return c;
}

// Splits at the first "x": "20x22" gives 20 and 22. "5x5x5" fails because "5x5" is no number, and
// "0x10" fails because a zero side is not positive.
std::optional<Size> parseSize(std::string_view s) {
    const size_t x = s.find('x');
    if (x == std::string_view::npos) return std::nullopt;
    auto w = positive(s.substr(0, x)), h = positive(s.substr(x + 1));
    if (!w || !h) return std::nullopt;
    return Size{*w, *h};
}

const std::map<std::string_view, DrawnPicture::Shape> kShapes = {
    {"rect", DrawnPicture::Shape::Rect},     {"circle", DrawnPicture::Shape::Circle},
    {"line", DrawnPicture::Shape::Line},     {"corner", DrawnPicture::Shape::Corner},
    {"bubble", DrawnPicture::Shape::Bubble}, {"bars", DrawnPicture::Shape::Bars},
    {"flag", DrawnPicture::Shape::Flag},
};

// Reads one key=value (or the bare word "flip") into the picture; an error text when it
// cannot.
std::string readSetting(DrawnPicture& p, std::string_view token) {
    // The one word without "=", so it has to be handled before the split below.
    if (token == "flip") {
        p.flipped = true;
        return {};
    }
    const size_t eq = token.find('=');
    if (eq == std::string_view::npos)
        return "expected key=value, got \"" + std::string(token) + "\"";
    const std::string_view key = token.substr(0, eq), value = token.substr(eq + 1);
    auto bad = [&] { return "bad " + std::string(key) + " \"" + std::string(value) + "\""; };
    if (key == "shape") {
        auto it = kShapes.find(value);
        if (it == kShapes.end()) return bad();
        p.shape = it->second;
    } else if (key == "fill" || key == "border" || key == "color") {
        auto c = colour(value);
        if (!c) return bad();
        (key == "fill" ? p.fill : key == "border" ? p.border : p.color) = *c;
    } else if (key == "radius" || key == "weight" || key == "pt") {
        auto v = positive(value);
        if (!v) return bad();
        (key == "radius" ? p.radius : key == "weight" ? p.weight : p.pointSize) = *v;
    } else if (key == "at") {
        if (value != "bottom") return bad();
        p.atBottom = true;
    } else if (key == "side") {
        if (value != "left" && value != "right") return bad();
        p.side = value == "left" ? DrawnPicture::Side::Left : DrawnPicture::Side::Right;
    } else if (key == "country") {
        // Refusing a country that cannot be drawn here reports the mistake with its line, rather
        // than leaving it to the drawing.
        if (!DrawnPicture::drawsFlagOf(value)) return bad();
        p.country = std::string(value);
    } else if (key == "icon") {
        // Code point 0 stands for "no glyph", both for a name the font lacks and later in parse,
        // where it means the line gave no icon.
        p.glyph = IconFont::codepoint(value);
        if (p.glyph == 0) return "unknown glyph \"" + std::string(value) + "\"";
        p.icon = std::string(value);
    } else {
        return "unknown key \"" + std::string(key) + "\"";
    }
    // An empty text means success; parse goes on to the next token only while it gets one.
    return {};
}

}  // namespace

PictureTable PictureTable::parse(std::string_view text) {
    PictureTable table;
    std::istringstream in{std::string(text)};
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
        // Counts blank and comment lines too, so the reported number is the line's place in the
        // text.
        ++number;
        std::istringstream words(line);
        std::string name, dims, token;
        // A word that starts with '#' opens a comment (colours follow a '=').
        if (!(words >> name) || name[0] == '#') continue;
        auto report = [&](const std::string& what) {
            table.problems_.push_back("line " + std::to_string(number) + ": " + what);
        };
        if (name.find('.') != std::string::npos || name.ends_with("@2x")) {
            report("\"" + name + "\": pictures are listed by their base name");
            continue;
        }
        DrawnPicture p;
        p.name = name;
        // A line that ends after the name takes the same path as a malformed size: both leave the
        // optional empty.
        auto s = (words >> dims) ? parseSize(dims) : std::optional<Size>();
        if (!s) {
            report("\"" + name + "\" needs a size WxH");
            continue;
        }
        p.size = *s;
        std::string error;
        while (error.empty() && words >> token && token[0] != '#') error = readSetting(p, token);
        // A fill or border alone paints nothing without a shape, so a picture needs a shape or a
        // glyph.
        if (error.empty() && p.shape == DrawnPicture::Shape::None && p.glyph == 0)
            error = "\"" + name + "\" draws nothing";
        // Equal sides are the two wrong cases: a flag with no country (true == true) and a country
        // on another shape (false == false).
        if (error.empty() && (p.shape == DrawnPicture::Shape::Flag) == p.country.empty())
            error = "\"" + name + "\": a flag names its country, and only a flag does";
        if (!error.empty()) {
            report(error);
            continue;
        }
        table.pictures_.push_back(std::move(p));
    }
    // Stability matters: lines with equal names keep their order in the text, so the first one
    // written leads its group.
    std::stable_sort(table.pictures_.begin(), table.pictures_.end(),
                     [](const DrawnPicture& a, const DrawnPicture& b) { return a.name < b.name; });
    // A name listed twice keeps its first line.
    std::vector<DrawnPicture> unique;
    for (auto& p : table.pictures_) {
        // Comparing with the last kept picture is enough, since sorting has put equal names side
        // by side.
        if (!unique.empty() && unique.back().name == p.name) {
            table.problems_.push_back("\"" + p.name + "\" is listed more than once");
            continue;
        }
        unique.push_back(std::move(p));
    }
    table.pictures_ = std::move(unique);
    return table;
}

PictureTable PictureTable::load(const std::string& path) {
    std::ifstream in(path);
    // A file that cannot be opened gives an empty table with no problem recorded, so callers must
    // check for pictures if they need to notice.
    if (!in) return {};
    std::ostringstream text;
    text << in.rdbuf();
    return parse(text.str());
}

// The search lands on the first name not less than the wanted one, so equality must still be
// checked: "tic" would land on "tick". The pointer refers to an element of this table and is good
// only while the table lives unchanged.
const DrawnPicture* PictureTable::find(std::string_view name) const {
    auto it =
        std::lower_bound(pictures_.begin(), pictures_.end(), name,
                         [](const DrawnPicture& p, std::string_view n) { return p.name < n; });
    return it != pictures_.end() && it->name == name ? &*it : nullptr;
}

}  // namespace platform
