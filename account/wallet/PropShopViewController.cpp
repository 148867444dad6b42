/*
 * Shows the props on sale and opens the cart page for the row whose button is tapped. viewDidLoad
 * sets up the table over an empty list and then sends the request; an accepted reply replaces the
 * list and reloads the table. The row travels from cell to cart in the button's tag, which
 * buyAction turns back into an index of the list.
 */
#include "account/wallet/PropShopViewController.h"

#include "account/wallet/BuyViewController.h"
#include "account/wallet/ShopPropCell.h"
#include "account/wallet/WalletPage.h"
#include "core/net/RequestManage.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Screen.h"

using platform::Rect;
using platform::Value;

PropShopViewController::PropShopViewController() {
    setTitle("道具商城");
}

void PropShopViewController::viewDidLoad() {
    platform::ViewController::viewDidLoad();
    std::weak_ptr<PropShopViewController> weak = selfAs<PropShopViewController>();
    WalletPage::styleBar(*this, [weak] {
        if (auto self = weak.lock()) self->backAction();
    });
    const platform::Size screen = platform::Screen::main().size();
    tableView = std::make_shared<platform::TableView>(Rect(0, 0, screen.width, screen.height - 64));
    tableView->allowsSelection = false;
    tableView->setDataSource(selfAs<platform::TableViewDataSource>());
    tableView->setDelegate(selfAs<platform::TableViewDelegate>());
    view()->addSubview(tableView);
    // Sent last, because the reply reloads the table and so needs it to exist.
    requestProp();
}

void PropShopViewController::requestProp() {
    auto params = platform::Dictionary::make(
        {{"InvestorId", Value(WalletPage::userId())}, {"orgId", Value(0)}});
    // The reply can come after the page is closed: the weak pointer then yields nothing and the
    // reply is dropped.
    std::weak_ptr<PropShopViewController> weak = selfAs<PropShopViewController>();
    RequestManage::requestWithParams(
        params, RequestManage::endpointURL(), "32251",
        [weak](const Value& reply) {
            auto self = weak.lock();
            // Only a reply with Code 1 and a list under Data is taken; otherwise the table keeps
            // the rows it has.
            if (!self || reply["Code"].integerValue() != 1) return;
            auto list = reply["Data"].listValue();
            if (!list) return;
            // The page keeps an array of its own, so entries later added to or removed from the
            // reply's list do not shift its rows.
            self->datalist = std::make_shared<platform::Array>(*list);
            self->tableView->reloadData();
        },
        [](const platform::Status&) {});
}

int PropShopViewController::numberOfRowsInSection(platform::TableView&, int) {
    return static_cast<int>(datalist->count());
}

std::shared_ptr<platform::TableViewCell> PropShopViewController::cellForRowAtIndexPath(
    platform::TableView&, const platform::IndexPath& ip) {
    auto cell = std::make_shared<ShopPropCell>(platform::Screen::main().size().width);
    cell->setProp((*datalist)[ip.row].dictValue(), ip.row);
    cell->buy->addTarget(selfAs<PropShopViewController>(), &PropShopViewController::buyAction,
                         platform::ControlEventTouchUpInside);
    return cell;
}

void PropShopViewController::buyAction(platform::Button* button) {
    if (!button) return;
    // The tag is the row plus 1027, so 1030 means row 3. The range check that follows keeps other
    // tags from indexing outside the list.
    const int row = button->tag() - 1027;
    if (row < 0 || static_cast<size_t>(row) >= datalist->count()) return;
    auto cart = std::make_shared<BuyViewController>();
    cart->setDict((*datalist)[row].dictValue());
    if (auto nav = navigationController()) nav->pushViewController(cart, true);
}

void PropShopViewController::backAction() {
    WalletPage::leave(*this);
}
