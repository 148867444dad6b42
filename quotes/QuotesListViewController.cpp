#include "quotes/QuotesListViewController.h"

#include <algorithm>
#include <cstdio>

#include "core/net/CommonObject.h"
#include "core/net/RequestManage.h"
#include "core/store/SaveRoom.h"
#include "core/store/SaveZixuan.h"
#include "core/ui/LinkStateBanner.h"
#include "core/util/Notifications.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Screen.h"
#include "platform/ui/TableViewCell.h"
#include "quotes/MySelectedPage.h"
#include "quotes/QuoteKind.h"
#include "quotes/QuotesChartViewController.h"
#include "quotes/SelecteKinds.h"

using platform::Color;
using platform::Dict;
using platform::List;
using platform::Rect;

namespace {

constexpr int kNameLabelTag = 3001;
constexpr int kValueLabelTagBase = 3100;
const char* const kWatchlistFixed[] = {"PMAU", "PMAG", "PMUDI", "IXNECLA0"};

double screenW() {
    return platform::Screen::main().size().width;
}
double screenH() {
    return platform::Screen::main().size().height;
}

std::shared_ptr<platform::View> rowLine(double width) {
    auto line = std::make_shared<platform::View>(Rect(0, 49, width, 1));
    line->setBackgroundColor(Color::rgb(43, 45, 53));
    return line;
}

void styleQuoteCell(platform::TableViewCell& cell) {
    cell.setBackgroundColor(Color::clear());
    auto selected = std::make_shared<platform::ImageView>(cell.bounds());
    selected->setImage(platform::Image::named("quote_table_cell_seleted"));
    cell.setSelectedBackgroundView(selected);
}

}  // namespace

int QuotesListViewController::pageCountFor(double h) {
    return int((h - 183) / 50 * 2);
}

QuotesListViewController::QuotesListViewController() {
    titles = List(platform::Array::make({platform::Value("自选")}));
    pageCount = pageCountFor(screenH());
    helper = LiveTradeDataHelper::CreatLiveTradeDataHelper();
}

QuotesListViewController::~QuotesListViewController() {
    platform::NotificationCenter::defaultCenter().removeObserver(observer_);
}

void QuotesListViewController::viewDidLoad() {
    ViewController::viewDidLoad();
    setTitle("行情");
    view()->setBackgroundColor(Color::black());
    datalist = platform::Array::make();
    automaticallyAdjustsScrollViewInsets = false;
    selectIndex = 0;
    std::weak_ptr<QuotesListViewController> weak = selfAs<QuotesListViewController>();
    observer_ = platform::NotificationCenter::defaultCenter().addObserver(
        Notifications::QUOTELISTSDATA, [weak](const platform::Notification& n) {
            if (auto self = weak.lock()) self->quoteListData(n);
        });
    requestQuoteKind();
    // While the link is lost, a strip in the place of the kinds' tabs (44 high) says it is coming
    // back, rather than half over the first row of the quotes under them.
    view()->addSubview(LinkStateBanner::make(0, 0, view()->bounds().width(), 44));
}

void QuotesListViewController::viewWillAppear(bool animated) {
    ViewController::viewWillAppear(animated);
    if (isIntoQuote) {
        isIntoQuote = false;
        return;
    }
    requestQuoteKind();
}

void QuotesListViewController::viewDidAppear(bool animated) {
    ViewController::viewDidAppear(animated);
    auto& defaults = platform::UserDefaults::standardUserDefaults();
    if (defaults.integerForKey(kFirstVisitKey) != 0) return;
    setShowKind();
    defaults.setInteger(1, kFirstVisitKey);
    (void)defaults.synchronize();
}

void QuotesListViewController::requestQuoteKind() {
    if (QuoteKind::cache()) {
        reloadTitles();
        initList();
        return;
    }
    std::weak_ptr<QuotesListViewController> weak = selfAs<QuotesListViewController>();
    RequestManage::requestWithParams(
        platform::Dictionary::make({{"edittime", "0"}}), RequestManage::endpointURL(), "150624",
        [weak](const platform::Value& reply) {
            auto self = weak.lock();
            if (!self) return;
            self->helper->clearKinds();
            if (List data = reply["Data"].asList()) (void)SaveRoom::saveAllKind(data);
            self->reloadTitles();
            self->initList();
        },
        [weak](const platform::Status&) {
            auto self = weak.lock();
            if (!self) return;
            self->reloadTitles();
            self->initList();
            self->helper->clearKinds();
            self->helper->setFocus(true);
            CommonObject::sharedInstance()->postData(self->helper->requestPackage());
        });
}

