/*
 * The constructor places the subviews once for the screen's width, and three setters then fit a
 * cell to the row it shows. setTime also resizes the name, setNoticeButtonsShown also resizes the
 * last message, and setUnread touches the badge alone, so their order does not matter. Each setter
 * works from fixed edges rather than from the last width, which keeps a reused cell right. The
 * constructor hides nothing: the badge and both buttons stay visible until setUnread and
 * setNoticeButtonsShown are called.
 */
#include "messages/TalkCell.h"

#include <algorithm>

#include "platform/render/Font.h"
#include "platform/ui/Screen.h"

using platform::Color;
using platform::Rect;

TalkCell::TalkCell() : platform::TableViewCell(platform::TableViewCellStyle::Default, kReuse) {
    const double W = platform::Screen::main().size().width;
    setFrame(Rect(0, 0, W, kHeight));
    auto& content = contentView();

    userHeadButton = platform::Button::withType(platform::ButtonType::Custom);
    userHeadButton->setFrame(Rect(10, 16, 60, 60));
    userHeadButton->setCornerRadius(5);
    userHeadButton->setClipsToBounds(true);
    userHeadButton->setBorderColor(Color::lightGray());
    userHeadButton->setBorderWidth(1);
    headImage = std::make_shared<platform::ImageView>(Rect(0, 0, 60, 60));
    userHeadButton->addSubview(headImage);
    content.addSubview(userHeadButton);

    userName = std::make_shared<platform::Label>(Rect(80, 16, W - 200, 22));
    userName->setFont(platform::Font::system(16));
    content.addSubview(userName);

    timeLable = std::make_shared<platform::Label>(Rect(0, 16, 100, 20));
    timeLable->setFont(platform::Font::system(12));
    timeLable->setTextColor(Color::darkGray());
    // The width must be set before this line reads it back; on a 320-wide screen the label runs
    // from 210 to 310.
    timeLable->setFrame(Rect(W - timeLable->frame().width() - 10, 16, 100, 20));
    timeLable->setTextAlignment(platform::TextAlignment::Right);
    content.addSubview(timeLable);

    contentLable = std::make_shared<platform::Label>(Rect(80, 48, W - 200, 22));
    contentLable->setFont(platform::Font::system(14));
    contentLable->setTextColor(Color::darkGray());
    content.addSubview(contentLable);

    auto makeButton = [&](double x, const char* title) {
        auto b = platform::Button::withType(platform::ButtonType::Custom);
        b->setFrame(Rect(x, 46, 50, 28));
        b->setTitle(title);
        b->setTitleColor(Color::black());
        b->titleLabel().setFont(platform::Font::system(14));
        b->setCornerRadius(5);
        b->setClipsToBounds(true);
        b->setBackgroundColor(Color::rgb(235, 240, 245));
        content.addSubview(b);
        return b;
    };
    // The buttons are 50 wide, so these positions leave 8 between them and 12 at the right.
    agreeButton = makeButton(W - 120, "同意");
    rejectButton = makeButton(W - 62, "拒绝");

    lineView = std::make_shared<platform::ImageView>(Rect(0, 87, W, 1));
    lineView->setImage("divider_list");
    lineView->setBackgroundColor(Color::clear());
    content.addSubview(lineView);

    const Rect head = userHeadButton->frame();
    unReadCount = std::make_shared<platform::Label>(Rect(head.maxX() - 10, head.y() - 5, 15, 15));
    unReadCount->setBackgroundColor(Color::red());
    unReadCount->setTextColor(Color::white());
    unReadCount->setFont(platform::Font::boldSystem(10));
    unReadCount->setTextAlignment(platform::TextAlignment::Center);
    unReadCount->setCornerRadius(7.5);
    unReadCount->setClipsToBounds(true);
    content.addSubview(unReadCount);
}

void TalkCell::setUnread(long long count) {
    if (count < 1) {
        unReadCount->setHidden(true);
        return;
    }
    const std::string text = std::to_string(count);
    unReadCount->setHidden(false);
    unReadCount->setText(text);
    // The text is measured at 12 points though it is drawn at 10, which leaves some room on both
    // sides of the digits.
    const double width = std::max(15.0, platform::Font::boldSystem(12).measure(text).width);
    Rect f = unReadCount->frame();
    f.size.width = width;
    unReadCount->setFrame(f);
}

void TalkCell::setTime(const std::string& text) {
    constexpr double kGap = 8;
    timeLable->setText(text);
    const Rect time = timeLable->frame();
    // On a 320-wide row the label spans 210 to 310. A text 30 wide starts at 280, so the name gets
    // 280 - 8 - 80 = 192. A text wider than the label counts as starting at 210, and an empty one
    // at 310.
    const double start =
        text.empty() ? time.maxX()
                     : std::max(time.x(), time.maxX() - timeLable->font().measure(text).width);
    Rect f = userName->frame();
    f.size.width = std::max(0.0, start - kGap - f.x());
    userName->setFrame(f);
}

void TalkCell::setNoticeButtonsShown(bool shown) {
    agreeButton->setHidden(!shown);
    rejectButton->setHidden(!shown);
    Rect f = contentLable->frame();
    // The right margin is the time label's.
    const double end = shown ? agreeButton->frame().x() : bounds().width() - 10;
    // On a 320-wide row the message starts at 80, so it is 120 wide with the buttons and 230
    // without them.
    f.size.width = std::max(0.0, end - f.x());
    contentLable->setFrame(f);
}
