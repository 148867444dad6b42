/*
 * Shows a panel with two side tabs: a paged list of past calls and a web page that introduces the
 * robot. make() builds the views, selectIndex() switches between them, and setState() lays a
 * notice over the list or removes it. Scrolling drives the loading: near the top it reloads, past
 * the end it fetches the next page. loadPage() numbers its requests, so that a reply overtaken by
 * a newer request is ignored. Closing slides the panel out and then tells the delegate.
 */
#include "directory/CallPieceHistory.h"

#include "core/net/RequestManage.h"
#include "core/util/ColorHelper.h"
#include "directory/DataCell.h"
#include "platform/foundation/UserDefaults.h"

using platform::Color;
using platform::Rect;

namespace {

// Falls back to "TempUserId" when no "UserId" is stored.
std::string callHistoryUserId() {
    auto& d = platform::UserDefaults::standardUserDefaults();
    const std::string user = d.stringForKey("UserId");
    return user.empty() ? d.stringForKey("TempUserId") : user;
}

}  // namespace

// Views are built in a second step because setUp() hands out pointers to the panel through
// selfAs(), which needs a shared_ptr that already owns it. That is not yet so in the constructor.
std::shared_ptr<CallPieceHistory> CallPieceHistory::make(const Rect& frame) {
    auto v = std::make_shared<CallPieceHistory>(frame);
    v->setUp();
    return v;
}

CallPieceHistory::CallPieceHistory(const Rect& frame) : CallHistoryPanel(frame) {}

std::shared_ptr<platform::Button> CallPieceHistory::tabButton(const std::string& title, double y,
                                                              double h) {
    auto b = std::make_shared<platform::Button>(Rect(0, y, 50, h));
    b->setTitle(title);
    b->setTitleColor(Color::black());
    // 0 lifts the line limit; the tab titles contain line breaks.
    b->titleLabel().setNumberOfLines(0);
    const platform::Size size{50, h};
    // One plain image per control state, so setSelected() alone changes the tab's colour.
    b->setBackgroundImage(ColorImage::imageWithColor(Color::rgb(231, 230, 230), size));
    b->setBackgroundImage(ColorImage::imageWithColor(Color::rgb(196, 195, 195), size),
                          platform::ControlStateSelected);
    b->addTarget(selfAs<CallPieceHistory>(), &CallPieceHistory::actionBtn,
                 platform::ControlEventTouchUpInside);
    addSubview(b);
    return b;
}

void CallPieceHistory::setUp() {
    const double W = frame().width(), H = frame().height();
    auto title = std::make_shared<platform::Label>(Rect(0, 0, W, 44));
    title->setBackgroundColor(Color::rgb(252, 13, 27));
    title->setTextColor(Color::white());
    title->setFont(platform::Font::boldSystem(20));
    title->setTextAlignment(platform::TextAlignment::Center);
    title->setText("智能喊单机器人：岚青鸢");
    addSubview(title);
    auto close = std::make_shared<platform::Button>(Rect(W - 44, 0, 44, 44));
    close->setImage("closed_btn_normal");
    close->setImage("closed_btn_press", platform::ControlStateSelected);
    close->setAccessibilityLabel("close");
    // The panel holds this button and the button holds the action; a strong pointer here would
    // keep the panel alive for good.
    std::weak_ptr<CallPieceHistory> weak = selfAs<CallPieceHistory>();
    close->addAction(platform::ControlEventTouchUpInside, [weak](platform::Control&) {
        if (auto self = weak.lock()) self->closeAction();
    });
    addSubview(close);
    // The two tabs share the height below the 44-point title: with H = 444 each is 200 high, at 44
    // and 244.
    callPieceBtn_ = tabButton("喊单\n历史", 44, (H - 44) / 2);
    descriptionBtn_ = tabButton("智能\n简介", 44 + (H - 44) / 2, (H - 44) / 2);
    callPieceBtn_->setSelected(true);

    // The list and the web page take the same frame, so just one of them may be visible at a time;
    // selectIndex() sees to that.
    const Rect listFrame(50, 44, W - 50, H - 44);
    tableView = std::make_shared<platform::TableView>(listFrame);
    tableView->separatorStyle = platform::TableViewCellSeparatorStyle::None;
    tableView->setDataSource(selfAs<platform::TableViewDataSource>());
    tableView->setDelegate(selfAs<platform::TableViewDelegate>());
    addSubview(tableView);
    decriptionView = std::make_shared<platform::WebView>(listFrame);
    decriptionView->setHidden(true);
    addSubview(decriptionView);
    // Read once, while the panel is built: an address stored later does not reach this panel, and
    // with none stored the web page stays empty.
    const std::string intro =
        platform::UserDefaults::standardUserDefaults().stringForKey(kIntroductionURLKey);
    if (!intro.empty()) decriptionView->loadRequest(intro);

    // The notice covers the list: opaque in the list's own colour, so that no call under it
    // (their texts hold the prices) can be read, and kept over the part in sight as the list
    // scrolls (see scrollViewDidScroll).
    tipLabel_ = std::make_shared<platform::Label>(Rect(0, 0, W - 50, H - 44));
    tipLabel_->setBackgroundColor(tableView->backgroundColor());
    tipLabel_->setFont(platform::Font::system(18));
    tipLabel_->setTextColor(Color::black());
    tipLabel_->setTextAlignment(platform::TextAlignment::Center);
    tipLabel_->setNumberOfLines(0);
    tipLabel_->setText("您还没有查看喊单权限\n请联系机构客服开通智能喊单功能");
    tipLabel_->setHidden(true);
    tableView->addSubview(tipLabel_);
}

