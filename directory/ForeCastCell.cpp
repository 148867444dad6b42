/*
 * Places the parts of a row for a width of 320 points and then fits them to the screen once, at
 * the end of the constructor.
 */
#include "directory/ForeCastCell.h"

#include "platform/ui/Screen.h"

using namespace platform;

namespace {

template <class T>
std::shared_ptr<T> foreCastCellPart(View& into, const Rect& frame) {
    auto v = std::make_shared<T>(frame);
    into.addSubview(v);
    return v;
}

}  // namespace

ForeCastCell::ForeCastCell() : TableViewCell(TableViewCellStyle::Default, "ForeCastCell") {
    auto& c = contentView();
    userHeadButton = foreCastCellPart<Button>(c, Rect(10, 10, 40, 40));
    userNameLabel = foreCastCellPart<Label>(c, Rect(60, 10, 150, 20));
    timeLabel = foreCastCellPart<Label>(c, Rect(220, 10, 90, 20));
    titleLabel = foreCastCellPart<Label>(c, Rect(60, 32, 250, 20));
    contentLabel = foreCastCellPart<Label>(c, Rect(60, 54, 250, 40));
    goosImage = foreCastCellPart<ImageView>(c, Rect(200, 100, 16, 16));
    goodLabel = foreCastCellPart<Label>(c, Rect(218, 98, 40, 20));
    shareImage = foreCastCellPart<ImageView>(c, Rect(260, 100, 16, 16));
    shareLabel = foreCastCellPart<Label>(c, Rect(278, 98, 40, 20));
    // Must come last, because it reads the frames of the parts created above.
    awakeFromNib();
}

// Adds to the current frames, so each further call would move and widen the parts again; the
// constructor already makes the one call needed. On a screen 375 wide the difference is 55: the
// time moves from 220 to 275 and the title grows from 250 to 305.
void ForeCastCell::awakeFromNib() {
    const double d = Screen::main().size().width - 320;
    for (View* v : std::initializer_list<View*>{timeLabel.get(), goodLabel.get(), shareLabel.get(),
                                                shareImage.get(), goosImage.get()}) {
        Rect f = v->frame();
        f.origin.x += d;
        v->setFrame(f);
    }
    for (View* v :
         std::initializer_list<View*>{userNameLabel.get(), titleLabel.get(), contentLabel.get()}) {
        Rect f = v->frame();
        f.size.width += d;
        v->setFrame(f);
    }
    setBackgroundColor(Color::clear());
    contentView().setBackgroundColor(Color::clear());
}