void QuotesListViewController::reloadTitles() {
    helper->clearKinds();
    titles =
        platform::Array::make({platform::Value(platform::Dictionary::make({{"name", "自选"}}))});
    const List chosen = QuoteKind::chosenTopLevel(
        QuoteKind::cache(), SaveZixuan::readZixuanSaveKey(QuoteKind::kKindsKey));
    for (std::size_t i = 0; i < chosen->count(); ++i) titles->addObject(chosen->objectAtIndex(i));
    initTopTitle();
}

void QuotesListViewController::initTopTitle() {
    if (strip) strip->topView->removeFromSuperview();
    if (kindButton) kindButton->removeFromSuperview();
    if (redLine) redLine->removeFromSuperview();
    const double W = screenW();
    std::vector<std::string> names;
    for (std::size_t i = 0; i < titles->count(); ++i)
        names.push_back(titles->objectAtIndex(i)["name"].description());
    std::weak_ptr<QuotesListViewController> weak = selfAs<QuotesListViewController>();
    strip = std::make_unique<KindTabStrip>(Rect(0, 0, W - 44, 44), 80, kTabTagBase, names,
                                           [weak](platform::Button* b) {
                                               if (auto self = weak.lock()) self->btnAction(b);
                                           });
    strip->topView->setBackgroundColor(Color::rgb(42, 47, 51));
    view()->addSubview(strip->topView);

    kindButton = std::make_shared<platform::Button>(Rect(W - 44, 0, 44, 44));
    kindButton->setBackgroundColor(Color::rgb(29, 34, 38));
    kindButton->setImage("open_flash");
    kindButton->setImage("open_flash@2x", platform::ControlStateSelected);
    kindButton->setAccessibilityLabel("kinds");
    kindButton->addAction(platform::ControlEventTouchUpInside, [weak](platform::Control&) {
        if (auto self = weak.lock()) self->setShowKind();
    });
    view()->addSubview(kindButton);
    auto line = std::make_shared<platform::ImageView>(Rect(W - 44, 42.5, 44, 1.5));
    line->setImage(platform::Image::named("red_line"));
    redLine = line;
    view()->addSubview(redLine);

    strip->select(0);
    selectIndex = 0;
    keepChooserOnTop();
    sendRequestList();
}

void QuotesListViewController::keepChooserOnTop() {
    // The chooser covers the strip while it is open, whatever was rebuilt under it; the
    // watchlist page under it rests.
    bool open = false;
    for (const auto& v : std::vector<std::shared_ptr<platform::View>>(view()->subviews())) {
        if (!dynamic_cast<SelecteKinds*>(v.get())) continue;
        view()->bringSubviewToFront(v.get());
        open = true;
    }
    if (mySelectedPage) mySelectedPage->setCovered(open);
}

