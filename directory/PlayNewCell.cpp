#include "directory/PlayNewCell.h"

#include <algorithm>
#include <cstdio>

#include "core/util/ViewGeometry.h"
#include "platform/ui/Animation.h"
#include "platform/ui/Screen.h"
#include "platform/ui/TextView.h"
#include "platform/ui/ViewController.h"

using namespace platform;

namespace {
constexpr int64_t kOnAir = 103;

// Slides the notice overlay inside `host` below the screen in 0.5 s, then removes it.
void slideOverlayAway(View& host) {
    auto o = host.viewWithTag(PlayNewCell::kNoticeOverlayTag);
    if (!o) return;
    const double l = std::max(Screen::main().size().width, Screen::main().size().height);
    std::weak_ptr<View> weakOverlay = o;
    Animation::animate(
        0.5,
        [&] {
            o->setFrame({0, l, o->frame().width(), o->frame().height()});
        },
        [weakOverlay](bool) {
            if (auto ov = weakOverlay.lock()) ov->removeFromSuperview();
        });
}
}  // namespace

PlayNewCell::PlayNewCell(TableViewCellStyle style, const std::string& reuseIdentifier)
    : TableViewCell(style, reuseIdentifier) {
    const double w = tileWidth();
    for (int i = 0; i < 3; ++i) {
        auto tile = std::make_shared<AssetCell>(Rect{10 + i * (w + 10), 10, w, w + 35});
        contentView().addSubview(tile);
        assetArray.push_back(tile);
    }
}

double PlayNewCell::tileWidth() {
    return (Screen::main().bounds().width() - 40) / 3;
}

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

void PlayNewCell::fillAnalyst(AssetCell& tile, const Dictionary& row) {
    tile.userHeadButton->setBackgroundImageWithURL(row.stringForKey("HeadImg"), ControlStateNormal);
    tile.palyLabel->setText(row.stringForKey("NickName"));
    tile.nameLabel->setText(row.stringForKey("SpecialtyItems"));
    const bool marks = isSort && isTop;
    tile.sortImage->setHidden(!marks);
    tile.topNum->setHidden(!marks);
    tile.erji->setHidden(true);
    tile.intoNum->setHidden(true);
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
        default:
            tile.intoNum->setText(countText("LineUserCount"));
            tile.erji->setImage("icon_flag_listen");
            break;
    }

    tile.noticBtn->setTag(kNoticeButtonBase + index);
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
}

void PlayNewCell::showNotic(Button* sender) {
    if (!sender || !dictArray) return;
    const int index = sender->tag() - kNoticeButtonBase;
    if (index < 0 || size_t(index) >= dictArray->count()) return;
    const Value& row = dictArray->objectAtIndex(size_t(index));
    initNotiView(row["noticeCon"].string());
}

void PlayNewCell::initNotiView(const std::string& text) {
    auto vc = ViewAdditions::viewController(*this);
    if (!vc) return;
    auto host = vc->view();
    const Size screen = Screen::main().size();
    const double s = std::min(screen.width, screen.height);
    const double l = std::max(screen.width, screen.height);

    Rect r = host->bounds();
    auto overlay = std::make_shared<Control>(Rect{0, l, r.width(), r.height()});
    overlay->setBackgroundColor(Color::clear());
    overlay->setTag(kNoticeOverlayTag);
    host->addSubview(overlay);

    auto box = std::make_shared<View>(Rect{(s - 260) / 2, (l - 200) / 2 - 64, 260, 200});
    box->setBackgroundColor(Color::white());
    box->setBorderColor(Color::lightGray());
    box->setBorderWidth(1);
    box->setCornerRadius(5);
    box->setClipsToBounds(true);
    overlay->addSubview(box);

    auto title = std::make_shared<Label>(Rect{0, 0, 260, 33});
    title->setBackgroundColor(Color::rgb(255, 7, 0));
    title->setText("公告");
    title->setTextColor(Color::white());
    title->setFont(Font::system(18));
    title->setTextAlignment(TextAlignment::Center);
    box->addSubview(title);

    auto body = std::make_shared<TextView>(Rect{10, 43, 240, 114});
    body->editable = false;
    body->setBackgroundColor(Color::clear());
    body->textColor = Color::rgb(51, 51, 51);
    body->font = Font::system(14);
    body->setText(text);
    box->addSubview(body);

    auto line = std::make_shared<View>(Rect{0, 167, 260, 1});
    line->setBackgroundColor(Color::rgb(220, 220, 220));
    box->addSubview(line);

    auto closeImage = Image::named("notic_close_nomal");
    Size cs = closeImage->size();
    auto close = std::make_shared<Button>(Rect{(260 - cs.width) / 2, 170, cs.width, cs.height});
    close->setImage(closeImage);
    close->setImage("notic_close_press", ControlStateHighlighted);
    close->setAccessibilityLabel("公告关闭");
    std::weak_ptr<View> weakHost = host;
    close->addAction(ControlEventTouchUpInside, [weakHost](Control&) {
        // The popup outlives the cell that opened it: it is closed through the page's view.
        if (auto h = weakHost.lock()) slideOverlayAway(*h);
    });
    box->addSubview(close);

    Animation::animate(0.5, [&] { overlay->setFrame({0, 0, r.width(), r.height()}); });
}

void PlayNewCell::hideNotic(Button*) {
    if (auto vc = ViewAdditions::viewController(*this)) slideOverlayAway(*vc->view());
}
