// The live room's left bar: the analyst, chat, calls and wallet buttons, the pop container
// that slides in beside the bar with the analyst card, the chat panel or the calls list, and
// the call-robot panel of a robot room.
#include <algorithm>

#include "core/net/RequestManage.h"
#include "core/ui/RoomMoneyPacketDelegate.h"
#include "core/util/Utils.h"
#include "core/voice/RecordAndPlayViewController.h"
#include "platform/foundation/Files.h"
#include "platform/render/Color.h"
#include "platform/render/Image.h"
#include "platform/ui/Animation.h"
#include "platform/ui/Gestures.h"
#include "platform/ui/RichTextLabel.h"
#include "platform/ui/TableViewCell.h"
#include "room/GroupTalkView.h"
#include "room/LookLineNewViewController.h"
#include "room/RoomIdentity.h"
#include "room/TopAndBottomView.h"

using namespace platform;

namespace {

constexpr int kCallsTimeTag = 1452;
constexpr int kCallsTitleTag = 1531;
constexpr int kCallsContentTag = 1443;

std::string linesOfBreaks(const std::string& text) {
    const std::string_view br = "<br>";
    std::string out;
    size_t from = 0;
    for (size_t at = text.find(br); at != std::string::npos; at = text.find(br, from)) {
        out.append(text, from, at - from);
        out.push_back('\n');
        from = at + br.size();
    }
    out.append(text, from, std::string::npos);
    return out;
}

std::string callsMarkup(const Dictionary& row) {
    return LookLineNewViewController::returnStringWithTime(
        "", linesOfBreaks(row.objectForKey("Contents").description()));
}

}  // namespace

std::string LookLineNewViewController::returnStringWithTime(const std::string& time,
                                                            const std::string& content) {
    if (time.empty()) return "<font color='#ffffff'>" + content + "</font>";
    return "<font color='#ffffff'><span> <font color='#ff0000'>" + time +
           "&nbsp;&nbsp;</span></font>" + content + "</font>";
}

std::shared_ptr<Button> LookLineNewViewController::leftBarButton(int tag) const {
    if (!leftBarView) return nullptr;
    return std::dynamic_pointer_cast<Button>(leftBarView->viewWithTag(tag));
}

void LookLineNewViewController::initLeftBar() {
    LookLineNewViewController* self = this;
    const double pitch = (context_.S - 80) / 4;
    leftBarView = std::make_shared<View>(Rect{0, 20, context_.u, context_.S - 80});
    leftBarView->setBackgroundColor(Color::rgb(20, 26, 32));
    view()->addSubview(leftBarView);
    static const char* const kFaces[4][2] = {{"", "ic_click_headimg_bg"},
                                             {"duihua_nor", "duihua_press"},
                                             {"handan_nor", "handan_press"},
                                             {"qianbao_nor", "qianbao_press"}};
    static const char* const kNames[4] = {"分析师", "聊天", "喊单", "钱包"};
    for (int i = 0; i < 4; ++i) {
        auto button = std::make_shared<Button>(Rect{0, i * pitch, context_.u, context_.u});
        button->setTag(kAnalystButtonTag + i);
        button->setBackgroundColor(Color::clear());
        button->setAccessibilityLabel(kNames[i]);
        if (i == 0) {
            button->setImage(kFaces[0][1], ControlStateSelected);
            button->setClipsToBounds(true);
        } else {
            button->setImage(kFaces[i][0]);
            button->setImage(kFaces[i][1], ControlStateHighlighted);
            button->setImage(kFaces[i][1], ControlStateSelected);
        }
        button->addAction(
            ControlEventTouchUpInside,
            [self](Control& c) { self->actionLeftBar(static_cast<Button&>(c)); }, this);
        if (i == 1 || i == 2) {
            auto dot = std::make_shared<ImageView>(Rect{context_.u - 20, 0, 10, 10});
            dot->setBackgroundColor(Color::rgb(252, 13, 27));
            dot->setCornerRadius(5);
            dot->setHidden(true);
            button->addSubview(dot);
            (i == 1 ? msgNew : forecastNew) = dot;
        }
        leftBarView->addSubview(button);
    }
    chatButton = leftBarButton(kChatButtonTag);
    refreshAnalyst();

    if (context_.row->intForKey("IsShoutBill") != 0) {
        gifImageView = std::make_shared<ImageView>(Rect{0, 0, context_.u, context_.u});
        gifImageView->setImage(Image::named("flash_normal@2x.gif"));
        gifImageView->setContentMode(ContentMode::ScaleAspectFit);
        gifImageView->setBackgroundColor(Color::rgb(20, 26, 32));
        gifImageView->setUserInteractionEnabled(true);
        gifImageView->setAccessibilityLabel("喊单机器人");
        gifImageView->addGestureRecognizer(
            std::make_shared<TapGesture>([self](GestureRecognizer&) { self->popDetail(); }));
        leftBarView->addSubview(gifImageView);
        callPieceView = CallRobotPanels::makeHistory({-(context_.L - context_.u), 20, context_.L - context_.u, context_.S - 20});
        if (callPieceView) {
            callPieceView->setRobotId(std::to_string(context_.row->intForKey("RobotId")));
            callPieceView->setDelegate(this);
            callPieceView->setRoomId(context_.roomId);
            callPieceView->setWorkingMode(context_.row->intForKey("WorkingMode"));
            // Working mode 2 is the one in which the robot's history is shown.
            callPieceView->setIsShowHistory(context_.row->intForKey("WorkingMode") == 2);
        }
    }
}

