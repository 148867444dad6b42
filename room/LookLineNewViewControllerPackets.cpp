// The live room's red packet: the button that counts down to the packet's opening, the
// snatch, the card with the service's answer that drops into the middle of the room, the
// opened card with the amount and the ranking. The packet comes from request 32239 when the
// room is built and from the "RecvRedPacket" push; its password goes back to the service
// with the snatch and nowhere else (never shown, stored elsewhere or logged).
#include <chrono>
#include <cstdio>
#include <functional>

#include "core/net/RequestManage.h"
#include "core/ui/WDAlert.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/render/AttributedText.h"
#include "platform/render/Color.h"
#include "platform/render/Image.h"
#include "platform/ui/Animation.h"
#include "room/LookLineNewViewController.h"
#include "room/PacketPriceList.h"
#include "room/RoomIdentity.h"

using namespace platform;

namespace {

// A packet reaches the room by request or by push; both store it in dicPacket, set diffSeconds and
// call showPacket, which reveals the button and starts the countdown. A tap sends the snatch,
// whose result is kept in codePacket and packetPrice for the cards that follow: clickPacketAction
// shows the answer, chaiAction the amount and listAction the ranking. The answer and amount cards
// share one tag, by which they are found and closed. initRedPacket must come first, since without
// the button an arriving packet is stored at most and not shown.
std::string packetTwoDigits(int value, bool padded) {
    char text[16];
    // The caller decides on the padding, which puts a literal zero in front: 5 with padding gives
    // \"05\" and 12 without it \"12\".
    std::snprintf(text, sizeof text, padded ? "0%d" : "%d", value);
    return text;
}

std::shared_ptr<Label> packetCardLabel(const Rect& frame, const std::string& text, const Font& font,
                                       const Color& color) {
    auto label = std::make_shared<Label>(frame);
    label->setText(text);
    label->setFont(font);
    label->setTextColor(color);
    label->setTextAlignment(TextAlignment::Center);
    // The clear background lets the card's picture show through behind the text.
    label->setBackgroundColor(Color::clear());
    return label;
}

// The close button of the cards and the ranking.
std::shared_ptr<Button> packetCloseButton(double cardWidth) {
    auto close = std::make_shared<Button>(Rect{cardWidth - 44, 0, 44, 44});
    close->setImage("guanbi_nor");
    close->setImage("guanbi_press", ControlStateSelected);
    return close;
}

// The round picture of a card: 80 x 80, centred, 20 from the top.
std::shared_ptr<ImageView> packetCardHead(double cardWidth, const std::string& address) {
    auto head = std::make_shared<ImageView>(Rect{(cardWidth - 80) / 2, 20, 80, 80});
    head->setImageWithURL(address, Image::named("touxiang.png"));
    // Half of the 80 point side as radius, together with the clipping, makes the picture a circle.
    head->setCornerRadius(40);
    head->setClipsToBounds(true);
    head->setBorderWidth(2);
    head->setBorderColor(Color::rgb(236, 175, 169));
    return head;
}

// A card with its frame picture and the inner one, the close button, the round head and
// the analyst's name under it; `below` gets the bottom edge of the name.
std::shared_ptr<ImageView> packetCard(const char* outer, const char* inner,
                                      const std::string& headAddress, const std::string& name,
                                      const Color& nameColor, std::function<void()> close,
                                      const void* owner, double& below) {
    // The frame picture sets the size of the card. The origin is provisional, as dropPacketCard
    // places the card later.
    const Size size = Image::named(outer)->size();
    const double w = size.width;
    auto card = std::make_shared<ImageView>(Rect{0, 0, w, size.height});
    card->setImage(outer);
    card->setUserInteractionEnabled(true);
    // clickPacketAction looks for this tag to avoid a second card, and closePacket to find the one
    // to remove.
    card->setTag(LookLineNewViewController::kPacketCardTag);

    auto back = std::make_shared<ImageView>(Rect{{0, 0}, Image::named(inner)->size()});
    back->setImage(inner);
    card->addSubview(back);
    auto closeButton = packetCloseButton(w);
    closeButton->addAction(
        ControlEventTouchUpInside, [close = std::move(close)](Control&) { close(); }, owner);
    card->addSubview(closeButton);
    auto head = packetCardHead(w, headAddress);
    card->addSubview(head);
    auto nameLabel =
        packetCardLabel({0, head->frame().maxY() + 5, w, 30}, name, Font::system(20), nameColor);
    card->addSubview(nameLabel);
    // With the head at 20, 80 high, a gap of 5 and a name 30 high, this comes to 135. Callers
    // stack their own labels from here.
    below = nameLabel->frame().maxY();
    return card;
}

// Adds a card above the top edge and drops it into the middle of the room.
void dropPacketCard(View& room, const std::shared_ptr<View>& card, double L, double S) {
    const Size size = card->frame().size;
    // The card starts exactly its own height above the edge, so nothing of it shows before the
    // slide. A card 300 high in a room 320 high moves from y = -300 to y = 10.
    card->setFrame({(L - size.width) / 2, -size.height, size.width, size.height});
    room.addSubview(card);
    Animation::animate(0.25, [card, L, S, size] {
        card->setFrame({(L - size.width) / 2, (S - size.height) / 2, size.width, size.height});
    });
}

}  // namespace

