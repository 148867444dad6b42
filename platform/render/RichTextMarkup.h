// RichTextMarkup: the small HTML-like markup of the app's rich texts (forecast texts): the
// elements <font color='#rrggbb'> (also face and size), <span>, <b>, <u>, <p> and <br>,
// and the entities &nbsp; &amp; &lt; &gt; &quot; &apos; &#N; &#xN;. Unknown elements are
// dropped with their tags (their text stays); nothing is ever fetched. A "<" that opens no
// tag is text. Parsed into components, each a stretch of plain text with the element that
// holds it and that element's attributes, and into an attributed text for drawing. A plain
// value; any thread.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/render/AttributedText.h"
#include "platform/render/Color.h"
#include "platform/render/Font.h"

namespace platform {

struct RichTextComponent {
    std::string text;                               // plain text, entities decoded
    std::string tag;                                // innermost element ("" outside any)
    std::map<std::string, std::string> attributes;  // of that element, names in lower case
};

class RichTextMarkup {
  public:
    // Parses markup. Text outside and between elements keeps its line breaks.
    static RichTextMarkup parse(std::string_view markup);

    const std::vector<RichTextComponent>& components() const { return components_; }
    // The texts of every component, joined.
    std::string plainText() const;
    // The plain text with each component's font and colour over the base ones.
    AttributedText attributedText(const Font& baseFont, const Color& baseColor) const;

  private:
    struct Style {
        std::optional<Color> color;
        std::optional<double> size;
        bool bold = false;
        bool underline = false;
    };
    std::vector<RichTextComponent> components_;
    std::vector<Style> styles_;  // one per component
};

}  // namespace platform
