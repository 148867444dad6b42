// ChangeZiXuanViewController: the watchlist editor ("编辑自选"), pushed from the watchlist
// page's add cell. A header with the watchlist as tiles (a tap removes a code, a long press
// drags a tile to swap it with another), a strip of the top-level quote kinds, and below it
// the instruments of the selected kind as tiles (a tap adds one; those in the watchlist are
// highlighted). Every change is written to "ZixaunKey" at once. Built on the shared chooser
// (CodeChooser). Main thread.
#pragma once

#include <memory>

#include "core/ui/CodeChooser.h"
#include "platform/foundation/Value.h"
#include "platform/ui/ViewController.h"
#include "quotes/KindTabStrip.h"

class ChangeZiXuanViewController : public platform::ViewController, public CodeChooser {
  public:
    static constexpr int kTabTagBase = 9999;

    ChangeZiXuanViewController();
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;

    void requestQuoteKind();
    void creatData();
    void setDatas() override;
    void btnAction(platform::Button* sender);
    void backAction();
    // The header's height for a number of watchlist entries: n rows * 45 + 134, 179 for none.
    static double headerHeight(std::size_t entries);

    std::vector<platform::Dict> titles;
    int selectIndex = 0;
    std::vector<platform::Dict> optionZixuan;
    std::unique_ptr<KindTabStrip> strip;

  private:
    std::size_t candidateCount() const override { return optionZixuan.size(); }
    Candidate candidateAt(std::size_t i) const override;
    std::shared_ptr<platform::View> makeHeader() override;
    void initTopTitle(double y);
    void reload();
};
