/*
 * Builds the page of wallet movements and fills it from one request. viewDidLoad sets up the table
 * and the empty note, then calls requestList. Success, refusal and failure all lead to
 * showListOrEmpty while the page still exists; it redraws the rows from datalist and shows the
 * note when there are none. The table reads datalist directly, so a change to it must be followed
 * by a reload.
 */
#include "account/wallet/AmountViewController.h"

#include <cstdio>
#include <cstdlib>

#include "account/wallet/WalletPage.h"
#include "core/net/RequestManage.h"
#include "core/ui/BackButton.h"
#include "core/ui/DazImageMessage.h"
#include "core/ui/WDAlert.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Screen.h"

using platform::Color;
using platform::Rect;
using platform::Value;

AmountViewController::AmountViewController() {
    setTitle("详细账单");
}

void AmountViewController::viewDidLoad() {
    platform::ViewController::viewDidLoad();
    // The back button and the request callbacks hold the page weakly, so neither keeps a closed
    // page alive.
    std::weak_ptr<AmountViewController> weak = selfAs<AmountViewController>();
    addBackButton(*this, [weak] {
        if (auto self = weak.lock()) self->backAction();
    });
    automaticallyAdjustsScrollViewInsets = false;
    const platform::Size screen = platform::Screen::main().size();
    tableView = std::make_shared<platform::TableView>(Rect(0, 0, screen.width, screen.height - 64));
    tableView->allowsSelection = false;
    tableView->setDataSource(selfAs<platform::TableViewDataSource>());
    tableView->setDelegate(selfAs<platform::TableViewDelegate>());
    view()->addSubview(tableView);
    // With no movements (a new wallet, a refused or failed request) the page says so rather
    // than staying blank.
    emptyView = std::make_shared<DazImageMessage>(tableView->frame());
    emptyView->label().setText("暂无账单记录");
    // The note lies over the whole table, so it must let touches through.
    emptyView->setUserInteractionEnabled(false);
    // Hidden until the request has ended, otherwise the page would claim to be empty while still
    // loading.
    emptyView->setHidden(true);
    view()->addSubview(emptyView);
    // Comes last because the callbacks use tableView and emptyView.
    requestList();
}

void AmountViewController::showListOrEmpty() {
    tableView->reloadData();
    // datalist starts as an empty array and is replaced only by another array, so it can be read
    // without a null check, even after a failure.
    emptyView->setHidden(datalist->count() > 0);
}

void AmountViewController::requestList() {
    auto params = platform::Dictionary::make({{"userId", Value(WalletPage::userId())}});
    std::weak_ptr<AmountViewController> weak = selfAs<AmountViewController>();
    RequestManage::requestWithParams(
        params, RequestManage::endpointURL(), "32253",
        [weak](const Value& reply) {
            if (reply["Code"].integerValue() != 1) {
                // Stands before the weak pointer is locked, so the message appears even if the
                // page has gone. Data in a refused reply is ignored and datalist stays as it was.
                WDAlert::showAlertWithMessage(WalletPage::shownText(reply["Des"]), 2.0);
                if (auto self = weak.lock()) self->showListOrEmpty();
                return;
            }
            auto self = weak.lock();
            if (!self) return;
            // A Data that is not a list counts as no movements, which brings up the note.
            auto list = reply["Data"].listValue();
            self->datalist =
                list ? std::make_shared<platform::Array>(*list) : platform::Array::make();
            self->showListOrEmpty();
        },
        [weak](const platform::Status&) {
            if (auto self = weak.lock()) self->showListOrEmpty();
        });
}

// Takes the amount as text or as a number: "SALES" with "12.5" gives "-12.50". A kind other than
// the two known ones gets no sign, and text that is not a number reads as 0.
std::string AmountViewController::amountText(const Value& movement) {
    const std::string& kind = movement["actHistoryType"].string();
    const char* sign = kind == "LOAD" ? "+" : kind == "SALES" ? "-" : "";
    const Value& amount = movement["trxAmount"];
    const double value =
        amount.isString() ? std::strtod(amount.string().c_str(), nullptr) : amount.doubleValue();
    char text[64];
    std::snprintf(text, sizeof text, "%s%0.2f", sign, value);
    return text;
}

int AmountViewController::numberOfRowsInSection(platform::TableView&, int) {
    return static_cast<int>(datalist->count());
}

std::shared_ptr<platform::TableViewCell> AmountViewController::cellForRowAtIndexPath(
    platform::TableView&, const platform::IndexPath& ip) {
    auto cell = std::make_shared<platform::TableViewCell>(platform::TableViewCellStyle::Subtitle);
    cell->selectionStyle = platform::TableViewCellSelectionStyle::None;
    // The row is in range because numberOfRowsInSection returns the count of the same list.
    const Value& movement = (*datalist)[ip.row];
    cell->textLabel().setText(WalletPage::shownText(movement["descp"]));
    cell->detailTextLabel().setText(WalletPage::shownText(movement["createTime"]));
    cell->detailTextLabel().setTextColor(Color::lightGray());
    // 60 high like the row, so the amount takes up its full height.
    auto amount = std::make_shared<platform::Label>(Rect(0, 0, 80, 60));
    amount->setText(amountText(movement));
    amount->setTextAlignment(platform::TextAlignment::Right);
    amount->setTextColor(Color::black());
    amount->setFont(platform::Font::boldSystem(15));
    cell->setAccessoryView(amount);
    return cell;
}

void AmountViewController::backAction() {
    // Does nothing when the page is not inside a navigation controller.
    if (auto nav = navigationController()) nav->popViewController(true);
}
