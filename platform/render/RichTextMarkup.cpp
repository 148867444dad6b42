/*
 * Turns text with a few HTML-like tags into a list of runs, each with a style, and from that into
 * an AttributedText. parse() goes through the markup once: text between tags is decoded and
 * emitted with the style of the innermost open element, and a stack of open elements carries
 * styles inwards. Only emit() adds to components_ and styles_, one entry each, so an index names
 * the same run in both; attributedText() depends on that.
 */
#include "platform/render/RichTextMarkup.h"

#include <cctype>
#include <cstdlib>

namespace platform {
namespace {

// The cast matters: bytes of UTF-8 text can be negative as char, and tolower() is undefined for
// those.
std::string lower(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = char(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

void appendUtf8(std::string& out, unsigned long cp) {
    // Zero, surrogates and values past the Unicode range become U+FFFD, including the maximum
    // strtoul() returns on overflow. Below, U+20AC comes out as E2 82 AC.
    if (cp == 0 || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) cp = 0xFFFD;
    if (cp < 0x80) {
        out += char(cp);
    } else if (cp < 0x800) {
        out += char(0xC0 | (cp >> 6));
        out += char(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += char(0xE0 | (cp >> 12));
        out += char(0x80 | ((cp >> 6) & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    } else {
        out += char(0xF0 | (cp >> 18));
        out += char(0x80 | ((cp >> 12) & 0x3F));
        out += char(0x80 | ((cp >> 6) & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    }
}

// Decodes the entities of a stretch of text; an unknown or unterminated one stays as written.
std::string decodeEntities(std::string_view s) {
    std::string out;
    size_t i = 0;
    while (i < s.size()) {
        if (s[i] != '&') {
            out += s[i++];
            continue;
        }
        const size_t semi = s.find(';', i);
        // At most nine characters may stand between the ampersand and the semicolon, so a plain
        // ampersand far before one stays text.
        if (semi == std::string_view::npos || semi - i > 10) {
            out += s[i++];
            continue;
        }
        const std::string name = lower(s.substr(i + 1, semi - i - 1));
        bool known = true;
        if (name == "nbsp") {
            out += "\xC2\xA0";
        } else if (name == "amp") {
            out += '&';
        } else if (name == "lt") {
            out += '<';
        } else if (name == "gt") {
            out += '>';
        } else if (name == "quot") {
            out += '"';
        } else if (name == "apos") {
            out += '\'';
        } else if (name.size() > 1 && name[0] == '#') {
            const bool hex = name[1] == 'x';
            const std::string digits = name.substr(hex ? 2 : 1);
            char* end = nullptr;
            const unsigned long cp = std::strtoul(digits.c_str(), &end, hex ? 16 : 10);
            // The digits must be there and be read to the end: 12a is refused as a decimal and
            // stays as written.
            known = !digits.empty() && end && *end == '\0';
            if (known) appendUtf8(out, cp);
        } else {
            known = false;
        }
        if (known) {
            i = semi + 1;
        } else {
            // Only the ampersand is passed over, so an entity starting right after it is still
            // found.
            out += s[i++];
        }
    }
    return out;
}

struct Tag {
    std::string name;  // lower case
    bool closing = false;
    bool selfClosing = false;
    std::map<std::string, std::string> attributes;
};

// Parses the inside of "<...>" (without the brackets).
Tag parseTag(std::string_view body) {
    Tag tag;
    size_t i = 0;
    auto skipSpace = [&] {
        while (i < body.size() && std::isspace(static_cast<unsigned char>(body[i]))) ++i;
    };
    skipSpace();
    if (i < body.size() && body[i] == '/') {
        tag.closing = true;
        ++i;
    }
    const size_t nameStart = i;
    while (i < body.size() && !std::isspace(static_cast<unsigned char>(body[i])) && body[i] != '/')
        ++i;
    tag.name = lower(body.substr(nameStart, i - nameStart));
    while (i < body.size()) {
        skipSpace();
        if (i >= body.size()) break;
        if (body[i] == '/') {
            tag.selfClosing = true;
            ++i;
            continue;
        }
        const size_t keyStart = i;
        while (i < body.size() && body[i] != '=' && body[i] != '/' &&
               !std::isspace(static_cast<unsigned char>(body[i])))
            ++i;
        const std::string key = lower(body.substr(keyStart, i - keyStart));
        skipSpace();
        std::string value;
        if (i < body.size() && body[i] == '=') {
            ++i;
            skipSpace();
            if (i < body.size() && (body[i] == '\'' || body[i] == '"')) {
                const char quote = body[i++];
                const size_t end = body.find(quote, i);
                // A quote left open takes the rest of the tag.
                const size_t stop = end == std::string_view::npos ? body.size() : end;
                value = decodeEntities(body.substr(i, stop - i));
                i = stop == body.size() ? stop : stop + 1;
            } else {
                // An unquoted value runs to the next space and keeps any slash in it.
                const size_t valueStart = i;
                while (i < body.size() && !std::isspace(static_cast<unsigned char>(body[i]))) ++i;
                value = decodeEntities(body.substr(valueStart, i - valueStart));
            }
        }
        // A repeated attribute keeps its last value, and one without a value is stored as empty.
        if (!key.empty()) tag.attributes[key] = value;
    }
    return tag;
}

bool knownElement(const std::string& name) {
    return name == "font" || name == "span" || name == "b" || name == "u" || name == "p" ||
           name == "br";
}

// A bracket before a space or a digit, as in a comparison, stays text.
bool startsTag(std::string_view s, size_t at) {
    if (at + 1 >= s.size()) return false;
    const char c = s[at + 1];
    return std::isalpha(static_cast<unsigned char>(c)) || c == '/';
}

}  // namespace

RichTextMarkup RichTextMarkup::parse(std::string_view markup) {
    RichTextMarkup out;
    struct Open {
        std::string name;
        std::map<std::string, std::string> attributes;
        Style style;
    };
    std::vector<Open> stack;
    auto current = [&]() -> Style { return stack.empty() ? Style{} : stack.back().style; };
    auto emit = [&](std::string text) {
        if (text.empty()) return;
        RichTextComponent c;
        c.text = std::move(text);
        if (!stack.empty()) {
            c.tag = stack.back().name;
            c.attributes = stack.back().attributes;
        }
        out.components_.push_back(std::move(c));
        out.styles_.push_back(current());
    };
    size_t i = 0;
    size_t textStart = 0;
    while (i < markup.size()) {
        if (markup[i] != '<' || !startsTag(markup, i)) {
            ++i;
            continue;
        }
        const size_t close = markup.find('>', i);
        if (close == std::string_view::npos) break;  // the rest is text
        // Entities are decoded after the tags are cut out, so an escaped bracket becomes text and
        // never opens a tag.
        emit(decodeEntities(markup.substr(textStart, i - textStart)));
        Tag tag = parseTag(markup.substr(i + 1, close - i - 1));
        i = textStart = close + 1;
        // An unknown tag is dropped, but the text inside it stays, in the surrounding style.
        if (!knownElement(tag.name)) continue;
        if (tag.name == "br") {
            emit("\n");
            continue;
        }
        if (tag.closing) {
            // Closes the innermost open element of that name (and any left open inside it).
            for (size_t k = stack.size(); k > 0; --k) {
                if (stack[k - 1].name == tag.name) {
                    stack.resize(k - 1);
                    break;
                }
            }
            // Emitted after the pop, so the newline takes the style around the paragraph; a
            // closing p that matches nothing still adds one.
            if (tag.name == "p") emit("\n");
            continue;
        }
        // It has no content, and pushing it would style the text after it.
        if (tag.selfClosing) continue;
        // Starts from the style around it, so a colour set outside holds within b or u unless a
        // nested font changes it.
        Open open{tag.name, tag.attributes, current()};
        if (tag.name == "font") {
            if (auto it = tag.attributes.find("color"); it != tag.attributes.end()) {
                if (auto c = Color::fromHexString(it->second)) open.style.color = *c;
            }
            if (auto it = tag.attributes.find("size"); it != tag.attributes.end()) {
                // atof() gives 0 when no number leads the value, and the range check then keeps
                // the inherited size; 12px reads as 12.
                const double size = std::atof(it->second.c_str());
                if (size > 0 && size < 200) open.style.size = size;
            }
        } else if (tag.name == "b") {
            open.style.bold = true;
        } else if (tag.name == "u") {
            open.style.underline = true;
        }
        stack.push_back(std::move(open));
    }
    emit(decodeEntities(markup.substr(textStart)));
    return out;
}

std::string RichTextMarkup::plainText() const {
    std::string out;
    for (const auto& c : components_) out += c.text;
    return out;
}

AttributedText RichTextMarkup::attributedText(const Font& baseFont, const Color& baseColor) const {
    AttributedText text(plainText(), baseFont, baseColor);
    size_t at = 0;
    for (size_t k = 0; k < components_.size(); ++k) {
        // Ranges count UTF-16 units, not bytes: a character outside the basic plane takes 4 bytes
        // in UTF-8 but 2 units here.
        const size_t len = utf16Length(components_[k].text);
        const TextRange range{at, len};
        const Style& st = styles_[k];
        if (st.color) text.setColor(range, *st.color);
        if (st.size || st.bold) {
            // Size and bold go into one font built from the base, so a run with both gets a single
            // setFont().
            Font f = baseFont;
            if (st.size) f = f.withSize(*st.size);
            if (st.bold) f = f.withBold(true);
            text.setFont(range, f);
        }
        if (st.underline) text.setUnderline(range);
        // Advances for unstyled runs too, or every later range would start too early.
        at += len;
    }
    return text;
}

}  // namespace platform
