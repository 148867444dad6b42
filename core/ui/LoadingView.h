// LoadingView: a button showing a spinner and the picture "loading" while something loads;
// after a failure it shows "click_load" and becomes tappable to reload. The application's
// toolbox; nothing shows it yet. Main thread.
#pragma once

#include <memory>

#include "platform/ui/ActivityIndicator.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"

class LoadingView : public platform::Button {
  public:
    explicit LoadingView(const platform::Rect& frame);
    void initView();
    bool loadFail() const { return loadFail_; }
    void setLoadFail(bool failed);

    std::shared_ptr<platform::ActivityIndicator> activeView;
    std::shared_ptr<platform::ImageView> loadingView;
    std::shared_ptr<platform::ImageView> click_loadView;

  private:
    bool loadFail_ = false;
};
