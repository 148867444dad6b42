/*
 * Builds the recharge page as a table of three sections: the amount buttons, the two payment
 * services, and a section without rows whose header carries the pay button. Taps write two fields,
 * stringAmount and payType, and payAction hands both to the application shell. The sixth amount
 * button empties stringAmount and opens a pop-up, which fills it again only when an accepted
 * number is confirmed. The pop-up's views are made together in initAlert and released together in
 * closeAlert, so a set alertView stands for the whole group.
 */
#include "account/wallet/PayStyleViewController.h"

#include <chrono>
#include <cstdlib>

#include "account/wallet/WalletPage.h"
#include "core/ui/AppShell.h"
#include "core/ui/WDAlert.h"
#include "core/util/ColorHelper.h"
#include "platform/render/Image.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/Label.h"
#include "platform/ui/Screen.h"
#include "platform/ui/Window.h"

using platform::Color;
using platform::Rect;

namespace {
const Color kPayRed = Color::rgb(235, 82, 78);
const Color kPayGrey = Color::rgb(235, 235, 235);
// Room between the amount field's border and its placeholder or text.
constexpr double kFieldInset = 8;
}  // namespace

PayStyleViewController::PayStyleViewController() {
    setTitle("充值");
}

PayStyleViewController::~PayStyleViewController() {
    // The backdrop lives in the window, not in the page: it must not outlive the page.
    if (alertBackdrop) alertBackdrop->removeFromSuperview();
}

// closeAlert returns at once when no pop-up is open, so an ordinary departure costs nothing. The
// chosen service and amount are left as they are.
void PayStyleViewController::viewWillDisappear(bool animated) {
    platform::ViewController::viewWillDisappear(animated);
    closeAlert();
}

void PayStyleViewController::viewDidLoad() {
    platform::ViewController::viewDidLoad();
    // The bar's callback holds the page weakly, so it does not keep the page alive, and a call
    // after the page has gone does nothing.
    std::weak_ptr<PayStyleViewController> weak = selfAs<PayStyleViewController>();
    WalletPage::styleBar(*this, [weak] {
        if (auto self = weak.lock()) self->backAction();
    });
    const platform::Size screen = platform::Screen::main().size();
    tableView = std::make_shared<platform::TableView>(Rect(0, 0, screen.width, screen.height - 64),
                                                      platform::TableViewStyle::Plain);
    tableView->separatorStyle = platform::TableViewCellSeparatorStyle::None;
    tableView->setDataSource(selfAs<platform::TableViewDataSource>());
    tableView->setDelegate(selfAs<platform::TableViewDelegate>());
    view()->addSubview(tableView);
}

// Checks the characters one by one before converting, because strtod alone would also take signs,
// exponents, leading blanks and trailing text. "12.5" counts two digits and one decimal and
// passes; "1..2" stops at its second point and "-5" at its first character.
bool PayStyleViewController::acceptsAmount(const std::string& text) {
    if (text.empty()) return false;
    size_t digits = 0, decimals = 0;
    bool point = false;
    for (char c : text) {
        if (c == '.') {
            if (point) return false;
            point = true;
        } else if (c >= '0' && c <= '9') {
            ++(point ? decimals : digits);
        } else {
            return false;
        }
    }
    // A point needs a digit on both sides, so ".5" and "5." are refused as well as "."; "1.234"
    // fails with three decimals.
    if (digits == 0 || decimals > 2 || (point && decimals == 0)) return false;
    // The form is already known to be right, so the conversion is there to refuse zero, written as
    // "0" or "0.00".
    return std::strtod(text.c_str(), nullptr) > 0;
}

int PayStyleViewController::numberOfRowsInSection(platform::TableView&, int section) {
    return section == 0 ? 1 : section == 1 ? 2 : 0;
}

// The amount row's 150 points hold the title (0 to 44) and two lines of 40-point buttons starting
// at 55 and 105, so the last line ends at 145. A change to the grid in amountCell must be matched
// here.
double PayStyleViewController::heightForRowAtIndexPath(platform::TableView&,
                                                       const platform::IndexPath& ip) {
    return ip.section == 0 ? 150 : 44;
}

// These heights must agree with the frames made in viewForHeaderInSection. The 80 points of
// section 2 are 20 above the pay button, 40 for the button and 20 below it.
double PayStyleViewController::heightForHeaderInSection(platform::TableView&, int section) {
    return section == 2 ? 80 : 20;
}

