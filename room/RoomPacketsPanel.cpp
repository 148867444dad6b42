/*
 * Takes a red packet from its countdown through the snatch to the card of the result, and opens
 * the screens on which gifts are given. A packet comes by reply or by push; both ways store it
 * with its seconds left and go on to showPacket, which starts the timer. The snatch reply leaves
 * its code and amount in members, and clickPacketAction and chaiAction build their cards from
 * those. A card is not kept in a member but found again in the room's view by its tag, so an old
 * one has to go before the next is added. Replies and ticks that use the panel check alive_ first,
 * because they hold a bare pointer to it.
 */
#include "room/RoomPacketsPanel.h"

#include <chrono>
#include <cstdio>
#include <functional>

#include "core/net/RequestManage.h"
#include "core/ui/WDAlert.h"
#include "core/ui/XXNavigationController.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/render/AttributedText.h"
#include "platform/render/Color.h"
#include "platform/render/Image.h"
#include "platform/ui/Animation.h"
#include "platform/ui/ViewController.h"
#include "room/FindAnlystViewController.h"
#include "room/PacketPriceList.h"
#include "room/RoomAnalystList.h"
#include "room/RoomIdentity.h"
#include "room/RoomLeftBarPanel.h"

using namespace platform;

namespace {

// The caller decides on the padding: 7 with padded set gives "07", 42 without it gives "42". A
// padded 42 would come out as "042".
std::string packetTwoDigits(int value, bool padded) {
    char text[16];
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
    // Half of the 80 side, which turns the square into a circle; the clipping below is what cuts
    // the picture to it.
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
    // The outer picture sets the card's size, and callers read the width back from the card's
    // frame to lay out their own labels.
    const Size size = Image::named(outer)->size();
    const double w = size.width;
    auto card = std::make_shared<ImageView>(Rect{0, 0, w, size.height});
    card->setImage(outer);
    // The card is an image view that carries buttons, so it has to take touches.
    card->setUserInteractionEnabled(true);
    // clickPacketAction and closePacket find the card by this tag; without it cards would pile up
    // and could not be closed.
    card->setTag(RoomPacketsPanel::kPacketCardTag);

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
    // The head ends at 20 + 80 = 100, the name starts at 105 and is 30 tall, so callers go on from
    // 135 whatever the card's size.
    below = nameLabel->frame().maxY();
    return card;
}

// Adds a card above the top edge and drops it into the middle of the room.
void dropPacketCard(View& room, const std::shared_ptr<View>& card, double L, double S) {
    const Size size = card->frame().size;
    // The start frame is set before the animation so that the card has somewhere to fall from. A
    // 300 x 200 card in a 568 x 320 room starts at (134, -200), wholly above the edge, and ends at
    // (134, 60).
    card->setFrame({(L - size.width) / 2, -size.height, size.width, size.height});
    room.addSubview(card);
    Animation::animate(0.25, [card, L, S, size] {
        card->setFrame({(L - size.width) / 2, (S - size.height) / 2, size.width, size.height});
    });
}

// A room-row value as text ("" when missing).
std::string giftRowText(const Dictionary& row, const char* key) {
    const Value& v = row.objectForKey(key);
    // The description also turns a value that is not a string, such as a numeric id, into text.
    return v.isNil() ? std::string() : v.description();
}

}  // namespace

// Ends the repeating timer with the panel. alive_ expires as the members are destroyed, which
// turns away replies still on their way.
RoomPacketsPanel::~RoomPacketsPanel() {
    stop();
}

// --- The red packet ---

void RoomPacketsPanel::build(double y) {
    const Size size = Image::named("hongbao")->size();
    packetBtn_ = std::make_shared<Button>(Rect{room_.u + 20, y, size.width, size.height});
    packetBtn_->setImage("hongbao");
    packetBtn_->setImage("hongbao", ControlStateSelected);
    packetBtn_->setBackgroundColor(Color::rgb(255, 0, 0));
    RoomPacketsPanel* self = this;
    packetBtn_->addAction(
        ControlEventTouchUpInside, [self](Control&) { self->getSnatchPacket(); }, this);
    auto caption = std::make_shared<Label>(Rect{0, 18, size.width, 15});
    caption->setText("红包倒计时");
    caption->setFont(Font::system(10));
    caption->setTextAlignment(TextAlignment::Center);
    caption->setTextColor(Color::white());
    packetBtn_->addSubview(caption);
    // Left without text here; showPacket fills it before the countdown starts.
    sencondLabel_ = std::make_shared<Label>(Rect{0, 33, size.width, 20});
    sencondLabel_->setFont(Font::system(11));
    sencondLabel_->setTextAlignment(TextAlignment::Center);
    sencondLabel_->setTextColor(Color::rgb(255, 255, 0));
    packetBtn_->addSubview(sencondLabel_);
    // Stays hidden until showPacket has a packet to count down to.
    packetBtn_->setHidden(true);
    if (auto host = room_.view()) host->addSubview(packetBtn_);
}

