/*
 * Lays out one chat record as a table row whose height follows from the measured text. load builds
 * a cell and runs awakeFromNib; after that initCell can be called repeatedly as the table reuses
 * the cell. initCell keeps the record in dic, measures the shown string once and hands the size to
 * layOutOwn (status "0") or layOutOthers. Both first place name, text and bubble as for a text
 * message, then move or hide parts for a voice (pattern 2) or a picture (pattern 3). Left and
 * right views share the cell, so each layout also hides the other side.
 */
#include "room/GroupTalkCell.h"

#include <algorithm>

#include "core/util/FactoryFunction.h"
#include "core/util/Utils.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/render/Image.h"
#include "platform/render/TextMeasure.h"
#include "platform/ui/Gestures.h"

using platform::Rect;

namespace {

// The layout's own geometry (a 320-point wide row).
constexpr double kLayoutWidth = 320;
constexpr double kNameY = 18;
constexpr double kNameHeight = 20;
constexpr double kBubbleY = 17;
// 22 less the 5 taken off in layOutOthers is 17, the same as kBubbleY, so the text on the left
// starts level with its bubble just as on the right.
constexpr double kLeftTextLayoutY = 22;  // drawn 5 points higher
constexpr double kTimeWidth = 120;
constexpr double kTimeHeight = 10;

// The view takes the icon's bounds, so once added as a subview of the icon it covers it exactly.
// For side "left" the frames are iv_wave_left_1.png to iv_wave_left_3.png.
std::shared_ptr<platform::ImageView> roomWaveAnimation(const platform::ImageView& icon,
                                                       const char* side) {
    auto view = std::make_shared<platform::ImageView>(icon.bounds());
    view->setBackgroundColor(platform::Color::clear());
    std::vector<platform::ImagePtr> frames;
    for (int i = 1; i <= 3; ++i)
        frames.push_back(platform::Image::named(std::string("iv_wave_") + side + "_" +
                                                std::to_string(i) + ".png"));
    view->setAnimationImages(std::move(frames));
    view->setAnimationDuration(1);
    view->setAnimationRepeatCount(0);
    return view;
}

// The icon is half as large in points as its picture: a 40 by 30 picture gives a 20 by 15 icon. A
// picture that cannot be found gives an icon of no size instead of a null access.
std::shared_ptr<platform::ImageView> waveIcon(const char* picture, double x, double y) {
    auto image = platform::Image::named(picture);
    const platform::Size size = image ? image->size() : platform::Size{0, 0};
    auto icon = std::make_shared<platform::ImageView>(Rect(x, y, size.width / 2, size.height / 2));
    icon->setImage(image);
    icon->setBackgroundColor(platform::Color::clear());
    return icon;
}

std::shared_ptr<platform::Label> chatLabel(const Rect& frame, double fontSize) {
    auto label = std::make_shared<platform::Label>(frame);
    label->setFont(platform::Font::system(fontSize));
    label->setBackgroundColor(platform::Color::clear());
    return label;
}

// The width of a text label for a text tw wide: 5 points of room, but no wider than the box the
// text was measured in, where a wrapped text would fit more on a line than was measured.
double textWidth(double tw) {
    // A 28-point text gets a 33-point label; a 173-point text gets 175, not 178.
    return std::min(tw + 5, GroupTalkCell::kTextBoxWidth);
}

void setX(platform::View& v, double x) {
    Rect f = v.frame();
    f.origin.x = x;
    v.setFrame(f);
}

}  // namespace

// awakeFromNib must follow the constructor, whose bubbles it fills, and must precede initCell,
// which uses the sound and picture views it creates. The height of 40 is provisional, but the
// width counts: initCell reads it back from the frame.
std::shared_ptr<GroupTalkCell> GroupTalkCell::load(double width) {
    auto cell = std::make_shared<GroupTalkCell>();
    cell->awakeFromNib();
    cell->setFrame(Rect(0, 0, width, 40));
    return cell;
}

// The x positions and widths given here are mostly provisional, while the y positions last: the
// layouts read them back from the frames and set only the rest.
GroupTalkCell::GroupTalkCell()
    : platform::TableViewCell(platform::TableViewCellStyle::Default, kReuseIdentifier) {
    setFrame(Rect(0, 0, kLayoutWidth, 40));
    timeLabel = chatLabel(Rect(100, -1, kTimeWidth, kTimeHeight), 10);
    timeLabel->setTextAlignment(platform::TextAlignment::Center);
    timeLabel->setTextColor(platform::Color::lightGray());
    leftNameLabel = chatLabel(Rect(5, kNameY, 60, kNameHeight), kNameFontSize);
    leftNameLabel->setTextColor(platform::Color::rgb(255, 213, 79));
    leftImageView = std::make_shared<platform::ImageView>(Rect(60, kBubbleY, 60, 30));
    rightImageView = std::make_shared<platform::ImageView>(Rect(200, kBubbleY, 60, 30));
    leftContetnLabel = chatLabel(Rect(68, kLeftTextLayoutY, 40, 20), kTextFontSize);
    rightContetnLabel = chatLabel(Rect(205, kBubbleY, 40, 20), kTextFontSize);
    for (auto* v : {&leftImageView, &rightImageView}) (*v)->setUserInteractionEnabled(true);
    auto& content = contentView();
    content.addSubview(timeLabel);
    // Bubbles go in before the labels, so that the text is drawn over its bubble.
    content.addSubview(leftImageView);
    content.addSubview(rightImageView);
    content.addSubview(leftContetnLabel);
    content.addSubview(rightContetnLabel);
    content.addSubview(leftNameLabel);
}

