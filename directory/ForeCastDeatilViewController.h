// ForeCastDeatilViewController: a spare forecast detail screen (190362): the analyst's head
// (opening the analyst page), name, time, title and text, and a bar with the praise count,
// whose praise (131123) and share controls work as on the forecast detail page. Main thread.
#pragma once

#include <memory>
#include <string>

#include "platform/foundation/Value.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/TextView.h"
#include "platform/ui/ViewController.h"

class ForeCastDeatilViewController : public platform::ViewController {
  public:
    std::string foreCastId;
    std::string userHeadImage;
    platform::Dict detailDict = platform::Dictionary::make();

    std::shared_ptr<platform::Button> userHeadButton;
    std::shared_ptr<platform::TextView> contentTextView;
    std::shared_ptr<platform::Label> nameLabel;
    std::shared_ptr<platform::Label> timeLabel;
    std::shared_ptr<platform::Label> titleLabel;
    std::shared_ptr<platform::Label> goodsLabel;
    std::shared_ptr<platform::View> shareViews;

    void viewDidLoad() override;
    void initViews();
    void backAction();
    void intoDeatil();
    void zan();
    void shareForeCast();

  private:
    std::shared_ptr<ForeCastDeatilViewController> self();
    void showDetail(const platform::Value& reply);
};