// Code 1 with a dictionary as the first item starts the countdown, and another code hides the
// button. A failed request leaves the button and the stored packet as they were.
void RoomPacketsPanel::requestRedPacket() {
    auto params = Dictionary::make({{"roomId", Value(room_.roomId)}});
    std::weak_ptr<int> alive = alive_;
    RoomPacketsPanel* self = this;
    RequestManage::requestWithParams(
        params, RequestManage::endpointURL(), "32239",
        [alive, self](const Value& reply) {
            // The reply may find the panel gone, or the button not built yet.
            if (alive.expired() || !self->packetBtn_) return;
            if (reply["Code"].intValue() != 1) {
                self->packetBtn_->setHidden(true);
                return;
            }
            const Value& first = reply["Data"].listValue()->firstObject();
            if (!first.isDict()) return;
            // The whole dictionary is kept because the snatch needs its id and password later, and
            // the ranking its id.
            self->dicPacket_ = first.asDict();
            self->diffSeconds_ = self->dicPacket_->intForKey("diffSeconds");
            self->showPacket();
        },
        [](const Status&) {});
}

void RoomPacketsPanel::showPacket() {
    if (!packetBtn_) return;
    packetBtn_->setHidden(false);
    // A second packet may come while the first still counts. Without this both timers would take a
    // second off diffSeconds_ and the clock would run at double speed.
    if (packetTimer_) packetTimer_->invalidate();
    // The first tick is a second away, so the starting value is written at once.
    sencondLabel_->setText(sencondToString(diffSeconds_));
    std::weak_ptr<int> alive = alive_;
    RoomPacketsPanel* self = this;
    packetTimer_ =
        Timer::scheduledTimer(std::chrono::seconds(1), true, [alive, self](Timer& timer) {
            // The token is tested before self is used; once the panel is gone the timer ends
            // itself.
            if (!alive.expired())
                self->timerAction();
            else
                timer.invalidate();
        });
}

// From 2 the first tick shows "00:00:01", the second shows zeros and stops the timer. A start at
// zero or below ends on the first tick. The button stays visible, since the packet can be snatched
// from then on.
void RoomPacketsPanel::timerAction() {
    diffSeconds_ -= 1;
    if (diffSeconds_ > 0) {
        sencondLabel_->setText(sencondToString(diffSeconds_));
        return;
    }
    diffSeconds_ = 0;
    sencondLabel_->setText("00:00:00");
    stop();
}

// May be called repeatedly or with no timer running. The reset makes timer() null, and showPacket
// can start a new countdown afterwards.
void RoomPacketsPanel::stop() {
    if (packetTimer_) packetTimer_->invalidate();
    packetTimer_.reset();
}

std::string RoomPacketsPanel::sencondToString(int seconds) {
    // A packet already open (a negative count from the service) reads as zero.
    const int s = seconds < 0 ? 0 : seconds;
    // Each flag tells whether its part has one digit: hours below 36000 seconds, minutes when the
    // rest of the hour is below 600. 3725 gives 1 hour, 125 / 60 = 2 minutes and 5 seconds,
    // "01:02:05"; 360000 gives "100:00:00".
    return packetTwoDigits(s / 3600, s < 36000) + ":" +
           packetTwoDigits(s % 3600 / 60, s % 3600 < 600) + ":" +
           packetTwoDigits(s % 60, s % 60 < 10);
}

