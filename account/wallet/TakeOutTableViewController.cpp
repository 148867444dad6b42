/*
 * Serves both as the list of ways to withdraw and as the form for each of them, depending on
 * kindType, which has to be set before the view loads. Kind 0 lists three ways, and a tap pushes a
 * second instance of the same class as the form. A form makes its text fields once and lends them
 * to the cells, so the typed text lives outside the cells. Each edit decides anew whether the next
 * button is on; a tap on it sends the form, and the reply may lead to a verification page.
 */
#include "account/wallet/TakeOutTableViewController.h"

#include "BuildSettings.h"
#include "account/wallet/WalletPage.h"
#include "core/net/RequestManage.h"
#include "core/pages/CallBackViewController.h"
#include "core/ui/WDAlert.h"
#include "platform/render/Image.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Screen.h"

using platform::Color;
using platform::Rect;
using platform::Value;

namespace {
const Color kTakeOutGrey = Color::rgb(242, 242, 242);
const Color kNextOff = Color::rgb(239, 134, 134);
const Color kNextOn = Color::rgb(252, 13, 27);
// The form's fields start here; a row's title ends a few points before.
constexpr double kFieldX = 100;
// Title and field share one line: a title runs from 15 to 100 - 8 = 92, so it is 77 points wide.
constexpr double kTitleX = 15;
constexpr double kTitleGap = 8;
}  // namespace

TakeOutTableViewController::TakeOutTableViewController() {
    setTitle("提现");
}

void TakeOutTableViewController::viewDidLoad() {
    platform::ViewController::viewDidLoad();
    // The bar's action holds the controller weakly, so that the two don't keep each other alive.
    std::weak_ptr<TakeOutTableViewController> weak = selfAs<TakeOutTableViewController>();
    WalletPage::styleBar(*this, [weak] {
        if (auto self = weak.lock()) self->backAction();
    });
    // A title's position is also its field's position in rowFields_, and makeFields picks the
    // fields by index, so a row moved here must be moved there too. Kinds 2 and 3 share the last
    // set.
    if (kindType == 0)
        titleArray = {"支付宝", "微信", "银行卡"};
    else if (kindType == 1)
        titleArray = {"持卡人", "收款银行", "收款卡号", "手机号码", "金额（元）"};
    else
        titleArray = {"姓名", "账号", "手机号", "金额"};
    const platform::Size screen = platform::Screen::main().size();
    tableView = std::make_shared<platform::TableView>(
        Rect(0, 0, screen.width, screen.height - 64),
        kindType == 0 ? platform::TableViewStyle::Grouped : platform::TableViewStyle::Plain);
    tableView->setBackgroundColor(kTakeOutGrey);
    tableView->separatorStyle = platform::TableViewCellSeparatorStyle::None;
    tableView->setDataSource(selfAs<platform::TableViewDataSource>());
    tableView->setDelegate(selfAs<platform::TableViewDelegate>());
    view()->setBackgroundColor(kTakeOutGrey);
    view()->addSubview(tableView);
    // The list has no fields and no next button; those members stay unset for kind 0.
    if (kindType == 0) return;
    // Creates the next button as well, so it has to run before the footer takes it in.
    makeFields();
    auto footer = std::make_shared<platform::View>(Rect(0, 0, screen.width, 80));
    footer->addSubview(next);
    tableView->setTableFooterView(footer);
}

