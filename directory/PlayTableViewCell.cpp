/*
 * Builds the views of a room row once, in the constructor, mostly with empty frames. setModel then
 * fills them from a room's dictionary and places them against the current screen width, so a cell
 * has no useful layout before its first setModel. The notice is the one label whose height is
 * measured, and the divider at the bottom follows from it. isOpenNotic has to be set before
 * setModel, which reads it while laying out.
 */
#include "directory/PlayTableViewCell.h"

#include <algorithm>

#include "core/util/FactoryFunction.h"
#include "platform/ui/Screen.h"

using platform::Color;
using platform::Rect;

namespace {

// Adds the label to the given view with an empty frame; the caller keeps the returned pointer to
// give it text and a frame later.
std::shared_ptr<platform::Label> playRowLabel(platform::View& into, const Color& color,
                                              double size) {
    auto l = std::make_shared<platform::Label>(Rect());
    l->setTextColor(color);
    l->setFont(platform::Font::system(size));
    l->setBackgroundColor(Color::clear());
    into.addSubview(l);
    return l;
}

}  // namespace

PlayTableViewCell::PlayTableViewCell()
    : TableViewCell(platform::TableViewCellStyle::Default, "PlayCell") {
    auto& c = contentView();
    userHeadButton = std::make_shared<platform::Button>(Rect(10, 10, 70, 70));
    userHeadButton->setCornerRadius(5);
    userHeadButton->setClipsToBounds(true);
    userHeadButton->setBorderWidth(1);
    userHeadButton->setBorderColor(Color::lightGray());
    c.addSubview(userHeadButton);
    palyLabel = playRowLabel(c, Color::black(), 15);
    nameLabel = playRowLabel(c, Color::gray(), 13);
    noticeLabel = playRowLabel(c, Color::gray(), 13);
    stateLabel = playRowLabel(c, Color::lightGray(), 12);
    stateLabel->setTextAlignment(platform::TextAlignment::Right);
    roomIdLabel = playRowLabel(c, Color::darkGray(), 13);
    intoNum = playRowLabel(c, Color::lightGray(), 12);
    erji = std::make_shared<platform::ImageView>(Rect());
    erji->setImage("icon_flag_icon_flag");
    c.addSubview(erji);
    // setModel does not place, fill or reveal this view, so code that wants it must set its image,
    // frame and hidden state.
    foreastPlay = std::make_shared<platform::ImageView>(Rect());
    foreastPlay->setHidden(true);
    c.addSubview(foreastPlay);
    downArrow = std::make_shared<platform::Button>(Rect());
    downArrow->setImage("unfold");
    downArrow->setImage("conceal_btn_nor", platform::ControlStateSelected);
    downArrow->setTitleColor(Color::clear());
    c.addSubview(downArrow);
    storeButton = std::make_shared<platform::Button>(Rect());
    storeButton->setImage("collect_btn_nor");
    storeButton->setImage("collect_btn_press", platform::ControlStateSelected);
    storeButton->setHidden(true);
    c.addSubview(storeButton);
    lineImage = std::make_shared<platform::ImageView>(Rect());
    lineImage->setImage("divider_list");
    c.addSubview(lineImage);
}

void PlayTableViewCell::setModel(const platform::Dict& row) {
    // The model is replaced even by a null row, while the labels keep the texts and frames of the
    // row before.
    model = row;
    if (!row) return;
    const double W = platform::Screen::main().size().width;
    // Text starts at x 90 and ends 10 points before the state column at W - 100; a width of 320
    // leaves 120 points.
    const double textW = W - 100 - 90 - 10;
    palyLabel->setFrame(Rect(90, 10, textW, 25));
    palyLabel->setText(row->objectForKey("Title").description());
    nameLabel->setFrame(Rect(90, 35, textW, 25));
    nameLabel->setText(row->objectForKey("AnalystNickName").description());
    const std::string notice = "公告：" + row->objectForKey("noticeCon").description();
    noticeLabel->setText(notice);
    double noticeH = 20;
    if (isOpenNotic) {
        noticeLabel->setNumberOfLines(0);
        // The measuring width and font size must equal those of noticeLabel, or the unfolded text
        // is cut off or leaves a gap. The lower bound keeps a short notice at the folded height of
        // 20.
        noticeH = std::max(
            20.0, FactoryFunction::getSizeWithStrig(notice, {W - 80 - 70, 1e6}, 13).height);
    } else {
        noticeLabel->setNumberOfLines(1);
    }
    noticeLabel->setFrame(Rect(90, 60, W - 80 - 70, noticeH));
    const int64_t status = row->objectForKey("Status").integerValue();
    stateLabel->setFrame(Rect(W - 100, 10, 90, 20));
    // Both branches set the colour, because a cell given a new model would otherwise keep the
    // colour of its last one.
    if (status == 103 || status == 104) {
        stateLabel->setText(status == 103 ? "直播中" : "暂停");
        stateLabel->setTextColor(Color::red());
    } else {
        stateLabel->setText("未开始");
        stateLabel->setTextColor(Color::lightGray());
    }
    roomIdLabel->setFrame(Rect(W - 100, 35, 90, 20));
    roomIdLabel->setText("ID:" + row->objectForKey("LiveId").description());
    erji->setFrame(Rect(W - 100, 63, 14, 14));
    erji->setHidden(false);
    intoNum->setFrame(Rect(W - 84, 60, 24, 20));
    intoNum->setText(std::to_string(row->objectForKey("LineUserCount").integerValue()));
    intoNum->setHidden(false);
    downArrow->setFrame(Rect(W - 60, 60, 50, 20));
    storeButton->setFrame(Rect(W - 44, 0, 44, 44));
    // The count ends at y 80, and so does a folded notice, which puts the divider at 89. A notice
    // measured at 48 points ends at 108 and moves it to 117.
    const double lowest = std::max(noticeLabel->frame().maxY(), intoNum->frame().maxY());
    lineImage->setFrame(Rect(0, lowest + 9, W, 1));
}
