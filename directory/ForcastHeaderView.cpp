/*
 * Creates the header's views at fixed places, then setData fills them from a forecast row and
 * stacks the comment count and the divider below the text by its measured height. userHeadImage
 * must be set before setData, which loads the head button's picture from it. getHeaderHeight reads
 * the divider's position, so its owner has to ask again after each setData. A tap on the head
 * button pushes the analyst page with the row given last.
 */
#include "directory/ForcastHeaderView.h"

#include "core/ui/ViewGeometry.h"
#include "core/util/Utils.h"
#include "directory/ForecastText.h"
#include "directory/PersonDeatilViewController.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Screen.h"

using namespace platform;

ForcastHeaderView::ForcastHeaderView(const Rect& frame) : View(frame) {
    const double w = Screen::main().size().width;
    setBackgroundColor(Color::clear());

    userHeadButton = std::make_shared<Button>(Rect{10, 10, 55, 55});
    userHeadButton->setAccessibilityLabel("分析师头像");
    ForcastHeaderView* self = this;
    userHeadButton->addAction(
        ControlEventTouchUpInside, [self](Control&) { self->intoDeatil(); }, this);

    nameLabel = std::make_shared<Label>(Rect{70, 10, 150, 20});
    nameLabel->setFont(Font::boldSystem(18));
    timeLabel = std::make_shared<Label>(Rect{225, 10, 80, 20});
    timeLabel->setFont(Font::system(13));
    timeLabel->setTextColor(Color::lightGray());
    titleLabel = std::make_shared<Label>(Rect{70, 30, w - 70, 20});
    titleLabel->setFont(Font::system(15));
    contentTextView = std::make_shared<RichTextLabel>(Rect{10, 75, w - 20, 40});
    commentCount = std::make_shared<Label>(Rect{10, 85, 80, 20});
    commentCount->setFont(Font::system(13));
    commentCount->setTextColor(Color::lightGray());
    commentCount->setText("评论 0");
    line = std::make_shared<ImageView>(Rect{10, commentCount->frame().maxY(), w - 20, 9});
    // Without the image the divider still shows by its border. When stretched, the image keeps its
    // left 25 and right 5 points unchanged.
    if (ImagePtr divider = Image::named("fengexian")) {
        line->setImage(divider->stretchable(EdgeInsets{0, 25, 0, 5}));
    }
    line->setBorderColor(Color::rgb(245, 245, 245));
    line->setBorderWidth(1.5);
    for (auto& l : {nameLabel, timeLabel, titleLabel, commentCount}) {
        l->setBackgroundColor(Color::clear());
        l->setTextAlignment(TextAlignment::Left);
    }
    for (const auto& v : std::initializer_list<std::shared_ptr<View>>{
             userHeadButton, nameLabel, timeLabel, titleLabel, contentTextView, commentCount,
             line}) {
        addSubview(v);
    }
}

void ForcastHeaderView::setData(const Dict& row) {
    // Stored before the null check: a null row leaves the texts as they are but makes intoDeatil
    // do nothing.
    detailDict = row;
    if (!row) return;
    userHeadButton->setBackgroundImageWithURL(userHeadImage, ControlStateNormal,
                                              Image::named("head_180"));
    // The service writes line breaks as "<br>", which the label shows as breaks.
    contentTextView->setMarkup(forecastMarkup(row->stringForKey("Contents")));
    Rect content = contentTextView->frame();
    // Measured after the markup is set, since the height depends on it. With a text 60 high the
    // label gets 70 and ends at 75 + 70 = 145, the count starts at 155, the divider at 175, and
    // getHeaderHeight gives 175 + 9 + 10 = 194.
    content.size.height = contentTextView->optimumSize().height + 10;
    contentTextView->setFrame(content);
    Rect count = commentCount->frame();
    count.origin.y = content.maxY() + 10;
    commentCount->setFrame(count);
    Rect l = line->frame();
    l.origin.y = count.maxY();
    l.size.height = 9;
    line->setFrame(l);
    nameLabel->setText(row->stringForKey("NickName"));
    timeLabel->setText(Utils::calcCreateTime(textOfValue(row->objectForKey("AddTime"))));
    titleLabel->setText(row->stringForKey("Title"));
}

// Before the first setData this gives 105 + 9 + 10 = 124, from the places set in the constructor.
double ForcastHeaderView::getHeaderHeight() const {
    return line->frame().maxY() + 10;
}

void ForcastHeaderView::setCount(int count) {
    commentCount->setText("评论 " + std::to_string(count));
}

void ForcastHeaderView::intoDeatil() {
    // The header keeps no reference to its page but looks it up at the tap, so it does nothing
    // while it is in no page or in one without a navigation controller.
    auto vc = ViewAdditions::viewController(*this);
    auto nav = vc ? vc->navigationController() : nullptr;
    if (!nav || !detailDict) return;
    auto person = std::make_shared<PersonDeatilViewController>();
    person->setPersonDict(detailDict);
    person->setOwnerId(textOfValue(detailDict->objectForKey("OwnerId")));
    person->setHidesBottomBarWhenPushed(true);
    nav->pushViewController(person, true);
}
