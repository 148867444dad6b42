// SelectorView: the drop-down list of the quote detail page's period menu: a control that
// covers the screen and holds a table of texts with a check mark on one row. showInView
// slides the table down from above the screen; a tap outside the table or a chosen row slides
// the control away (hideSelf); a chosen row is reported to superClass. Main thread.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/ui/Control.h"
#include "platform/ui/TableView.h"

class SelectorView;

// What the opener of the list implements.
class SelectorViewDelegate {
  public:
    virtual ~SelectorViewDelegate() = default;
    virtual void didSelectedWithView(SelectorView& view, int index) = 0;
};

class SelectorView : public platform::Control,
                     public platform::TableViewDataSource,
                     public platform::TableViewDelegate {
  public:
    // tableRect: where the table starts (above the screen).
    static std::shared_ptr<SelectorView> make(const platform::Rect& tableRect);
    explicit SelectorView(const platform::Rect& tableRect);

    void showInView(platform::View& view);
    void hideSelf();

    std::shared_ptr<platform::TableView> tableview;
    std::vector<std::string> datalist;
    std::weak_ptr<SelectorViewDelegate> superClass;
    int selecteIndex = 0;

    int numberOfRowsInSection(platform::TableView&, int) override;
    std::shared_ptr<platform::TableViewCell> cellForRowAtIndexPath(
        platform::TableView& t, const platform::IndexPath& ip) override;
    double heightForRowAtIndexPath(platform::TableView&, const platform::IndexPath&) override {
        return 44;
    }
    void didSelectRowAtIndexPath(platform::TableView&, const platform::IndexPath& ip) override;

    const char* className() const override { return "SelectorView"; }

  private:
    platform::Rect tableRect_;
};
