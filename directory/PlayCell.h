// PlayCell and PlayCellModel: a spare room row cell, kept beside the room lists (which use
// other cells), and the record of its model field, filled from a dictionary by the keys that
// name its fields. The cell rounds its head button and keeps no model. Main thread.
#pragma once

#include <memory>

#include "core/store/BaseModel.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/TableViewCell.h"

class PlayCellModel : public BaseModel {
  public:
    platform::Value goods_name;
    platform::Value goods_id;

  protected:
    std::string className() const override { return "PlayCellModel"; }
    std::map<std::string, Setter> setters() const override;
    std::map<std::string, Getter> getters() const override;
};

class PlayCell : public platform::TableViewCell {
  public:
    PlayCell();

    std::shared_ptr<platform::Button> userHeadButton;
    std::shared_ptr<platform::Label> palyLabel;
    std::shared_ptr<platform::Label> nameLabel;
    std::shared_ptr<platform::Label> intoNum;
    std::shared_ptr<platform::Label> foreastPlay;
    std::shared_ptr<platform::ImageView> erji;
    std::shared_ptr<platform::Label> noticeLabel;
    std::shared_ptr<platform::Label> stateLabel;
    std::shared_ptr<platform::Label> roomIdLabel;
    std::shared_ptr<PlayCellModel> model;

    // The model is not kept.
    void setModel(const std::shared_ptr<PlayCellModel>&) {}

    const char* className() const override { return "PlayCell"; }
};