void TakeOutTableViewController::makeFields() {
    const double width = platform::Screen::main().size().width;
    rowFields_.clear();
    for (size_t row = 0; row < titleArray.size(); ++row) {
        auto field = std::make_shared<platform::TextField>(Rect(kFieldX, 0, width - kFieldX, 44));
        field->setBackgroundColor(Color::clear());
        field->clearButtonMode = platform::TextFieldViewMode::WhileEditing;
        field->setDelegate(selfAs<platform::TextFieldDelegate>());
        // The field belongs to this controller and keeps the action, so a strong capture would be
        // a cycle.
        std::weak_ptr<TakeOutTableViewController> weak = selfAs<TakeOutTableViewController>();
        // After every change, the clear button's included.
        field->addAction(platform::ControlEventEditingChanged, [weak](platform::Control&) {
            if (auto self = weak.lock()) self->updateNext();
        });
        rowFields_.push_back(field);
    }
    // Both forms begin with the name and end with the amount, so first and last fit five rows as
    // well as four. The fields between differ: only the bank form has a row for the bank, which
    // moves account and phone down by one.
    name = rowFields_[0];
    amount = rowFields_.back();
    amount->keyboardType = platform::KeyboardType::DecimalPad;
    if (kindType == 1) {
        bank = rowFields_[1];
        acount = rowFields_[2];
        phone = rowFields_[3];
        acount->keyboardType = platform::KeyboardType::NumberPad;
    } else {
        acount = rowFields_[1];
        phone = rowFields_[2];
    }
    phone->keyboardType = platform::KeyboardType::NumberPad;
    next = std::make_shared<platform::Button>(Rect(10, 20, width - 20, 44));
    next->setTitle("下一步");
    next->setTitleColor(Color::white());
    next->addTarget(selfAs<TakeOutTableViewController>(), &TakeOutTableViewController::nextAction,
                    platform::ControlEventTouchUpInside);
    // The selected state is what marks the button as on; nextAction reads it. The form starts
    // empty, so it starts off.
    next->setSelected(false);
    next->setBackgroundColor(kNextOff);
}

// Wants some text in every field. Kind 0 has no fields, and the loop alone would call that
// complete, hence the early false.
bool TakeOutTableViewController::formComplete() const {
    if (kindType == 0) return false;
    for (const auto& field : rowFields_)
        if (field->text().empty()) return false;
    return true;
}

// Sets state and colour together, so the button never looks on while nextAction would turn the tap
// away. Clearing one field switches it off again.
void TakeOutTableViewController::updateNext() {
    const bool on = formComplete();
    next->setSelected(on);
    next->setBackgroundColor(on ? kNextOn : kNextOff);
}

int TakeOutTableViewController::numberOfRowsInSection(platform::TableView&, int) {
    return static_cast<int>(titleArray.size());
}

std::shared_ptr<platform::TableViewCell> TakeOutTableViewController::cellForRowAtIndexPath(
    platform::TableView&, const platform::IndexPath& ip) {
    const double width = platform::Screen::main().size().width;
    // Makes a new cell on each call, which works for the forms because the text is kept in the
    // fields and not in the cell.
    auto cell = std::make_shared<platform::TableViewCell>();
    if (kindType == 0) {
        cell->textLabel().setText(titleArray[ip.row]);
        // In the same order as the titles of kind 0; both are read with the row number.
        const char* icons[] = {"ali_pay_icon", "weixin_pay_icon", "yihangka_icon"};
        cell->imageView().setImage(platform::Image::named(icons[ip.row]));
        cell->accessoryType = platform::TableViewCellAccessory::DisclosureIndicator;
    } else {
        cell->selectionStyle = platform::TableViewCellSelectionStyle::None;
        // The title keeps to the room left of its field: the longest ("金额（元）") ends clear
        // of what is typed.
        auto title =
            std::make_shared<platform::Label>(Rect(kTitleX, 0, kFieldX - kTitleGap - kTitleX, 44));
        title->setText(titleArray[ip.row]);
        title->setFont(platform::Font::system(15));
        cell->contentView().addSubview(title);
        auto& field = rowFields_[ip.row];
        // The field may still sit in an earlier cell of this row. Moving the same object over
        // keeps its text when the table asks for the row again.
        field->removeFromSuperview();
        cell->contentView().addSubview(field);
    }
    // The table's own separators are turned off, so each cell draws its line, in the last point of
    // a 44-point field row.
    auto line = std::make_shared<platform::View>(Rect(0, 43, width, 1));
    line->setBackgroundColor(Color::rgb(220, 220, 220));
    cell->contentView().addSubview(line);
    return cell;
}