void LookLineNewViewController::refreshAnalyst() {
    if (auto head = leftBarButton(kAnalystButtonTag))
        head->setImageWithURL(context_.row->stringForKey("AnalystHeadImg"), ControlStateNormal,
                              Image::named("touxiang.png"));
    if (!bigHeadImage) return;
    if (auto picture =
            std::dynamic_pointer_cast<Button>(bigHeadImage->viewWithTag(kCardPictureTag))) {
        const std::string url = context_.row->stringForKey("AnalystOrgHeadImg");
        if (url.empty())
            picture->setBackgroundImage(ImagePtr());
        else
            picture->setBackgroundImageWithURL(url);
    }
    if (auto name = std::dynamic_pointer_cast<Label>(bigHeadImage->viewWithTag(kCardNameTag)))
        name->setText(context_.row->stringForKey("AnalystNickName"));
}

void LookLineNewViewController::initLeftBarPopView() {
    LookLineNewViewController* self = this;
    const double side = (context_.S - 80) * 2 / 3;
    const double wide = (context_.L - context_.u) * 2 / 3;
    popbgView = std::make_shared<View>(Rect{-side, 20, side, side});
    view()->addSubview(popbgView);

    topBgImg = std::make_shared<ImageView>(Rect{});
    topBgImg->setImage(Image::named("Shoutsingle_on_bg_01")->stretchable({20, 20, 20, 20}));
    topBgImg->setBackgroundColor(Color::clear());
    bottomBgImg = std::make_shared<ImageView>(Rect{});
    bottomBgImg->setImage(Image::named("Shoutsingle_down_bg_02")->stretchable({20, 20, 20, 20}));
    bottomBgImg->setBackgroundColor(Color::clear());
    popbgView->addSubview(topBgImg);
    popbgView->addSubview(bottomBgImg);

    // The analyst card: his large picture with his name on a dark strip.
    bigHeadImage = std::make_shared<View>(Rect{15, 4, side - 20, side - 10});
    bigHeadImage->setBackgroundColor(Color::clear());
    bigHeadImage->setCornerRadius(7);
    bigHeadImage->setClipsToBounds(true);
    const Size card = bigHeadImage->frame().size;
    auto picture = std::make_shared<Button>(Rect{0, 0, card.width, card.height});
    picture->setTag(kCardPictureTag);
    picture->setCornerRadius(7);
    picture->setBorderWidth(1);
    picture->setClipsToBounds(true);
    picture->setBackgroundColor(Color::clear());
    picture->setUserInteractionEnabled(false);
    bigHeadImage->addSubview(picture);
    auto strip = std::make_shared<View>(Rect{0, card.height - 40, card.width, 40});
    strip->setBackgroundColor(Color::black());
    strip->setAlpha(0.5);
    bigHeadImage->addSubview(strip);
    const double followWidth = MendView ? MendView->likeButton->frame().width() : 0;
    auto name =
        std::make_shared<Label>(Rect{5, card.height - 40, card.width - followWidth - 5, 40});
    name->setTag(kCardNameTag);
    name->setTextColor(Color::white());
    name->setFont(Font::system(12));
    name->setAdjustsFontSizeToFitWidth(true);
    bigHeadImage->addSubview(name);
    popbgView->addSubview(bigHeadImage);
    refreshAnalyst();

    const Rect list{25, 10, wide - 35, context_.S - 40};
    foreCastTable = std::make_shared<TableView>(list);
    foreCastTable->setHidden(true);
    foreCastTable->setBackgroundColor(Color::clear());
    foreCastTable->separatorStyle = TableViewCellSeparatorStyle::None;
    auto me = std::dynamic_pointer_cast<LookLineNewViewController>(shared_from_this());
    foreCastTable->setDataSource(std::static_pointer_cast<TableViewDataSource>(me));
    foreCastTable->setDelegate(std::static_pointer_cast<TableViewDelegate>(me));
    popbgView->addSubview(foreCastTable);

    noForeCast = std::make_shared<Label>(list);
    noForeCast->setHidden(true);
    noForeCast->setBackgroundColor(Color::clear());
    noForeCast->setTextColor(Color::white());
    noForeCast->setFont(Font::boldSystem(20));
    noForeCast->setTextAlignment(TextAlignment::Center);
    noForeCast->setText("还没有喊单哦~");
    popbgView->addSubview(noForeCast);

    groupTalkTable = GroupTalkView::initWithFrame(list);
    groupTalkTable->setHidden(true);
    groupTalkTable->setBackgroundColor(Color::clear());
    groupTalkTable->bottomView = popbgView;
    groupTalkTable->sendButtonAction = [self] { self->groupTalkSend(); };
    groupTalkTable->beginRecordAction = [self] { self->deleteVoice(); };
    groupTalkTable->sendRecordAction = [self] {
        if (!RoomIdentity::isLoggedIn()) {
            // The live audio stays off until the login page closes and the room enters again.
            self->presentLogin();
            return;
        }
        auto voice = RecordAndPlayViewController::sharedInstance();
        auto amr = Files::readFile(voice->outPutFilePath());
        if (amr) self->sendVoice(amr.value(), voice->recordTime());
        self->openVoice();
    };
    groupTalkTable->cancelAction = [self] { self->openVoice(); };
    groupTalkTable->playVioce = [self] { self->deleteVoice(); };
    groupTalkTable->stopVoice = [self] { self->openVoice(); };
    groupTalkTable->sendPictureAction = [self](const std::string& thumb, const std::string& full,
                                               int index) {
        self->sendPictureImgUrl(thumb, full, index);
    };
    popbgView->addSubview(groupTalkTable);
    layoutPop(0, true);
    if (callPieceView) view()->addSubview(callPieceView);
}

