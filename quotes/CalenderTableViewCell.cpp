/*
 * Fills and lays out one calendar event card whose geometry comes from the screen width, not from
 * the cell's own. The constructor builds the views once and gives fixed frames only to the flag
 * and the time; setDict stores a copy of the event and requests layout, and layoutSubviews then
 * reads that copy to set the texts, the stars and the remaining frames. A table asks rowHeight
 * separately, so its numbers and those in layoutSubviews have to be changed together.
 */
#include "quotes/CalenderTableViewCell.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>

#include "core/util/FactoryFunction.h"
#include "core/util/Utils.h"
#include "platform/ui/Screen.h"

using namespace platform;

namespace {

double calendarScreenW() {
    return Screen::main().size().width;
}

// Measures the wrapped text at size 15, the size contentLable's font has; the height of 1e6 leaves
// the text practically unbounded, so only the width limits it.
double eventHeight(const std::string& text, double width) {
    return FactoryFunction::getSizeWithStrig(text, Size{width, 1e6}, 15).height;
}

// Scans byte by byte and copies whatever does not match. The from text must not be empty: it would
// match everywhere and i would never advance.
std::string replaceNoCase(const std::string& text, const std::string& from, const std::string& to) {
    std::string out;
    size_t i = 0;
    while (i < text.size()) {
        const bool match =
            i + from.size() <= text.size() &&
            std::equal(from.begin(), from.end(), text.begin() + long(i), [](char a, char b) {
                // The casts matter for UTF-8 text: its bytes above 127 can be negative as char,
                // and std::tolower is undefined for such values.
                return std::tolower((unsigned char)a) == std::tolower((unsigned char)b);
            });
        if (match) {
            out += to;
            i += from.size();
        } else {
            out.push_back(text[i++]);
        }
    }
    return out;
}

// A null dictionary, or a value that is neither string nor number, reads as empty text, so callers
// need no checks of their own.
std::string calendarText(const Dict& d, const char* key) {
    if (!d) return {};
    const Value& v = d->objectForKey(key);
    return v.isString() || v.isNumber() ? v.description() : std::string();
}

std::shared_ptr<Label> valueLabel() {
    auto l = std::make_shared<Label>();
    l->setFont(Font::system(12));
    l->setTextColor(Color::black());
    l->setBackgroundColor(Color::clear());
    l->setAdjustsFontSizeToFitWidth(true);
    return l;
}

std::shared_ptr<Button> starButton() {
    auto b = std::make_shared<Button>();
    // A selected star is a lit one: the grey picture normally, the gold one when selected.
    b->setImage("alerts_star_nor");
    b->setImage("alerts_star_press", ControlStateSelected);
    b->setUserInteractionEnabled(false);
    return b;
}

}  // namespace

CalenderTableViewCell::CalenderTableViewCell()
    : TableViewCell(TableViewCellStyle::Default, kReuseIdentifier) {
    const double W = calendarScreenW();
    backView = std::make_shared<View>();
    backView->setBackgroundColor(Color::white());
    backView->setCornerRadius(5);
    backView->setClipsToBounds(true);
    contentView().addSubview(backView);
    logoImage = std::make_shared<ImageView>(Rect{5, 5, 34, 34});
    backView->addSubview(logoImage);
    timeLable = std::make_shared<Label>(Rect{W - 100, 10, 80, 30});
    timeLable->setBackgroundColor(Color::rgb(216, 217, 219));
    timeLable->setTextColor(Color::rgb(0, 120, 255));
    timeLable->setFont(Font::system(13));
    timeLable->setTextAlignment(TextAlignment::Center);
    backView->addSubview(timeLable);
    endLineImageView = std::make_shared<View>();
    endLineImageView->setBackgroundColor(Color::rgb(232, 232, 232));
    backView->addSubview(endLineImageView);
    contentLable = std::make_shared<Label>();
    contentLable->setTextColor(Color::black());
    contentLable->setFont(Font::system(15));
    contentLable->setBackgroundColor(Color::clear());
    contentLable->setNumberOfLines(0);
    contentLable->setLineBreakMode(LineBreakMode::CharWrap);
    backView->addSubview(contentLable);
    previous = valueLabel();
    forecast = valueLabel();
    actual = valueLabel();
    star1 = starButton();
    star2 = starButton();
    star3 = starButton();
    // The casts give the braced list a single element type, which the loop needs to deduce it from
    // labels and buttons.
    for (const auto& v :
         {std::static_pointer_cast<View>(previous), std::static_pointer_cast<View>(forecast),
          std::static_pointer_cast<View>(actual), std::static_pointer_cast<View>(star1),
          std::static_pointer_cast<View>(star2), std::static_pointer_cast<View>(star3)})
        backView->addSubview(v);
    setBackgroundColor(Color::clear());
    selectionStyle = TableViewCellSelectionStyle::None;
}

