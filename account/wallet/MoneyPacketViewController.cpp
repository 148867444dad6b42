/*
 * Builds a three-section table out of three pieces of state: accountData, propList and
 * redPacketView. Each appearance sends two requests, and an accepted reply replaces its own piece
 * of state and reloads the whole table. The row counts, heights and cells branch on that same
 * state, so a change to one of these methods has to be matched in the others. Cells are built anew
 * at each call, while the open red-packet list is a kept view that is put into the new cell.
 * Button and reply callbacks hold the page weakly, so a pending request does not keep a closed
 * page alive.
 */
#include "account/wallet/MoneyPacketViewController.h"

#include <string>

#include "account/identity/AccountForm.h"
#include "account/wallet/AmountViewController.h"
#include "account/wallet/MyRedPacket.h"
#include "account/wallet/PayStyleViewController.h"
#include "account/wallet/PropShopViewController.h"
#include "account/wallet/PropShowAllAssetView.h"
#include "account/wallet/TakeOutTableViewController.h"
#include "account/wallet/WalletPage.h"
#include "core/net/RequestManage.h"
#include "core/ui/WDAlert.h"
#include "core/util/ColorHelper.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Screen.h"

using platform::Color;
using platform::Rect;
using platform::Value;

namespace {

// Shared by the header bands and the thin lines inside the cells, so both change together.
const Color kWalletGrey = Color::rgb(235, 235, 235);

// Fills the cell's built-in image and text label; controls on the right side of a row go into
// contentView separately.
void addWalletRowTitle(platform::TableViewCell& cell, const std::string& icon,
                       const std::string& title) {
    cell.imageView().setImage(platform::Image::named(icon));
    cell.textLabel().setText(title);
    cell.textLabel().setFont(platform::Font::boldSystem(15));
}

}  // namespace

MoneyPacketViewController::MoneyPacketViewController() {
    setTitle("我的钱包");
}

void MoneyPacketViewController::viewDidLoad() {
    platform::ViewController::viewDidLoad();
    // The bar buttons belong to the page, so a strong pointer in their callbacks would form a
    // cycle and the page would never be freed.
    std::weak_ptr<MoneyPacketViewController> weak = selfAs<MoneyPacketViewController>();
    WalletPage::styleBar(*this, [weak] {
        if (auto self = weak.lock()) self->backAction();
    });
    AccountForm::addRightBarButton(*this, "详细账单", 70, 30, 15, [weak] {
        if (auto self = weak.lock()) self->showAmountPiece();
    });
    const platform::Size screen = platform::Screen::main().size();
    tableView = std::make_shared<platform::TableView>(Rect(0, 0, screen.width, screen.height - 64),
                                                      platform::TableViewStyle::Plain);
    // The built-in separators are off because buttonsCell and balanceCell draw their own lines.
    tableView->separatorStyle = platform::TableViewCellSeparatorStyle::None;
    // The table may ask for rows before a reply has come. That works because propList starts as an
    // empty array and a null accountData is shown as "0.00".
    tableView->setDataSource(selfAs<platform::TableViewDataSource>());
    tableView->setDelegate(selfAs<platform::TableViewDelegate>());
    view()->addSubview(tableView);
}

// The two requests are independent and their replies may come in either order, since each writes a
// different field. Until then the page goes on showing the values from the last visit.
void MoneyPacketViewController::viewWillAppear(bool animated) {
    platform::ViewController::viewWillAppear(animated);
    requestAccountInfo();
    requestMyProp();
}

// The loading HUD goes up here and is taken down by the last callback. That callback captures
// nothing, so it works even when the page is already gone.
void MoneyPacketViewController::requestAccountInfo() {
    WDAlert::shareAlert()->showLodingWithTitle("");
    auto params = platform::Dictionary::make({{"userId", Value(WalletPage::userId())}});
    std::weak_ptr<MoneyPacketViewController> weak = selfAs<MoneyPacketViewController>();
    RequestManage::requestWithParams(
        params, RequestManage::endpointURL(), "32244",
        [weak](const Value& reply) {
            auto self = weak.lock();
            // Code 0 means success for this request, while requestMyProp expects 1. On a refusal
            // the method returns before touching accountData, so the balances already shown stay.
            if (!self || reply["Code"].integerValue() != 0) return;
            if (!reply["Data"].isDict()) return;
            self->accountData = reply["Data"].dictValue();
            if (self->tableView) self->tableView->reloadData();
        },
        [](const platform::Status&) {}, [] { WDAlert::shareAlert()->hiddenHUD(); });
}