// Sizes the container (keeping its x) and puts the seam of its background pieces at the
// height of button `index`'s centre.
void LookLineNewViewController::layoutPop(int index, bool square) {
    Rect frame = popbgView->frame();
    frame.size =
        square ? Size{(context_.S - 80) * 2 / 3, (context_.S - 80) * 2 / 3} : Size{(context_.L - context_.u) * 2 / 3, context_.S - 20};
    popbgView->setFrame(frame);
    const double seam = context_.u / 2 + index * (context_.S - 80) / 4;
    topBgImg->setFrame({0, 0, frame.width(), seam});
    bottomBgImg->setFrame({0, seam, frame.width(), frame.height() - seam});
}

void LookLineNewViewController::actionLeftBar(Button& sender) {
    if (sender.tag() == kWalletButtonTag) {
        if (view()->viewWithTag(kWalletPanelTag)) return;
        if (!RoomIdentity::isLoggedIn()) {
            presentLogin();
            return;
        }
        if (auto wallet = RoomMoneyPacketMaker::make(
                {context_.u, 20, context_.L - context_.u, context_.S - 20},
                std::dynamic_pointer_cast<RoomMoneyPacketDelegate>(shared_from_this()))) {
            wallet->setTag(kWalletPanelTag);
            view()->addSubview(wallet);
        }
        return;
    }
    sender.setSelected(!sender.isSelected());
    leftBarSelectTag = sender.tag() - kAnalystButtonTag;
    if (sender.isSelected()) {
        const bool analyst = sender.tag() == kAnalystButtonTag;
        const bool calls = sender.tag() == kCallsButtonTag;
        const bool chat = sender.tag() == kChatButtonTag;
        bigHeadImage->setHidden(!analyst);
        groupTalkTable->setHidden(!chat);
        noForeCast->setHidden(true);
        foreCastTable->setHidden(!calls);
        if (calls) {
            forecastNew->setHidden(true);
            sentRequestForeCast(anayId);
        }
        if (chat) msgNew->setHidden(true);
        layoutPop(leftBarSelectTag, analyst);
    }
    const bool selected = sender.isSelected();
    showPopView(selected);
    for (int tag = kAnalystButtonTag; tag <= kCallsButtonTag; ++tag)
        if (tag != sender.tag())
            if (auto other = leftBarButton(tag)) other->setSelected(false);
}

void LookLineNewViewController::showPopView(bool show) {
    auto pop = popbgView;
    if (show) {
        isShowPop = true;
        const double x = context_.u;
        Animation::animate(0.25, [pop, x] {
            Rect f = pop->frame();
            f.origin = {x, 20};
            pop->setFrame(f);
        });
        if (hiddenButton && !hiddenButton->isSelected()) hindenbtn(*hiddenButton);
    } else {
        isShowPop = false;
        Animation::animate(0.25, [pop] {
            Rect f = pop->frame();
            f.origin.x = -f.width();
            pop->setFrame(f);
        });
        setNoSele();
        groupTalkTable->messageTextField->resignFirstResponder();
    }
}