std::string CalenderTableViewCell::currencySigns(const std::string& text) {
    return replaceNoCase(replaceNoCase(replaceNoCase(text, "&pound;", "£"), "&yen;", "¥"), "&euro;",
                         "€");
}

double CalenderTableViewCell::rowHeight(const std::string& event) {
    const double h = eventHeight(event, calendarScreenW() - 100);
    // Both branches meet at 99: a text 18 high gives 23 < 44 and so 99, and one 39 high gives 39 +
    // 60 = 99, so rows grow without a jump.
    return h + 5 < 44 ? 99 : h + 60;
}

void CalenderTableViewCell::setDict(const Dict& event) {
    // The copy keeps later changes to the caller's dictionary out of the cell; a null event
    // becomes an empty dictionary, which blanks the texts.
    dict = event ? std::make_shared<Dictionary>(*event) : Dictionary::make();
    setNeedsLayout();
}

void CalenderTableViewCell::layoutSubviews() {
    TableViewCell::layoutSubviews();
    // The text starts at 49 and ends at W - 115, 15 points short of the time label at W - 100. At
    // W = 320 it is 156 wide and spans 49 to 205.
    const double W = calendarScreenW(), w = W - 164;
    const std::string flag = calendarText(dict, "Flag");
    // Layout can run many times for one event, so the image is requested only when the address
    // differs.
    if (logoImage->imageURL() != flag) logoImage->setImageWithURL(flag);
    timeLable->setText(Utils::calcCreateTime(calendarText(dict, "FullTime")));
    const std::string event = calendarText(dict, "Event");
    contentLable->setText(event);
    const double h = eventHeight(event, w);
    contentLable->setFrame(Rect{49, 5, w, h + 5});
    // Y is the separator's top. Short texts share 54; from 44 up it is h + 10, exactly the bottom
    // of the text label (5 + h + 5).
    const double Y = h < 44 ? 54 : h + 10;
    endLineImageView->setFrame(Rect{0, Y, W - 20, 1});
    // The three values share the width from 10 to W - 90, where the first star begins: at W = 320
    // each gets about 73.3 and the stars start at 230.
    const double third = (W - 100) / 3;
    previous->setFrame(Rect{10, Y + 1, third, 29});
    forecast->setFrame(Rect{third + 10, Y + 1, third, 29});
    actual->setFrame(Rect{2 * third + 10, Y + 1, third, 29});
    previous->setText("前值 " + currencySigns(calendarText(dict, "Previous")));
    forecast->setText("预计 " + currencySigns(calendarText(dict, "Forecast")));
    const std::string value = calendarText(dict, "Actual");
    actual->setText("结果 " + currencySigns(value));
    // The sign is tested on the raw value, before the caption is put in front of it; an empty
    // value takes the red.
    actual->setTextColor(!value.empty() && value[0] == '-' ? Color::rgb(50, 127, 20)
                                                           : Color::rgb(184, 25, 37));
    star1->setFrame(Rect{W - 90, Y + 1, 20, 29});
    star2->setFrame(Rect{W - 70, Y + 1, 20, 29});
    star3->setFrame(Rect{W - 50, Y + 1, 20, 29});
    const Value& star = dict ? dict->objectForKey("Star") : Value::none();
    // Text that is not a number gives 0 from atoll, which puts all three stars out; "2" lights the
    // first two.
    const long long stars =
        star.isString() ? std::atoll(star.string().c_str()) : star.integerValue();
    if (stars >= 0 && stars <= 3) {  // other values leave the stars as they were
        star1->setSelected(stars >= 1);
        star2->setSelected(stars >= 2);
        star3->setSelected(stars >= 3);
    }
    // Set from Y so that the card ends with the value row, which runs from Y + 1 to Y + 30; the
    // card clips anything lower.
    backView->setFrame(Rect{10, 10, W - 20, Y + 30});
}