// The countdown is not checked here: a tap before the opening is sent too, and the service answers
// it with -1.
void RoomPacketsPanel::getSnatchPacket() {
    if (!RoomIdentity::isLoggedIn()) {
        room_.askForLogin();
        return;
    }
    WDAlert::shareAlert()->showLodingWithTitle("抢红包中...", room_.view(), 10.0);
    auto& settings = UserDefaults::standardUserDefaults();
    // Without a packet an empty dictionary stands in, so the lookups below need no null check.
    const Dict packet = dicPacket_ ? dicPacket_ : Dictionary::make();
    auto params = Dictionary::make();
    params->setObject(Value(room_.roomId), "roomId");
    params->setObject(room_.row->objectForKey("Title"), "roomName");
    params->setObject(settings.objectForKey("UserId"), "userId");
    params->setObject(settings.objectForKey("NickName"), "userName");
    params->setObject(packet->objectForKey("id"), "sendId");
    params->setObject(packet->objectForKey("password"), "password");
    std::weak_ptr<int> alive = alive_;
    RoomPacketsPanel* self = this;
    RequestManage::requestWithParams(
        params, RequestManage::endpointURL(), "32240",
        [alive, self](const Value& reply) {
            if (alive.expired()) return;
            // Kept in a member because clickPacketAction chooses the card's contents by it.
            self->codePacket_ = reply["Code"].intValue();
            if (self->codePacket_ == 1) {
                char amount[64];
                // Fixed to two decimals for chaiAction, so 2.5 is shown as "2.50".
                std::snprintf(amount, sizeof amount, "%0.2f",
                              reply["Data"].listValue()->firstObject().doubleValue());
                self->packetPrice_ = amount;
            } else if (self->codePacket_ == -4) {
                // This code ends the snatch without a card.
                return;
            }
            self->clickPacketAction();
        },
        [alive, self](const Status&) {
            if (!alive.expired()) WDAlert::showAlertWithMessage("请求失败", 2, self->room_.view());
        });
}

void RoomPacketsPanel::clickPacketAction() {
    auto host = room_.view();
    // One card at a time: while one is up, a further reply adds none.
    if (!host || host->viewWithTag(kPacketCardTag)) return;
    RoomPacketsPanel* self = this;
    double below = 0;
    auto card = packetCard(
        "hongbaobeijing1", "hongbaobeijing", room_.row->stringForKey("RoomIco"),
        room_.row->stringForKey("AnalystNickName"), Color::white(), [self] { self->closePacket(); },
        this, below);
    const double w = card->frame().width();
    const double h = card->frame().height();
    const Color pale = Color::rgb(231, 218, 218);
    // The parts are stacked from the name down: with below at 135 the first line takes 135 to 155,
    // the wish 155 to 185, and the button starts at 190.
    if (codePacket_ == 1) {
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
    } else if (codePacket_ == -1 || codePacket_ == -2 || codePacket_ == -3) {
        const char* text = codePacket_ == -1   ? "未到开始时间"
                           : codePacket_ == -2 ? "您已经抢过红包了"
                                               : "手慢了，红包派完了";
        card->addSubview(packetCardLabel({0, below + 20, w, 30}, text, Font::system(18), pale));
        // Before the start nobody can have drawn yet, so the ranking is offered just for -2 and
        // -3.
        if (codePacket_ != -1) {
            // Placed from the card's bottom edge, not from the text above it.
            auto others = std::make_shared<Button>(Rect{0, h - 50, w, 30});
            others->setTitle("看看大家的手气");
            others->titleLabel().setFont(Font::system(14));
            others->setTitleColor(Color::rgb(233, 137, 24));
            others->addAction(
                ControlEventTouchUpInside, [self](Control&) { self->listAction(); }, this);
            card->addSubview(others);
        }
    }
    dropPacketCard(*host, card, room_.L, room_.S);
}

// Sends no request: the amount came with the snatch reply and waits in packetPrice_.
void RoomPacketsPanel::chaiAction() {
    auto host = room_.view();
    if (!host) return;
    RoomPacketsPanel* self = this;
    double below = 0;
    auto card = packetCard(
        "hongbaobeijing2", "hongbaobeijing3", room_.row->stringForKey("AnalystHeadImg"),
        room_.row->stringForKey("AnalystNickName"), Color::rgb(51, 51, 51),
        [self] { self->closePacket(); }, this, below);
    const double w = card->frame().width();
    card->addSubview(packetCardLabel({0, below + 10, w, 30}, "恭喜发财 大吉大利", Font::system(20),
                                     Color::rgb(153, 153, 153)));
    auto amount = std::make_shared<Label>(Rect{0, below + 50, w, 30});
    amount->setTextAlignment(TextAlignment::Center);
    AttributedText text(packetPrice_ + "元", Font::boldSystem(25), Color::rgb(191, 0, 8));
    // For "2.50元" the length is 5 and the unit sits at index 4. The unit is always appended, so
    // the length is at least 1 and the subtraction cannot wrap around.
    const size_t last = text.length() - 1;  // "元" is one unit
    text.setFont(TextRange{last, 1}, Font::system(12));
    text.setColor(TextRange{last, 1}, Color::rgb(51, 51, 51));
    amount->setAttributedText(text);
    card->addSubview(amount);

    // The old card goes before the new one is added. Both carry the same tag, so in the other
    // order the lookup could hit the new card.
    closePacket();
    dropPacketCard(*host, card, room_.L, room_.S);
}

