/*
 * Builds a full-window payment screen from the content it is given, posts a form-encoded notice
 * when the person pays, and hands one outcome back to the caller. Control runs from show() through
 * build() to pay() or cancel(). pay() ends in showResult(), which leaves the result on screen
 * until finish(), while cancel() calls finish() itself. The flags waiting_ and finished_ gate
 * these steps, so a second tap or a late automatic answer has no effect. Callbacks hold the sheet
 * weakly, and a process-wide answer setting can take the place of the taps.
 */
#include "platform/kits/PaymentSheet.h"

#include "BuildSettings.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/PayNotice.h"
#include "platform/foundation/RunLoop.h"
#include "platform/net/HttpClient.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/Window.h"

namespace platform {

namespace {

// Shared by all sheets and read twice in a sheet's life, in show() and again in showResult(). A
// change made while a sheet is open therefore affects only the steps still to come.
PaymentSheet::Answer& answerSetting() {
    static PaymentSheet::Answer answer = PaymentSheet::Answer::Ask;
    return answer;
}

std::shared_ptr<Label> label(const Rect& frame, const std::string& text, const Font& font,
                             const Color& color, TextAlignment alignment) {
    auto l = std::make_shared<Label>(frame);
    l->setText(text);
    l->setFont(font);
    l->setTextColor(color);
    l->setTextAlignment(alignment);
    return l;
}

std::shared_ptr<Button> button(const Rect& frame, const std::string& title, const Color& fill,
                               const Color& titleColor) {
    auto b = std::make_shared<Button>(frame);
    b->setTitle(title);
    b->setTitleColor(titleColor);
    b->titleLabel().setFont(Font::boldSystem(17));
    b->setBackgroundColor(fill);
    b->setCornerRadius(5);
    return b;
}

}  // namespace

void PaymentSheet::setAnswer(Answer answer) {
    answerSetting() = answer;
}

PaymentSheet::Answer PaymentSheet::answer() {
    return answerSetting();
}

// Without a key window the result is null and done is dropped uncalled, so the caller has to deal
// with that case itself.
std::shared_ptr<PaymentSheet> PaymentSheet::show(PaymentSheetContent content, Done done) {
    auto window = Window::keyWindow();
    if (!window) return nullptr;
    auto sheet = std::make_shared<PaymentSheet>(std::move(content), std::move(done));
    sheet->setFrame(window->bounds());
    // build() reads the bounds that setFrame() has just set and asks for a shared pointer to the
    // sheet, which is why it runs here and not in the constructor.
    sheet->build();
    window->addSubview(sheet);
    if (answer() != Answer::Ask) {
        std::weak_ptr<PaymentSheet> weak = sheet;
        const bool pay = answer() == Answer::Pay;
        // Posted, not called directly: cancel() runs done at once, and the caller would hear the
        // outcome before show() had returned the sheet.
        RunLoop::main().post([weak, pay] {
            if (auto s = weak.lock()) pay ? s->pay() : s->cancel();
        });
    }
    return sheet;
}

PaymentSheet::PaymentSheet(PaymentSheetContent content, Done done)
    : content_(std::move(content)), done_(std::move(done)) {
    setBackgroundColor(Color::rgb(242, 242, 242));
}

PaymentSheet::~PaymentSheet() = default;

void PaymentSheet::build() {
    const double w = bounds().width();
    auto bar = std::make_shared<View>(Rect(0, 0, w, 64));
    bar->setBackgroundColor(content_.color);
    bar->addSubview(label(Rect(0, 20, w, 44), content_.service, Font::boldSystem(18),
                          Color::white(), TextAlignment::Center));
    addSubview(bar);
    double y = 64;
    addSubview(label(Rect(0, y, w, 30), "本机演示的支付，不会真实扣款", Font::system(12),
                     Color::gray(), TextAlignment::Center));
    y += 30;
    if (!content_.amount.empty()) {
        addSubview(label(Rect(0, y + 10, w, 50), "¥" + content_.amount, Font::boldSystem(36),
                         Color::black(), TextAlignment::Center));
        y += 70;
    }
    auto panel = std::make_shared<View>(Rect(0, y, w, 44.0 * double(content_.lines.size())));
    panel->setBackgroundColor(Color::white());
    double row = 0;
    for (const auto& [name, value] : content_.lines) {
        panel->addSubview(label(Rect(15, row, 90, 44), name, Font::system(15), Color::gray(),
                                TextAlignment::Left));
        panel->addSubview(label(Rect(105, row, w - 120, 44), value, Font::system(15),
                                Color::black(), TextAlignment::Right));
        row += 44;
    }
    addSubview(panel);
    // With an amount and three lines, y goes 64, 94, 164 and the panel is 132 high, so the pay
    // button lands at 326 and the button below it at 380. Without an amount both move up by 70.
    y += panel->frame().height() + 30;

    // The status text has the same place as the pay button, so one of the two must be hidden
    // whenever the other shows.
    status_ =
        label(Rect(0, y, w, 44), "", Font::boldSystem(20), Color::black(), TextAlignment::Center);
    status_->setHidden(true);
    addSubview(status_);

    // The sheet owns its buttons and they own their actions; a strong pointer in an action would
    // close that circle and keep the sheet alive for good.
    std::weak_ptr<PaymentSheet> weak = selfAs<PaymentSheet>();
    payButton_ = button(Rect(20, y, w - 40, 44), content_.payTitle, content_.color, Color::white());
    payButton_->addAction(ControlEventTouchUpInside, [weak](Control&) {
        if (auto s = weak.lock()) s->pay();
    });
    addSubview(payButton_);
    cancelButton_ = button(Rect(20, y + 54, w - 40, 44), "取消", Color::white(), Color::gray());
    cancelButton_->addAction(ControlEventTouchUpInside, [weak](Control&) {
        if (auto s = weak.lock()) s->cancel();
    });
    addSubview(cancelButton_);
    // Lies exactly over the cancel button. Its hidden flag also carries state: once it is visible
    // a result is on screen, and cancel() refuses to run.
    finishButton_ = button(Rect(20, y + 54, w - 40, 44), "完成", content_.color, Color::white());
    finishButton_->addAction(ControlEventTouchUpInside, [weak](Control&) {
        if (auto s = weak.lock()) s->finish();
    });
    finishButton_->setHidden(true);
    addSubview(finishButton_);
}

// Does nothing before build() or once a payment has begun. The pay button stays hidden after a
// failure too, so one sheet sends at most one notice.
void PaymentSheet::pay() {
    if (waiting_ || finished_ || !payButton_ || payButton_->isHidden()) return;
    waiting_ = true;
    payButton_->setHidden(true);
    cancelButton_->setHidden(true);
    status_->setText("正在付款…");
    status_->setTextColor(Color::gray());
    status_->setHidden(false);
    std::vector<std::pair<std::string, std::string>> form;
    for (const auto& [name, value] : PayNotice::signedFields(content_.notice, FL_PAY_NOTIFY_KEY))
        form.emplace_back(name, value);
    HttpRequest request;
    request.method = "POST";
    request.url = content_.notifyURL;
    request.headers = {{"Content-Type", "application/x-www-form-urlencoded"}};
    request.body = HttpClient::formEncode(form);
    // Stored in the sheet because the reply arrives through a callback; a local client would be
    // destroyed when this method returns.
    http_ = std::make_unique<HttpClient>();
    std::weak_ptr<PaymentSheet> weak = selfAs<PaymentSheet>();
    http_->send(std::move(request), [weak](Result<HttpResponse> result) {
        auto self = weak.lock();
        if (!self) return;
        // Cleared for good and bad replies alike, since finish() returns early while it is set and
        // the sheet could not be closed.
        self->waiting_ = false;
        // Three things must hold: the exchange worked, the status is 200 and the body matches
        // exactly. If the expected body is "success", a reply of "success" with a line break after
        // it counts as refused. The isOk() test comes first so that value() is not read from an
        // error.
        const bool accepted = result.isOk() && result.value().status == 200 &&
                              result.value().body == self->content_.noticeAccepted;
        if (!accepted)
            log("payment stand-in: the notice was not taken (" +
                (result.isOk() ? "HTTP " + std::to_string(result.value().status)
                               : result.error().message()) +
                ")");
        self->showResult(accepted ? PaymentOutcome::Paid : PaymentOutcome::Failed);
    });
}

void PaymentSheet::showResult(PaymentOutcome outcome) {
    outcome_ = outcome;
    const bool paid = outcome == PaymentOutcome::Paid;
    status_->setText(paid ? "支付成功" : "支付失败，未扣款");
    status_->setTextColor(paid ? Color::rgb(9, 187, 7) : Color::rgb(230, 67, 64));
    finishButton_->setHidden(false);
    if (answer() != Answer::Ask) {
        // Not from inside the exchange's completion: going back ends this sheet.
        std::weak_ptr<PaymentSheet> weak = selfAs<PaymentSheet>();
        RunLoop::main().post([weak] {
            if (auto s = weak.lock()) s->finish();
        });
    }
}

// Refused while a notice is under way and once a result is shown, so that Cancelled can't
// overwrite Paid or Failed.
void PaymentSheet::cancel() {
    if (waiting_ || finished_ || !finishButton_ || !finishButton_->isHidden()) return;
    outcome_ = PaymentOutcome::Cancelled;
    finish();
}

// Called before any payment, it reports Cancelled, the initial value of outcome_.
void PaymentSheet::finish() {
    if (waiting_ || finished_) return;
    finished_ = true;
    // Leaving the superview may drop the last other owner of the sheet; this pointer keeps the
    // members valid to the end of the method.
    auto keep = selfAs<PaymentSheet>();
    removeFromSuperview();
    // The callback is moved out before it runs, so the sheet no longer holds it or what it
    // captured, and it can't be called twice.
    Done done = std::move(done_);
    done_ = nullptr;
    if (done) done(outcome_);
}

}  // namespace platform