// Shows no HUD of its own, and a failed request leaves propList as it was.
void MoneyPacketViewController::requestMyProp() {
    auto params = platform::Dictionary::make(
        {{"InvestorId", Value(WalletPage::userId())}, {"orgId", Value(0)}});
    std::weak_ptr<MoneyPacketViewController> weak = selfAs<MoneyPacketViewController>();
    RequestManage::requestWithParams(
        params, RequestManage::endpointURL(), "32249",
        [weak](const Value& reply) {
            auto self = weak.lock();
            // Success is 1 here, not 0 as in requestAccountInfo; sharing one check between the two
            // would drop good replies.
            if (!self || reply["Code"].integerValue() != 1) return;
            auto list = reply["Data"].listValue();
            // propList must not become null, because the row count, height and cell methods
            // dereference it unchecked; a reply without a list therefore becomes an empty array.
            // The list is replaced and not edited in place, so an array already handed to a grid
            // does not change under it.
            self->propList =
                list ? std::make_shared<platform::Array>(*list) : platform::Array::make();
            if (self->tableView) self->tableView->reloadData();
        },
        [](const platform::Status&) {});
}

int MoneyPacketViewController::numberOfRowsInSection(platform::TableView&, int section) {
    if (section == 0) return 1;
    // An open red-packet list is a row of its own under "我的红包".
    if (section == 1) return redPacketView ? 4 : 3;
    // With props there are two rows, the title and the grid. Without them there are three: the
    // title, a blank row 1 and the hint in row 2.
    return propList->empty() ? 3 : 2;
}

// These heights have to agree with the views that cellForRowAtIndexPath lays out: 88 is the label
// height in balanceCell, and 44 the height of the buttons and title rows.
double MoneyPacketViewController::heightForRowAtIndexPath(platform::TableView&,
                                                          const platform::IndexPath& ip) {
    if (ip.section == 1 && ip.row == 1) return 88;
    // Read again at each reload, so the row grows once the packets have arrived: a 100 header and
    // two 44 rows give 188.
    if (ip.section == 1 && ip.row == 3 && redPacketView) return redPacketView->contentHeight();
    // The 4 columns and the screen width must match those given to the grid. At width 320, five
    // props need two tile rows of 117.5, so 235. With no props, row 1 falls through to 44.
    if (ip.section == 2 && ip.row == 1 && !propList->empty())
        return PropShowAllAssetView::heightFor(propList->count(), 4,
                                               platform::Screen::main().size().width);
    return 44;
}

// The first section has neither header height nor header view; viewForHeaderInSection tests the
// same section, so change both together.
double MoneyPacketViewController::heightForHeaderInSection(platform::TableView&, int section) {
    return section == 0 ? 0 : 20;
}

std::shared_ptr<platform::View> MoneyPacketViewController::viewForHeaderInSection(
    platform::TableView&, int section) {
    if (section == 0) return nullptr;
    auto header =
        std::make_shared<platform::View>(Rect(0, 0, platform::Screen::main().size().width, 20));
    header->setBackgroundColor(kWalletGrey);
    return header;
}

std::shared_ptr<platform::TableViewCell> MoneyPacketViewController::buttonsCell(double width) {
    auto cell = std::make_shared<platform::TableViewCell>();
    cell->selectionStyle = platform::TableViewCellSelectionStyle::None;
    std::weak_ptr<MoneyPacketViewController> weak = selfAs<MoneyPacketViewController>();
    const char* titles[] = {"充值", "提现"};
    for (int i = 0; i < 2; ++i) {
        // The halves leave a gap of 1 in the middle for the divider. At width 320 the buttons
        // cover 0 to 159.5 and 160.5 to 320, and the divider sits at 159.5.
        auto button =
            std::make_shared<platform::Button>(Rect(i * (width / 2 + 0.5), 0, width / 2 - 0.5, 44));
        button->setTitle(titles[i]);
        button->setTitleColor(Color::black());
        button->titleLabel().setFont(platform::Font::system(15));
        // The index is captured by value, so each button keeps its own after the loop ends: 0
        // opens recharge, 1 withdrawal.
        button->addAction(platform::ControlEventTouchUpInside, [weak, i](platform::Control&) {
            auto self = weak.lock();
            if (!self) return;
            if (i == 0)
                self->intoMoneyAction();
            else
                self->outMoneyAction();
        });
        cell->contentView().addSubview(button);
    }
    auto divider = std::make_shared<platform::View>(Rect(width / 2 - 0.5, 5, 1, 34));
    divider->setBackgroundColor(kWalletGrey);
    cell->contentView().addSubview(divider);
    // Lies on the last unit of the 44-high row and is added after the buttons, which would
    // otherwise cover it.
    auto line = std::make_shared<platform::View>(Rect(0, 43, width, 1));
    line->setBackgroundColor(kWalletGrey);
    cell->contentView().addSubview(line);
    return cell;
}