// 1 shows the history, any other index the introduction. The tabs and the views change together
// here, so switch through this method and not by hiding a view directly.
void CallPieceHistory::selectIndex(int index) {
    const bool history = index == 1;
    callPieceBtn_->setSelected(history);
    descriptionBtn_->setSelected(!history);
    tableView->setHidden(!history);
    decriptionView->setHidden(history);
}

void CallPieceHistory::actionBtn(platform::Button* sender) {
    selectIndex(sender == callPieceBtn_.get() ? 1 : 2);
}

// 0 removes the notice; 1 and 2 show it with their own text.
void CallPieceHistory::setState(int state) {
    if (state == 0) {
        tipLabel_->setHidden(true);
    } else if (state == 1) {
        tipLabel_->setText("智能机器人发现机会，您需充能激活智能喊单");
        tipLabel_->setHidden(false);
    } else if (state == 2) {
        tipLabel_->setText("智能机器人发现机会，请联系机构客服开通智能喊单");
        tipLabel_->setHidden(false);
    } else {
        // An unknown state leaves both the notice and stateIndex_ as they were.
        return;
    }
    stateIndex_ = state;
}

// The old rows stay on screen until the reply to page 1 replaces them.
void CallPieceHistory::reloadDataList() {
    pageIndex_ = 1;
    loadPage();
}

void CallPieceHistory::loadPage() {
    // Keeps scrollViewDidScroll() from starting another load until this one is answered.
    isLoading_ = true;
    const int page = pageIndex_;
    // Say page 2 is under way as generation 4 and a reload starts generation 5. The late reply to
    // 4 is then dropped: it neither adds its rows to the fresh list nor clears isLoading_ while 5
    // is still out.
    const int generation = ++generation_;
    auto params = platform::Dictionary::make({{"PageIndex", page},
                                              {"PageSize", kPageSize},
                                              {"roomId", roomId},
                                              {"robotId", robotId},
                                              {"uId", callHistoryUserId()},
                                              {"workingMode", workingMode}});
    std::weak_ptr<CallPieceHistory> weak = selfAs<CallPieceHistory>();
    RequestManage::requestWithParams(
        params, RequestManage::endpointURL(), "90365",
        [weak, page, generation](const platform::Value& reply) {
            auto self = weak.lock();
            if (!self || generation != self->generation_) return;
            self->isLoading_ = false;
            const platform::List rows = reply["Data"].asList();
            if (!rows) {
                // A reply without "Data" is treated like a failure: the rows stay, and the counter
                // steps back so that the next scroll past the end asks for the same page again.
                if (page > 1) self->pageIndex_ = page - 1;
                return;
            }
            if (page == 1) {
                // A copy of its own, because later pages are appended to it and must not change
                // the array inside the reply.
                self->datalist = rows->mutableCopy();
            } else {
                self->datalist->addObjectsFromArray(*rows);
            }
            // Decides whether scrolling past the end may ask for more: fewer than kPageSize rows
            // mean this was the last page.
            self->lastPageRows_ = rows->count();
            self->tableView->reloadData();
        },
        [weak, page, generation](const platform::Status&) {
            // An overtaken request must not touch the counter or the loading flag, which belong to
            // the newer one by now.
            auto self = weak.lock();
            if (!self || generation != self->generation_) return;
            self->isLoading_ = false;
            if (page > 1) self->pageIndex_ = page - 1;
        });
}