std::shared_ptr<platform::View> PayStyleViewController::viewForHeaderInSection(platform::TableView&,
                                                                               int section) {
    const double width = platform::Screen::main().size().width;
    auto header = std::make_shared<platform::View>(Rect(0, 0, width, section == 2 ? 80 : 20));
    if (section != 2) {
        header->setBackgroundColor(kPayGrey);
        return header;
    }
    header->setBackgroundColor(Color::white());
    auto pay = std::make_shared<platform::Button>(Rect(10, 20, width - 20, 40));
    pay->setTitle("充值");
    pay->setTitleColor(Color::white());
    pay->setBackgroundColor(Color::rgb(252, 13, 27));
    pay->setCornerRadius(5);
    pay->addTarget(selfAs<PayStyleViewController>(), &PayStyleViewController::payAction,
                   platform::ControlEventTouchUpInside);
    header->addSubview(pay);
    return header;
}

// Each call makes a new cell with new buttons, so the choice cannot live in the buttons: it is
// read back from selectedAmount_ at the end.
std::shared_ptr<platform::TableViewCell> PayStyleViewController::amountCell(double width) {
    auto cell = std::make_shared<platform::TableViewCell>();
    cell->selectionStyle = platform::TableViewCellSelectionStyle::None;
    auto title = std::make_shared<platform::Label>(Rect(10, 0, width - 20, 44));
    title->setText("充值金额");
    title->setFont(platform::Font::boldSystem(15));
    cell->contentView().addSubview(title);
    auto line = std::make_shared<platform::View>(Rect(0, 44, width, 1));
    line->setBackgroundColor(kPayGrey);
    cell->contentView().addSubview(line);
    const char* titles[] = {"50", "100", "150", "200", "300", "其他"};
    // Two outer margins and two gaps of 10 points take up the 40. At a width of 320 each button is
    // about 93.3 wide and the columns start at 10, 113.3 and 216.7.
    const double w = (width - 40) / 3;
    // The buttons of an earlier build are dropped first. Otherwise indexes 0 to 5 would still
    // reach the old ones, and the selection would be set on buttons of a replaced cell.
    amountButtons.clear();
    for (int i = 0; i < 6; ++i) {
        // The remainder picks the column and the quotient the line: button 4 ("300") lands in the
        // second column of the second line, at y = 105.
        auto button = std::make_shared<platform::Button>(
            Rect(10 + (i % 3) * (w + 10), 45 + 10 + (i / 3) * 50, w, 40));
        button->setTitle(titles[i]);
        button->setTitleColor(Color::black());
        button->titleLabel().setFont(platform::Font::system(15));
        button->setBackgroundImage(ColorImage::imageWithColor(Color::white()));
        // The red image belongs to the selected state, so setSelected alone is enough to recolour
        // a button.
        button->setBackgroundImage(ColorImage::imageWithColor(kPayRed),
                                   platform::ControlStateSelected);
        button->setBorderWidth(2);
        button->setBorderColor(kPayRed);
        button->setCornerRadius(5);
        button->setClipsToBounds(true);
        // The tag is the button's place in amountButtons. It is stored as selectedAmount_ and used
        // as an index on a rebuild, so tags and push order must stay the same.
        button->setTag(i);
        button->addTarget(selfAs<PayStyleViewController>(),
                          &PayStyleViewController::intoMoneyAmountAction,
                          platform::ControlEventTouchUpInside);
        cell->contentView().addSubview(button);
        amountButtons.push_back(button);
    }
    // The first build chooses "50"; a rebuilt row keeps the amount chosen so far.
    if (selectedAmount_ < 0) {
        selectedAmount_ = 0;
        // The text is set together with the index, so a payment made without touching the buttons
        // has an amount to send.
        stringAmount = "50";
    }
    amountButtons[selectedAmount_]->setSelected(true);
    return cell;
}

std::shared_ptr<platform::TableViewCell> PayStyleViewController::cellForRowAtIndexPath(
    platform::TableView&, const platform::IndexPath& ip) {
    const double width = platform::Screen::main().size().width;
    if (ip.section == 0) return amountCell(width);
    auto cell = std::make_shared<platform::TableViewCell>(platform::TableViewCellStyle::Subtitle);
    cell->selectionStyle = platform::TableViewCellSelectionStyle::None;
    const bool ali = ip.row == 0;
    cell->imageView().setImage(platform::Image::named(ali ? "ali_pay_icon" : "weixin_pay_icon"));
    cell->textLabel().setText(ali ? "支付宝" : "微信");
    cell->detailTextLabel().setText(ali ? "推荐已安装支付宝客户端的用户使用"
                                        : "推荐已安装微信客户端的用户使用");
    cell->detailTextLabel().setFont(platform::Font::system(12));
    cell->detailTextLabel().setTextColor(Color::lightGray());
    // payType counts from 1 and rows from 0: row 0 is service 1 (Alipay) and row 1 is service 2
    // (WeChat Pay).
    auto check = std::make_shared<platform::ImageView>(
        platform::Image::named(ip.row + 1 == payType ? "acc_check_selected" : "acc_check_normal"));
    // The mark is only a picture; it must not take a tap meant for its row.
    check->setUserInteractionEnabled(false);
    cell->setAccessoryView(check);
    return cell;
}