void LookLineNewViewController::initRedPacket() {
    const Size size = Image::named("hongbao")->size();
    packetBtn = std::make_shared<Button>(Rect{context_.u + 20, 40, size.width, size.height});
    packetBtn->setImage("hongbao");
    packetBtn->setImage("hongbao", ControlStateSelected);
    packetBtn->setBackgroundColor(Color::rgb(255, 0, 0));
    LookLineNewViewController* self = this;
    packetBtn->addAction(
        ControlEventTouchUpInside, [self](Control&) { self->getSnatchPacket(); }, this);
    auto caption = std::make_shared<Label>(Rect{0, 18, size.width, 15});
    caption->setText("红包倒计时");
    caption->setFont(Font::system(10));
    caption->setTextAlignment(TextAlignment::Center);
    caption->setTextColor(Color::white());
    packetBtn->addSubview(caption);
    sencondLabel = std::make_shared<Label>(Rect{0, 33, size.width, 20});
    sencondLabel->setFont(Font::system(11));
    sencondLabel->setTextAlignment(TextAlignment::Center);
    sencondLabel->setTextColor(Color::rgb(255, 255, 0));
    packetBtn->addSubview(sencondLabel);
    // The button stays hidden until showPacket has a packet to count down.
    packetBtn->setHidden(true);
    view()->addSubview(packetBtn);
}

void LookLineNewViewController::requestRedPacket() {
    auto params = Dictionary::make({{"roomId", Value(context_.roomId)}});
    std::weak_ptr<LookLineNewViewController> weak =
        std::static_pointer_cast<LookLineNewViewController>(shared_from_this());
    RequestManage::requestWithParams(
        params, RequestManage::endpointURL(), "32239",
        [weak](const Value& reply) {
            // The reply can arrive after the room has closed, or while there is no button to show
            // the packet on; both end here.
            auto self = weak.lock();
            if (!self || !self->packetBtn) return;
            // Success is code 1 for this request. Any other code means there is no packet to
            // offer, so the button is hidden.
            if (reply["Code"].intValue() != 1) {
                self->packetBtn->setHidden(true);
                return;
            }
            const Value& first = reply["Data"].listValue()->firstObject();
            // A first entry that is not an object leaves the packet, the count and the button as
            // they were.
            if (!first.isDict()) return;
            // The whole entry is kept, because the snatch later needs its id and password and the
            // ranking its id.
            self->dicPacket = first.asDict();
            self->diffSeconds = self->dicPacket->intForKey("diffSeconds");
            self->showPacket();
        },
        [](const Status&) {});
}

void LookLineNewViewController::showPacket() {
    if (!packetBtn) return;
    packetBtn->setHidden(false);
    // A packet can arrive while another is counting. Without stopping the old timer both would
    // call timerAction, and the count would fall by two each second.
    if (packetTimer) packetTimer->invalidate();
    // The first tick comes a second later, so the label is filled now.
    sencondLabel->setText(sencondToString(diffSeconds));
    std::weak_ptr<LookLineNewViewController> weak =
        std::static_pointer_cast<LookLineNewViewController>(shared_from_this());
    // The repeating timer does not keep the room alive; once the room is gone, the next tick stops
    // the timer.
    packetTimer = Timer::scheduledTimer(std::chrono::seconds(1), true, [weak](Timer& timer) {
        if (auto self = weak.lock())
            self->timerAction();
        else
            timer.invalidate();
    });
}

// Time is counted in ticks from the service's number, not read from a clock. Starting at 2, the
// first tick shows 00:00:01 and the second shows 00:00:00 and ends the timer. The button stays
// visible, as the snatch is made with it.
void LookLineNewViewController::timerAction() {
    diffSeconds -= 1;
    if (diffSeconds > 0) {
        sencondLabel->setText(sencondToString(diffSeconds));
        return;
    }
    // A count that was zero or negative at the start is brought back to 0 on its first tick.
    diffSeconds = 0;
    sencondLabel->setText("00:00:00");
    if (packetTimer) packetTimer->invalidate();
    packetTimer.reset();
}