void CallPieceHistory::scrollViewDidScroll(platform::ScrollView& sv) {
    if (&sv != tableView.get()) return;
    const double offset = sv.contentOffset().y;
    Rect covered = tipLabel_->frame();
    // The notice is a child of the list and would scroll away with the rows; moving it to the
    // offset holds it in place. This comes before the loading check, so that it also follows while
    // a page is loading.
    covered.origin.y = offset;
    tipLabel_->setFrame(covered);
    if (isLoading_) return;
    // True once the list is pulled more than 10 points past its end: offset 310 and height 400
    // against a content of 690 give 20.
    if (offset + sv.frame().height() - sv.contentSize().height > 10) {
        // Only a full page can have a next one.
        if (lastPageRows_ < std::size_t(kPageSize)) return;
        ++pageIndex_;
        loadPage();
    } else if (offset < 10) {
        // Within 10 points of the top the list starts over. The many scroll events of one drag do
        // not pile up requests, since isLoading_ stops them above until the reply is in.
        reloadDataList();
    }
}

void CallPieceHistory::closeAction() {
    Rect out = frame();
    // One full width to the left of the parent's edge, which puts the panel just out of sight.
    out.origin.x = -out.width();
    std::weak_ptr<CallPieceHistory> weak = selfAs<CallPieceHistory>();
    View::animate(
        0.25,
        [weak, out] {
            if (auto self = weak.lock()) self->setFrame(out);
        },
        [weak](bool) {
            auto self = weak.lock();
            // The delegate hears of the closing after the slide has ended, so it does not act on a
            // panel that is still moving.
            if (self && self->delegate_) self->delegate_->resetIsShowHistory(false);
        });
}

int CallPieceHistory::numberOfRowsInSection(platform::TableView&, int) {
    return int(datalist->count());
}

std::shared_ptr<platform::TableViewCell> CallPieceHistory::cellForRowAtIndexPath(
    platform::TableView& t, const platform::IndexPath& ip) {
    auto cell = std::dynamic_pointer_cast<DataCell>(t.dequeueReusableCell("cellID"));
    if (!cell) cell = std::make_shared<DataCell>();
    // Set for new and reused cells alike, so a reused one does not keep the call of its former
    // row.
    cell->setCall(datalist->objectAtIndex(std::size_t(ip.row)).asDict());
    return cell;
}

double CallPieceHistory::heightForRowAtIndexPath(platform::TableView&, const platform::IndexPath&) {
    return DataCell::kRowHeight;
}

std::shared_ptr<platform::View> CallPieceHistory::viewForHeaderInSection(platform::TableView& t,
                                                                         int) {
    // The columns are measured in sixths of the width: 1 + 3 + 0.5 + 1.5 = 6. At w = 360 they
    // start at 0, 60, 240 and 270 and are 60, 180, 30 and 90 wide. titles follows the same order.
    const double w = t.frame().width(), u = w / 6;
    auto header = std::make_shared<platform::View>(Rect(0, 0, w, 44));
    header->setBackgroundColor(Color::white());
    const std::pair<double, double> columns[] = {
        {0, u}, {u, 3 * u}, {4 * u, u / 2}, {4.5 * u, 1.5 * u}};
    const char* titles[] = {"品种", "预测", "结果", "时间"};
    for (int i = 0; i < 4; ++i) {
        auto l =
            std::make_shared<platform::Label>(Rect(columns[i].first, 0, columns[i].second, 44));
        l->setFont(platform::Font::boldSystem(15));
        l->setTextColor(Color::rgb(102, 37, 33));
        l->setTextAlignment(platform::TextAlignment::Center);
        l->setText(titles[i]);
        header->addSubview(l);
    }
    DataCell::addColumnLines(*header, w, 44);
    return header;
}
