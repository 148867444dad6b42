/*
 * Builds the wallet panel and fills it from two independent requests, one for the balances and one
 * for the props. The views must exist before a reply comes in, because the replies look up labels
 * by tag in the scroll view and place the grid under maxHeight. Replies hold the panel weakly, so
 * one that outlives it changes nothing. A button tap either goes to the room through the delegate,
 * leaving the panel open, or presents a page and closes the panel.
 */
#include "account/wallet/RoomMoneyPacket.h"

#include "account/wallet/PayStyleViewController.h"
#include "account/wallet/PropShopViewController.h"
#include "account/wallet/PropShowAllAssetView.h"
#include "account/wallet/TakeOutTableViewController.h"
#include "account/wallet/WalletPage.h"
#include "core/net/RequestManage.h"
#include "core/ui/WDAlert.h"
#include "core/ui/XXNavigationController.h"
#include "platform/ui/Label.h"
#include "platform/ui/ViewController.h"

using platform::Color;
using platform::Rect;
using platform::Value;

namespace {
const Color kPanelRed = Color::rgb(252, 13, 27);

std::shared_ptr<platform::Label> panelHeader(const char* text, double y, double width) {
    auto label = std::make_shared<platform::Label>(Rect(0, y, width, 44));
    label->setText(text);
    label->setTextColor(Color::white());
    label->setFont(platform::Font::boldSystem(20));
    label->setBackgroundColor(kPanelRed);
    return label;
}
}  // namespace

// The building and the requests call selfAs for a shared pointer to the panel, so they run here,
// once make_shared owns it, and not in the constructor.
std::shared_ptr<RoomMoneyPacket> RoomMoneyPacket::create(const Rect& frame) {
    auto panel = std::make_shared<RoomMoneyPacket>(frame);
    panel->build();
    panel->requestAccountInfo();
    panel->requestMyProp();
    return panel;
}

RoomMoneyPacket::RoomMoneyPacket(const Rect& frame) : platform::View(frame) {
    setTag(kTag);
    setBackgroundColor(Color::white());
}

void RoomMoneyPacket::build() {
    const double w = frame().width();
    scrollViewBg = std::make_shared<platform::ScrollView>(Rect(0, 0, w, frame().height()));
    scrollViewBg->setContentSize({w, frame().height()});
    addSubview(scrollViewBg);
    // The header and its close button stand over the scroll view, not in it: the content
    // scrolls under them and they stay at the panel's top. The content keeps the header's
    // room at its top, so that nothing lies under the header before the content is dragged.
    addSubview(panelHeader("     我的钱包", 0, w));
    // Added after the header, so it lies on top of it and gets the taps in the right-hand 44
    // points.
    auto close = std::make_shared<platform::Button>(Rect(w - 44, 0, 44, 44));
    close->setImage("closed_btn_normal");
    close->setImage("closed_btn_press", platform::ControlStateSelected);
    close->addTarget(selfAs<RoomMoneyPacket>(), &RoomMoneyPacket::closeAction,
                     platform::ControlEventTouchUpInside);
    addSubview(close);
    // The three columns share the width less 2 points: at 320 each is 106 wide, starting at 0, 106
    // and 212.
    const double column = (w - 2) / 3;
    const char* names[] = {"账户余额\n0.00", "可用资金\n0.00", "冻结资金\n0.00"};
    for (int i = 0; i < 3; ++i) {
        auto label = std::make_shared<platform::Label>(Rect(i * column, 44, column, 70));
        label->setText(names[i]);
        // requestAccountInfo finds the labels by these tags, 114000 to 114002, in the same order
        // as its keys, so both places must change together.
        label->setTag(114000 + i);
        label->setNumberOfLines(2);
        label->setFont(platform::Font::boldSystem(15));
        label->setTextColor(Color::rgb(52, 52, 52));
        label->setTextAlignment(platform::TextAlignment::Center);
        scrollViewBg->addSubview(label);
    }
    // The tag given here is the one actionButton branches on. The buttons go into the scroll view,
    // so they move with the content.
    auto makeButton = [this](const Rect& r, const char* title, int tag, bool white) {
        auto button = std::make_shared<platform::Button>(r);
        button->setTitle(title);
        button->setTitleColor(white ? Color::white() : Color::black());
        button->setTag(tag);
        button->addTarget(selfAs<RoomMoneyPacket>(), &RoomMoneyPacket::actionButton,
                          platform::ControlEventTouchUpInside);
        scrollViewBg->addSubview(button);
        return button;
    };
    // Two buttons of 120 with 40 between them make 280 points, centred: in a width of 320 they
    // start at 20 and 180.
    auto out = makeButton(Rect((w - 280) / 2, 114, 120, 40), "提现", 0, false);
    out->setBackgroundImage("quxiao_nor");
    out->setBackgroundImage("quxiao_press", platform::ControlStateHighlighted);
    auto in = makeButton(Rect((w - 280) / 2 + 160, 114, 120, 40), "充值", 1, true);
    in->setBackgroundImage("chongzhi_nor");
    in->setBackgroundImage("chongzhi_press", platform::ControlStateHighlighted);
    scrollViewBg->addSubview(panelHeader("     我的道具", 164, w));
    auto packet = makeButton(Rect(10, 218, 120, 40), "红包打赏", 2, false);
    packet->setBackgroundColor(Color::rgb(211, 125, 35));
    auto shop = makeButton(Rect(150, 218, 120, 40), "道具商城", 3, true);
    shop->setBackgroundColor(Color::rgb(72, 150, 220));
    // The bottom of the fixed content, 218 + 40 = 258. requestMyProp starts the grid 10 points
    // below it, so a row of views added under these buttons has to raise this value.
    maxHeight = static_cast<float>(shop->frame().maxY());
}

