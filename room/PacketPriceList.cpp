/*
 * Shows the ranking as a card: a title bar with a close button over a table with one section
 * header. The constructor builds the views, and initWithFrame then connects the table to the list,
 * so callers should create it through initWithFrame. After that setDatalist drives everything: it
 * swaps the rows and reloads, and the table asks back for the row count, the header and the cells,
 * which read datalist_.
 */
#include "room/PacketPriceList.h"

#include "platform/render/Color.h"
#include "platform/render/Image.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "room/PacketDataCell.h"

using namespace platform;

namespace {

std::shared_ptr<Label> rankingHeaderTitle(const char* text, const Rect& frame) {
    auto label = std::make_shared<Label>(frame);
    label->setText(text);
    label->setFont(Font::boldSystem(15));
    label->setTextColor(Color::rgb(102, 37, 33));
    label->setTextAlignment(TextAlignment::Center);
    label->setBackgroundColor(Color::clear());
    return label;
}

}  // namespace

std::shared_ptr<PacketPriceList> PacketPriceList::initWithFrame(const Rect& frame) {
    auto list = std::make_shared<PacketPriceList>(frame);
    // This can't move into the constructor: no shared_ptr owns the list until make_shared has
    // returned.
    list->tableView->setDataSource(list->selfAs<TableViewDataSource>());
    list->tableView->setDelegate(list->selfAs<TableViewDelegate>());
    return list;
}

PacketPriceList::PacketPriceList(const Rect& frame) : ImageView(frame) {
    const double w = frame.width();
    const double h = frame.height();
    setImage("hongbaobeijing2");
    setCornerRadius(5);
    setClipsToBounds(true);
    setBackgroundColor(Color::clear());
    // The close button and the scrolling table lie inside this image view, so it has to accept
    // touches.
    setUserInteractionEnabled(true);

    auto title = std::make_shared<Label>(Rect{0, 0, w, 44});
    title->setText("红包排行");
    title->setFont(Font::boldSystem(18));
    title->setTextColor(Color::white());
    title->setTextAlignment(TextAlignment::Center);
    title->setBackgroundColor(Color::rgb(228, 74, 75));
    addSubview(title);

    auto close = std::make_shared<Button>(Rect{w - 44, 0, 44, 44});
    close->setImage("guanbi_nor");
    close->setImage("guanbi_press", ControlStateSelected);
    // The button belongs to the list, so its action holds a plain pointer. A shared_ptr would make
    // the list keep itself alive.
    PacketPriceList* self = this;
    close->addAction(
        ControlEventTouchUpInside, [self](Control&) { self->closePacket(); }, this);
    addSubview(close);

    tableView = std::make_shared<TableView>(Rect{0, 44, w, h - 44}, TableViewStyle::Plain);
    tableView->setBackgroundColor(Color::clear());
    tableView->separatorStyle = TableViewCellSeparatorStyle::None;
    tableView->rowHeight = 44;
    tableView->allowsSelection = false;
    addSubview(tableView);
}

void PacketPriceList::closePacket() {
    removeFromSuperview();
}

void PacketPriceList::setDatalist(const List& rows) {
    // Null turns into an empty array, so the row count can be read from datalist_ without a null
    // check.
    datalist_ = rows ? rows : Array::make();
    tableView->reloadData();
}

int PacketPriceList::numberOfRowsInSection(TableView&, int) {
    return int(datalist_->count());
}

std::shared_ptr<TableViewCell> PacketPriceList::cellForRowAtIndexPath(TableView& table,
                                                                      const IndexPath& ip) {
    auto cell = std::dynamic_pointer_cast<PacketDataCell>(table.dequeueReusableCell("cellID"));
    // The cast gives null when there is no cell to reuse, and then a new one is made. Both kinds
    // go through setRow, which overwrites both texts.
    if (!cell) cell = std::make_shared<PacketDataCell>(TableViewCellStyle::Default, "cellID");
    cell->setRow(datalist_->objectAtIndex(size_t(ip.row)));
    return cell;
}

std::shared_ptr<View> PacketPriceList::viewForHeaderInSection(TableView& table, int) {
    // The header splits the table's width, while PacketDataCell splits the background picture's
    // width. The titles stand over their columns when the two widths are equal.
    const double w = table.frame().width();
    auto header = std::make_shared<View>(Rect{0, 0, w, 44});
    header->setBackgroundColor(Color::rgb(230, 227, 226));
    header->addSubview(rankingHeaderTitle("昵称", {0, 0, w / 2, 44}));
    header->addSubview(rankingHeaderTitle("金额", {w / 2, 0, w / 2, 44}));
    auto line = std::make_shared<View>(Rect{0, 43, w, 1});
    line->setBackgroundColor(Color::rgb(221, 221, 221));
    header->addSubview(line);
    return header;
}