std::string LookLineNewViewController::sencondToString(int seconds) {
    // A packet already open (a negative count from the service) reads as zero.
    const int s = seconds < 0 ? 0 : seconds;
    // Each part is padded when it is below ten, tested on the undivided seconds. For 3725 the
    // hours are 1 (3725 < 36000), the minutes 125 / 60 = 2 (125 < 600) and the seconds 5, giving
    // 01:02:05; 36000 gives 10:00:00.
    return packetTwoDigits(s / 3600, s < 36000) + ":" +
           packetTwoDigits(s % 3600 / 60, s % 3600 < 600) + ":" +
           packetTwoDigits(s % 60, s % 60 < 10);
}

// The countdown is not checked here, so a tap before the end is sent as well; the service answers
// it with -1, which becomes a card saying so.
void LookLineNewViewController::getSnatchPacket() {
    if (!RoomIdentity::isLoggedIn()) {
        presentLogin();
        return;
    }
    WDAlert::shareAlert()->showLodingWithTitle("抢红包中...", view(), 10.0);
    auto& settings = UserDefaults::standardUserDefaults();
    // With no packet stored, an empty dictionary stands in, so the lookups below need no check of
    // their own.
    const Dict packet = dicPacket ? dicPacket : Dictionary::make();
    auto params = Dictionary::make();
    params->setObject(Value(context_.roomId), "roomId");
    params->setObject(context_.row->objectForKey("Title"), "roomName");
    params->setObject(settings.objectForKey("UserId"), "userId");
    params->setObject(settings.objectForKey("NickName"), "userName");
    params->setObject(packet->objectForKey("id"), "sendId");
    params->setObject(packet->objectForKey("password"), "password");
    std::weak_ptr<LookLineNewViewController> weak =
        std::static_pointer_cast<LookLineNewViewController>(shared_from_this());
    RequestManage::requestWithParams(
        params, RequestManage::endpointURL(), "32240",
        [weak](const Value& reply) {
            auto self = weak.lock();
            if (!self) return;
            // The code is kept in the controller because clickPacketAction takes no argument and
            // chooses the card's content by it.
            self->codePacket = reply["Code"].intValue();
            if (self->codePacket == 1) {
                char amount[64];
                // The amount is fixed to two decimals now, 1.5 becoming \"1.50\", because
                // chaiAction shows it later without another request.
                std::snprintf(amount, sizeof amount, "%0.2f",
                              reply["Data"].listValue()->firstObject().doubleValue());
                self->packetPrice = amount;
            } else if (self->codePacket == -4) {
                // This answer shows no card.
                return;
            }
            self->clickPacketAction();
        },
        [weak](const Status&) {
            if (auto self = weak.lock()) WDAlert::showAlertWithMessage("请求失败", 2, self->view());
        });
}

void LookLineNewViewController::clickPacketAction() {
    // A card already on screen stays, and a second answer adds none on top of it.
    if (view()->viewWithTag(kPacketCardTag)) return;
    LookLineNewViewController* self = this;
    double below = 0;
    auto card = packetCard(
        "hongbaobeijing1", "hongbaobeijing", context_.row->stringForKey("RoomIco"),
        context_.row->stringForKey("AnalystNickName"), Color::white(), [self] { self->closePacket(); },
        this, below);
    const double w = card->frame().width();
    const double h = card->frame().height();
    const Color pale = Color::rgb(231, 218, 218);
    // The amount is not shown yet; this card offers the button that leads to it. A code that
    // matches neither branch leaves just the picture, the name and the close button.
    if (codePacket == 1) {
        auto sent = packetCardLabel({0, below, w, 20}, "给大家发了一个红包", Font::system(14),
                                    Color::rgb(171, 114, 109));
        auto wish = packetCardLabel({0, sent->frame().maxY(), w, 30}, "恭喜发财 大吉大利",
                                    Font::system(20), pale);
        const Size buttonSize = Image::named("jingebeijingbtn")->size();
        auto open =
            std::make_shared<Button>(Rect{(w - buttonSize.width) / 2, wish->frame().maxY() + 5,
                                          buttonSize.width, buttonSize.height});
        open->setBackgroundImage("jingebeijingbtn");
        open->setTitle("拆红包");
        open->titleLabel().setFont(Font::system(14));
        open->setTitleColor(Color::white());
        open->addAction(
            ControlEventTouchUpInside, [self](Control&) { self->chaiAction(); }, this);
        card->addSubview(sent);
        card->addSubview(wish);
        card->addSubview(open);
    } else if (codePacket == -1 || codePacket == -2 || codePacket == -3) {
        const char* text = codePacket == -1   ? "未到开始时间"
                           : codePacket == -2 ? "您已经抢过红包了"
                                              : "手慢了，红包派完了";
        card->addSubview(packetCardLabel({0, below + 20, w, 30}, text, Font::system(18), pale));
        // The link to the ranking is given for -2 and -3, but not for a packet whose start time
        // has not come.
        if (codePacket != -1) {
            auto others = std::make_shared<Button>(Rect{0, h - 50, w, 30});
            others->setTitle("看看大家的手气");
            others->titleLabel().setFont(Font::system(14));
            others->setTitleColor(Color::rgb(233, 137, 24));
            others->addAction(
                ControlEventTouchUpInside, [self](Control&) { self->listAction(); }, this);
            card->addSubview(others);
        }
    }
    dropPacketCard(*view(), card, context_.L, context_.S);
}