// Each wave animation sits in its icon and each icon in its bubble, so hiding a bubble hides all
// three. This runs once per cell; a second run would add a second set of views.
void GroupTalkCell::awakeFromNib() {
    leftSoundImage = waveIcon("iv_wave_left_normal.png", 20, 10);
    rightSoundImage = waveIcon("iv_wave_right_normal.png", 10, 10);
    leftAnimaImage = roomWaveAnimation(*leftSoundImage, "left");
    rightAnimaImage = roomWaveAnimation(*rightSoundImage, "right");
    leftSoundImage->addSubview(leftAnimaImage);
    rightSoundImage->addSubview(rightAnimaImage);
    leftImageView->addSubview(leftSoundImage);
    rightImageView->addSubview(rightSoundImage);

    // The gestures live in views the cell owns, so they hold a plain pointer; a shared one would
    // keep the cell alive for good.
    GroupTalkCell* self = this;
    for (auto* picture : {&leftPictureImage, &rightPictureImage}) {
        *picture = std::make_shared<platform::ImageView>(Rect(0, 0, 93, 106));
        (*picture)->setBackgroundColor(platform::Color::clear());
        (*picture)->setContentMode(platform::ContentMode::ScaleAspectFit);
        (*picture)->setUserInteractionEnabled(true);
        (*picture)->addGestureRecognizer(std::make_shared<platform::TapGesture>(
            [self](platform::GestureRecognizer&) { self->tapShowImag(); }));
        (*picture)->setHidden(true);
        // Pictures are children of the cell, not of a bubble. Hiding a bubble does not hide them,
        // which is why each branch of the layouts sets both picture views.
        addSubview(*picture);
    }
}

// The address is read from dic at the time of the tap, so a reused cell opens the picture of the
// record it shows now. Without an action or a record the tap does nothing.
void GroupTalkCell::tapShowImag() {
    if (showImageAction && dic) showImageAction(dic->imgUrl);
}

void GroupTalkCell::setHeight(double h) {
    Rect f = frame();
    f.size.height = h;
    setFrame(f);
}

// A null record leaves the cell as it was. Otherwise the width is kept and the height starts again
// at 40 until the layout sets the final one.
void GroupTalkCell::initCell(const std::shared_ptr<LiveMessageBody>& record) {
    if (!record) return;
    dic = record;
    const double W = frame().width();
    setFrame(Rect(0, 0, W, 40));
    // A voice of 12 seconds shows as 12", and that short string is then measured and placed like
    // any text.
    const std::string shown =
        record->pattern == 2 ? std::to_string(record->voiceLong) + "\"" : record->chatMsg;
    // Measured as the text labels lay it out (wrapping between any two characters), so that the
    // bubble is as tall as its lines.
    const platform::Size text =
        platform::TextMeasure::size(shown, platform::Font::system(kTextFontSize),
                                    {kTextBoxWidth, 1e9}, platform::LineBreakMode::CharWrap);
    for (auto* label : {&leftContetnLabel, &rightContetnLabel}) {
        (*label)->setNumberOfLines(0);
        (*label)->setLineBreakMode(platform::LineBreakMode::CharWrap);
        // A text lies in its light bubble; a voice's length beside its bubble, on the dark
        // panel, in the time's light grey.
        (*label)->setTextColor(record->pattern == 2 ? platform::Color::lightGray()
                                                    : platform::Color::black());
    }
    // Only the exact string "0" means the user's own message; any other status, an empty one too,
    // goes to the left side.
    if (record->status == "0")
        layOutOwn(*record, text, shown);
    else
        layOutOthers(*record, text, shown);

    timeLabel->setText(Utils::calcCreateTime(std::to_string((long long)record->chartTime)));
    // With a height of 10 and its centre at 4 the time covers -1 to 9, clear of the name that
    // starts at 18.
    timeLabel->setCenter({W / 2, 4});
}

