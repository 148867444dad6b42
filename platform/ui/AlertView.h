// AlertView: the modal alert box over the whole window: a title, a message,
// buttons with indexes (the cancel button first, then the others in order),
// optional text fields, and a delegate told which button was clicked. The
// window holds the alert while it is shown. Main thread only.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/View.h"

namespace platform {

class AlertView;
class TextField;

class AlertViewDelegate {
  public:
    virtual ~AlertViewDelegate() = default;
    virtual void alertViewClickedButtonAtIndex(AlertView&, int buttonIndex) { (void)buttonIndex; }
    virtual void alertViewWillDismissWithButtonIndex(AlertView&, int buttonIndex) {
        (void)buttonIndex;
    }
    virtual void alertViewDidDismissWithButtonIndex(AlertView&, int buttonIndex) {
        (void)buttonIndex;
    }
};

enum class AlertViewStyle { Default, SecureTextInput, PlainTextInput, LoginAndPasswordInput };

class AlertView : public View {
  public:
    AlertView(std::string title, std::string message, std::weak_ptr<AlertViewDelegate> delegate,
              std::string cancelButtonTitle, std::vector<std::string> otherButtonTitles = {});

    const std::string& title() const { return title_; }
    const std::string& message() const { return message_; }
    void setMessage(std::string m) { message_ = std::move(m); }
    void setDelegate(std::weak_ptr<AlertViewDelegate> d) { delegate_ = std::move(d); }
    // Index of the new button.
    int addButtonWithTitle(const std::string& title);
    int numberOfButtons() const { return int(buttons_.size()); }
    std::string buttonTitleAtIndex(int i) const;
    int cancelButtonIndex() const { return cancelIndex_; }
    AlertViewStyle alertViewStyle = AlertViewStyle::Default;
    // The text fields of the input styles (0: login or text, 1: password).
    std::shared_ptr<TextField> textFieldAtIndex(int i);
    // Runs after the delegate, with the clicked index.
    std::function<void(int)> onClick;

    // Puts the alert over the key window.
    void show();
    void dismissWithClickedButtonIndex(int index, bool animated);
    bool isVisible() const { return window() != nullptr; }
    // The alerts shown now, oldest first.
    static std::vector<std::shared_ptr<AlertView>> visibleAlerts();

    void layoutSubviews() override;
    const char* className() const override { return "AlertView"; }

  private:
    void build();
    void click(int index);
    std::string title_;
    std::string message_;
    std::weak_ptr<AlertViewDelegate> delegate_;
    std::vector<std::string> buttons_;
    int cancelIndex_ = -1;
    std::shared_ptr<View> box_;
    std::vector<std::shared_ptr<TextField>> fields_;
};

}  // namespace platform
