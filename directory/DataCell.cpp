/*
 * Draws one row of the call history as four columns set in sixths of the list's width. The
 * constructor builds the labels and the grey lines once, and setCall then changes texts and
 * colours only. The widths come from listWidth rather than from the table, and the lines from
 * addColumnLines, so a change to the column split has to be made in both the constructor and
 * addColumnLines.
 */
#include "directory/DataCell.h"

#include <algorithm>

#include "core/util/ColorHelper.h"
#include "core/util/Utils.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Screen.h"

using platform::Color;
using platform::Rect;

namespace {

std::shared_ptr<platform::Label> callColumnLabel(platform::View& into, const Rect& frame,
                                                 platform::TextAlignment align) {
    auto l = std::make_shared<platform::Label>(frame);
    l->setFont(platform::Font::system(10));
    l->setTextColor(Color::rgb(52, 52, 52));
    l->setBackgroundColor(Color::clear());
    l->setTextAlignment(align);
    into.addSubview(l);
    return l;
}

// Breaks the call text into lines at its full-width commas. The comma takes several bytes in the
// string, so its whole size is replaced; the search goes on from the new line break, which cannot
// match again.
std::string replaceFullWidthCommas(std::string text) {
    const std::string comma = "，";
    for (std::size_t at = text.find(comma); at != std::string::npos; at = text.find(comma, at))
        text.replace(at, comma.size(), "\n");
    return text;
}

}  // namespace

// Taking the longer and shorter side makes the result the same in both orientations. On a 568 x
// 320 screen it is 568 - ((320 - 80) / 4 - 15) - 50 = 568 - 45 - 50 = 473.
double DataCell::listWidth() {
    const platform::Size s = platform::Screen::main().size();
    const double L = std::max(s.width, s.height), S = std::min(s.width, s.height);
    return L - ((S - 80) / 4 - 15) - 50;
}

void DataCell::addColumnLines(platform::View& into, double width, double height) {
    const double u = width / 6;
    const auto grey = ColorImage::imageWithColor(Color::rgb(221, 221, 221));
    // These are the right edges of the columns, and each line takes the last point inside its
    // edge. At width 600 a sixth is 100 and the lines stand at x 99, 399, 449 and 599.
    for (double right : {u, 4 * u, 4.5 * u, 6 * u}) {
        auto line = std::make_shared<platform::ImageView>(Rect(right - 1, 0, 1, height));
        line->setImage(grey);
        into.addSubview(line);
    }
    auto bottom = std::make_shared<platform::ImageView>(Rect(0, height - 1, width, 1));
    bottom->setImage(grey);
    into.addSubview(bottom);
}

DataCell::DataCell() : TableViewCell(platform::TableViewCellStyle::Default, "cellID") {
    const double w = listWidth(), u = w / 6, h = kRowHeight;
    setFrame(Rect(0, 0, w, h));
    using platform::TextAlignment;
    kindName = callColumnLabel(contentView(), Rect(0, 0, u, h), TextAlignment::Left);
    content = callColumnLabel(contentView(), Rect(u + 10, 0, 3 * u - 20, h), TextAlignment::Left);
    // Unlimited lines are needed here because setCall turns commas into line breaks.
    content->setNumberOfLines(0);
    result = callColumnLabel(contentView(), Rect(4 * u, 0, u / 2, h), TextAlignment::Center);
    dateTime = callColumnLabel(contentView(), Rect(4.5 * u, 0, 1.5 * u, h), TextAlignment::Center);
    dateTime->setNumberOfLines(0);
    addColumnLines(contentView(), w, h);
}

void DataCell::setCall(const platform::Dict& call) {
    // A null call leaves the texts of the previous one in place.
    if (!call) return;
    // The two blanks serve as the left margin, as this label starts at x 0.
    kindName->setText("  " + call->objectForKey("name").description());
    content->setText(replaceFullWidthCommas(call->objectForKey("msg").description()));
    const platform::Value r = call->objectForKey("result");
    // A missing result counts as 0 and so shows as not yet verified, like other codes besides 1
    // and 2. Each branch sets text and colour together, so a cell filled again keeps nothing of
    // its last result.
    const int64_t code = r.isNil() ? 0 : r.integerValue();
    if (code == 1) {
        result->setText("成功");
        result->setTextColor(Color::rgb(255, 45, 72));
    } else if (code == 2) {
        result->setText("失败");
        result->setTextColor(Color::rgb(28, 155, 76));
    } else {
        result->setText("待验证");
        result->setTextColor(Color::lightGray());
    }
    dateTime->setText(Utils::StringWithTime(call->objectForKey("quote_time").description()));
}
