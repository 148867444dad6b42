/*
 * Runs the red-packet form from loading the analysts to closing after a successful send.
 * requestAnalyst fills datalist, the table shows it three to a row, and a tap on a tile stores its
 * position in selectIndex, which makeRedPacket later uses to find the receiver. The reply to the
 * send decides between a refusal toast and the success path, which refreshes the wallet panel,
 * posts to the chat and closes the form. Replies hold the form weakly, so one that comes after the
 * form is gone is dropped. orgid is not set here, so the owner has to fill it before sending.
 */
#include "room/RoomAnalystList.h"

#include <chrono>
#include <cstdlib>

#include "core/net/RequestManage.h"
#include "core/ui/RoomMoneyPacketDelegate.h"
#include "core/ui/WDAlert.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/render/Color.h"
#include "platform/render/Image.h"
#include "platform/ui/Animation.h"
#include "platform/ui/Button.h"
#include "platform/ui/Gestures.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/Label.h"
#include "room/AnalystCell.h"
#include "room/LookLineNewViewController.h"
#include "room/RoomAnalysts.h"

using namespace platform;

namespace {

std::shared_ptr<Label> formBoxLabel(const char* text, const Rect& frame) {
    auto label = std::make_shared<Label>(frame);
    label->setText(text);
    label->setTextAlignment(TextAlignment::Center);
    label->setTextColor(Color::black());
    label->setFont(Font::system(15));
    label->setBackgroundColor(Color::clear());
    return label;
}

std::shared_ptr<View> formBox(const Rect& frame) {
    auto box = std::make_shared<View>(frame);
    box->setBackgroundColor(Color::rgb(242, 242, 242));
    box->setBorderWidth(1);
    box->setBorderColor(Color::rgb(170, 170, 170));
    return box;
}

std::shared_ptr<TextField> formField(const Rect& frame) {
    auto field = std::make_shared<TextField>(frame);
    field->textAlignment = TextAlignment::Center;
    field->textColor = Color::rgb(85, 85, 85);
    return field;
}

// The text of a "32241" refusal.
std::string redPacketRefusal(const Value& reply) {
    // Four codes have fixed wording. Any other code shows the service's own "Des", or an empty
    // text when that is missing. Code 1 doesn't get here, because makeRedPacket treats it as
    // success first.
    switch (reply["Code"].intValue()) {
        case 1002:
            return "未创建账户";
        case 2002:
            return "打赏余额不足";
        case 2003:
            return "打赏金额太少";
        case -1:
            return "系统错误";
        default:
            return reply["Des"].isNil() ? std::string() : reply["Des"].description();
    }
}

}  // namespace

std::shared_ptr<RoomAnalystList> RoomAnalystList::initWithFrame(const Rect& frame) {
    auto form = std::make_shared<RoomAnalystList>(frame);
    // The delegates are connected after make_shared, since the form has no owning shared_ptr while
    // its constructor runs.
    form->tableview->setDataSource(form->selfAs<TableViewDataSource>());
    form->tableview->setDelegate(form->selfAs<TableViewDelegate>());
    form->amount->setDelegate(form->selfAs<TextFieldDelegate>());
    form->message->setDelegate(form->selfAs<TextFieldDelegate>());
    return form;
}

