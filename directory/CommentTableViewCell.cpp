/*
 * Lays out one comment row and fits it to its text. The constructor places the views at
 * provisional heights, and fill then sets the text and stretches the label, the white card and the
 * rule to match. The row height comes from getCellHeight, which the table's owner must call with
 * the text from shownText, because fill measures that same text; otherwise card and row would
 * differ in height.
 */
#include "directory/CommentTableViewCell.h"

#include "core/util/FactoryFunction.h"
#include "core/util/Utils.h"
#include "directory/ForecastText.h"
#include "platform/render/TextMeasure.h"
#include "platform/ui/Screen.h"

using namespace platform;

CommentTableViewCell::CommentTableViewCell(TableViewCellStyle style,
                                           const std::string& reuseIdentifier)
    : TableViewCell(style, reuseIdentifier) {
    // The frames are worked out from the screen width, as getCellHeight does, and not from the
    // width the cell is given later.
    const double w = Screen::main().size().width;
    setBackgroundColor(Color::clear());
    contentView().setBackgroundColor(Color::clear());
    selectionStyle = TableViewCellSelectionStyle::None;
    bg = std::make_shared<View>(Rect{8, 0, w - 16, 60});
    bg->setBackgroundColor(Color::white());
    contentView().addSubview(bg);
    userHeadButton = std::make_shared<Button>(Rect{10, 10, 55, 55});
    nameLabel = std::make_shared<Label>(Rect{70, 13, 150, 20});
    nameLabel->setFont(Font::boldSystem(18));
    timeLabel = std::make_shared<Label>(Rect{75, 33, w - 70, 20});
    timeLabel->setFont(Font::system(13));
    timeLabel->setTextColor(Color::lightGray());
    contentTextView = std::make_shared<Label>(Rect{10, 75, w - 20, 40});
    contentTextView->setFont(Font::system(13));
    contentTextView->setTextColor(Color::darkGray());
    // fill measures with the same wrap mode and font; changing one without the other would cut the
    // text or leave a gap.
    contentTextView->setLineBreakMode(LineBreakMode::CharWrap);
    contentTextView->setNumberOfLines(0);
    for (auto& l : {nameLabel, timeLabel, contentTextView}) {
        l->setBackgroundColor(Color::clear());
        l->setTextAlignment(TextAlignment::Left);
    }
    for (const auto& v : std::initializer_list<std::shared_ptr<View>>{userHeadButton, nameLabel,
                                                                      timeLabel, contentTextView}) {
        contentView().addSubview(v);
    }
    auto rule = std::make_shared<View>(Rect{8, 60, w - 16, 0.5});
    rule->setBackgroundColor(Color::lightGray());
    // No field keeps the rule, so the tag is how fill finds it again to move it.
    rule->setTag(kLineTag);
    contentView().addSubview(rule);
}

// The 85 is the label's top at 75 plus the 10 that fill adds to the label's height. A text 32 high
// gives 32 + 85 = 117, and the label then runs from 75 to 117, the bottom of the row.
double CommentTableViewCell::getCellHeight(const std::string& text) {
    const double w = Screen::main().size().width;
    return FactoryFunction::getSizeWithStrig(text, {w - 20, kUnbounded}, 13).height + 85;
}

std::string CommentTableViewCell::shownText(const std::string& commentContent) {
    return replaceBreaks(commentContent, " ");
}

void CommentTableViewCell::fill(const Dictionary& row) {
    // The cell keeps its own copy, so setting a key in it does not change the list's row.
    detailDict = row.mutableCopy();
    userHeadButton->setBackgroundImageWithURL(row.stringForKey("speakerIcon"), ControlStateNormal,
                                              Image::named("head_180"));
    const std::string text = shownText(textOfValue(row.objectForKey("commentContent")));
    contentTextView->setText(text);
    Rect c = contentTextView->frame();
    c.size.height =
        TextMeasure::size(text, Font::system(13), {c.width(), kUnbounded}, LineBreakMode::CharWrap)
            .height +
        10;
    contentTextView->setFrame(c);
    nameLabel->setText(textOfValue(row.objectForKey("speakerName")));
    timeLabel->setText(Utils::calcCreateTime(textOfValue(row.objectForKey("commentDate"))));
    // The same height the table is told for this row, so the card fills it.
    const double h = getCellHeight(text);
    Rect b = bg->frame();
    b.size.height = h;
    bg->setFrame(b);
    if (auto rule = contentView().viewWithTag(kLineTag)) {
        Rect r = rule->frame();
        // Puts the half-point rule on the row's last half point: at height 117 it lies at 116.5.
        r.origin.y = h - 0.5;
        rule->setFrame(r);
    }
}
