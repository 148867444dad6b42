// RoomAnalystList: the form over the live room that sends money from the wallet as a red
// packet to one of the room's analysts ("发红包"): the analysts (32218) as tiles of three a
// row with a check box, the amount, a fixed wish and "塞进红包" (32241). The room makes one
// from the wallet panel's "红包打赏"; on success the form toasts, the room's wallet panel
// reloads its balances, the gift line goes to the room chat and the form closes after 2 s.
// Main thread.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/Value.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TextField.h"
#include "platform/ui/View.h"

class AnalystAssetCell;

class RoomAnalystList : public platform::View,
                        public platform::TableViewDataSource,
                        public platform::TableViewDelegate,
                        public platform::TextFieldDelegate {
  public:
    // Builds the form (its table's and text fields' delegate is the form itself).
    static std::shared_ptr<RoomAnalystList> initWithFrame(const platform::Rect& frame);
    explicit RoomAnalystList(const platform::Rect& frame);

    // Keeps the room number and loads the analysts (32218 with the room's analyst as owner).
    void requestAnalyst(const platform::Value& analystId, const std::string& roomid);
    // Sends the red packet to the ticked analyst.
    void makeRedPacket();
    void closeAction();
    // Runs once the form has been closed (the room shows the wallet panel again).
    std::function<void()> onClose;
    void hidKeyboard();
    // A tap on a tile ticks its analyst.
    void checkBoxAction(AnalystAssetCell& tile);

    // The amount as a positive number, or nothing when the text is empty, not a plain
    // decimal number, or not above 0.
    [[nodiscard]] static std::optional<double> amountOf(const std::string& text);

    int numberOfRowsInSection(platform::TableView&, int) override;
    std::shared_ptr<platform::TableViewCell> cellForRowAtIndexPath(
        platform::TableView& table, const platform::IndexPath& ip) override;
    double heightForRowAtIndexPath(platform::TableView&, const platform::IndexPath&) override {
        return 60;
    }
    void textFieldDidBeginEditing(platform::TextField&) override;
    void textFieldDidEndEditing(platform::TextField&) override;
    bool textFieldShouldReturn(platform::TextField& field) override;

    platform::List datalist = platform::Array::make();
    std::string orgid;
    std::string roomID;
    int selectIndex = 0;
    std::shared_ptr<platform::TableView> tableview;
    std::shared_ptr<platform::TextField> amount;
    std::shared_ptr<platform::TextField> message;
    const char* className() const override { return "RoomAnalystList"; }

  private:
    platform::Rect home_;  // the frame while no field is edited
};