RoomAnalystList::RoomAnalystList(const Rect& frame) : View(frame), home_(frame) {
    const double w = frame.width();
    const double h = frame.height();
    RoomAnalystList* self = this;
    setBackgroundColor(Color::white());

    auto title = std::make_shared<Label>(Rect{0, 0, w, 44});
    title->setText("     发红包");
    title->setFont(Font::boldSystem(20));
    title->setTextColor(Color::white());
    title->setBackgroundColor(Color::rgb(252, 13, 27));
    addSubview(title);
    auto close = std::make_shared<Button>(Rect{w - 44, 0, 44, 44});
    close->setImage("closed_btn_normal");
    close->setImage("closed_btn_press", ControlStateSelected);
    close->addAction(
        ControlEventTouchUpInside, [self](Control&) { self->closeAction(); }, this);
    addSubview(close);

    // The table takes the height that the title and the 120 points of controls leave, and the
    // parts below are placed from its lower edge. With a height of 400 the table is 236 high and
    // ends at 280, the boxes run from 291 to 331 and the send button from 346 to 381.
    tableview = std::make_shared<TableView>(Rect{0, 44, w, h - 44 - 120}, TableViewStyle::Plain);
    tableview->separatorStyle = TableViewCellSeparatorStyle::None;
    tableview->rowHeight = 60;
    tableview->allowsSelection = false;
    addSubview(tableview);
    auto line = std::make_shared<View>(Rect{10, tableview->frame().maxY(), w - 20, 1});
    line->setBackgroundColor(Color::rgb(221, 221, 221));
    addSubview(line);

    auto amountBox = formBox({20, line->frame().maxY() + 10, 200, 40});
    amountBox->addSubview(formBoxLabel("金额", {0, 0, 50, 40}));
    amount = formField({50, 0, 120, 40});
    amount->keyboardType = KeyboardType::DecimalPad;
    amountBox->addSubview(amount);
    amountBox->addSubview(formBoxLabel("元", {170, 0, 30, 40}));
    addSubview(amountBox);

    // This box takes the width right of the amount box, with a margin of 20. A form 400 wide gives
    // a box of 140 and a text field of 80, so the form has to be wider than 320 for the field to
    // have any width.
    auto messageBox = formBox({240, line->frame().maxY() + 10, w - 260, 40});
    messageBox->addSubview(formBoxLabel("留言", {0, 0, 50, 40}));
    message = formField({50, 0, messageBox->frame().width() - 60, 40});
    message->setText("恭喜发财，大吉大利");
    message->setEnabled(false);
    messageBox->addSubview(message);
    addSubview(messageBox);

    auto send =
        std::make_shared<Button>(Rect{(w - 120) / 2, amountBox->frame().maxY() + 15, 120, 35});
    send->setBackgroundImage(Image::withColor(Color::rgb(252, 13, 27), {120, 35}));
    send->setBackgroundImage(Image::withColor(Color::rgb(253, 80, 91), {120, 35}),
                             ControlStateSelected);
    send->setTitle("塞进红包");
    send->setTitleColor(Color::white());
    send->titleLabel().setFont(Font::system(15));
    send->addAction(
        ControlEventTouchUpInside, [self](Control&) { self->makeRedPacket(); }, this);
    addSubview(send);

    // Gives a way to end editing without a return key, which a phone's decimal pad lacks.
    auto tap = std::make_shared<TapGesture>();
    tap->addAction([self](GestureRecognizer& g) {
        if (g.state() == GestureState::Ended) self->hidKeyboard();
    });
    addGestureRecognizer(tap);
}

void RoomAnalystList::requestAnalyst(const Value& analystId, const std::string& roomid) {
    // The number is kept because makeRedPacket sends it later. selectIndex starts at 0, so the
    // first analyst is ticked as soon as the list arrives.
    roomID = roomid;
    std::weak_ptr<RoomAnalystList> weak = selfAs<RoomAnalystList>();
    requestRoomAnalysts(analystId, roomid, [weak](const List& list) {
        auto self = weak.lock();
        if (!self) return;
        self->datalist = list;
        self->tableview->reloadData();
    });
}

int RoomAnalystList::numberOfRowsInSection(TableView&, int) {
    // Rounds up, so a last row that isn't full is still shown: 6 analysts give 2 rows, 7 give 3
    // and none gives 0.
    return int((datalist->count() + 2) / 3);
}

std::shared_ptr<TableViewCell> RoomAnalystList::cellForRowAtIndexPath(TableView& table,
                                                                      const IndexPath& ip) {
    auto cell = std::dynamic_pointer_cast<AnalystCell>(table.dequeueReusableCell("cellID"));
    // The taps are added only when a cell is made. Adding them on reuse as well would stack a
    // further gesture on the tile each time. The action keeps the tile and not its index, so a tap
    // reads the index the tile has at that moment.
    if (!cell) {
        cell = std::make_shared<AnalystCell>(TableViewCellStyle::Default, "cellID",
                                             table.frame().width());
        RoomAnalystList* self = this;
        for (AnalystAssetCell* tile : cell->tiles()) {
            auto tap = std::make_shared<TapGesture>();
            tap->addAction([self, tile](GestureRecognizer& g) {
                if (g.state() == GestureState::Ended) self->checkBoxAction(*tile);
            });
            tile->addGestureRecognizer(tap);
        }
    }
    // With 7 analysts, row 2 starts at 6 and gets a single entry, so its second and third tiles
    // have no analyst.
    const size_t first = size_t(ip.row) * 3;
    std::vector<Value> rows;
    for (size_t i = first; i < first + 3 && i < datalist->count(); ++i)
        rows.push_back(datalist->objectAtIndex(i));
    cell->setData(rows);
    const auto tiles = cell->tiles();
    for (size_t i = 0; i < tiles.size(); ++i) {
        // A tile without an analyst gets -1, which keeps it unticked and makes checkBoxAction
        // ignore it. The index and the tick are set on reused cells too, or they would keep those
        // of the row shown before.
        tiles[i]->index = i < rows.size() ? int(first + i) : -1;
        tiles[i]->checkBox->setSelected(tiles[i]->index >= 0 && tiles[i]->index == selectIndex);
    }
    return cell;
}

void RoomAnalystList::checkBoxAction(AnalystAssetCell& tile) {
    if (tile.index < 0) return;
    // One index holds the choice, so ticking a tile unticks the former one. The reload redraws the
    // check boxes from it.
    selectIndex = tile.index;
    tableview->reloadData();
}

