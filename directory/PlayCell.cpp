/*
 * Gives the model its tables of named setters and getters, and lays out the cell. The base model
 * can reach goods_name and goods_id by string through these tables, so a new field needs an entry
 * in both. The cell only places empty views; texts and the head picture are left to its user.
 */
#include "directory/PlayCell.h"

using namespace platform;

std::map<std::string, BaseModel::Setter> PlayCellModel::setters() const {
    // The casts hold because the table comes from a PlayCellModel and is meant for that same
    // object.
    return {{"setGoods_name:",
             [](BaseModel& m, const Value& v) { static_cast<PlayCellModel&>(m).goods_name = v; }},
            {"setGoods_id:",
             [](BaseModel& m, const Value& v) { static_cast<PlayCellModel&>(m).goods_id = v; }}};
}

std::map<std::string, BaseModel::Getter> PlayCellModel::getters() const {
    return {{"goods_name",
             [](const BaseModel& m) { return static_cast<const PlayCellModel&>(m).goods_name; }},
            {"goods_id",
             [](const BaseModel& m) { return static_cast<const PlayCellModel&>(m).goods_id; }}};
}

namespace {

std::shared_ptr<Label> playCellLabel(View& into, const Rect& frame, double size) {
    auto l = std::make_shared<Label>(frame);
    l->setFont(Font::system(size));
    into.addSubview(l);
    return l;
}

}  // namespace

PlayCell::PlayCell() : TableViewCell(TableViewCellStyle::Default, "PlayCell") {
    // Fixed columns: the head picture from 10 to 80, texts from 90, and a right column from 220
    // whose last label ends at 316.
    auto& c = contentView();
    userHeadButton = std::make_shared<Button>(Rect(10, 10, 70, 70));
    userHeadButton->setCornerRadius(5);
    // Without clipping, the picture would cover the rounded corners.
    userHeadButton->setClipsToBounds(true);
    c.addSubview(userHeadButton);
    palyLabel = playCellLabel(c, Rect(90, 10, 130, 25), 15);
    nameLabel = playCellLabel(c, Rect(90, 35, 130, 25), 13);
    noticeLabel = playCellLabel(c, Rect(90, 60, 170, 20), 13);
    stateLabel = playCellLabel(c, Rect(220, 10, 90, 20), 12);
    roomIdLabel = playCellLabel(c, Rect(220, 35, 90, 20), 13);
    erji = std::make_shared<ImageView>(Rect(220, 63, 14, 14));
    erji->setImage("icon_flag_icon_flag");
    c.addSubview(erji);
    intoNum = playCellLabel(c, Rect(236, 60, 40, 20), 12);
    foreastPlay = playCellLabel(c, Rect(276, 60, 40, 20), 12);
}
