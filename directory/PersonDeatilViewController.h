// PersonDeatilViewController: the analyst page. A header with a background picture, the
// analyst's round head picture, nickname, follow button, private-message button and back
// button; under it the tabs "直播", "预测", "简介" over a paged area with the analyst's rooms
// (PlayingTableView), forecasts (ForeCastTableView) and profile (PersonMessageTableView).
// Openers hand it one person dictionary (PersonScreen); the analyst id is the first of
// "OwnerId", "AnalystId", "UId" that is not 0, else "Id". Without any id the page shows only
// its header and sends nothing. Main thread.
#pragma once

#include <memory>
#include <string>

#include "core/ui/PersonScreen.h"
#include "directory/PageTabs.h"
#include "platform/foundation/Value.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/ViewController.h"

class PlayingTableView;
class ForeCastTableView;
class PersonMessageTableView;

class PersonDeatilViewController : public platform::ViewController,
                                   public platform::ScrollViewDelegate,
                                   public PersonScreen {
  public:
    static constexpr double kHeaderHeight = 150;
    static constexpr double kTabsBelowHeader = 60;
    static constexpr double kTabHeight = 40;
    static constexpr double kToastSeconds = 2;

    PersonDeatilViewController();

    void setPersonDict(const platform::Dict& personDict) override { personDict_ = personDict; }
    void setOwnerId(const std::string& ownerId) override { ownerId_ = ownerId; }
    const platform::Dict& personDict() const { return personDict_; }
    const std::string& ownerId() const { return ownerId_; }

    // The analyst id of a person dictionary ("0" when it names none).
    static std::string analystIdOf(const platform::Dict& person);

    const std::string& intoAnaId() const { return intoAnaId_; }
    const std::string& intoAnaHead() const { return intoAnaHead_; }
    bool islike() const { return islike_; }

    void likeAna();
    void privateMessage();
    void back();
    void switchTableViewAction(int index);
    void scrollViewDidEndDecelerating(platform::ScrollView&) override;

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;

    std::shared_ptr<platform::ImageView> bgImage;
    std::shared_ptr<platform::ImageView> userHeadImageView;
    std::shared_ptr<platform::Label> userNameLabel;
    std::shared_ptr<platform::Button> likePersonButton;
    std::shared_ptr<platform::Button> privateBtn;
    std::shared_ptr<platform::Button> backButton;
    std::shared_ptr<PlayingTableView> playNow;
    std::shared_ptr<ForeCastTableView> foreCast;
    std::shared_ptr<PersonMessageTableView> personMessage;
    const std::unique_ptr<PageTabs>& tabs() const { return tabs_; }

  private:
    void buildHeader();
    void buildPages();
    void initLikeView();
    void setNavigationBarHidden(bool hidden);
    std::shared_ptr<PersonDeatilViewController> self();

    platform::Dict personDict_;
    std::string ownerId_;
    std::string intoAnaId_;
    std::string intoAnaHead_;
    bool islike_ = false;
    std::unique_ptr<PageTabs> tabs_;
};