void RoomMoneyPacket::requestAccountInfo() {
    // The request's last callback takes this loading display down again. requestMyProp shows none.
    WDAlert::shareAlert()->showLodingWithTitle("");
    auto params = platform::Dictionary::make({{"userId", Value(WalletPage::userId())}});
    std::weak_ptr<RoomMoneyPacket> weak = selfAs<RoomMoneyPacket>();
    RequestManage::requestWithParams(
        params, RequestManage::endpointURL(), "32244",
        [weak](const Value& reply) {
            auto self = weak.lock();
            // Success is code 0 here, while the props request uses 1. After any other reply the
            // labels keep what they showed.
            if (!self || reply["Code"].integerValue() != 0 || !reply["Data"].isDict()) return;
            const char* keys[] = {"totalBalance", "availBalance", "frozenBalance"};
            const char* names[] = {"账户余额\n", "可用资金\n", "冻结资金\n"};
            for (int i = 0; i < 3; ++i)
                if (auto label = std::dynamic_pointer_cast<platform::Label>(
                        self->scrollViewBg->viewWithTag(114000 + i)))
                    label->setText(names[i] + WalletPage::shownText(reply["Data"][keys[i]]));
        },
        [](const platform::Status&) {}, [] { WDAlert::shareAlert()->hiddenHUD(); });
}

void RoomMoneyPacket::requestMyProp() {
    auto params = platform::Dictionary::make(
        {{"InvestorId", Value(WalletPage::userId())}, {"orgId", Value(0)}});
    std::weak_ptr<RoomMoneyPacket> weak = selfAs<RoomMoneyPacket>();
    RequestManage::requestWithParams(
        params, RequestManage::endpointURL(), "32249",
        [weak](const Value& reply) {
            auto self = weak.lock();
            if (!self) return;
            // Removing a view changes the list of subviews, so the loop walks a copy. The old grid
            // goes before the code is looked at: a refused reply leaves the area empty, and a good
            // one never stacks a second grid on the first.
            for (auto& v : std::vector(self->scrollViewBg->subviews()))
                if (std::dynamic_pointer_cast<PropShowAllAssetView>(v)) v->removeFromSuperview();
            if (reply["Code"].integerValue() != 1) return;
            auto list = reply["Data"].listValue();
            // A reply without a list counts as no props; the grid is then still added, with a
            // height of 0.
            self->propList =
                list ? std::make_shared<platform::Array>(*list) : platform::Array::make();
            const double w = self->frame().width();
            const double h = PropShowAllAssetView::heightFor(self->propList->count(), 7, w);
            // Seven a row also switches on the tiles' taps in the grid, so another number here
            // would change more than the layout.
            auto grid = std::make_shared<PropShowAllAssetView>(Rect(0, self->maxHeight + 10, w, h),
                                                               self->propList, 7);
            self->scrollViewBg->addSubview(grid);
            const double bottom = grid->frame().maxY() + 10;
            // The content has to reach past the view's height for the last row to be scrolled to.
            // With 8 props at 320 wide, a tile is 240 / 7 = 34.3 wide and 84.3 high, so two rows
            // end at 268 + 168.6 and the content at about 446.6.
            if (bottom > self->scrollViewBg->frame().height())
                self->scrollViewBg->setContentSize({self->scrollViewBg->frame().width(), bottom});
        },
        [](const platform::Status&) {});
}

void RoomMoneyPacket::closeAction() {
    removeFromSuperview();
}

void RoomMoneyPacket::actionButton(platform::Button* button) {
    if (!button) return;
    const int tag = button->tag();
    if (tag == 2) {
        // The delegate is held weakly: once the room is gone, the tap does nothing. The panel
        // stays open in either case.
        if (auto room = delegate.lock()) room->showPushPacket();
        return;
    }
    std::shared_ptr<platform::ViewController> page;
    if (tag == 0)
        page = std::make_shared<TakeOutTableViewController>();
    else if (tag == 1)
        page = std::make_shared<PayStyleViewController>();
    else if (tag == 3)
        page = std::make_shared<PropShopViewController>();
    if (!page) return;
    // Keeps the panel alive to the end of this method, as closeAction takes it out of its
    // superview, which may hold the last other reference.
    auto keep = selfAs<RoomMoneyPacket>();
    // The holder is looked up before closeAction, because a panel taken out of the view tree no
    // longer leads to a controller.
    if (auto holder = viewController())
        holder->presentViewController(std::make_shared<XXNavigationController>(page), true);
    closeAction();
}