void QuotesListViewController::initList() {
    const double W = screenW(), H = screenH();
    for (const auto& v : std::vector<std::shared_ptr<platform::View>>{
             lableName, topHeadScrollView, left, right, bodyBgScrollView, mySelectedPage})
        if (v) v->removeFromSuperview();
    mySelectedPage.reset();

    titleNames = {"最新", "涨跌%", "买价", "卖价", "高价", "低价"};
    lableName = std::make_shared<platform::Label>(Rect(0, 44, 100, 26));
    lableName->setBackgroundColor(Color::rgb(15, 20, 24));
    lableName->setText("名称");
    lableName->setTextColor(Color::rgb(184, 185, 187));
    lableName->setTextAlignment(platform::TextAlignment::Center);
    lableName->setFont(platform::Font::system(14));
    view()->addSubview(lableName);

    auto delegate = selfAs<platform::TableViewDelegate>();
    topHeadScrollView = std::make_shared<platform::ScrollView>(Rect(100, 44, W - 100, 26));
    topHeadScrollView->setBackgroundColor(Color::rgb(15, 20, 24));
    topHeadScrollView->showsHorizontalScrollIndicator = false;
    topHeadScrollView->setContentSize({6 * kColumnWidth, 22});
    topHeadScrollView->setDelegate(delegate);
    for (std::size_t i = 0; i < titleNames.size(); ++i) {
        auto l = std::make_shared<platform::Label>(Rect(kColumnWidth * double(i), 0, 68, 26));
        l->setText(titleNames[i]);
        l->setTextColor(Color::rgb(85, 91, 99));
        l->setFont(platform::Font::system(14));
        l->setTextAlignment(platform::TextAlignment::Center);
        topHeadScrollView->addSubview(l);
    }
    view()->addSubview(topHeadScrollView);

    left = std::make_shared<platform::Button>(Rect(80, 44, 20, 26));
    left->setImage("on_btn_press");
    left->setImage("on_btn_nor", platform::ControlStateSelected);
    left->setImage("on_btn_nor", platform::ControlStateDisabled);
    left->setTag(kLeftArrowTag);
    left->setEnabled(false);
    view()->addSubview(left);
    right = std::make_shared<platform::Button>(Rect(W - 20, 44, 20, 26));
    right->setImage("nextarticle_btn_press");
    right->setImage("nextarticle_btn_nor", platform::ControlStateSelected);
    right->setImage("nextarticle_btn_nor", platform::ControlStateDisabled);
    right->setTag(kRightArrowTag);
    view()->addSubview(right);

    const double bodyH = H - 183;
    bodyBgScrollView = std::make_shared<platform::ScrollView>(Rect(0, 70, W, bodyH));
    bodyBgScrollView->setBackgroundColor(Color::black());
    bodyBgScrollView->setDelegate(delegate);
    auto source = selfAs<platform::TableViewDataSource>();
    leftTableView = std::make_shared<platform::TableView>(Rect(0, 0, 100, bodyH));
    leftTableView->setTag(kLeftTableTag);
    rightBgScrollView = std::make_shared<platform::ScrollView>(Rect(100, 0, W - 100, bodyH));
    rightBgScrollView->setBackgroundColor(Color::clear());
    rightBgScrollView->bounces = false;
    rightBgScrollView->setDelegate(delegate);
    rightBgScrollView->setContentSize({6 * kColumnWidth, bodyH});
    rightTableView = std::make_shared<platform::TableView>(Rect(0, 0, 6 * kColumnWidth, bodyH));
    rightTableView->setTag(kRightTableTag);
    for (const auto& t : {leftTableView, rightTableView}) {
        t->bounces = false;
        t->showsVerticalScrollIndicator = false;
        t->showsHorizontalScrollIndicator = false;
        t->separatorStyle = platform::TableViewCellSeparatorStyle::None;
        t->setBackgroundColor(Color::black());
        t->rowHeight = kRowHeight;
        t->scrollEnabled = false;
        t->setDataSource(source);
        t->setDelegate(delegate);
    }
    bodyBgScrollView->addSubview(leftTableView);
    rightBgScrollView->addSubview(rightTableView);
    bodyBgScrollView->addSubview(rightBgScrollView);
    view()->addSubview(bodyBgScrollView);
    fitTables();

    mySelectedPage = MySelectedPage::make(Rect(0, 44, W, H - 157));
    mySelectedPage->setHidden(selectIndex != 0);
    view()->addSubview(mySelectedPage);
    keepChooserOnTop();
}

void QuotesListViewController::sendRequestList() {
    if (isChangeTrade) {
        isChangeTrade = false;
        startIndex = 0;
        pageCount = pageCountFor(screenH());
        datalist = platform::Array::make();
        if (leftTableView) {
            leftTableView->reloadData();
            rightTableView->reloadData();
            fitTables();
            bodyBgScrollView->setContentOffset({0, 0}, false);
        }
    }
    expected_.clear();
    int type;
    std::string text;
    if (selectIndex == 0) {
        if (mySelectedPage) mySelectedPage->setHidden(false);
        std::vector<std::string> codes(std::begin(kWatchlistFixed), std::end(kWatchlistFixed));
        const List stored = SaveZixuan::readZixuanSaveKey(QuoteKind::kZixuanKey);
        for (std::size_t i = 0; stored && i < stored->count(); ++i)
            codes.push_back(stored->objectAtIndex(i).description());
        for (const std::string& c : codes) {
            if (!text.empty()) text += ",";
            text += c;
            expected_.insert(c);
        }
        type = 1;
    } else {
        if (mySelectedPage) mySelectedPage->setHidden(true);
        const int64_t code = titles->objectAtIndex(std::size_t(selectIndex))["code"].integerValue();
        char buf[96];
        std::snprintf(buf, sizeof buf, "%d,%d,%d", int(code), startIndex, pageCount);
        text = buf;
        for (const Dict& k : QuoteKind::children(QuoteKind::cache(), code))
            expected_.insert(k->objectForKey("Coding").description());
        type = 2;
    }
    helper->setRequestString(text);
    CommonObject::sharedInstance()->postData(helper->requestPackageWithType(type));
}

bool QuotesListViewController::onScreen() const {
    if (!isViewLoaded()) return false;
    auto self = const_cast<QuotesListViewController*>(this);
    if (!self->view()->window()) return false;
    auto nav = navigationController();
    return !nav || nav->topViewController().get() == this;
}