void RoomPacketsPanel::listAction() {
    auto host = room_.view();
    if (!host) return;
    // The ranking does not carry the card's tag from here, so it is looked for by its type below.
    closePacket();
    // One ranking at a time: an older one goes before the new one drops in.
    for (const auto& shown : std::vector(host->subviews()))
        if (std::dynamic_pointer_cast<PacketPriceList>(shown)) shown->removeFromSuperview();
    // The same picture that sizes the opened card.
    const Size size = Image::named("hongbaobeijing2")->size();
    auto list = PacketPriceList::initWithFrame({0, 0, size.width, size.height});
    dropPacketCard(*host, list, room_.L, room_.S);

    const Dict packet = dicPacket_ ? dicPacket_ : Dictionary::make();
    auto params = Dictionary::make();
    params->setObject(packet->objectForKey("id"), "sendId");
    // The list is on screen before its data comes and may be closed in the meantime; the weak
    // pointer lets a late reply drop out. The panel itself is not used in the reply, so alive_ is
    // not needed.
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

void RoomPacketsPanel::closePacket() {
    auto host = room_.view();
    // Both a missing room view and a missing card end in null, so closing twice does no harm.
    auto card =
        host ? std::dynamic_pointer_cast<ImageView>(host->viewWithTag(kPacketCardTag)) : nullptr;
    if (!card) return;
    card->removeFromSuperview();
    WDAlert::shareAlert()->hiddenHUD();
}

// A pushed packet replaces the stored one, even in mid-countdown, and showPacket restarts the
// clock from its seconds. Anything but a dictionary is ignored.
void RoomPacketsPanel::recvRedPacket(const Notification& n) {
    if (!n.object.isDict()) return;
    dicPacket_ = n.object.asDict();
    diffSeconds_ = dicPacket_->intForKey("diffSeconds");
    showPacket();
}

// --- The gifts ---

void RoomPacketsPanel::showPushPacket() {
    auto host = room_.view();
    if (!host) return;
    // Starts at u and is L - u wide, so it ends at the room's right edge; the 20 left free at the
    // top comes off the height.
    auto form = RoomAnalystList::initWithFrame({room_.u, 20, room_.L - room_.u, room_.S - 20});
    form->orgid = giftRowText(*room_.row, "OrganId");
    // The form takes the place of the wallet panel it was opened from, which comes back (with
    // its balances read again after a red packet) once the form closes.
    if (auto panel = host->viewWithTag(RoomLeftBarPanel::kWalletPanelTag)) {
        panel->setHidden(true);
        // Held weakly so that the form's callback does not keep the wallet panel alive after the
        // room has dropped it.
        std::weak_ptr<View> weakPanel = panel;
        form->onClose = [weakPanel] {
            if (auto p = weakPanel.lock()) p->setHidden(false);
        };
    }
    host->addSubview(form);
    std::weak_ptr<View> weakForm = form;
    // The form counts as open while it exists and is not hidden. The weak pointer keeps this check
    // from prolonging the form's life.
    room_.sidePanels->add(form, [weakForm] {
        auto f = weakForm.lock();
        return f && !f->isHidden();
    });
    // Comes after the form is in the view and registered, so the check above already holds.
    room_.sidePanels->changed();
    form->requestAnalyst(room_.row->objectForKey("AnalystId"), room_.roomId);
}

// Needs a controller to present from and does nothing without one. The organisation, prop and
// delegate are set before the page is presented and its analysts are requested.
void RoomPacketsPanel::showFindAnalyst(const Dict& prop,
                                       std::weak_ptr<LookLineNewViewController> screen) {
    auto presenter = room_.screenController();
    if (!presenter) return;
    auto page = std::make_shared<FindAnlystViewController>();
    page->orgid = giftRowText(*room_.row, "OrganId");
    page->propDic = prop;
    // The room screen is passed on as a weak pointer, so the page does not own it.
    page->delegate = std::move(screen);
    presenter->presentViewController(std::make_shared<XXNavigationController>(page), true);
    page->requestAnalyst(room_.row->objectForKey("AnalystId"), room_.roomId);
}
