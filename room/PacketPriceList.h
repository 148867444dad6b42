// PacketPriceList: the ranking of a room's red packet ("红包排行"): who got how much, in the
// order the service gives. The room drops it into its middle from the card's "看看大家的手气"
// and fills datalist from request 132246; its close button removes it. Main thread.
#pragma once

#include <memory>

#include "platform/foundation/Value.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/TableView.h"

class PacketPriceList : public platform::ImageView,
                        public platform::TableViewDataSource,
                        public platform::TableViewDelegate {
  public:
    // Builds the list (the table's data source and delegate is the list itself).
    static std::shared_ptr<PacketPriceList> initWithFrame(const platform::Rect& frame);
    explicit PacketPriceList(const platform::Rect& frame);

    // Removes the list from its superview.
    void closePacket();
    const platform::List& datalist() const { return datalist_; }
    // The rows to show (null: none); the table reloads.
    void setDatalist(const platform::List& rows);

    int numberOfRowsInSection(platform::TableView&, int) override;
    std::shared_ptr<platform::TableViewCell> cellForRowAtIndexPath(
        platform::TableView& table, const platform::IndexPath& ip) override;
    double heightForRowAtIndexPath(platform::TableView&, const platform::IndexPath&) override {
        return 44;
    }
    double heightForHeaderInSection(platform::TableView&, int) override { return 44; }
    std::shared_ptr<platform::View> viewForHeaderInSection(platform::TableView& table,
                                                           int section) override;

    std::shared_ptr<platform::TableView> tableView;
    const char* className() const override { return "PacketPriceList"; }

  private:
    platform::List datalist_ = platform::Array::make();
};
