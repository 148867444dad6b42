/*
 * Draws one chat row as a text bubble, a voice bubble or a notice, on the user's side or the other
 * side. load builds the views for a 320-point layout and then fits them to the screen; configure
 * fills the row from a PrivateData and hands it to one of three layouts. Cells are reused, so a
 * layout sets the hidden state, tag and frame of the views it depends on instead of trusting what
 * the last row left. Each layout ends by setting the cell's own height from its content.
 */
#include "messages/IntoTalkCell.h"

#include <algorithm>
#include <string>

#include "core/util/Utils.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/render/Image.h"
#include "platform/render/TextMeasure.h"
#include "platform/ui/Screen.h"

using platform::Rect;

namespace {

// The layout file's geometry, drawn for a 320-point screen.
constexpr double kLayoutWidth = 320;
constexpr double kLayoutHeight = 60;
constexpr double kHeadSize = 35;
constexpr double kBubbleY = 32;
// Four points below the bubble's top. Text bubbles are made eight points higher than their text,
// which leaves four above and four below.
constexpr double kLabelY = 36;
constexpr double kWaveY = 37;
constexpr double kWaveSize = 20;
constexpr const char* kHeadPlaceholder = "投资者-头像_03";

// Wraps by character, as the bubble labels do. With another wrap mode the measured box could
// differ from the drawn text and cut off its last line.
platform::Size measureInCell(const std::string& text, double fontSize, platform::Size box) {
    return platform::TextMeasure::size(text, platform::Font::system(fontSize), box,
                                       platform::LineBreakMode::CharWrap);
}

// The whole seconds of a voice, held so that the bubble stays on the screen.
double voiceSeconds(const std::optional<std::string>& soundTime, double width) {
    // Missing text, text without a leading number and a number too large for long long (stoll
    // throws) count as 0 seconds.
    long long seconds = 0;
    try {
        seconds = soundTime ? std::stoll(*soundTime) : 0;
    } catch (...) {
        seconds = 0;
    }
    // A second is one point of bubble width. On a 320-point screen the cap is 160: "75" gives 75,
    // "500" gives 160 and "-3" gives 0. The inner max keeps the upper bound from falling below 0,
    // which clamp does not allow.
    return double(std::clamp<long long>(seconds, 0, std::max(0LL, (long long)(width - 160))));
}

// `side` is "left" or "right" and picks the three frame pictures. The view starts at (0, 0) with
// the still picture's size, so it covers that picture once added to it. It is returned without
// being started.
std::shared_ptr<platform::ImageView> waveAnimation(const char* side) {
    auto view = std::make_shared<platform::ImageView>(Rect(0, 0, kWaveSize, kWaveSize));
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

}  // namespace

// Use this to make a cell. The constructor alone leaves the two animation views null, and
// configure calls them without a check.
std::shared_ptr<IntoTalkCell> IntoTalkCell::load() {
    auto cell = std::make_shared<IntoTalkCell>();
    cell->awakeFromNib();
    return cell;
}

// Places the views at their 320-point positions only; moving the right side to the real screen
// edge is left to awakeFromNib.
IntoTalkCell::IntoTalkCell()
    : platform::TableViewCell(platform::TableViewCellStyle::Default, kReuseIdentifier) {
    setFrame(Rect(0, 0, kLayoutWidth, kLayoutHeight));
    auto& content = contentView();
    timeLabel = std::make_shared<platform::Label>(Rect(0, 0, kLayoutWidth, 15));
    timeLabel->setTextAlignment(platform::TextAlignment::Center);
    timeLabel->setTextColor(platform::Color::gray());
    nickNameLabel = std::make_shared<platform::Label>(Rect(55, 15, 100, 15));
    nickNameLabel->setFont(platform::Font::system(11));
    nickNameLabel->setTextColor(platform::Color::darkGray());
    soundTimeLabel = std::make_shared<platform::Label>(Rect(0, kBubbleY, 40, 30));
    soundTimeLabel->setFont(platform::Font::system(12));
    soundTimeLabel->setTextColor(platform::Color::gray());
    soundTimeLabel->setTextAlignment(platform::TextAlignment::Left);
    leftHeadButton = std::make_shared<platform::Button>(Rect(10, 15, kHeadSize, kHeadSize));
    rightHeadButton = std::make_shared<platform::Button>(
        Rect(kLayoutWidth - kHeadSize - 10, 15, kHeadSize, kHeadSize));
    leftButtomView = std::make_shared<platform::Button>(Rect(50, kBubbleY, 60, 30));
    rightButtomView = std::make_shared<platform::Button>(Rect(210, kBubbleY, 60, 30));
    // The voice bubbles get the title "播放", but the clear colour keeps it from being drawn over
    // the wave picture.
    for (auto* bubble : {&leftButtomView, &rightButtomView})
        (*bubble)->setTitleColor(platform::Color::clear());
    leftLabel = std::make_shared<platform::Label>(Rect(60, kLabelY, 40, 20));
    rightLabel = std::make_shared<platform::Label>(Rect(216, kLabelY, 40, 20));
    // The labels lie on top of the bubble buttons, so they take no touches; a tap on the text then
    // reaches the bubble.
    for (auto* label : {&leftLabel, &rightLabel}) {
        (*label)->setFont(platform::Font::system(14));
        (*label)->setNumberOfLines(0);
        (*label)->setLineBreakMode(platform::LineBreakMode::CharWrap);
        (*label)->setUserInteractionEnabled(false);
    }
    leftSoundImage = std::make_shared<platform::ImageView>(Rect(58, kWaveY, kWaveSize, kWaveSize));
    rightSoundImage = std::make_shared<platform::ImageView>(
        Rect(kLayoutWidth - 45 - 8 - kWaveSize, kWaveY, kWaveSize, kWaveSize));
    // Later views lie above earlier ones: the bubbles go in before their labels and wave pictures,
    // or they would cover them.
    content.addSubview(timeLabel);
    content.addSubview(nickNameLabel);
    content.addSubview(leftHeadButton);
    content.addSubview(rightHeadButton);
    content.addSubview(leftButtomView);
    content.addSubview(rightButtomView);
    content.addSubview(leftLabel);
    content.addSubview(rightLabel);
    content.addSubview(leftSoundImage);
    content.addSubview(rightSoundImage);
    content.addSubview(soundTimeLabel);
    noticeLabel = std::make_shared<platform::Label>(Rect(0, 20, kLayoutWidth, 22));
    noticeLabel->setFont(platform::Font::system(12));
    noticeLabel->setTextColor(platform::Color::white());
    noticeLabel->setBackgroundColor(platform::Color::rgb(190, 190, 190));
    noticeLabel->setTextAlignment(platform::TextAlignment::Center);
    noticeLabel->setCornerRadius(4);
    noticeLabel->setClipsToBounds(true);
    noticeLabel->setHidden(true);
    content.addSubview(noticeLabel);
}

// Type 3 is a notice whatever ownerId is; type 8 is one only with a non-zero ownerId. Types
// outside 1 to 8 are drawn as ordinary messages.
bool IntoTalkCell::isGroupNotice(const PrivateData& data) {
    // A pending notice (types 1 to 7), or the entry of a group result, which names the member
    // who acted; a message of the conversation names none.
    return (data.type >= 1 && data.type <= 7) || (data.type == 8 && data.ownerId != 0);
}

// Hides the views of both sides, including the nickname that configure has just shown, and leaves
// only the time and the notice.
void IntoTalkCell::configureNotice(const PrivateData& data) {
    for (platform::View* v : std::initializer_list<platform::View*>{
             nickNameLabel.get(), leftHeadButton.get(), rightHeadButton.get(), leftButtomView.get(),
             rightButtomView.get(), leftLabel.get(), rightLabel.get(), leftSoundImage.get(),
             rightSoundImage.get(), soundTimeLabel.get()})
        v->setHidden(true);
    const double width = frame().size.width;
    const std::string text = data.content.value_or("");
    // The text may take up to the cell's width less 40. On a 320-point cell a text 100 wide gives
    // a label 116 wide at x = 102, eight points of margin on either side; the widest, 280, gives
    // 296 at x = 12.
    const auto size = measureInCell(text, 12, {width - 40, 15});
    noticeLabel->setText(text);
    noticeLabel->setFrame(Rect((width - size.width - 16) / 2, 20, size.width + 16, 22));
    noticeLabel->setHidden(false);
    setHeight(50);
}

// Run once per cell, by load: a second run would add another pair of animation views over the
// first.
void IntoTalkCell::awakeFromNib() {
    const double width = platform::Screen::main().size().width;
    for (auto* head : {&leftHeadButton, &rightHeadButton}) {
        (*head)->setCornerRadius(5);
        (*head)->setClipsToBounds(true);
        (*head)->setBorderColor(platform::Color::lightGray());
        (*head)->setBorderWidth(1);
    }
    Rect head = rightHeadButton->frame();
    // The distance from the layout's right edge to the screen's. The head starts at 275, so a
    // 375-point screen gives (375 - 35 - 10) - 275 = 55 and a 320-point one gives 0. Moving the
    // four right-hand views by the same amount keeps the gaps between them.
    const double shift = (width - head.size.width - 10) - head.origin.x;
    for (platform::View* v :
         std::initializer_list<platform::View*>{rightHeadButton.get(), rightLabel.get(),
                                                rightButtomView.get(), rightSoundImage.get()}) {
        Rect f = v->frame();
        f.origin.x += shift;
        v->setFrame(f);
    }
    Rect time = timeLabel->frame();
    time.size.width = width;
    timeLabel->setFrame(time);
    Rect cell = frame();
    // The layouts below read the width from the cell's frame, so it has to be the screen's width
    // before the first configure.
    cell.size.width = width;
    setFrame(cell);

    leftSoundImage->setImage(platform::Image::named("iv_wave_left_normal.png"));
    rightSoundImage->setImage(platform::Image::named("iv_wave_right_normal.png"));
    leftAnimaImage = waveAnimation("left");
    rightAnimaImage = waveAnimation("right");
    // As children of the still pictures, the animations move and hide together with them.
    leftSoundImage->addSubview(leftAnimaImage);
    rightSoundImage->addSubview(rightAnimaImage);
}

// `row` goes into the tags of the tappable views, so the cell must be configured again when its
// row number changes. `group` only affects received messages, whose head then carries a tag of its
// own.
void IntoTalkCell::configure(const PrivateData& data, int row, bool group) {
    // The time: milliseconds lose their last three digits; seconds are used whole.
    std::string time = data.createTime.value_or("");
    // "1700000000123" has 13 digits and becomes "1700000000"; a 10-digit time stays as it is, and
    // a missing one stays empty.
    if (time.size() >= 13) time.resize(time.size() - 3);
    timeLabel->setText(Utils::calcCreateTime(time));
    timeLabel->setFont(platform::Font::system(10));
    Rect t = timeLabel->frame();
    // The label is as wide as the cell and centred, so this puts the time ten points left of the
    // middle.
    t.origin.x = -10;
    timeLabel->setFrame(t);

    // A reused cell may still be playing the wave of the row it showed before.
    leftAnimaImage->stopAnimating();
    rightAnimaImage->stopAnimating();
    const bool voice = data.isvoice.value_or("") == "2";
    noticeLabel->setHidden(true);
    // configureNotice hides the nickname and neither bubble layout shows it again, so it is
    // brought back here before the choice.
    nickNameLabel->setHidden(false);
    // Tested ahead of the sender, since a notice can carry issend "0" too and would otherwise
    // become a bubble. After it, only "0" means the user's own message; a missing or other value
    // is laid out as received.
    if (isGroupNotice(data)) {
        // A notice of the group (made, joined, a member removed) is drawn as a notice across
        // the list, not as one of the user's own bubbles.
        configureNotice(data);
    } else if (data.issend.value_or("") == "0") {
        configureOwn(data, row, voice);
    } else {
        configureReceived(data, row, group);
    }
}

// Name and picture come from the user defaults, not from the message, so old messages show the
// user's present name and head image.
void IntoTalkCell::configureOwn(const PrivateData& data, int row, bool voice) {
    auto& settings = platform::UserDefaults::standardUserDefaults();
    const double width = frame().size.width;
    const std::string nick = settings.stringForKey("NickName");
    const auto nickSize = measureInCell(nick, 11, {kTextBoxWidth, 15});
    nickNameLabel->setText(nick);
    const double headX = rightHeadButton->frame().origin.x;
    // The name ends ten points left of the head. With the head at 275, a name 30 wide runs from
    // 235 to 265.
    nickNameLabel->setFrame(Rect(headX - 10 - nickSize.width, 15, nickSize.width, 15));

    leftHeadButton->setHidden(true);
    leftButtomView->setHidden(true);
    leftLabel->setHidden(true);
    leftSoundImage->setHidden(true);
    rightHeadButton->setHidden(false);
    rightButtomView->setHidden(false);
    rightLabel->setHidden(false);
    rightSoundImage->setHidden(false);
    // Hidden for the text case, which returns early; the voice case shows it again.
    soundTimeLabel->setHidden(true);
    rightHeadButton->setImageWithURL(settings.stringForKey("UserHeadImage"),
                                     platform::ControlStateNormal,
                                     platform::Image::named(kHeadPlaceholder));
    rightButtomView->setBackgroundImage(
        platform::Image::named("balloon_r.png")->stretchable(5, 20));

    if (!voice) {
        rightSoundImage->setHidden(true);
        rightButtomView->setTitle("");
        // Removes the row tag a voice message may have left, so a text bubble is not taken for a
        // playable one.
        rightButtomView->setTag(0);
        const std::string text = data.content.value_or("");
        // The height limit is only there to be out of reach: the width is fixed and the text may
        // wrap to as many lines as it needs.
        const auto size = measureInCell(text, 14, {kTextBoxWidth, 99999});
        rightLabel->setText(text);
        rightLabel->setFrame(
            Rect(width - size.width - 54, rightLabel->frame().origin.y, size.width, size.height));
        // On a 320-point cell, text 100 by 17 puts the label at 166 to 266 and the bubble at 156
        // to 274, one point short of the head at 275.
        rightButtomView->setFrame(Rect(width - size.width - 64, rightButtomView->frame().origin.y,
                                       size.width + 18, size.height + 8));
        // The bubble starts at 32 and is eight higher than the text, so text height + 40 is
        // exactly its lower edge: 17 gives 57.
        setHeight(size.height + 40);
        return;
    }
    rightSoundImage->setHidden(false);
    soundTimeLabel->setHidden(false);
    rightLabel->setHidden(true);
    const double seconds = voiceSeconds(data.soundTime, width);
    rightButtomView->setTitle("播放");
    // The offset marks the button as a voice bubble and the rest is the row, so a tap can be
    // traced back to its message.
    rightButtomView->setTag(row + kVoiceBubbleTag);
    // The right edge stays at width - 45 and the bubble grows to the left. On 320 points, 10
    // seconds give x = 235 and width 40, ending at 275; at the cap of 160 seconds x is 85, still
    // on the screen.
    const Rect bubble(width - seconds - 75, rightButtomView->frame().origin.y, seconds + 30, 35);
    rightButtomView->setFrame(bubble);
    rightSoundImage->setTag(row + kWaveTag);
    rightSoundImage->setFrame(
        Rect(bubble.maxX() - 8 - kWaveSize, bubble.origin.y + 7.5, kWaveSize, kWaveSize));
    // Shows the stored text, not the capped number, so a long voice still shows its real length
    // beside a bubble of limited width.
    soundTimeLabel->setText(data.soundTime.value_or(""));
    // Starts 15 points left of the bubble and moves with it as the bubble grows.
    soundTimeLabel->setFrame(Rect(width - seconds - 90, bubble.origin.y, 40, bubble.size.height));
    setHeight(kVoiceHeight);
}

// The mirror of configureOwn, with name and picture taken from the message. The bubble's left edge
// stays at 50, so only its width depends on the content.
void IntoTalkCell::configureReceived(const PrivateData& data, int row, bool group) {
    const double width = frame().size.width;
    const std::string nick = data.userNickName.value_or("");
    const auto nickSize = measureInCell(nick, 11, {kTextBoxWidth, 15});
    nickNameLabel->setText(nick);
    nickNameLabel->setFrame(Rect(leftHeadButton->frame().maxX() + 10, 15, nickSize.width, 15));

    rightHeadButton->setHidden(true);
    rightButtomView->setHidden(true);
    rightLabel->setHidden(true);
    rightSoundImage->setHidden(true);
    leftHeadButton->setHidden(false);
    leftButtomView->setHidden(false);
    leftLabel->setHidden(false);
    leftSoundImage->setHidden(true);
    // Only a group message gives the head a row tag; 0 clears one left from a group row.
    leftHeadButton->setTag(group ? row + kMemberHeadTag : 0);
    leftHeadButton->setImageWithURL(data.userHeadUrl.value_or(""), platform::ControlStateNormal,
                                    platform::Image::named(kHeadPlaceholder));

    if (data.isvoice.value_or("") == "2") {
        leftSoundImage->setHidden(false);
        soundTimeLabel->setHidden(false);
        leftLabel->setHidden(true);
        const double seconds = voiceSeconds(data.soundTime, width);
        leftButtomView->setBackgroundImage(
            platform::Image::named("balloon_l.png")->stretchable(20, 15));
        leftButtomView->setTitle("播放");
        leftButtomView->setTag(row + kVoiceBubbleTag);
        // 10 seconds give a bubble from 50 to 85. The time label then starts at 35 + 60 = 95, ten
        // points to its right.
        const Rect bubble(50, leftButtomView->frame().origin.y, seconds + 25, 30);
        leftButtomView->setFrame(bubble);
        soundTimeLabel->setText(data.soundTime.value_or(""));
        soundTimeLabel->setFrame(
            Rect(bubble.size.width + 60, bubble.origin.y, 40, bubble.size.height));
        leftSoundImage->setTag(row + kWaveTag);
        // Five points down centres the 20-point wave in the 30-point bubble; the user's own voice
        // bubble is 35 high and uses 7.5 for the same reason.
        leftSoundImage->setFrame(Rect(58, bubble.origin.y + 5, kWaveSize, kWaveSize));
        setHeight(kVoiceHeight);
        return;
    }
    soundTimeLabel->setHidden(true);
    leftButtomView->setTitle("");
    // As on the other side, clears the tag of a voice message shown here earlier.
    leftButtomView->setTag(0);
    const std::string text = data.content.value_or("");
    const auto size = measureInCell(text, 14, {kTextBoxWidth, 99999});
    leftLabel->setText(text);
    // Text 100 wide runs from 60 to 160 inside a bubble from 50 to 168. The extra room on the left
    // is for the bubble's tail side.
    leftLabel->setFrame(Rect(60, leftLabel->frame().origin.y, size.width, size.height));
    leftButtomView->setBackgroundImage(
        platform::Image::named("balloon_l.png")->stretchable(20, 20));
    leftButtomView->setFrame(
        Rect(50, leftButtomView->frame().origin.y, size.width + 18, size.height + 8));
    setHeight(size.height + 40);
}

// Changes the height alone. The width must survive, since the next configure places the right-hand
// views by it.
void IntoTalkCell::setHeight(double height) {
    Rect f = frame();
    f.size.height = height;
    setFrame(f);
}