void QuotesListViewController::quoteListData(const platform::Notification& n) {
    if (!n.object.isData() || !onScreen()) return;
    const platform::Bytes& body = n.object.data();
    // Only the text form answers this tab's requests; the detail page's lists are binary.
    if (!isTextQuoteList(body)) return;
    helper->clearKinds();
    (void)helper->parsePackageWithData(body);
    const List list = helper->kindsWithMarketType(0);
    // Lists of another screen's request (the live room, the detail page) are not ours.
    for (std::size_t i = 0; list && i < list->count() && !expected_.empty(); ++i)
        if (!expected_.count(list->objectAtIndex(i)["kind"].description())) return;
    kindTableData(list);
}

void QuotesListViewController::kindTableData(const List& list) {
    if (selectIndex == 0) {
        if (mySelectedPage) mySelectedPage->refrushList(list);
        return;
    }
    for (std::size_t k = 0; list && k < list->count(); ++k) {
        const std::size_t row = std::size_t(startIndex) + k;
        if (row < datalist->count())
            datalist->replaceObjectAtIndex(row, list->objectAtIndex(k));
        else
            datalist->addObject(list->objectAtIndex(k));
    }
    if (!leftTableView) return;
    leftTableView->reloadData();
    rightTableView->reloadData();
    fitTables();
}

void QuotesListViewController::setheight(platform::TableView& table) {
    const double content = double(datalist->count()) * kRowHeight;
    if (content != table.frame().height()) {
        Rect f = table.frame();
        f.size.height = std::max(content, screenH() - 183);
        table.setFrame(f);
        Rect s = rightBgScrollView->frame();
        s.size.height = f.height();
        rightBgScrollView->setFrame(s);
        rightBgScrollView->setContentSize({6 * kColumnWidth, f.height()});
    }
    bodyBgScrollView->setContentSize({bodyBgScrollView->frame().width(), content});
}

void QuotesListViewController::fitTables() {
    if (!leftTableView) return;
    setheight(*leftTableView);
    setheight(*rightTableView);
    const auto size = bodyBgScrollView->contentSize();
    if (size.height <= bodyBgScrollView->frame().height())
        bodyBgScrollView->setContentSize({size.width, bodyBgScrollView->frame().height() + 1});
}

void QuotesListViewController::btnAction(platform::Button* sender) {
    changeButton(sender);
}

void QuotesListViewController::changeButton(platform::Button* sender) {
    if (!sender || !strip) return;
    const int index = sender->tag() - kTabTagBase;
    if (index != selectIndex) isChangeTrade = true;
    selectIndex = index;
    strip->select(index);
    sendRequestList();
    strip->moveUnderline(strip->markerX(selectIndex), true);
}

void QuotesListViewController::setShowKind() {
    const double W = screenW(), H = screenH();
    auto chooser = SelecteKinds::make(Rect(0, 0, W, H - 117));
    view()->addSubview(chooser);
    keepChooserOnTop();
}

int QuotesListViewController::numberOfRowsInSection(platform::TableView&, int) {
    return int(datalist->count());
}

std::shared_ptr<platform::TableViewCell> QuotesListViewController::cellForRowAtIndexPath(
    platform::TableView& t, const platform::IndexPath& ip) {
    const Dict record = datalist->objectAtIndex(std::size_t(ip.row)).asDict();
    return t.tag() == kLeftTableTag ? nameCell(t, record) : valueCell(t, record);
}

std::shared_ptr<platform::TableViewCell> QuotesListViewController::nameCell(platform::TableView& t,
                                                                            const Dict& record) {
    auto cell = t.dequeueReusableCell("cellID");
    if (!cell) {
        cell = std::make_shared<platform::TableViewCell>(platform::TableViewCellStyle::Default,
                                                         "cellID");
        cell->setFrame(Rect(0, 0, t.frame().width(), kRowHeight));
        auto name = std::make_shared<platform::Label>(Rect(0, 0, t.frame().width(), 49));
        name->setTag(kNameLabelTag);
        name->setTextColor(Color::white());
        name->setFont(platform::Font::boldSystem(14));
        name->setAdjustsFontSizeToFitWidth(true);
        name->setTextAlignment(platform::TextAlignment::Center);
        cell->contentView().addSubview(name);
        cell->contentView().addSubview(rowLine(t.frame().width()));
        styleQuoteCell(*cell);
    }
    if (auto name = std::dynamic_pointer_cast<platform::Label>(cell->viewWithTag(kNameLabelTag)))
        name->setText(record ? record->objectForKey("kindname").description() : "");
    return cell;
}