void PayStyleViewController::didSelectRowAtIndexPath(platform::TableView& table,
                                                     const platform::IndexPath& ip) {
    table.deselectRowAtIndexPath(ip, false);
    // A tap on the amount row outside its buttons ends here and changes nothing.
    if (ip.section != 1) return;
    payType = ip.row + 1;
    // Only the service rows change: the amount row (and the amount chosen) stays as it is.
    for (int row = 0; row < 2; ++row) {
        auto cell = table.cellForRowAtIndexPath(platform::IndexPath{1, row});
        // A row that has no cell at the moment is skipped; it gets the right mark from payType
        // when its cell is built.
        if (!cell) continue;
        if (auto check = std::dynamic_pointer_cast<platform::ImageView>(cell->accessoryView()))
            check->setImage(platform::Image::named(row + 1 == payType ? "acc_check_selected"
                                                                      : "acc_check_normal"));
    }
}

void PayStyleViewController::intoMoneyAmountAction(platform::Button* button) {
    if (!button) return;
    // All marks are cleared before one is set, so a single button stays selected whichever was
    // chosen before.
    for (auto& b : amountButtons) b->setSelected(false);
    button->setSelected(true);
    selectedAmount_ = button->tag();
    if (button->tag() == 5) {
        // The earlier amount goes before the pop-up opens. Cancelling therefore does not bring
        // back "50" or another fixed amount, and payAction will ask for one.
        stringAmount.clear();
        initAlert();
    } else {
        // The title is sent as the amount itself, so the first five titles in amountCell must stay
        // plain numbers.
        stringAmount = button->currentTitle();
    }
}

void PayStyleViewController::initAlert() {
    // A second call while the pop-up is open must not stack another backdrop: closeAlert could
    // then remove only the newer one.
    if (alertView) return;
    // The 60 points are the 30-point margins on both sides, so a page 320 wide gets a pop-up of
    // 260.
    const double w = platform::Screen::main().size().width - 60;
    // The pop-up stands 30 points from the page's left and top; the backdrop under it covers
    // the whole window (the page, its bar and whatever else is there) and takes the touches.
    platform::View* window = view()->window();
    // Without a window the page's own view carries the backdrop, and the pop-up's frame then needs
    // no conversion.
    platform::View& host = window ? *window : *view();
    alertBackdrop = std::make_shared<platform::View>(host.bounds());
    alertBackdrop->setBackgroundColor(Color::black().withAlpha(0.4));
    // The frame is given in the page's coordinates, but its parent fills the window, so it is
    // converted to the window's (the nullptr target).
    const Rect place =
        window ? view()->convertRect(Rect(30, 30, w, 170), nullptr) : Rect(30, 30, w, 170);
    alertView = std::make_shared<platform::View>(place);
    alertView->setBackgroundColor(Color::rgb(231, 229, 229));
    alertView->setCornerRadius(5);
    auto title = std::make_shared<platform::Label>(Rect(0, 10, w, 30));
    title->setText("输入金额");
    title->setFont(platform::Font::boldSystem(20));
    title->setTextAlignment(platform::TextAlignment::Center);
    alertView->addSubview(title);
    amountText = std::make_shared<platform::TextField>(Rect(10, 50, w - 20, 40));
    amountText->setPlaceholder("请输入金额");
    amountText->keyboardType = platform::KeyboardType::DecimalPad;
    amountText->setBackgroundColor(Color::rgb(218, 213, 213));
    amountText->setBorderWidth(1);
    amountText->setBorderColor(Color::lightGray());
    amountText->setCornerRadius(5);
    // The placeholder and the amount stand clear of the border.
    for (auto* side : {&amountText->leftView, &amountText->rightView}) {
        // Each side gets a view of its own, because a view can have only one parent.
        auto inset = std::make_shared<platform::View>(Rect(0, 0, kFieldInset, 40));
        inset->setUserInteractionEnabled(false);
        *side = inset;
    }
    amountText->leftViewMode = platform::TextFieldViewMode::Always;
    amountText->rightViewMode = platform::TextFieldViewMode::Always;
    amountText->setDelegate(selfAs<platform::TextFieldDelegate>());
    alertView->addSubview(amountText);
    auto line = std::make_shared<platform::View>(Rect(0, 120, w, 1));
    line->setBackgroundColor(Color::lightGray());
    alertView->addSubview(line);
    const char* titles[] = {"取消", "确定"};
    for (int i = 0; i < 2; ++i) {
        // The buttons share the width: at w = 260 they start at 0 and 130. They begin right under
        // the line at 120 and end at 170, the pop-up's full height.
        auto button = std::make_shared<platform::Button>(Rect(i * w / 2, 121, w / 2, 49));
        button->setTitle(titles[i]);
        button->setTitleColor(Color::black());
        button->titleLabel().setFont(platform::Font::boldSystem(20));
        if (i == 1) button->setBackgroundColor(Color::rgb(216, 216, 216));
        button->setTag(i);
        button->addTarget(selfAs<PayStyleViewController>(), &PayStyleViewController::actionButton,
                          platform::ControlEventTouchUpInside);
        alertView->addSubview(button);
    }
    alertBackdrop->addSubview(alertView);
    host.addSubview(alertBackdrop);
    popupAnimation(*alertView, 0.25);
}

