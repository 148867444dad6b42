/*
 * Shows one item as a cart with a quantity and buys it. The item (dict) and the quantity (count)
 * are the state behind everything: the table row draws both, and the footer shows their product. A
 * press on a quantity button changes count and then refreshes row and footer. Buying sends request
 * 32252; when the balance is too low, an alert offers to recharge and its second button opens
 * PayStyleViewController.
 */
#include "account/wallet/BuyViewController.h"

#include <cstdio>
#include <cstdlib>

#include "account/wallet/PayStyleViewController.h"
#include "account/wallet/WalletPage.h"
#include "core/net/RequestManage.h"
#include "core/ui/WDAlert.h"
#include "core/util/ColorHelper.h"
#include "platform/render/Image.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Screen.h"

using platform::Color;
using platform::Rect;
using platform::Value;

namespace {
// The price may come as text or as a number; text that does not start with a number counts as 0.
double cartPrice(const Value& value) {
    if (value.isString()) return std::strtod(value.string().c_str(), nullptr);
    return value.doubleValue();
}
}  // namespace

BuyViewController::BuyViewController() {
    setTitle("购物车");
}

void BuyViewController::viewDidLoad() {
    platform::ViewController::viewDidLoad();
    std::weak_ptr<BuyViewController> weak = selfAs<BuyViewController>();
    WalletPage::styleBar(*this, [weak] {
        if (auto self = weak.lock()) self->backAction();
    });
    const platform::Size screen = platform::Screen::main().size();
    tableView = std::make_shared<platform::TableView>(Rect(0, 0, screen.width, screen.height - 64));
    tableView->allowsSelection = false;
    tableView->setDataSource(selfAs<platform::TableViewDataSource>());
    tableView->setDelegate(selfAs<platform::TableViewDelegate>());
    // The footer carries the total and the buy button, so they scroll with the row instead of
    // staying fixed on the page.
    auto footer =
        std::make_shared<platform::View>(Rect(0, 0, screen.width, screen.height - 64 - 49 - 120));
    footer->setBackgroundColor(Color::clear());
    totalLabel = std::make_shared<platform::Label>(Rect(10, 20, screen.width - 20, 20));
    totalLabel->setTextAlignment(platform::TextAlignment::Right);
    footer->addSubview(totalLabel);
    auto buy = std::make_shared<platform::Button>(Rect(10, 60, screen.width - 20, 44));
    buy->setTitle("确认购买");
    buy->setTitleColor(Color::white());
    buy->setBackgroundImage(ColorImage::imageWithColor(Color::rgb(252, 13, 27)));
    buy->setBackgroundImage(ColorImage::imageWithColor(Color::rgb(253, 80, 91)),
                            platform::ControlStateHighlighted);
    buy->setCornerRadius(5);
    // Without clipping, the background images would keep square corners despite the radius.
    buy->setClipsToBounds(true);
    buy->addTarget(selfAs<BuyViewController>(), &BuyViewController::okBuy,
                   platform::ControlEventTouchUpInside);
    footer->addSubview(buy);
    tableView->setTableFooterView(footer);
    view()->addSubview(tableView);
    // Needs totalLabel, which was made above; the first total appears here, before a button is
    // pressed.
    updateTotal();
}

// Price times quantity with two decimals: a price of "12.5" and a count of 3 give "总计：￥37.50".
// Without an item the total is 0.00.
std::string BuyViewController::totalText() const {
    const double total = dict ? cartPrice((*dict)["price"]) * count : 0;
    char text[64];
    std::snprintf(text, sizeof text, "总计：￥%0.2f", total);
    return text;
}

void BuyViewController::updateTotal() {
    // Before viewDidLoad there is no label yet, and the call does nothing.
    if (!totalLabel) return;
    platform::AttributedText text(totalText(), platform::Font::boldSystem(15),
                                  Color::rgb(252, 13, 27));
    // The whole text is red at first; then the range at its start is turned black, so the sum
    // keeps the red.
    text.setColor(platform::TextRange{0, 3}, Color::black());
    totalLabel->setAttributedText(text);
}

