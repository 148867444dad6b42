// MyRedPacket: the list of the red packets the user has received, with their total in its
// header: a table that is its own data source and delegate and reads its data (32245) once,
// when it is made. The wallet page opens it under "我的红包", above "我的道具". Main thread.
#pragma once

#include <functional>
#include <memory>

#include "platform/foundation/Value.h"
#include "platform/ui/Label.h"
#include "platform/ui/TableView.h"

class MyRedPacket : public platform::TableView,
                    public platform::TableViewDataSource,
                    public platform::TableViewDelegate {
  public:
    // Builds the list, shows the empty header and starts the request.
    static std::shared_ptr<MyRedPacket> create(const platform::Rect& frame,
                                               platform::TableViewStyle style);
    MyRedPacket(const platform::Rect& frame, platform::TableViewStyle style);

    void requestMyPacketInfo();
    void setHeadViewWithMoney(const platform::Value& money, int totalCount);

    int numberOfRowsInSection(platform::TableView&, int) override;
    std::shared_ptr<platform::TableViewCell> cellForRowAtIndexPath(
        platform::TableView&, const platform::IndexPath& ip) override;
    double heightForRowAtIndexPath(platform::TableView&, const platform::IndexPath&) override {
        return 44;
    }

    // The height that shows the header and every row (the wallet page gives the list that
    // much room under "我的红包"); onLoaded runs once the reply has been taken.
    double contentHeight() const { return 100 + 44.0 * double(dataList->count()); }
    std::function<void()> onLoaded;

    platform::Dict dicData;
    platform::List dataList = platform::Array::make();
    std::shared_ptr<platform::Label> totalMoeny;
    std::shared_ptr<platform::Label> totalCount;
    const char* className() const override { return "MyRedPacket"; }
};
