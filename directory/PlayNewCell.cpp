/*
 * Fills a table row of three tiles from up to three dictionaries, each a room or an analyst. The
 * tiles are made once in the constructor and refilled at every layout, so the owner sets dictArray
 * and the flags first and then has the cell laid out. Since cells are reused, filling sets marks
 * to hidden as well as to visible. A notice button carries its row index in its tag, and a tap
 * leads through showNotic to a popup on the view of the page that holds the cell.
 */
#include "directory/PlayNewCell.h"

#include <algorithm>
#include <cstdio>

#include "core/ui/ViewGeometry.h"
#include "directory/NoticePopup.h"
#include "platform/ui/Animation.h"
#include "platform/ui/Screen.h"
#include "platform/ui/TextView.h"
#include "platform/ui/ViewController.h"

using namespace platform;

namespace {
constexpr int64_t kOnAir = 103;

}  // namespace

// Tile i starts at 10 + i * (w + 10). On a screen 320 wide w is about 93.3, so the tiles start at
// 10, about 113.3 and about 216.7, and the last ends 10 before the edge.
PlayNewCell::PlayNewCell(TableViewCellStyle style, const std::string& reuseIdentifier)
    : TableViewCell(style, reuseIdentifier) {
    const double w = tileWidth();
    for (int i = 0; i < 3; ++i) {
        auto tile = std::make_shared<AssetCell>(Rect{10 + i * (w + 10), 10, w, w + 35});
        contentView().addSubview(tile);
        assetArray.push_back(tile);
    }
}

// The 40 is four gaps of 10: one on each side and two between the tiles.
double PlayNewCell::tileWidth() {
    return (Screen::main().bounds().width() - 40) / 3;
}

// Rounds down to whole minutes and pads both parts to two digits. For 3725, h is 1 and the
// remaining 125 seconds give m = 2, so the text is "01:02". Negative input counts as 0, and hours
// are not capped: 360000 gives "100:00".
std::string PlayNewCell::liveTimeText(int64_t seconds) {
    if (seconds < 0) seconds = 0;
    const int64_t h = seconds / 3600;
    const int64_t m = (seconds % 3600) / 60;
    char buf[48];
    std::snprintf(buf, sizeof buf, "%s%lld:%s%lld", h < 10 ? "0" : "", static_cast<long long>(h),
                  m < 10 ? "0" : "", static_cast<long long>(m));
    return buf;
}

void PlayNewCell::layoutSubviews() {
    TableViewCell::layoutSubviews();
    if (!dictArray) return;
    // Entries beyond the third have no tile and are ignored.
    const size_t n = std::min<size_t>(dictArray->count(), assetArray.size());
    for (size_t i = 0; i < n; ++i) {
        Dict row = dictArray->objectAtIndex(i).asDict();
        if (!row) continue;  // other entries leave their tile as it was
        if (isAnaliyst) {
            fillAnalyst(*assetArray[i], *row);
        } else {
            fillRoom(*assetArray[i], *row, int(i));
        }
    }
}

// The tile may have shown a room before, so the count, lock and bottom view that fillRoom controls
// are hidden here.
void PlayNewCell::fillAnalyst(AssetCell& tile, const Dictionary& row) {
    tile.userHeadButton->setBackgroundImageWithURL(row.stringForKey("HeadImg"), ControlStateNormal);
    tile.palyLabel->setText(row.stringForKey("NickName"));
    tile.nameLabel->setText(row.stringForKey("SpecialtyItems"));
    // The ranking marks need both flags: a sorted list and a row among its top ones.
    const bool marks = isSort && isTop;
    tile.sortImage->setHidden(!marks);
    tile.topNum->setHidden(!marks);
    tile.erji->setHidden(true);
    tile.intoNum->setHidden(true);
    tile.lockImage->setHidden(true);
    tile.bottomView->setHidden(true);
    tile.stateImage->setHidden(true);
}

void PlayNewCell::fillRoom(AssetCell& tile, const Dictionary& row, int index) {
    tile.userHeadButton->setBackgroundImageWithURL(row.stringForKey("RoomIco"), ControlStateNormal,
                                                   Image::named("touxiang.png"));
    tile.palyLabel->setText(row.stringForKey("Title"));
    tile.nameLabel->setText(typeList == 4 ? row.stringForKey("name")
                                          : row.stringForKey("AnalystNickName"));
    const bool marks = isSort && isTop;
    tile.sortImage->setHidden(!marks);
    tile.topNum->setHidden(!marks);
    tile.erji->setHidden(false);
    tile.intoNum->setHidden(false);
    tile.bottomView->setHidden(false);
    tile.lockImage->setHidden(row.intForKey("isOpenPassword") == 0);

    // Takes a count sent either as text or as a number. A missing or other value gives an empty
    // text instead of a misleading figure.
    auto countText = [&row](const char* key) {
        const Value& v = row.objectForKey(key);
        return v.isString() ? v.string() : (v.isNumber() ? v.description() : std::string());
    };
    switch (flag) {
        case 2:
            tile.intoNum->setText(countText("CollectPerson"));
            tile.erji->setImage("icon_flag_collect");
            break;
        case 4:
            tile.intoNum->setText(liveTimeText(row.integerForKey("LiveTime")));
            tile.erji->setImage("icon_flag_time");
            break;
        // The listener count also serves flags 0, 1 and 3, so an unknown order still shows a
        // number.
        default:
            tile.intoNum->setText(countText("LineUserCount"));
            tile.erji->setImage("icon_flag_listen");
            break;
    }

    tile.noticBtn->setTag(kNoticeButtonBase + index);
    // The tile is filled again at every layout. Without removing the earlier action, registered
    // under this cell as owner, one tap would run showNotic several times. The action keeps a
    // plain pointer, so the button must not be used after the cell is gone.
    tile.noticBtn->removeTarget(this);
    PlayNewCell* self = this;
    tile.noticBtn->addAction(
        ControlEventTouchUpInside,
        [self](Control& c) { self->showNotic(dynamic_cast<Button*>(&c)); }, this);

    if (row.integerForKey("Status") == kOnAir) {
        tile.stateLabel->setText("直播中");
        tile.stateLabel->setBackgroundColor(Color::red());
        tile.stateLabel->setHidden(false);
        tile.isHDLabel->setHidden(row.integerForKey("mode") != 1);
    } else {
        tile.stateLabel->setText("未开始");
        tile.stateLabel->setBackgroundColor(Color::darkGray());
        tile.stateLabel->setHidden(true);
        tile.isHDLabel->setHidden(true);
    }
    // Comes last, once the lock, state and HD marks have been shown or hidden for this row, so the
    // badges are placed for the current combination.
    tile.placeBadges();
}

void PlayNewCell::showNotic(Button* sender) {
    if (!sender || !dictArray) return;
    const int index = sender->tag() - kNoticeButtonBase;
    // The row is looked up at the time of the tap, and dictArray may have been replaced by a
    // shorter one since the tile was filled.
    if (index < 0 || size_t(index) >= dictArray->count()) return;
    const Value& row = dictArray->objectAtIndex(size_t(index));
    initNotiView(row["noticeCon"].string());
}

// Does nothing while the cell is not inside a view controller's view, as there is no page to show
// the popup on.
void PlayNewCell::initNotiView(const std::string& text) {
    if (auto vc = ViewAdditions::viewController(*this)) NoticePopup::show(*vc->view(), text);
}

void PlayNewCell::hideNotic(Button*) {
    if (auto vc = ViewAdditions::viewController(*this)) NoticePopup::hide(*vc->view());
}