std::shared_ptr<platform::TableViewCell> QuotesListViewController::valueCell(platform::TableView& t,
                                                                             const Dict& record) {
    auto cell = t.dequeueReusableCell("Cell");
    if (!cell) {
        cell = std::make_shared<platform::TableViewCell>(platform::TableViewCellStyle::Default,
                                                         "Cell");
        cell->setFrame(Rect(0, 0, t.frame().width(), kRowHeight));
        for (int i = 0; i < 6; ++i) {
            auto l = std::make_shared<platform::Label>(Rect(kColumnWidth * i, 10, 68, 30));
            l->setTag(kValueLabelTagBase + i);
            l->setTextColor(Color::white());
            l->setFont(platform::Font::system(15));
            l->setTextAlignment(platform::TextAlignment::Center);
            cell->contentView().addSubview(l);
        }
        cell->contentView().addSubview(rowLine(t.frame().width()));
        styleQuoteCell(*cell);
    }
    auto label = [&cell](int i) {
        return std::dynamic_pointer_cast<platform::Label>(
            cell->viewWithTag(kValueLabelTagBase + i));
    };
    if (!record) return cell;
    const QuoteStyle style = QuoteStyle::ofRecord(record);
    auto value = [&record](const char* key) { return record->objectForKey(key).doubleValue(); };
    auto last = label(0);
    const std::string lastText = QuoteStyle::price(value("last"));
    const bool changed = last->text() != lastText;
    last->setText(lastText);
    last->setTextColor(style.color);
    if (changed) {
        last->setAlpha(0);
        last->setBackgroundColor(style.color);
        last->setTextColor(Color::white());
        const Color color = style.color;
        platform::View::animate(
            0.3, [last] { last->setAlpha(1); },
            [last, color](bool) {
                last->setBackgroundColor(Color::black());
                last->setTextColor(color);
            });
    }
    auto pct = label(1);
    pct->setText(QuoteStyle::change(record));
    pct->setTextColor(Color::white());
    pct->setBackgroundColor(style.color);
    const char* keys[] = {"buy", "sell", "max", "min"};
    for (int i = 0; i < 4; ++i) {
        label(2 + i)->setText(QuoteStyle::price(value(keys[i])));
        label(2 + i)->setTextColor(style.color);
    }
    return cell;
}

void QuotesListViewController::didSelectRowAtIndexPath(platform::TableView&,
                                                       const platform::IndexPath& ip) {
    for (const auto& t : {leftTableView, rightTableView})
        if (t) t->selectRowAtIndexPath(ip, false, platform::TableViewScrollPosition::None);
    if (std::size_t(ip.row) >= datalist->count()) return;
    isIntoQuote = true;
    auto page = std::make_shared<QuotesChartViewController>();
    page->setPankou(datalist->objectAtIndex(std::size_t(ip.row)).asDict());
    if (auto nav = navigationController()) nav->pushViewController(page, true);
}

void QuotesListViewController::updateArrows() {
    if (!topHeadScrollView || !left || !right) return;
    const double x = topHeadScrollView->contentOffset().x;
    left->setEnabled(x > 0);
    right->setEnabled(x + topHeadScrollView->frame().width() <
                      topHeadScrollView->contentSize().width);
}

void QuotesListViewController::scrollViewDidScroll(platform::ScrollView& s) {
    if (strip && &s == strip->topView.get()) return;
    if (rightBgScrollView && topHeadScrollView) {
        platform::ScrollView* other = nullptr;
        if (&s == rightBgScrollView.get()) other = topHeadScrollView.get();
        if (&s == topHeadScrollView.get()) other = rightBgScrollView.get();
        if (other && other->contentOffset().x != s.contentOffset().x)
            other->setContentOffset({s.contentOffset().x, other->contentOffset().y}, false);
    }
    updateArrows();
}

void QuotesListViewController::scrollViewDidEndDragging(platform::ScrollView& s,
                                                        bool willDecelerate) {
    if (!willDecelerate && &s == bodyBgScrollView.get()) bodyStopped();
}

void QuotesListViewController::scrollViewDidEndDecelerating(platform::ScrollView& s) {
    if (&s == bodyBgScrollView.get()) bodyStopped();
}

void QuotesListViewController::bodyStopped() {
    const auto ip = leftTableView->indexPathForRowAtPoint({0, bodyBgScrollView->contentOffset().y});
    startIndex = ip ? ip->row : 0;
    sendRequestList();
}