void PayStyleViewController::popupAnimation(platform::View& popup, double duration) {
    // Key frames of the scale at 0, 1/3, 2/3 and the end of the duration; the end state stays.
    const double scales[] = {0.1, 1.2, 0.9, 1.0};
    // The first scale is set at once, not scheduled, so the pop-up does not appear at full size
    // before it grows.
    popup.setTransform(platform::ViewTransform::makeScale(scales[0], scales[0]));
    animationSteps_.clear();
    // The steps hold the pop-up weakly: one that runs after the pop-up is gone finds nothing to
    // scale.
    std::weak_ptr<platform::View> weak = popup.sharedView();
    for (int i = 1; i < 4; ++i) {
        // With a duration of 0.25 the steps fall at about 0.083, 0.167 and 0.25 seconds, all
        // measured from now and not from one another.
        const auto delay = std::chrono::duration_cast<platform::Duration>(
            std::chrono::duration<double>(duration * i / 3));
        const double scale = scales[i];
        animationSteps_.push_back(platform::RunLoop::main().schedule(delay, [weak, scale] {
            if (auto v = weak.lock())
                v->setTransform(platform::ViewTransform::makeScale(scale, scale));
        }));
    }
}

// Cancel skips the check and just closes. Confirm closes only after an accepted text; a refused
// one leaves the pop-up and its text in place for another try.
void PayStyleViewController::actionButton(platform::Button* button) {
    if (!button || !alertView) return;
    if (button->tag() == 1) {
        const std::string text = amountText->text();
        if (!acceptsAmount(text)) {
            WDAlert::showAlertWithMessage("请输入金额", 2.0);
            return;
        }
        // The text is kept as typed, so "12.5" is not turned into "12.50" on its way to the
        // payment request.
        stringAmount = text;
    }
    closeAlert();
}

// Shared by both pop-up buttons and by the page's departure. After the first check the field and
// the backdrop are used without further tests, because initAlert sets them along with alertView.
void PayStyleViewController::closeAlert() {
    if (!alertView) return;
    // The keyboard focus is given up while the field still exists and is still on screen.
    amountText->resignFirstResponder();
    alertBackdrop->removeFromSuperview();
    alertBackdrop.reset();
    alertView.reset();
    amountText.reset();
    // The pop-up can be closed before its last step at 0.25 seconds, so steps still waiting are
    // cancelled.
    for (auto& step : animationSteps_) step.cancel();
    animationSteps_.clear();
}

bool PayStyleViewController::textFieldShouldReturn(platform::TextField& field) {
    field.resignFirstResponder();
    return true;
}

void PayStyleViewController::payAction() {
    // The amount is empty before the amount row is first built, and after "其他" as long as no typed
    // amount has been confirmed.
    if (stringAmount.empty()) {
        WDAlert::showAlertWithMessage("请输入金额", 2.0);
        return;
    }
    if (auto shell = AppShell::shared()) shell->sendPayRequest(payType, stringAmount);
}

void PayStyleViewController::backAction() {
    WalletPage::leave(*this);
}
