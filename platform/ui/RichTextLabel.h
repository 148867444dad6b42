// RichTextLabel: a label of any number of lines showing the app's small rich-text markup
// (RichTextMarkup: <font color>, <span>, <br>, &nbsp; ...). It keeps the parsed components
// with their plain texts and reports the height its text needs at its width. Lists and
// detail pages of forecasts use it. Main thread.
#pragma once

#include <string>
#include <vector>

#include "platform/render/RichTextMarkup.h"
#include "platform/ui/Label.h"

namespace platform {

class RichTextLabel : public Label {
  public:
    RichTextLabel();
    explicit RichTextLabel(const Rect& frame);

    // Parses the markup and shows it.
    void setMarkup(const std::string& markup);
    const std::string& markup() const { return markup_; }
    const std::vector<RichTextComponent>& components() const { return parsed_.components(); }
    // The plain text shown (the components' texts joined).
    std::string plainText() const { return parsed_.plainText(); }

    // The size the text needs at the label's width: that width, and the height of its lines.
    Size optimumSize() const;

    // The base font and colour of text no element styles (system 14, black).
    void setBaseFont(const Font& font);
    void setBaseColor(const Color& color);

    std::string displayText() const override { return plainText(); }
    const char* className() const override { return "RichTextLabel"; }

  private:
    void apply();
    std::string markup_;
    RichTextMarkup parsed_;
    Font baseFont_ = Font::system(14);
    Color baseColor_ = Color::black();
};

}  // namespace platform
