// ActionSheet: a list of choices sliding up from the bottom of the window:
// the other buttons, a destructive one and the cancel button last; indexes
// in the order the buttons were added; the delegate hears the clicked index.
// AlertController (the alert-style sheet) builds either an alert or a sheet
// from a list of actions with handlers. Main thread only.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/View.h"

namespace platform {

class ActionSheet;
class ViewController;

class ActionSheetDelegate {
  public:
    virtual ~ActionSheetDelegate() = default;
    virtual void actionSheetClickedButtonAtIndex(ActionSheet&, int buttonIndex) {
        (void)buttonIndex;
    }
    virtual void actionSheetDidDismissWithButtonIndex(ActionSheet&, int buttonIndex) {
        (void)buttonIndex;
    }
};

class ActionSheet : public View {
  public:
    // Indexes: destructive (when given) 0, then the others, then cancel.
    ActionSheet(std::string title, std::weak_ptr<ActionSheetDelegate> delegate,
                std::string cancelButtonTitle, std::string destructiveButtonTitle,
                std::vector<std::string> otherButtonTitles = {});

    int addButtonWithTitle(const std::string& title);
    int numberOfButtons() const { return int(buttons_.size()); }
    std::string buttonTitleAtIndex(int i) const;
    int cancelButtonIndex() const { return cancelIndex_; }
    void setCancelButtonIndex(int i) { cancelIndex_ = i; }
    int destructiveButtonIndex() const { return destructiveIndex_; }
    std::function<void(int)> onClick;
    // Views laid over the sheet's panel (frames in the panel's coordinates, from its top): a
    // title of line breaks makes room for them (18 points a line).
    void addPanelSubview(std::shared_ptr<View> view) { panelViews_.push_back(std::move(view)); }

    void showInView(const std::shared_ptr<View>& view);
    void dismissWithClickedButtonIndex(int index, bool animated);
    bool isVisible() const { return window() != nullptr; }
    void touchesEnded(const TouchList& touches) override;
    const char* className() const override { return "ActionSheet"; }

  private:
    void click(int index);
    std::string title_;
    std::weak_ptr<ActionSheetDelegate> delegate_;
    std::vector<std::string> buttons_;
    int cancelIndex_ = -1;
    int destructiveIndex_ = -1;
    std::shared_ptr<View> panel_;
    std::vector<std::shared_ptr<View>> panelViews_;
};

enum class AlertActionStyle { Default, Cancel, Destructive };
enum class AlertControllerStyle { ActionSheet, Alert };

struct AlertAction {
    std::string title;
    AlertActionStyle style = AlertActionStyle::Default;
    std::function<void()> handler;
};

class AlertController {
  public:
    AlertController(std::string title, std::string message, AlertControllerStyle style)
        : title_(std::move(title)), message_(std::move(message)), style_(style) {}
    void addAction(AlertAction a) { actions_.push_back(std::move(a)); }
    // A view on the sheet (a date picker under a title of line breaks); sheets only.
    void addSubview(std::shared_ptr<View> view) { views_.push_back(std::move(view)); }
    const std::vector<AlertAction>& actions() const { return actions_; }
    // Shows it over the window of `from` (the key window when null).
    void present(ViewController* from = nullptr);

  private:
    std::string title_;
    std::string message_;
    AlertControllerStyle style_;
    std::vector<AlertAction> actions_;
    std::vector<std::shared_ptr<View>> views_;
};

}  // namespace platform