// Builds the row anew on each call, so a reload is enough to show a changed count. dict must be
// set by the time the table asks for the row.
std::shared_ptr<platform::TableViewCell> BuyViewController::cellForRowAtIndexPath(
    platform::TableView&, const platform::IndexPath&) {
    const double width = platform::Screen::main().size().width;
    auto cell = std::make_shared<platform::TableViewCell>();
    cell->selectionStyle = platform::TableViewCellSelectionStyle::None;
    auto image = std::make_shared<platform::ImageView>(Rect(10, 10, 100, 100));
    const std::string& thumb = dict->stringForKey("thumb");
    // Without an address no load is started and the picture area stays empty.
    if (!thumb.empty()) image->setImageWithURL(thumb);
    cell->contentView().addSubview(image);
    auto name = std::make_shared<platform::Label>(Rect(120, 10, width - 130, 22));
    name->setText(WalletPage::shownText((*dict)["name"]));
    name->setFont(platform::Font::system(18));
    cell->contentView().addSubview(name);
    auto detail = std::make_shared<platform::Label>(Rect(120, 34, width - 130, 36));
    detail->setText(WalletPage::shownText((*dict)["descp"]));
    detail->setTextColor(Color::gray());
    detail->setFont(platform::Font::system(13));
    detail->setNumberOfLines(0);
    cell->contentView().addSubview(detail);
    // Added before the buttons and the number so that it lies beneath them. It spans x 120 to 220:
    // one button from 120 to 150, the number from 150 to 190, the other button from 190 to 220.
    auto frame = std::make_shared<platform::ImageView>(platform::Image::named("shop_kuang"));
    frame->setFrame(Rect(120, 76, 100, 30));
    cell->contentView().addSubview(frame);
    const char* icons[] = {"icon_jian", "icon_jia"};
    for (int i = 0; i < 2; ++i) {
        auto button = std::make_shared<platform::Button>(Rect(120 + i * 70, 76, 30, 30));
        button->setImage(icons[i]);
        // The tags are 1 and 2, and changeCountValue tells the buttons apart by them alone, so
        // both places must change together.
        button->setTag(i + 1);
        button->addTarget(selfAs<BuyViewController>(), &BuyViewController::changeCountValue,
                          platform::ControlEventTouchUpInside);
        cell->contentView().addSubview(button);
    }
    auto countLabel = std::make_shared<platform::Label>(Rect(150, 76, 40, 30));
    countLabel->setText(std::to_string(count));
    countLabel->setFont(platform::Font::boldSystem(14));
    countLabel->setTextAlignment(platform::TextAlignment::Center);
    cell->contentView().addSubview(countLabel);
    return cell;
}

void BuyViewController::changeCountValue(platform::Button* button) {
    if (!button) return;
    // The quantity does not fall below 1: at 1, a press on the first button leaves it there.
    if (button->tag() == 1 && count > 1) --count;
    if (button->tag() == 2) ++count;
    // Both refreshes are needed: the reload redraws the number in the row, while updateTotal sets
    // the sum in the footer.
    tableView->reloadData();
    updateTotal();
}

void BuyViewController::okBuy() {
    requestBuyProp();
}

void BuyViewController::requestBuyProp() {
    // Returns before the indicator is shown, as no request would follow to hide it again.
    if (!dict) return;
    WDAlert::shareAlert()->showLodingWithTitle("");
    auto params = platform::Dictionary::make({{"InvestorId", Value(WalletPage::userId())},
                                              {"orgId", Value(0)},
                                              {"PropId", (*dict)["id"]},
                                              {"Count", Value(count)}});
    std::weak_ptr<BuyViewController> weak = selfAs<BuyViewController>();
    // The last callback is what hides the indicator shown above; without it the page would stay
    // covered. The failure callback is empty, so this method adds no message of its own when the
    // request fails.
    RequestManage::requestWithParams(
        params, RequestManage::endpointURL(), "32252",
        [weak](const Value& reply) {
            // 1 is a purchase made, -1 a failed one and 2001 a balance that is too low; for other
            // codes the reply's own text is shown.
            const long long code = reply["Code"].integerValue();
            if (code == 1) {
                WDAlert::showAlertWithMessage("购买成功", 2.0);
            } else if (code == -1) {
                WDAlert::showAlertWithMessage("购买失败", 2.0);
            } else if (code == 2001) {
                // Only this case needs the page, as the alert's delegate. The other messages
                // appear even if the page has gone by then.
                auto self = weak.lock();
                if (!self) return;
                auto alert = std::make_shared<platform::AlertView>(
                    "账户余额不足", "", self->selfAs<platform::AlertViewDelegate>(), "取消",
                    std::vector<std::string>{"立刻充值"});
                alert->show();
            } else {
                WDAlert::showAlertWithMessage(WalletPage::shownText(reply["Des"]), 2.0);
            }
        },
        [](const platform::Status&) {}, [] { WDAlert::shareAlert()->hiddenHUD(); });
}

void BuyViewController::alertViewClickedButtonAtIndex(platform::AlertView&, int buttonIndex) {
    // Index 1 is the recharge button, the first after the cancel button; any other index just
    // closes the alert.
    if (buttonIndex != 1) return;
    if (auto nav = navigationController())
        nav->pushViewController(std::make_shared<PayStyleViewController>(), true);
}

void BuyViewController::backAction() {
    WalletPage::leave(*this);
}
