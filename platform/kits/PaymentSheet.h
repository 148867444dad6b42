// PaymentSheet: the screen of a payment app's stand-in, over the whole key window: the
// service's bar, the amount, the order's lines and two buttons, pay and cancel. Paying sends
// the payment service's notice of a paid order (PayNotice, signed) to the notify address and
// shows what came of it with a button "完成" that goes back; cancelling goes back at once.
// The kits (PaymentServiceKit, WeChatPayKit) show it and turn its outcome into their result.
// A setting makes every sheet answer by itself (the app's --pay-answer) for runs without a
// person. Main thread.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/render/Color.h"
#include "platform/ui/View.h"

namespace platform {

class Button;
class HttpClient;
class Label;

enum class PaymentOutcome { Paid, Failed, Cancelled };

struct PaymentSheetContent {
    std::string service;  // the bar's title: "支付宝", "微信支付"
    Color color;          // the service's colour
    std::string amount;   // yuan with two decimals; empty: not known to the app
    std::vector<std::pair<std::string, std::string>> lines;  // label, value
    std::string payTitle;                                    // "确认付款"
    std::string notifyURL;                      // where the notice of a paid order goes
    std::map<std::string, std::string> notice;  // its fields (signed when sent)
    std::string noticeAccepted;                 // the reply body that means the order is paid
};

class PaymentSheet : public View {
  public:
    enum class Answer { Ask, Pay, Cancel };
    // How sheets answer: Ask (a person taps) unless the app was told otherwise.
    static void setAnswer(Answer answer);
    static Answer answer();

    using Done = std::function<void(PaymentOutcome)>;
    // Shows a sheet over the key window (none without one); `done` hears the outcome once,
    // after the sheet has gone.
    static std::shared_ptr<PaymentSheet> show(PaymentSheetContent content, Done done);
    ~PaymentSheet() override;

    // The buttons.
    void pay();
    void cancel();
    void finish();

    bool isWaiting() const { return waiting_; }
    // The outcome once known (the result step), else Cancelled.
    PaymentOutcome outcome() const { return outcome_; }
    const char* className() const override { return "PaymentSheet"; }

    explicit PaymentSheet(PaymentSheetContent content, Done done);

  private:
    void build();
    void showResult(PaymentOutcome outcome);

    PaymentSheetContent content_;
    Done done_;
    bool waiting_ = false;
    bool finished_ = false;
    PaymentOutcome outcome_ = PaymentOutcome::Cancelled;
    std::unique_ptr<HttpClient> http_;
    std::shared_ptr<Label> status_;
    std::shared_ptr<Button> payButton_;
    std::shared_ptr<Button> cancelButton_;
    std::shared_ptr<Button> finishButton_;
};

}  // namespace platform
