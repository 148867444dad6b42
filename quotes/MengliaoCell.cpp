/*
 * Draws a scoop as a card whose height follows its texts. The constructor builds the views once;
 * setDict stores the record and asks for layout, and layoutSubviews then fills in the texts,
 * stacks the frames and starts the picture load. rowHeight measures text with the same helper as
 * the layout, so the widths, font sizes and fixed heights in the two must change together.
 */
#include "quotes/MengliaoCell.h"

#include "core/util/FactoryFunction.h"
#include "core/util/Utils.h"
#include "platform/ui/Screen.h"

using namespace platform;

namespace {

double scoopTextHeight(const std::string& text, float font) {
    // The card is inset 10 on both sides and its content another 10, so a 320 wide screen leaves
    // 280 for text. The huge height lets the text wrap over as many lines as it needs.
    const double w = Screen::main().size().width - 40;
    return FactoryFunction::getSizeWithStrig(text, Size{w, 1e6}, font).height;
}

std::string scoopText(const Dict& d, const char* key) {
    if (!d) return {};
    const Value& v = d->objectForKey(key);
    return v.isString() || v.isNumber() ? v.description() : std::string();
}

}  // namespace

MengliaoCell::MengliaoCell() : TableViewCell(TableViewCellStyle::Default, kReuseIdentifier) {
    backView = std::make_shared<View>();
    backView->setBackgroundColor(Color::white());
    backView->setBorderWidth(1);
    backView->setBorderColor(Color::rgb(155, 155, 155));
    contentView().addSubview(backView);
    titleLabel = std::make_shared<Label>();
    titleLabel->setFont(Font::system(15));
    titleLabel->setTextColor(Color::black());
    titleLabel->setBackgroundColor(Color::clear());
    titleLabel->setTextAlignment(TextAlignment::Left);
    titleLabel->setNumberOfLines(0);
    titleLabel->setLineBreakMode(LineBreakMode::CharWrap);
    backView->addSubview(titleLabel);
    logoImage = std::make_shared<ImageView>();
    logoImage->setBackgroundColor(Color::rgb(242, 244, 251));
    logoImage->setContentMode(ContentMode::ScaleAspectFit);
    backView->addSubview(logoImage);
    loading = std::make_shared<ActivityIndicator>();
    loading->color = Color::rgb(27, 27, 27);
    backView->addSubview(loading);
    timeLable = std::make_shared<Label>();
    timeLable->setBackgroundColor(Color::clear());
    timeLable->setFont(Font::system(12));
    timeLable->setTextColor(Color::rgb(155, 155, 155));
    backView->addSubview(timeLable);
    contentLable = std::make_shared<Label>();
    contentLable->setTextColor(Color::darkGray());
    contentLable->setFont(Font::system(12));
    contentLable->setBackgroundColor(Color::clear());
    contentLable->setNumberOfLines(0);
    contentLable->setLineBreakMode(LineBreakMode::CharWrap);
    backView->addSubview(contentLable);
    setBackgroundColor(Color::clear());
    selectionStyle = TableViewCellSelectionStyle::None;
    setClipsToBounds(true);
}

double MengliaoCell::rowHeight(const std::string& title, const std::string& description) {
    // The 175 is the fixed part of the layout: 10 above the card, 160 inside it besides the two
    // texts, and 5 below. Texts of 18 and 30 give a row of 223 and a card of 208.
    return scoopTextHeight(title, 15) + scoopTextHeight(description, 12) + 175;
}

void MengliaoCell::setDict(const Dict& scoop) {
    // A null scoop becomes an empty dictionary, so a reused cell loses its former texts at the
    // next layout.
    dict = scoop ? std::make_shared<Dictionary>(*scoop) : Dictionary::make();
    setNeedsLayout();
}

void MengliaoCell::layoutSubviews() {
    TableViewCell::layoutSubviews();
    const double W = Screen::main().size().width, w = W - 40;
    const std::string title = scoopText(dict, "Title");
    const double t = scoopTextHeight(title, 15);
    titleLabel->setText(title);
    titleLabel->setFrame(Rect{10, 10, w, t + 10});
    const double titleBottom = 10 + t + 10;
    timeLable->setFrame(Rect{10, titleBottom, w, 20});
    timeLable->setText(Utils::createAllTime(scoopText(dict, "Time")));
    const Rect picture{10, titleBottom + 20, w, 100};
    logoImage->setFrame(picture);
    // Centred on the picture: with w = 280 the 20 wide indicator starts at 140, and 40 above and
    // below it fill the 100 height.
    loading->setFrame(Rect{picture.origin.x + w / 2 - 10, picture.origin.y + 40, 20, 20});
    const std::string img = scoopText(dict, "Img");
    // Layout can run repeatedly for one scoop; comparing the URL keeps a further pass from loading
    // the same picture again and restarting the indicator.
    if (logoImage->imageURL() != img) {
        loading->setHidden(false);
        loading->startAnimating();
        // Held weakly because the load may finish after the cell is gone.
        std::weak_ptr<ActivityIndicator> spinner = loading;
        logoImage->setImageWithURL(img, nullptr, 0, [spinner](const ImagePtr& image) {
            auto s = spinner.lock();
            if (!s || !image) return;  // a picture that does not load keeps the indicator
            s->stopAnimating();
            s->setHidden(true);
        });
    }
    const std::string description = scoopText(dict, "Description");
    const double d = scoopTextHeight(description, 12);
    contentLable->setText(description);
    // The description starts at t + 150 and ends at t + d + 155, 5 short of the card's lower edge.
    contentLable->setFrame(Rect{10, picture.origin.y + 100 + 10, w, d + 5});
    backView->setFrame(Rect{10, 10, W - 20, t + d + 160});
}