void TakeOutTableViewController::didSelectRowAtIndexPath(platform::TableView& table,
                                                         const platform::IndexPath& ip) {
    // Done for the forms too, so no row stays marked after a tap.
    table.deselectRowAtIndexPath(ip, false);
    if (kindType != 0) return;
    // Turns the row into a kind, not in the same order: row 0 (支付宝) opens kind 2, row 1 (微信) kind
    // 3 and row 2 (银行卡) kind 1.
    const int32_t kinds[] = {2, 3, 1};
    auto form = std::make_shared<TakeOutTableViewController>();
    // Has to come before the push, since loading the view reads the kind to choose titles, table
    // style and fields.
    form->setKindType(kinds[ip.row]);
    if (auto nav = navigationController()) nav->pushViewController(form, true);
}

// The button can still be tapped while it is off, as only its selected state and colour change, so
// it is this check that stops the request.
void TakeOutTableViewController::nextAction(platform::Button*) {
    // Checked again here: an incomplete form never goes out.
    if (!next || !next->isSelected() || !formComplete()) return;
    requstChecking();
}

void TakeOutTableViewController::requstChecking() {
    WDAlert::shareAlert()->showLodingWithTitle("");
    // The request numbers the ways differently from kindType: bank card 1 becomes 2, 支付宝 2 becomes
    // 1 and 微信 3 becomes 0.
    const int type = kindType == 1 ? 2 : kindType == 2 ? 1 : 0;
    // Here `account` is the user's id; the account typed into the form goes under a key of its
    // own, chosen below by kind. The amount is sent as the text typed, without being turned into a
    // number.
    auto params = platform::Dictionary::make({{"name", Value(name->text())},
                                              {"account", Value(WalletPage::userId())},
                                              {"amount", Value(amount->text())},
                                              {"type", Value(type)},
                                              {"mobile", Value(phone->text())}});
    if (kindType == 1) {
        params->setObject(Value(acount->text()), "bankcard");
        params->setObject(Value(bank->text()), "banktype");
    } else if (kindType == 2) {
        params->setObject(Value(acount->text()), "alipayaccount");
    } else {
        params->setObject(Value(acount->text()), "wxaccount");
    }
    // The messages show even if the user has left the form by then; only the step to the
    // verification page needs the controller.
    std::weak_ptr<TakeOutTableViewController> weak = selfAs<TakeOutTableViewController>();
    RequestManage::requestWithParams(
        params, RequestManage::endpointURL(), "32247",
        [weak](const Value& reply) {
            const long long code = reply["Code"].integerValue();
            // Success leaves the form open with its text in place.
            if (code == 0) {
                WDAlert::showAlertWithMessage("申请成功，审核中", 2.0);
                return;
            }
            WDAlert::showAlertWithMessage(WalletPage::shownText(reply["Des"]), 2.0);
            // Code -2 shows the reply's message like other refusals, then also opens the
            // verification page. The rest leave the user on the form to change it and try again.
            if (code == -2)
                if (auto self = weak.lock()) self->gotoRenZheng();
        },
        [](const platform::Status&) {}, [] { WDAlert::shareAlert()->hiddenHUD(); });
}

void TakeOutTableViewController::gotoRenZheng() {
    auto page = std::make_shared<CallBackViewController>();
    page->titleName = "认证方式";
    page->loadHtml = FL_WITHDRAW_VERIFY_URL;
    page->setHidesBottomBarWhenPushed(true);
    // The page is filled in first and pushed last; without a navigation controller nothing opens.
    if (auto nav = navigationController()) nav->pushViewController(page, true);
}

// The return key only puts the keyboard away: it neither moves to the next field nor sends the
// form.
bool TakeOutTableViewController::textFieldShouldReturn(platform::TextField& field) {
    field.resignFirstResponder();
    return true;
}

void TakeOutTableViewController::backAction() {
    WalletPage::leave(*this);
}
