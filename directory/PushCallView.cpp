/*
 * Shows a pushed call as a card with two faces: rows of captions and values with a badge, or a tip
 * laid over them. The constructor builds both and hides the tip. showPushedCall then picks the
 * face by the call's status and sets the card's height to 80 or 120 points, so one card can show
 * one call after another.
 */
#include "directory/PushCallView.h"

#include <cstdio>

#include "platform/render/Image.h"

using platform::Color;
using platform::Rect;

namespace {

// The view holds the label once it is added, so the captions can drop the returned pointer while
// the value labels are kept in members.
std::shared_ptr<platform::Label> callCardLabel(platform::View& into, const Rect& frame,
                                               double fontSize, const std::string& text) {
    auto l = std::make_shared<platform::Label>(frame);
    l->setFont(platform::Font::system(fontSize));
    l->setTextColor(Color::rgb(55, 56, 56));
    l->setTextAlignment(platform::TextAlignment::Left);
    l->setBackgroundColor(Color::clear());
    l->setText(text);
    into.addSubview(l);
    return l;
}

// Rounds to two decimals, so 1234.5 becomes 1234.50. Text beyond 63 characters is cut off by
// snprintf instead of overrunning the buffer.
std::string callPrice(const platform::Value& v) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.2f", v.doubleValue());
    return buf;
}

}  // namespace

PushCallView::PushCallView(const Rect& frame) : CallCardPanel(frame) {
    const double W = frame.width(), H = frame.height();
    setBackgroundColor(Color::rgb(195, 225, 243));
    setCornerRadius(5);
    setClipsToBounds(true);
    // Captions and value labels are paired by index, so both arrays must keep the same order and
    // the length the loop counts to. Row i starts at 10 + 20 * i; the last one ends at 110, inside
    // the full height of 120.
    const char* titles[] = {"品   种：", "方   向：", "入场价：", "目标价：", "止损价："};
    std::shared_ptr<platform::Label>* values[] = {&valueKind, &valueDirection, &valueComein,
                                                  &valueGoal, &valueStop};
    for (int i = 0; i < 5; ++i) {
        callCardLabel(*this, Rect(10, 10 + 20.0 * i, 70, 20), 15, titles[i]);
        *values[i] = callCardLabel(*this, Rect(80, 10 + 20.0 * i, 80, 20), 12, "");
    }
    // Both badge pictures share the size of bg_fall, and a missing picture gives an empty frame.
    // The badge is centred on the height given to the constructor and is not moved later, so it
    // sits in the middle of the full card when that height is 120.
    const platform::Size badge = platform::Image::named("bg_fall")
                                     ? platform::Image::named("bg_fall")->size()
                                     : platform::Size{0, 0};
    const Rect badgeFrame(W - badge.width - 10, (H - badge.height) / 2, badge.width, badge.height);
    flvImage = std::make_shared<platform::ImageView>(badgeFrame);
    flvImage->setBackgroundColor(Color::clear());
    addSubview(flvImage);
    valueFlv = std::make_shared<platform::Label>(badgeFrame);
    valueFlv->setFont(platform::Font::system(12));
    valueFlv->setTextColor(Color::white());
    valueFlv->setTextAlignment(platform::TextAlignment::Center);
    valueFlv->setNumberOfLines(0);
    valueFlv->setLineBreakMode(platform::LineBreakMode::CharWrap);
    addSubview(valueFlv);
    // Its text keeps 10 points from the card's sides, as the call's captions do.
    tipView = std::make_shared<platform::Label>(Rect(10, 0, W - 20, 80));
    // Having the card's own colour and being added last, the tip hides the rows and the badge
    // beneath it. What lies below its 80 points is cut off, because the card shrinks to that
    // height and clips.
    tipView->setBackgroundColor(Color::rgb(195, 225, 243));
    tipView->setCornerRadius(5);
    tipView->setFont(platform::Font::system(14));
    tipView->setTextColor(Color::black());
    tipView->setTextAlignment(platform::TextAlignment::Left);
    tipView->setNumberOfLines(0);
    tipView->setLineBreakMode(platform::LineBreakMode::CharWrap);
    tipView->setHidden(true);
    addSubview(tipView);
}

void PushCallView::showPushedCall(const platform::Dict& call) {
    // A null call leaves the card showing what it showed before.
    if (!call) return;
    const int64_t status = call->objectForKey("status").integerValue();
    Rect f = frame();
    // These two states show a tip only: 1 tells the user to top up, 2 to contact customer service.
    // The value labels keep their old texts underneath.
    if (status == 1 || status == 2) {
        f.size.height = 80;
        setFrame(f);
        tipView->setText(status == 1 ? "智能机器人发现机会，您需充能激活智能喊单"
                                     : "智能机器人发现机会，请联系机构客服开通智能喊单");
        tipView->setHidden(false);
        return;
    }
    f.size.height = 120;
    setFrame(f);
    tipView->setHidden(true);
    // A level above zero means a fall and so a sell; zero or less means a rise and a buy. Green
    // for falling and red for rising follow the custom of Chinese markets.
    const bool fall = call->objectForKey("level").doubleValue() > 0;
    valueKind->setText(call->objectForKey("name").description());
    valueDirection->setText(fall ? "卖出" : "买入");
    valueDirection->setTextColor(fall ? Color::rgb(28, 155, 76) : Color::rgb(255, 45, 72));
    // Status 3 masks the entry and stop-loss prices but still shows the target.
    valueComein->setText(status == 3 ? "--" : callPrice(call->objectForKey("last")));
    valueGoal->setText(callPrice(call->objectForKey("average")));
    valueGoal->setTextColor(Color::rgb(233, 175, 17));
    valueStop->setText(status == 3 ? "--" : callPrice(call->objectForKey("fail")));
    char badge[96];
    // The line break puts the direction above the figure, as in 下跌 over 1.50; valueFlv shows both
    // because its number of lines is unlimited.
    std::snprintf(badge, sizeof badge, "%s\n%0.2f", fall ? "下跌" : "上涨",
                  call->objectForKey("percent").doubleValue());
    valueFlv->setText(badge);
    flvImage->setImage(fall ? "bg_fall" : "bg_rise");
}