// Opening is purely a matter of display: the snatch has already brought the amount, so no request
// is made here.
void LookLineNewViewController::chaiAction() {
    LookLineNewViewController* self = this;
    double below = 0;
    auto card = packetCard(
        "hongbaobeijing2", "hongbaobeijing3", context_.row->stringForKey("AnalystHeadImg"),
        context_.row->stringForKey("AnalystNickName"), Color::rgb(51, 51, 51),
        [self] { self->closePacket(); }, this, below);
    const double w = card->frame().width();
    card->addSubview(packetCardLabel({0, below + 10, w, 30}, "恭喜发财 大吉大利", Font::system(20),
                                     Color::rgb(153, 153, 153)));
    auto amount = std::make_shared<Label>(Rect{0, below + 50, w, 30});
    amount->setTextAlignment(TextAlignment::Center);
    AttributedText text(packetPrice + "元", Font::boldSystem(25), Color::rgb(191, 0, 8));
    // The unit is the last character and gets a smaller font and a darker colour than the number.
    // For \"12.50元\" the length is 6, so the range starts at 5.
    const size_t last = text.length() - 1;  // "元" is one unit
    text.setFont(TextRange{last, 1}, Font::system(12));
    text.setColor(TextRange{last, 1}, Color::rgb(51, 51, 51));
    amount->setAttributedText(text);
    card->addSubview(amount);

    // The old card goes before the new one is added. Both carry the same tag, so with the two in
    // the view the lookup could find the wrong one.
    closePacket();
    dropPacketCard(*view(), card, context_.L, context_.S);
}

void LookLineNewViewController::listAction() {
    closePacket();
    // One ranking at a time: an older one goes before the new one drops in.
    for (const auto& shown : std::vector(view()->subviews()))
        if (std::dynamic_pointer_cast<PacketPriceList>(shown)) shown->removeFromSuperview();
    const Size size = Image::named("hongbaobeijing2")->size();
    // The ranking has the size of the opened card, as both take it from the same picture.
    auto list = PacketPriceList::initWithFrame({0, 0, size.width, size.height});
    // The ranking drops in empty and is filled when the reply arrives.
    dropPacketCard(*view(), list, context_.L, context_.S);

    const Dict packet = dicPacket ? dicPacket : Dictionary::make();
    auto params = Dictionary::make();
    params->setObject(packet->objectForKey("id"), "sendId");
    // The reply belongs to this one list, not to the room: if the list has been closed or replaced
    // by then, its rows are dropped.
    std::weak_ptr<PacketPriceList> weak = list;
    RequestManage::requestWithParams(
        params, RequestManage::endpointURL(), "132246",
        [weak](const Value& reply) {
            auto shown = weak.lock();
            if (!shown || !reply["Data"].isList()) return;
            shown->setDatalist(reply["Data"].asList());
        },
        [](const Status&) {});
}

// Besides the close buttons, both follow-up steps call this, so it has to accept that no card is
// there; in that case the loading notice is left alone too.
void LookLineNewViewController::closePacket() {
    auto card = std::dynamic_pointer_cast<ImageView>(view()->viewWithTag(kPacketCardTag));
    if (!card) return;
    card->removeFromSuperview();
    WDAlert::shareAlert()->hiddenHUD();
}

void LookLineNewViewController::recvRedPacket(const Notification& n) {
    if (!n.object.isDict()) return;
    // The pushed packet replaces the stored one, so the next snatch and ranking use its id, and
    // the countdown starts again from its own number.
    dicPacket = n.object.asDict();
    diffSeconds = dicPacket->intForKey("diffSeconds");
    showPacket();
}