void RoomAnalystList::textFieldDidBeginEditing(TextField&) {
    // Lifted above a phone's keyboard; where the keyboard takes no room in the window (the
    // desktop's keys), the form stays where it is, its title and close button in view.
    if (Keyboard::height() <= 0) return;
    // Worked out from home_ and not from the current frame, so a second call while the form is
    // already up doesn't lift it further.
    Rect lifted = home_;
    lifted.origin.y = -180;
    lifted.size.height = home_.height() + 60;
    Animation::animate(0.25, [this, lifted] { setFrame(lifted); });
}

void RoomAnalystList::textFieldDidEndEditing(TextField&) {
    // Runs even when the form was not lifted. It is then already at home_ and stays there.
    Animation::animate(0.25, [this] { setFrame(home_); });
}

bool RoomAnalystList::textFieldShouldReturn(TextField& field) {
    field.resignFirstResponder();
    return true;
}

void RoomAnalystList::hidKeyboard() {
    amount->resignFirstResponder();
    message->resignFirstResponder();
}

void RoomAnalystList::closeAction() {
    // Taking the form out of its superview may release the last other reference, so this one keeps
    // it alive until the callback has run.
    auto keep = selfAs<RoomAnalystList>();
    removeFromSuperview();
    // The callback is moved to a local first, so it can change onClose or let go of the form while
    // it runs.
    if (auto done = std::move(onClose)) done();
}

std::optional<double> RoomAnalystList::amountOf(const std::string& text) {
    // Digits with at most one decimal point: no sign, exponent, blanks or other letters.
    int digits = 0, points = 0;
    for (char c : text) {
        if (c >= '0' && c <= '9')
            ++digits;
        else if (c == '.')
            ++points;
        else
            return std::nullopt;
    }
    // "5." and ".5" pass. An empty text or a lone "." has no digit, and "1.2.3" has two points, so
    // these give nothing.
    if (digits == 0 || points > 1) return std::nullopt;
    const double value = std::strtod(text.c_str(), nullptr);
    // Zero written in any form, such as "0.00", is refused here.
    if (!(value > 0)) return std::nullopt;
    return value;
}

void RoomAnalystList::makeRedPacket() {
    // Editing ends first, so the form moves back down before a toast or the loading indicator
    // appears.
    hidKeyboard();
    const std::string money = amount->text();
    if (!amountOf(money)) {
        // Sends nothing, and says why.
        WDAlert::showAlertWithMessage("请输入红包金额", 2);
        return;
    }
    // No analyst to send to (the list is still empty or failed to load).
    if (selectIndex < 0 || size_t(selectIndex) >= datalist->count()) return;
    const Value row = datalist->objectAtIndex(size_t(selectIndex));
    // Shown only after the checks above, because it is the request's last callback that hides it.
    // A return between the two would leave it on the screen.
    WDAlert::shareAlert()->showLodingWithTitle("");
    // The amount goes out as the text the user typed, not as the parsed number, so "5.20" stays
    // "5.20" with no rounding.
    auto params =
        Dictionary::make({{"userId", UserDefaults::standardUserDefaults().objectForKey("UserId")},
                          {"roomId", Value(roomID)},
                          {"analystId", row["invitedid"]},
                          {"orgId", Value(orgid)},
                          {"money", Value(money)}});
    std::weak_ptr<RoomAnalystList> weak = selfAs<RoomAnalystList>();
    // Read before the request starts, so the chat line names the analyst the money was sent to
    // even if the tick moves before the reply.
    const std::string nickname =
        row["nickname"].isNil() ? std::string() : row["nickname"].description();
    RequestManage::requestWithParams(
        params, RequestManage::endpointURL(), "32241",
        [weak, nickname](const Value& reply) {
            auto self = weak.lock();
            if (!self) return;
            // Success is code 1 here, unlike the analysts' request, where it is 0.
            if (reply["Code"].intValue() != 1) {
                WDAlert::showAlertWithMessage(redPacketRefusal(reply), 2, self->sharedView());
                return;
            }
            WDAlert::showAlertWithMessage("打赏成功！", 2, self->sharedView());
            // The strong reference keeps the form alive for the two seconds, even if the user
            // closes it by hand in the meantime.
            RunLoop::main().schedule(std::chrono::seconds(2), [self] { self->closeAction(); });
            // The toast and the timed close are already set up, so without a controller only the
            // balance refresh and the chat line are left out.
            auto owner = self->viewController();
            if (!owner) return;
            // The panel is found by its tag, and the cast turns a missing or different view into
            // null, which skips the refresh.
            if (auto panel = std::dynamic_pointer_cast<RoomWalletPanel>(
                    owner->view()->viewWithTag(LookLineNewViewController::kWalletPanelTag)))
                panel->requestAccountInfo();
            if (auto room = std::dynamic_pointer_cast<LookLineNewViewController>(owner))
                room->sendMessage("送给" + nickname + "老师一个大红包恭喜发财！");
        },
        [](const Status&) {}, [] { WDAlert::shareAlert()->hiddenHUD(); });
}