std::shared_ptr<platform::TableViewCell> MoneyPacketViewController::balanceCell(double width) {
    auto cell = std::make_shared<platform::TableViewCell>();
    // Three columns and two dividers of width 1 fill the row. At width 320 a column is 106, the
    // labels start at 0, 107 and 214, and the dividers stand at 106 and 213.
    const double column = (width - 2) / 3;
    const char* keys[] = {"totalBalance", "availBalance", "frozenBalance"};
    const char* names[] = {"账户余额", "可用资金", "冻结资金"};
    for (int i = 0; i < 3; ++i) {
        auto label = std::make_shared<platform::Label>(Rect(i * (column + 1), 0, column, 88));
        // accountData is null until a first accepted reply, hence the placeholder. Later values
        // are shown as received, so 80.5 is not padded to 80.50.
        const std::string value =
            accountData ? WalletPage::shownText((*accountData)[keys[i]]) : std::string("0.00");
        // Value and name share one label, so the line break needs the two-line setting below.
        label->setText(value + "\n" + names[i]);
        label->setNumberOfLines(2);
        label->setTextAlignment(platform::TextAlignment::Center);
        label->setTextColor(Color::rgb(52, 52, 52));
        label->setFont(platform::Font::system(12));
        cell->contentView().addSubview(label);
        if (i < 2) {
            auto divider =
                std::make_shared<platform::View>(Rect((i + 1) * (column + 1) - 1, 0, 1, 88));
            divider->setBackgroundColor(kWalletGrey);
            cell->contentView().addSubview(divider);
        }
    }
    return cell;
}

std::shared_ptr<platform::TableViewCell> MoneyPacketViewController::cellForRowAtIndexPath(
    platform::TableView&, const platform::IndexPath& ip) {
    const double width = platform::Screen::main().size().width;
    if (ip.section == 0) return buttonsCell(width);
    if (ip.section == 1 && ip.row == 1) return balanceCell(width);
    auto cell = std::make_shared<platform::TableViewCell>();
    // This has to come before the title rows are filled, and its condition is the one used for the
    // row's height.
    if (ip.section == 1 && ip.row == 3 && redPacketView) {
        cell->selectionStyle = platform::TableViewCellSelectionStyle::None;
        // The list was created 100 high; here it takes its full content height, the same as its
        // row, so no packet is cut off.
        redPacketView->setFrame(Rect(0, 0, width, redPacketView->contentHeight()));
        cell->contentView().addSubview(redPacketView);
        return cell;
    }
    cell->selectionStyle = platform::TableViewCellSelectionStyle::None;
    if (ip.section == 1 && ip.row == 0) {
        addWalletRowTitle(*cell, "icon_zhanghu", "我的账户");
    } else if (ip.section == 1 && ip.row == 2) {
        addWalletRowTitle(*cell, "icon_money", "我的红包");
        // The icon follows redPacketView, so the reload after a toggle swaps it. It has no action
        // of its own; the tap is handled by didSelectRowAtIndexPath.
        auto toggle = std::make_shared<platform::ImageView>(
            platform::Image::named(redPacketView ? "icon_fanhui" : "icon_xiala"));
        toggle->setFrame(Rect(width - 44, 0, 44, 44));
        toggle->setContentMode(platform::ContentMode::Center);
        cell->contentView().addSubview(toggle);
    } else if (ip.section == 2 && ip.row == 0) {
        addWalletRowTitle(*cell, "icon_qianbao", "我的道具");
        // A height of 30 at offset 7 centres the button in the 44-high row, and its right edge
        // stays 10 from the screen edge.
        auto shop = std::make_shared<platform::Button>(Rect(width - 80, 7, 70, 30));
        shop->setTitle("  商店");
        shop->setImage("icon_shangdian");
        shop->titleLabel().setFont(platform::Font::system(13));
        shop->setTitleColor(Color::white());
        shop->setBackgroundImage(ColorImage::imageWithColor(Color::rgb(252, 13, 27)));
        shop->setBackgroundImage(ColorImage::imageWithColor(Color::rgb(253, 80, 91)),
                                 platform::ControlStateHighlighted);
        shop->setCornerRadius(3);
        // The background is an image, so without clipping it would fill the rounded corners.
        shop->setClipsToBounds(true);
        std::weak_ptr<MoneyPacketViewController> weak = selfAs<MoneyPacketViewController>();
        shop->addAction(platform::ControlEventTouchUpInside, [weak](platform::Control&) {
            if (auto self = weak.lock()) self->goinShop();
        });
        cell->contentView().addSubview(shop);
    } else if (ip.section == 2 && ip.row == 1 && !propList->empty()) {
        // A new grid is built at each reload, so it shows the current propList without having to
        // be updated.
        auto grid = std::make_shared<PropShowAllAssetView>(
            Rect(0, 0, width, PropShowAllAssetView::heightFor(propList->count(), 4, width)),
            propList, 4);
        cell->contentView().addSubview(grid);
    } else if (ip.section == 2 && ip.row == 2) {
        // Row 2 exists in this section only while propList is empty, so no further check is needed
        // here.
        cell->textLabel().setText("您还没有添加任何道具，快去看看吧！");
        cell->textLabel().setTextAlignment(platform::TextAlignment::Center);
        // The whole sentence fits the row's width.
        cell->textLabel().setFont(platform::Font::system(14));
        // The text may shrink from 14 down to 11 on narrow screens before it would be cut.
        cell->textLabel().setAdjustsFontSizeToFitWidth(true);
        cell->textLabel().setMinimumFontSize(11);
    }
    return cell;
}

