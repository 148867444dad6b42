/*
 * Builds a forecast card once with fixed frames, then stretches it around the text in fill(). The
 * text height is the one variable measure: the card grows with it, and the grey bar and the line
 * are placed from the card's bottom edge. The list measures its row heights with the same markup
 * function, so text and row stay in step. A reused cell shows the former row until fill() runs.
 */
#include "directory/ForecastTableCell.h"

#include <algorithm>

#include "core/util/Utils.h"
#include "directory/ForecastText.h"
#include "platform/ui/Screen.h"

using namespace platform;

ForecastTableCell::ForecastTableCell(TableViewCellStyle style, const std::string& reuseIdentifier)
    : TableViewCell(style, reuseIdentifier) {
    const double w = Screen::main().size().width;
    setBackgroundColor(Color::clear());
    contentView().setBackgroundColor(Color::clear());

    // The first frames already fit the smallest text: 54 above it, 16 of text and 25 of bar make
    // 95, with the bar at 70 and the line at 94.
    bgView = std::make_shared<View>(Rect{0, 5, w, 95});
    bgView->setBackgroundColor(Color::white());
    contentView().addSubview(bgView);

    userHeadButton = std::make_shared<Button>(Rect{10, 2, 26, 26});
    userHeadButton->setCornerRadius(13);
    userHeadButton->setClipsToBounds(true);
    userHeadButton->setAccessibilityLabel("分析师头像");

    userNameLabel = std::make_shared<Label>(Rect{46, 0, w - 146, 26});
    userNameLabel->setFont(Font::boldSystem(15));
    userNameLabel->setTextColor(Color::black());

    timeLabel = std::make_shared<Label>(Rect{w - 100, 0, 90, 26});
    timeLabel->setFont(Font::system(10));
    timeLabel->setTextColor(Color::rgb(153, 153, 153));
    timeLabel->setTextAlignment(TextAlignment::Right);

    titleLabel = std::make_shared<Label>(Rect{10, 31, w - 20, 23});
    titleLabel->setFont(Font::system(14));
    titleLabel->setTextColor(Color::black());

    contentLabel = std::make_shared<RichTextLabel>(Rect{5, 54, w - 10, kMinTextHeight});

    bottomView = std::make_shared<View>(Rect{0, 70, w, 25});
    bottomView->setBackgroundColor(Color::rgb(243, 243, 243));

    lineview = std::make_shared<View>(Rect{0, 94, w, 1});
    lineview->setBackgroundColor(Color::rgb(192, 192, 192));

    for (auto label : {userNameLabel, timeLabel, titleLabel}) {
        label->setBackgroundColor(Color::clear());
    }
    // Later views are drawn over earlier ones: the line comes after the bar because it lies on the
    // bar's last point.
    for (const auto& v : std::initializer_list<std::shared_ptr<View>>{
             userHeadButton, userNameLabel, timeLabel, titleLabel, contentLabel, bottomView,
             lineview}) {
        bgView->addSubview(v);
    }

    const char* pictures[] = {"tab_btn_comment", "tab_btn_praise", "tab_btn_share"};
    // Both arrays run in the same order, left to right on the bar, so a new button needs an entry
    // in each and a new divisor for the width.
    std::shared_ptr<Button>* buttons[] = {&commentImage, &goosImage, &shareImage};
    for (int i = 0; i < 3; ++i) {
        auto b = std::make_shared<Button>(Rect{w / 3 * i, 0, w / 3, 25});
        b->setImage(pictures[i]);
        b->titleLabel().setFont(Font::system(9));
        b->setTitleColor(Color::darkGray());
        b->setBackgroundColor(Color::clear());
        // The three buttons just show counts; without touches of their own, a tap on the bar
        // selects the row.
        b->setUserInteractionEnabled(false);
        bottomView->addSubview(b);
        *buttons[i] = b;
    }
}

std::string ForecastTableCell::markupForContents(const std::string& contents) {
    // Breaks are replaced before the text is wrapped: "a<br>b" becomes "<font>a", a line break,
    // "b</font>".
    return forecastMarkup(replaceBreaks(contents, "\n"));
}

void ForecastTableCell::fill(const Dictionary& row) {
    contentLabel->setMarkup(markupForContents(row.stringForKey("Contents")));
    // The markup has to be set before it is measured. An empty or very short text still counts as
    // 16 high, which keeps the card at 95 or more.
    const double h = std::max(contentLabel->optimumSize().height, kMinTextHeight);
    Rect bg = bgView->frame();
    // 79 is the 54 above the text plus the bar's 25. A text 40 high gives a card of 119, the bar
    // at 94 and the line at 118.
    bg.size.height = h + 79;
    bgView->setFrame(bg);
    Rect bottom = bottomView->frame();
    bottom.origin.y = bg.height() - 25;
    bottomView->setFrame(bottom);
    Rect line = lineview->frame();
    line.origin.y = bg.height() - 1;
    lineview->setFrame(line);
    Rect content = contentLabel->frame();
    content.size.height = h;
    contentLabel->setFrame(content);

    // The leading space keeps the count clear of the button's picture.
    shareImage->setTitle(" " + std::to_string(row.intForKey("Shares")));
    goosImage->setTitle(" " + std::to_string(row.intForKey("Praises")));
    commentImage->setTitle(" " + std::to_string(row.intForKey("Comments")));
    commentImage->setHidden(true);

    userHeadButton->setBackgroundImageWithURL(row.stringForKey("HeadImg"), ControlStateNormal,
                                              Image::named("head_180"));
    userNameLabel->setText(row.stringForKey("NickName"));
    titleLabel->setText(row.stringForKey("Title"));
    // The time may come as a number or a text, so it is turned into text before it is formatted.
    timeLabel->setText(Utils::calcCreateTime(textOfValue(row.objectForKey("AddTime"))));
}
