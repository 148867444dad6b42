// AlertView: an alert card drawn from pictures (title, message, a confirm and a cancel
// button) over a dimmed screen, added to the key window remembered when the first alert was
// made, faded in and out. The application's toolbox; nothing shows it yet. Main thread.
#pragma once

#include <memory>
#include <string>

#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/View.h"
#include "platform/ui/Window.h"

class AlertView;

class AlertViewDelegate {
  public:
    virtual ~AlertViewDelegate() = default;
    virtual void alertViewClickedButtonAtIndex(AlertView&, int buttonIndex) { (void)buttonIndex; }
};

class AlertView : public platform::View {
  public:
    static constexpr double kFadeSeconds = 0.5;

    static std::shared_ptr<AlertView> create(const std::string& title, const std::string& message,
                                             std::weak_ptr<AlertViewDelegate> delegate,
                                             const std::string& confirmButtonTitle,
                                             const std::string& cancelButtonTitle);
    AlertView() = default;
    explicit AlertView(const platform::Rect& frame) : platform::View(frame) {}

    void show();
    void touchButtonAction(platform::Button* button);

    std::weak_ptr<AlertViewDelegate> alertDelegate;
    std::shared_ptr<platform::ImageView> alertBackImageView;
    std::shared_ptr<platform::Label> titleLabel;
    std::shared_ptr<platform::Label> messageLabel;
    std::shared_ptr<platform::Button> confirmButton;
    std::shared_ptr<platform::Button> cancelButton;

  private:
    void build(const std::string& title, const std::string& message,
               const std::string& confirmTitle, const std::string& cancelTitle);
};
