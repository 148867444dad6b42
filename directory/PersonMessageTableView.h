// PersonMessageTableView: the analyst page's "简介" page: region, sex, areas of expertise,
// analysis style and introduction of the analyst in UId, from request 110061 (element 0 of
// its "Data"). Main thread.
#pragma once

#include <memory>
#include <string>

#include "core/ui/BaseTableView.h"

class PersonMessageTableView : public BaseTableView {
  public:
    static constexpr double kRowHeight = 40;
    static constexpr double kIntroWidth = 275;

    explicit PersonMessageTableView(const platform::Rect& frame);

    std::string UId;

    void sentRequest() override;
    // "男" when the value's integer is 1, else "女".
    static std::string sexText(const platform::Value& userSex);

    int numberOfRowsInSection(platform::TableView&, int section) override;
    std::shared_ptr<platform::TableViewCell> cellForRowAtIndexPath(
        platform::TableView&, const platform::IndexPath& ip) override;
    double heightForRowAtIndexPath(platform::TableView&, const platform::IndexPath& ip) override;
    void didSelectRowAtIndexPath(platform::TableView&, const platform::IndexPath&) override {}
    const char* className() const override { return "PersonMessageTableView"; }

  private:
    platform::Dict profile() const;
};