void LookLineNewViewController::setNoSele() {
    for (int tag = kAnalystButtonTag; tag <= kCallsButtonTag; ++tag)
        if (auto button = leftBarButton(tag)) button->setSelected(false);
}

void LookLineNewViewController::sentRequestForeCast(const std::string& analystId) {
    auto params = Dictionary::make(
        {{"PageIndex", Value("1")}, {"OwnerId", Value(analystId)}, {"OrganId", Value(0)}});
    std::weak_ptr<LookLineNewViewController> weak =
        std::static_pointer_cast<LookLineNewViewController>(shared_from_this());
    RequestManage::requestWithParams(
        params, RequestManage::endpointURL(), "190360",
        [weak](const Value& reply) {
            auto self = weak.lock();
            if (!self || !reply.isDict()) return;
            const Value& data = reply.objectForKey("Data");
            if (!data.isList()) return;
            self->foreCastData = data.asList()->mutableCopy();
            self->foreCastTable->reloadData();
        },
        [](const Status&) {});
}

// --- The calls list ---

int LookLineNewViewController::numberOfRowsInSection(TableView&, int) {
    const int count = int(foreCastData->count());
    noForeCast->setHidden(!(count == 0 && groupTalkTable->isHidden() && bigHeadImage->isHidden()));
    return count;
}

double LookLineNewViewController::heightForRowAtIndexPath(TableView& table, const IndexPath& ip) {
    RichTextLabel measure(Rect{0, 0, table.frame().width() - 100, 500});
    measure.setMarkup(callsMarkup(*foreCastData->objectAtIndex(size_t(ip.row)).asDict()));
    return measure.optimumSize().height + 20;
}

std::shared_ptr<TableViewCell> LookLineNewViewController::cellForRowAtIndexPath(
    TableView& table, const IndexPath& ip) {
    const double width = table.frame().width() - 100;
    auto cell = table.dequeueReusableCell("IntoTalkCell");
    if (!cell) {
        cell = std::make_shared<TableViewCell>(TableViewCellStyle::Value2, "IntoTalkCell");
        cell->setBackgroundColor(Color::clear());
        cell->selectionStyle = TableViewCellSelectionStyle::None;
        auto time = std::make_shared<Label>(Rect{10, 10, 80, 20});
        time->setTag(kCallsTimeTag);
        time->setTextColor(Color::lightGray());
        time->setFont(Font::system(12));
        auto title = std::make_shared<Label>(Rect{80, 10, width, 20});
        title->setTag(kCallsTitleTag);
        title->setTextColor(Color::white());
        title->setFont(Font::system(15));
        auto content = std::make_shared<RichTextLabel>(Rect{80, 30, width, 500});
        content->setTag(kCallsContentTag);
        cell->contentView().addSubview(time);
        cell->contentView().addSubview(title);
        cell->contentView().addSubview(content);
    }
    const Dict row = foreCastData->objectAtIndex(size_t(ip.row)).asDict();
    if (!row) return cell;
    auto& content = cell->contentView();
    if (auto time = std::dynamic_pointer_cast<Label>(content.viewWithTag(kCallsTimeTag)))
        time->setText(Utils::calcCreateTime(row->objectForKey("AddTime").description()));
    if (auto title = std::dynamic_pointer_cast<Label>(content.viewWithTag(kCallsTitleTag)))
        title->setText(row->objectForKey("Title").description());
    if (auto text =
            std::dynamic_pointer_cast<RichTextLabel>(content.viewWithTag(kCallsContentTag))) {
        // The text starts under the title: the label takes the height its lines need.
        text->setFrame({80, 30, width, 500});
        text->setMarkup(callsMarkup(*row));
        text->setFrame({80, 30, width, text->optimumSize().height});
    }
    return cell;
}

// --- The call-robot panel ---

void LookLineNewViewController::popDetail() {
    if (!callPieceView) return;
    auto panel = callPieceView;
    double x = context_.u;
    if (isShowShout) {
        x = -(context_.L - context_.u);
    } else {
        panel->setRobotId(std::to_string(context_.row->intForKey("RobotId")));
        panel->selectIndex(1);
        panel->reloadDataList();
    }
    Animation::animate(0.3, [panel, x] {
        Rect f = panel->frame();
        f.origin.x = x;
        panel->setFrame(f);
    });
    isShowShout = !isShowShout;
}