void MoneyPacketViewController::didSelectRowAtIndexPath(platform::TableView& table,
                                                        const platform::IndexPath& ip) {
    table.deselectRowAtIndexPath(ip, false);
    // The other rows do nothing on a tap; their buttons carry their own actions.
    if (ip.section == 1 && ip.row == 2) toggleRedPackets();
}

// The pointer itself is the open state: set means open, null means closed. Closing drops the list,
// so opening again creates a new one and asks the server again.
void MoneyPacketViewController::toggleRedPackets() {
    if (redPacketView) {
        // The cell still holds the list as a subview, so resetting the pointer alone would leave
        // it on screen until the cell went away.
        redPacketView->removeFromSuperview();
        redPacketView.reset();
    } else {
        // The list opens under its row and pushes "我的道具" down, as tall as its rows.
        const double width = platform::Screen::main().size().width;
        auto list = MyRedPacket::create(Rect(0, 0, width, 100), platform::TableViewStyle::Plain);
        // The row is as tall as the whole list, so the page's table does the scrolling and the
        // inner one must not compete for the drag.
        list->scrollEnabled = false;
        list->setBackgroundColor(Color::white());
        // The page owns the list and the list owns onLoaded, so a strong pointer here would be a
        // cycle.
        std::weak_ptr<MoneyPacketViewController> weak = selfAs<MoneyPacketViewController>();
        // The row was measured before the packets came; this reload makes the table ask for
        // contentHeight again.
        list->onLoaded = [weak] {
            if (auto self = weak.lock(); self && self->tableView) self->tableView->reloadData();
        };
        redPacketView = list;
    }
    // Must follow the change of redPacketView, from which the row count, height and arrow icon are
    // worked out.
    tableView->reloadData();
}

// Each push makes a new page, and nothing happens outside a navigation controller. On return
// viewWillAppear reads the balances again, so no result has to be passed back.
void MoneyPacketViewController::intoMoneyAction() {
    if (auto nav = navigationController())
        nav->pushViewController(std::make_shared<PayStyleViewController>(), true);
}

void MoneyPacketViewController::outMoneyAction() {
    if (auto nav = navigationController())
        nav->pushViewController(std::make_shared<TakeOutTableViewController>(), true);
}

void MoneyPacketViewController::showAmountPiece() {
    if (auto nav = navigationController())
        nav->pushViewController(std::make_shared<AmountViewController>(), true);
}

void MoneyPacketViewController::goinShop() {
    if (auto nav = navigationController())
        nav->pushViewController(std::make_shared<PropShopViewController>(), true);
}

void MoneyPacketViewController::backAction() {
    if (auto nav = navigationController()) nav->popViewController(true);
}
