// The picture table: the pictures the app draws itself, by name, read from a text file
// (resources/images/pictures.txt). Image::named draws a picture from it when no picture file
// of that name exists. One picture a line; a word that starts with '#' opens a comment:
//
//   name  WxH  key=value ...
//
//   shape=rect|circle|line|corner|bubble|bars|flag   the shape drawn first (see DrawnPicture)
//   country=cn|de|eu|gb|jp|us                   the flag's country (shape=flag)
//   fill=COLOUR  border=COLOUR                  the shape's fill and one-point outline
//   radius=N  weight=N  at=bottom  side=left|right
//   icon=GLYPH                                  a glyph of the icon font, drawn over the shape
//   color=COLOUR  pt=N  flip                    the glyph's colour, size in points, mirroring
//
// COLOUR is "#rrggbb", optionally followed by "/alpha" ("#000000/0.5"). Sizes are in points.
// Plain value; parsing works on any thread.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/render/DrawnPicture.h"

namespace platform {

class PictureTable {
  public:
    // The pictures of a table's text; lines that cannot be read are left out and reported
    // in problems() ("line 12: unknown glyph \"serch\"").
    static PictureTable parse(std::string_view text);
    // The table in a file; empty when there is none.
    static PictureTable load(const std::string& path);

    // The picture of that name, or null.
    const DrawnPicture* find(std::string_view name) const;
    const std::vector<DrawnPicture>& pictures() const { return pictures_; }
    const std::vector<std::string>& problems() const { return problems_; }

  private:
    std::vector<DrawnPicture> pictures_;  // sorted by name
    std::vector<std::string> problems_;
};

}  // namespace platform