// Works leftwards from D, the left edge of the name. With W 320 and a name 30 wide D is 280; a
// text 28 wide then starts at 237, in a bubble from 232 to 278, 2 points short of the name.
void GroupTalkCell::layOutOwn(const LiveMessageBody& r, platform::Size text,
                              const std::string& shown) {
    const double W = frame().width();
    leftImageView->setHidden(true);
    leftContetnLabel->setHidden(true);
    rightContetnLabel->setHidden(false);
    rightImageView->setHidden(false);
    // The name comes from the stored settings at each layout, not from the record, so older
    // messages of the user also show the present nickname.
    const std::string nick =
        platform::UserDefaults::standardUserDefaults().stringForKey("NickName");
    const double nw = FactoryFunction::getSizeWithStrig(nick, {100, 20}, kNameFontSize).width;
    const double D = W - nw - 10;
    const double tw = text.width, th = text.height;

    leftNameLabel->setText(nick);
    leftNameLabel->setFrame(Rect(D, leftNameLabel->frame().y(), nw + 10, kNameHeight));
    rightContetnLabel->setText(shown);
    rightContetnLabel->setFrame(
        Rect(D - tw - 15, rightContetnLabel->frame().y(), textWidth(tw), th + 18));
    rightImageView->setFrame(Rect(D - tw - 20, rightImageView->frame().y(), tw + 18, th + 18));
    auto bubble = platform::Image::named("balloon_r.png");
    rightImageView->setImage(bubble ? bubble->stretchable(5, 20) : nullptr);
    // The bubble starts at 17 and is th + 18 high, so 5 points stay free below it.
    setHeight(th + 40);

    if (r.pattern == 2) {
        leftPictureImage->setHidden(true);
        rightPictureImage->setHidden(true);
        rightSoundImage->setHidden(false);
        // The length goes left of the bubble: the label ends at D - 55, the bubble starts 10
        // further on at D - 45 and ends at D - 5.
        setX(*rightContetnLabel, D - tw - 60);
        Rect b = rightImageView->frame();
        b.origin.x = rightContetnLabel->frame().maxX() + 10;
        b.size.width = 40;
        rightImageView->setFrame(b);
    } else if (r.pattern == 3) {
        leftPictureImage->setHidden(true);
        rightSoundImage->setHidden(true);
        rightPictureImage->setHidden(false);
        rightPictureImage->setFrame(Rect(D - 103, rightContetnLabel->frame().y(), 93, 106));
        rightPictureImage->setImageWithURL(r.imgThumUrl, platform::Image::named("loadpicture"));
        // The bubble is 5 points wider than the picture and starts at the same x, leaving those 5
        // points on the name's side. 17 + 106 + 5 gives the fixed row height of 128.
        rightImageView->setFrame(Rect(D - 103, rightImageView->frame().y(), 98, 106));
        setHeight(kPictureRowHeight);
    } else {
        leftPictureImage->setHidden(true);
        rightPictureImage->setHidden(true);
        rightSoundImage->setHidden(true);
    }
}

// Works rightwards from the name, taken from the record here. A name 40 wide gets a 45-point
// label, so the bubble starts at 55 and the text at 63; a text 28 wide makes the bubble 46 wide,
// ending at 101.
void GroupTalkCell::layOutOthers(const LiveMessageBody& r, platform::Size text,
                                 const std::string& shown) {
    leftImageView->setHidden(false);
    leftContetnLabel->setHidden(false);
    rightContetnLabel->setHidden(true);
    rightImageView->setHidden(true);
    const double nw = FactoryFunction::getSizeWithStrig(r.nickName, {100, 20}, kNameFontSize).width;
    const double tw = text.width, th = text.height;

    leftNameLabel->setText(r.nickName);
    leftNameLabel->setFrame(Rect(5, leftNameLabel->frame().y(), nw + 5, kNameHeight));
    const double nameW = leftNameLabel->frame().width();
    leftContetnLabel->setText(shown);
    leftContetnLabel->setFrame(Rect(nameW + 18, kLeftTextLayoutY - 5, textWidth(tw), th + 18));
    // Taking y from the right bubble is sound because both bubbles are created at kBubbleY and no
    // layout changes that.
    leftImageView->setFrame(Rect(nameW + 10, rightImageView->frame().y(), tw + 18, th + 18));
    auto bubble = platform::Image::named("balloon_l.png");
    leftImageView->setImage(bubble ? bubble->stretchable(20, 20) : nullptr);
    setHeight(th + 40);

    if (r.pattern == 2) {
        leftPictureImage->setHidden(true);
        rightPictureImage->setHidden(true);
        leftSoundImage->setHidden(false);
        Rect b = leftImageView->frame();
        b.size.width = 40;
        leftImageView->setFrame(b);
        // Mirrors the own side: the length starts 10 points right of the 40-point bubble.
        setX(*leftContetnLabel, b.maxX() + 10);
    } else if (r.pattern == 3) {
        rightPictureImage->setHidden(true);
        leftSoundImage->setHidden(true);
        leftPictureImage->setHidden(false);
        // Here the picture starts 5 points inside the bubble and both end at nameW + 108, so the
        // spare strip again faces the name.
        leftPictureImage->setFrame(Rect(nameW + 15, leftContetnLabel->frame().y(), 93, 106));
        leftPictureImage->setImageWithURL(r.imgThumUrl, platform::Image::named("loadpicture"));
        leftImageView->setFrame(Rect(nameW + 10, rightImageView->frame().y(), 98, 106));
        setHeight(kPictureRowHeight);
    } else {
        leftPictureImage->setHidden(true);
        rightPictureImage->setHidden(true);
        leftSoundImage->setHidden(true);
    }
}
