/*
 * A table that loads the received red packets itself and shows them under a header with their
 * total. create() wires the list to itself and sends the request; an accepted reply fills dicData
 * and dataList, then the header, then the rows, and last calls onLoaded so that the owner can
 * measure the list again. Until then, or after a refusal, the header says there are no packets.
 */
#include "account/wallet/MyRedPacket.h"

#include <cstdio>
#include <string>

#include "account/wallet/WalletPage.h"
#include "core/net/RequestManage.h"
#include "core/ui/WDAlert.h"

using platform::Color;
using platform::Rect;
using platform::Value;

namespace {
// A reply value read as a decimal number (numbers and numeric texts).
double redPacketAmount(const Value& value) {
    // Text that does not start with a number gives 0, which the header then treats as no packets.
    if (value.isString()) return std::strtod(value.string().c_str(), nullptr);
    return value.doubleValue();
}
}  // namespace

// Lists should be made here and not by the constructor alone: selfAs needs an object already owned
// by a shared pointer, which is not so while the constructor runs. Without these steps the table
// has no rows and sends no request.
std::shared_ptr<MyRedPacket> MyRedPacket::create(const Rect& frame,
                                                 platform::TableViewStyle style) {
    auto list = std::make_shared<MyRedPacket>(frame, style);
    list->setDataSource(list->selfAs<platform::TableViewDataSource>());
    list->setDelegate(list->selfAs<platform::TableViewDelegate>());
    list->requestMyPacketInfo();
    return list;
}

MyRedPacket::MyRedPacket(const Rect& frame, platform::TableViewStyle style)
    : platform::TableView(frame, style) {
    separatorStyle = platform::TableViewCellSeparatorStyle::None;
    allowsSelection = false;
    setBackgroundColor(Color::clear());
    // The header's 100 counts towards the content height, so an empty list is still 100 high.
    auto header = std::make_shared<platform::View>(Rect(0, 0, frame.width(), 100));
    header->setBackgroundColor(Color::rgb(0, 0, 0, 0.8));
    totalMoeny = std::make_shared<platform::Label>(Rect(0, 10, frame.width(), 50));
    totalMoeny->setTextAlignment(platform::TextAlignment::Center);
    totalMoeny->setTextColor(Color::white());
    header->addSubview(totalMoeny);
    totalCount = std::make_shared<platform::Label>(Rect(0, 60, frame.width(), 30));
    totalCount->setTextAlignment(platform::TextAlignment::Center);
    totalCount->setTextColor(Color::white());
    totalCount->setFont(platform::Font::system(15));
    header->addSubview(totalCount);
    setTableHeaderView(header);
    // Gives the header its empty look before the reply comes.
    setHeadViewWithMoney(Value("0.00"), 0);
}

void MyRedPacket::setHeadViewWithMoney(const Value& money, int count) {
    const double amount = redPacketAmount(money);
    // The total decides, not the count: a total of 0 shows the empty text even if count is above
    // 0. The count label is hidden here and must be shown again in the other branch.
    if (money.isNil() || amount == 0) {
        totalCount->setHidden(true);
        totalMoeny->setText("暂无红包");
        totalMoeny->setFont(platform::Font::system(18));
        return;
    }
    char number[64];
    std::snprintf(number, sizeof number, "%.2f", amount);
    const std::string numberText = number;
    platform::AttributedText text("金额   " + numberText + " 元", platform::Font::system(15),
                                  Color::white());
    const size_t numberLength = numberText.size() + 1;  // digits are one unit each
    // The two characters and three spaces before the number take 5 units, so the large font starts
    // at 5. The extra 1 takes in the space after the number: for 12.50 the range is 5 plus 1, 6
    // units long. A change to the prefix must change this offset.
    text.setFont(platform::TextRange{5, numberLength}, platform::Font::boldSystem(25));
    totalMoeny->setAttributedText(text);
    totalCount->setHidden(false);
    totalCount->setText("共收到红包" + std::to_string(count) + "个");
}

void MyRedPacket::requestMyPacketInfo() {
    WDAlert::shareAlert()->showLodingWithTitle("");
    auto params = platform::Dictionary::make({{"userId", Value(WalletPage::userId())}});
    std::weak_ptr<MyRedPacket> weak = selfAs<MyRedPacket>();
    RequestManage::requestWithParams(
        params, RequestManage::endpointURL(), "32245",
        [weak](const Value& reply) {
            // If the list was closed while the request ran, the pointer is empty and the reply is
            // dropped.
            auto self = weak.lock();
            if (!self || reply["Code"].integerValue() != 0) return;
            self->dicData = reply["Data"].dictValue();
            // An accepted reply without a dictionary counts as empty: no rows, and a nil total
            // that becomes "0.00" and so the empty header.
            if (!self->dicData) self->dicData = platform::Dictionary::make();
            auto list = (*self->dicData)["redPagList"].listValue();
            // Kept non-null because the row count and the cells dereference it unchecked.
            self->dataList = list ? list : platform::Array::make();
            const Value& total = (*self->dicData)["TotalAmount"];
            self->setHeadViewWithMoney(total.isNil() ? Value("0.00") : total,
                                       self->dicData->intForKey("TotalNumber"));
            // The rows must be reloaded before onLoaded, since the owner reads contentHeight in
            // response.
            self->reloadData();
            if (self->onLoaded) self->onLoaded();
        },
        [](const platform::Status&) {}, [] { WDAlert::shareAlert()->hiddenHUD(); });
}

int MyRedPacket::numberOfRowsInSection(platform::TableView&, int) {
    return static_cast<int>(dataList->count());
}

std::shared_ptr<platform::TableViewCell> MyRedPacket::cellForRowAtIndexPath(
    platform::TableView&, const platform::IndexPath& ip) {
    auto cell = std::make_shared<platform::TableViewCell>(platform::TableViewCellStyle::Subtitle);
    cell->selectionStyle = platform::TableViewCellSelectionStyle::None;
    const Value& packet = (*dataList)[ip.row];
    const Value& user = packet["user_name"];
    // A name that is missing or not text becomes a single space, so the label is not left empty.
    cell->textLabel().setText(user.isString() ? user.string() : std::string(" "));
    cell->detailTextLabel().setText(WalletPage::shownText(packet["create_date"]));
    cell->detailTextLabel().setTextColor(Color::gray());
    const double width = frame().width();
    // The label is 60 wide and ends 10 from the right edge, so right-aligned amounts line up down
    // the list.
    auto money = std::make_shared<platform::Label>(Rect(width - 70, 0, 60, 44));
    char text[64];
    // The amount may come as a number or as text; 5 and "5" both show as 5.00.
    std::snprintf(text, sizeof text, "%0.2f元", redPacketAmount(packet["money"]));
    money->setText(text);
    money->setTextAlignment(platform::TextAlignment::Right);
    money->setTextColor(Color::black());
    cell->contentView().addSubview(money);
    // Stands in for the separators turned off in the constructor, on the last unit of a 44-high
    // row.
    auto line = std::make_shared<platform::View>(Rect(0, 43, width, 1));
    line->setBackgroundColor(Color::rgb(235, 235, 235));
    cell->contentView().addSubview(line);
    return cell;
}
