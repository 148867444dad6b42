/*
 * Shows quote records as a grid: the first four as tiles in the header, the rest as cells, then a
 * cell for adding more, with a moving news line under the tiles. refrushList keeps the previous
 * records beside the new ones so that changed prices flash, and refills the existing views where
 * it can. Being in a window, not hidden and not covered decides whether the grid is redrawn and
 * the news line moves; changes to these meet in showingChanged. News from a request and from
 * notifications is merged into one short list, which dealNews turns into the label's text.
 */
#include "quotes/MySelectedPage.h"

#include "core/net/RequestManage.h"
#include "core/util/FactoryFunction.h"
#include "core/util/Notifications.h"
#include "core/util/Utils.h"
#include "platform/ui/Gestures.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Screen.h"
#include "platform/ui/ViewController.h"
#include "quotes/CellAsset.h"
#include "quotes/ChangeZiXuanViewController.h"
#include "quotes/QuoteKind.h"
#include "quotes/QuotesChartViewController.h"

using platform::Color;
using platform::Dict;
using platform::List;
using platform::Rect;

namespace {

// Reused cells carry no members for their labels; these tags are how cellForItemAtIndexPath and
// refillInPlace find them again.
constexpr int kGridNameTag = 4001;
constexpr int kGridPriceTag = 4002;
constexpr int kGridChangeTag = 4003;
constexpr int kGridAddTag = 4004;
const Color kGridBackground = Color::rgb(24, 28, 32);

double pageW() {
    return platform::Screen::main().size().width;
}

// Fills the three labels from a record; flashes them when `flash`.
void fillQuoteLabels(platform::View& tile, platform::Label& name, platform::Label& price,
                     platform::Label& flv, const Dict& record, bool flash, Color restingBg) {
    const QuoteStyle style = QuoteStyle::ofRecord(record);
    name.setText(record ? record->objectForKey("kindname").description() : "");
    // A null record shows an empty name and the price text for 0.
    price.setText(QuoteStyle::price(record ? record->objectForKey("last").doubleValue() : 0));
    flv.setText(QuoteStyle::change(record));
    price.setTextColor(style.color);
    flv.setTextColor(style.color);
    // Without a flash the background is left as it is, so the caller must have set it.
    if (!flash) return;
    // The flash starts transparent on the style colour with white figures, fades in over 0.3
    // seconds, then returns to restingBg and coloured figures.
    tile.setAlpha(0);
    tile.setBackgroundColor(style.color);
    price.setTextColor(Color::white());
    flv.setTextColor(Color::white());
    // Shared pointers go into the animation so that the views outlive it, even if the tile is
    // removed from the header meanwhile.
    auto t = tile.sharedView();
    auto p = std::static_pointer_cast<platform::Label>(price.sharedView());
    auto f = std::static_pointer_cast<platform::Label>(flv.sharedView());
    const Color color = style.color;
    platform::View::animate(
        0.3, [t] { t->setAlpha(1); },
        [t, p, f, color, restingBg](bool) {
            t->setBackgroundColor(restingBg);
            p->setTextColor(color);
            f->setTextColor(color);
        });
}

// Compares prices by position, not by name. A missing earlier list or a different count gives
// false, so a first load or an added record does not flash the grid. Equal counts also mean that
// one range check on i covers both lists; now must not be null.
bool lastChanged(const List& before, const List& now, std::size_t i) {
    if (!before || before->count() != now->count() || i >= now->count()) return false;
    return before->objectAtIndex(i)["last"].doubleValue() !=
           now->objectAtIndex(i)["last"].doubleValue();
}

class QuoteGridCell : public platform::CollectionViewCell {
  public:
    using CollectionViewCell::CollectionViewCell;
    // Deselecting paints the resting background again, the same colour that cells get when they
    // are filled.
    void setSelected(bool s) override {
        CollectionViewCell::setSelected(s);
        setBackgroundColor(s ? Color::rgb(41, 45, 49) : kGridBackground);
    }
};

}  // namespace

// Pages have to be created here: setUp needs shared and weak pointers to the page, which do not
// exist yet while the constructor runs.
std::shared_ptr<MySelectedPage> MySelectedPage::make(const Rect& frame) {
    auto page = std::make_shared<MySelectedPage>(frame);
    page->setUp();
    return page;
}

MySelectedPage::MySelectedPage(const Rect& frame) : View(frame) {}

void MySelectedPage::setUp() {
    const double W = pageW();
    // Four columns: at W = 320 a side is 70, so the cells take 280 and the insets 10, which leaves
    // three gaps of 10.
    const double side = (W - 40) / 4;
    platform::CollectionViewFlowLayout layout;
    layout.itemSize = {side, side};
    layout.sectionInset = platform::EdgeInsets(5, 5, 5, 5);
    // The header height appears again in buildHeader and referenceSizeForHeaderInSection; the
    // three must stay equal.
    layout.headerReferenceSize = {W, (W - 50) / 4 + 54};
    collection = std::make_shared<platform::CollectionView>(bounds(), layout);
    collection->setBackgroundColor(Color::rgb(29, 34, 38));
    collection->registerCell("CollectionCell", [] { return std::make_shared<QuoteGridCell>(); });
    collection->setDataSource(selfAs<platform::CollectionViewDataSource>());
    collection->setDelegate(selfAs<platform::CollectionViewDelegate>());
    addSubview(collection);
    // The notification centre keeps the callback, so a strong pointer here would keep the page
    // alive and its destructor, which removes the observer, would not run.
    std::weak_ptr<MySelectedPage> weak = selfAs<MySelectedPage>();
    observer_ = platform::NotificationCenter::defaultCenter().addObserver(
        Notifications::QiuckNewsPush, [weak](const platform::Notification& n) {
            if (auto self = weak.lock()) self->recvNews(n);
        });
    collection->reloadData();
}

MySelectedPage::~MySelectedPage() {
    platform::NotificationCenter::defaultCenter().removeObserver(observer_);
    // The delayed start may still be waiting if the page goes within two seconds of its first
    // news.
    tickerStart_.cancel();
    if (ticker_) ticker_->invalidate();
}

void MySelectedPage::refrushList(const List& list) {
    // The old records are saved before the lists are replaced, because lastChanged needs both. Six
    // records, for example, become four tiles and two cells; a null list empties both groups.
    replaceZixuan = List(std::make_shared<platform::Array>(*mustZixuan));
    replaceOptionZixuan = List(std::make_shared<platform::Array>(*optionZixuan));
    mustZixuan = platform::Array::make();
    optionZixuan = platform::Array::make();
    for (std::size_t i = 0; list && i < list->count(); ++i)
        (i < 4 ? mustZixuan : optionZixuan)->addObject(list->objectAtIndex(i));
    // What does not show is not drawn again: the grid is rebuilt when it shows.
    if (!showing()) {
        // The new records are already stored at this point; only the drawing waits, and
        // showingChanged does it later.
        reloadPending_ = true;
        return;
    }
    reloadPending_ = false;
    if (!refillInPlace()) collection->reloadData();
}

// Writes new values into the existing views, which keeps the scroll position and cells. It works
// only if the grid has the same shape as the data: loaded, with a header, as many tiles as records
// and one item more than the cell records. False tells the caller to reload instead.
bool MySelectedPage::refillInPlace() {
    if (!collection->hasLoadedData() || !header || assets_.size() != mustZixuan->count() ||
        collection->numberOfItemsInSection(0) != int(optionZixuan->count()) + 1)
        return false;
    for (std::size_t l = 0; l < assets_.size(); ++l) {
        CellAsset& tile = *assets_[l];
        fillQuoteLabels(tile, *tile.name, *tile.price, *tile.flv,
                        mustZixuan->objectAtIndex(l).asDict(),
                        lastChanged(replaceZixuan, mustZixuan, l), Color::clear());
    }
    // Cells off the screen are filled when they come onto it.
    for (const platform::IndexPath& ip : collection->indexPathsForVisibleItems()) {
        const auto item = std::size_t(ip.item());
        auto cell = collection->cellForItemAtIndexPath(ip);
        // The index equal to the count is the adding cell, which has no quote to fill.
        if (!cell || item >= optionZixuan->count()) continue;
        auto& content = cell->contentView();
        auto label = [&](int tag) {
            return std::dynamic_pointer_cast<platform::Label>(content.viewWithTag(tag));
        };
        auto name = label(kGridNameTag), price = label(kGridPriceTag), flv = label(kGridChangeTag);
        // Some views may be filled already, but the reload that follows false fills them all
        // again.
        if (!name || !price || !flv) return false;
        fillQuoteLabels(*cell, *name, *price, *flv, optionZixuan->objectAtIndex(item).asDict(),
                        lastChanged(replaceOptionZixuan, optionZixuan, item), kGridBackground);
    }
    return true;
}

bool MySelectedPage::showing() const {
    return window() && !isHidden() && !covered_;
}

void MySelectedPage::setCovered(bool covered) {
    if (covered == covered_) return;
    covered_ = covered;
    showingChanged();
}

void MySelectedPage::setHidden(bool h) {
    // The old value is read before the base class changes it, so setting the same value again
    // triggers nothing.
    const bool was = isHidden();
    View::setHidden(h);
    if (was != h) showingChanged();
}

void MySelectedPage::didMoveToWindow() {
    View::didMoveToWindow();
    showingChanged();
}

// Brings drawing and ticker in line with showing(). Repeated calls do no harm: a pending reload is
// done once and a running ticker is not doubled.
void MySelectedPage::showingChanged() {
    const bool shows = showing();
    // The view callbacks can come before setUp has made the collection, hence the test for it.
    if (shows && reloadPending_ && collection) {
        reloadPending_ = false;
        collection->reloadData();
    }
    // Set two seconds after the first news text; until then the line stands still, whether the
    // page shows or not.
    if (!tickerStarted_) return;
    if (!shows) {
        if (ticker_) ticker_->invalidate();
        // Cleared as well as stopped, since a ticker that is still set would block the creation of
        // a new one below. The label keeps its position, so the line goes on from where it
        // stopped.
        ticker_.reset();
        return;
    }
    if (ticker_) return;
    std::weak_ptr<MySelectedPage> weak = selfAs<MySelectedPage>();
    // One step of 1 point every 20 milliseconds moves the line about 50 points a second.
    ticker_ = platform::Timer::scheduledTimer(platform::milliseconds(20), true,
                                              std::function<void()>([weak] {
                                                  if (auto page = weak.lock()) page->runNews();
                                              }));
}

bool MySelectedPage::tickerRunning() const {
    return ticker_ && ticker_->isValid();
}

void MySelectedPage::openQuote(const Dict& record) {
    auto owner = viewController();
    auto nav = owner ? owner->navigationController() : nullptr;
    // Without a navigation controller or a record the tap does nothing.
    if (!nav || !record) return;
    auto page = std::make_shared<QuotesChartViewController>();
    page->setPankou(record);
    nav->pushViewController(page, true);
}

// Builds the tiles anew on each call but keeps the header view and the news bar. At W = 320, b is
// 67.5: four tiles and five gaps of 10 fill the width, the strip is 87.5 high, the bar runs from
// 89.1 to 119.1, and the header ends at 121.5.
void MySelectedPage::buildHeader() {
    const double W = pageW(), b = (W - 50) / 4;
    if (!header) header = std::make_shared<platform::View>(Rect(0, 0, W, b + 54));
    // Removing the strip takes the quote tiles inside it along; this list holds just the two
    // background views.
    for (const auto& t : tiles) t->removeFromSuperview();
    tiles.clear();
    assets_.clear();
    auto backing = std::make_shared<platform::View>(Rect(0, 0, W, b + 54));
    backing->setBackgroundColor(Color::black());
    auto strip = std::make_shared<platform::View>(Rect(0, 0, W, b + 20));
    strip->setBackgroundColor(Color::rgb(29, 34, 38));
    tiles.push_back(backing);
    tiles.push_back(strip);
    // Inserted at the bottom, since on a rebuild the news bar is already in the header and must
    // stay above them.
    header->insertSubview(backing, 0);
    header->insertSubview(strip, 1);
    std::weak_ptr<MySelectedPage> weak = selfAs<MySelectedPage>();
    for (std::size_t l = 0; l < mustZixuan->count(); ++l) {
        auto tile = std::make_shared<CellAsset>(Rect((b + 10) * double(l) + 10, 10, b, b));
        fillQuoteLabels(*tile, *tile->name, *tile->price, *tile->flv,
                        mustZixuan->objectAtIndex(l).asDict(),
                        lastChanged(replaceZixuan, mustZixuan, l), Color::clear());
        // The tile opens the record it shows at the time of the tap.
        tile->addGestureRecognizer(
            std::make_shared<platform::TapGesture>([weak, l](platform::GestureRecognizer&) {
                auto self = weak.lock();
                // The index is checked at the time of the tap because the list may have become
                // shorter since the tile was built.
                if (self && l < self->mustZixuan->count())
                    self->openQuote(self->mustZixuan->objectAtIndex(l).asDict());
            }));
        strip->addSubview(tile);
        // The order has to match mustZixuan, as refillInPlace pairs the two by index.
        assets_.push_back(tile);
    }
    const Rect bar(0, strip->frame().maxY() + 1.6, W, 30);
    // The bar is made once, so a grid reload neither resets the moving text nor asks for the news
    // again.
    if (!newBg) {
        newBg = std::make_shared<platform::View>(bar);
        newBg->setBackgroundColor(Color::rgb(29, 34, 38));
        newBg->setClipsToBounds(true);
        quickNews = std::make_shared<platform::Label>(Rect(40, 0, W - 40, 30));
        quickNews->setTextColor(Color::white());
        quickNews->setFont(platform::Font::system(15));
        newBg->addSubview(quickNews);
        auto icon = std::make_shared<platform::Button>(Rect(0, 0, 40, 30));
        icon->setBackgroundColor(Color::rgb(29, 34, 38));
        icon->setImage("icon_market_flash");
        // Added after the label, so the text slides under the icon at the left edge.
        newBg->addSubview(icon);
        header->addSubview(newBg);
        initQuickNews();
    } else {
        newBg->setFrame(bar);
    }
}

int MySelectedPage::numberOfItemsInSection(platform::CollectionView&, int) {
    return int(optionZixuan->count()) + 1;
}

std::shared_ptr<platform::CollectionViewCell> MySelectedPage::cellForItemAtIndexPath(
    platform::CollectionView& c, const platform::IndexPath& ip) {
    auto cell = c.dequeueReusableCell("CollectionCell", ip);
    cell->setBackgroundColor(kGridBackground);
    const double w = cell->frame().width(), h = cell->frame().height();
    auto& content = cell->contentView();
    const bool isAdd = std::size_t(ip.item()) == optionZixuan->count();
    if (isAdd) {
        // A reused cell may come from the other role: quote labels are removed here, and the add
        // image further down.
        for (int tag : {kGridNameTag, kGridPriceTag, kGridChangeTag})
            if (auto v = content.viewWithTag(tag)) v->removeFromSuperview();
        if (!content.viewWithTag(kGridAddTag)) {
            auto image = platform::Image::named("icon_market_add");
            auto add = std::make_shared<platform::ImageView>(image);
            add->setTag(kGridAddTag);
            add->setCenter({w / 2, h / 2});
            content.addSubview(add);
        }
        return cell;
    }
    if (auto v = content.viewWithTag(kGridAddTag)) v->removeFromSuperview();
    // Three equal lines between margins of 10: a cell 70 high gives lines of about 16.7, starting
    // at 10, 26.7 and 43.3.
    const double lh = (h - 20) / 3;
    // Finds the label of a reused cell or makes it. Frame and font are set at creation only, which
    // suits cells that share one size.
    auto label = [&](int tag, double y, const platform::Font& font) {
        auto l = std::dynamic_pointer_cast<platform::Label>(content.viewWithTag(tag));
        if (!l) {
            l = std::make_shared<platform::Label>(Rect(0, y, w, lh));
            l->setTag(tag);
            l->setTextAlignment(platform::TextAlignment::Center);
            l->setTextColor(Color::rgb(217, 216, 216));
            l->setBackgroundColor(Color::clear());
            l->setFont(font);
            content.addSubview(l);
        }
        return l;
    };
    auto name = label(kGridNameTag, 10, platform::Font::boldSystem(15));
    auto price = label(kGridPriceTag, 10 + lh, platform::Font::system(12));
    auto flv = label(kGridChangeTag, 10 + 2 * lh, platform::Font::system(12));
    // This compares with the previous list too, so a cell scrolled into view flashes if its price
    // changed in the latest refresh.
    fillQuoteLabels(
        *cell, *name, *price, *flv, optionZixuan->objectAtIndex(std::size_t(ip.item())).asDict(),
        lastChanged(replaceOptionZixuan, optionZixuan, std::size_t(ip.item())), kGridBackground);
    return cell;
}

std::shared_ptr<platform::View> MySelectedPage::viewForSupplementaryElement(
    platform::CollectionView&, const std::string& kind, const platform::IndexPath&) {
    if (kind != platform::kCollectionElementKindSectionHeader) return nullptr;
    // The header comes into being on the collection's first request for it, and every reload that
    // asks again rebuilds the tiles.
    buildHeader();
    return header;
}

void MySelectedPage::didSelectItemAtIndexPath(platform::CollectionView&,
                                              const platform::IndexPath& ip) {
    if (std::size_t(ip.item()) < optionZixuan->count()) {
        openQuote(optionZixuan->objectAtIndex(std::size_t(ip.item())).asDict());
        return;
    }
    auto owner = viewController();
    auto nav = owner ? owner->navigationController() : nullptr;
    if (nav) nav->pushViewController(std::make_shared<ChangeZiXuanViewController>(), true);
}

platform::Size MySelectedPage::sizeForItemAtIndexPath(platform::CollectionView&,
                                                      const platform::IndexPath&) {
    // The same formula as the layout's item size in setUp; change them together.
    const double side = (pageW() - 40) / 4;
    return {side, side};
}

std::optional<platform::EdgeInsets> MySelectedPage::insetForSectionAtIndex(
    platform::CollectionView&, int) {
    return platform::EdgeInsets(5, 5, 5, 5);
}

platform::Size MySelectedPage::referenceSizeForHeaderInSection(platform::CollectionView&, int) {
    const double W = pageW();
    return {W, (W - 50) / 4 + 54};
}

void MySelectedPage::initQuickNews() {
    // Items already held are simply shown; the request is for the first filling.
    if (quickData && quickData->count() > 0) {
        dealNews();
        return;
    }
    std::weak_ptr<MySelectedPage> weak = selfAs<MySelectedPage>();
    RequestManage::requestWithParams(
        platform::Dictionary::make({{"PageIndex", "1"}, {"PageSize", "5"}}),
        RequestManage::endpointURL(), "160601",
        [weak](const platform::Value& reply) {
            auto self = weak.lock();
            if (!self) return;
            const List list = reply["Data"]["list"].asList();
            // An empty reply leaves quickData unset, so pushed items go on collecting in
            // pendingNews_ and are shown from there.
            if (!list || list->count() == 0) return;
            // Items pushed before this reply stay in front of it.
            self->quickData = platform::Array::make();
            for (std::size_t i = 0; i < list->count() && i < kMaxNews; ++i)
                self->quickData->addObject(list->objectAtIndex(i));
            // Walked from the back because each item is put in front: with C, B pending, B goes in
            // first and then C, which keeps C, the newest, at the head.
            for (std::size_t i = self->pendingNews_->count(); i-- > 0;)
                self->addNewsFront(self->pendingNews_->objectAtIndex(i).asDict());
            // Emptied after the merge; from now on addNewsFront writes to quickData.
            self->pendingNews_ = platform::Array::make();
            self->dealNews();
        },
        [](const platform::Status&) {});
}

// New items enter at the front and, beyond kMaxNews, the oldest drop off the back. Until the first
// reply has filled quickData they wait in pendingNews_.
void MySelectedPage::addNewsFront(const Dict& item) {
    List& into = quickData ? quickData : pendingNews_;
    into->insertObject(platform::Value(item), 0);
    while (into->count() > kMaxNews) into->removeLastObject();
}

void MySelectedPage::recvNews(const platform::Notification& n) {
    const Dict pushed = Notifications::dictionary(n);
    if (!pushed) return;
    // The pushed keys are renamed to those of the requested items, so that dealNews can read both
    // alike.
    auto item = platform::Dictionary::make({{"Title", pushed->objectForKey("title")},
                                            {"Content", pushed->objectForKey("content")},
                                            {"Time", pushed->objectForKey("issuetime")}});
    addNewsFront(item);
    dealNews();
}

void MySelectedPage::dealNews() {
    const List items = quickData ? quickData : pendingNews_;
    // Before the header is built there is no label; the items stay stored.
    if (!quickNews || !items) return;
    std::string text;
    for (std::size_t i = 0; i < items->count() && i < 5; ++i) {
        const platform::Value& item = items->objectAtIndex(i);
        text += Utils::calcCreateTime(item["Time"].description()) + " " +
                item["Content"].description() + "  ";
    }
    quickNews->setText(text);
    // Measured as one line of practically unlimited width, so the label is as wide as its text
    // plus 20 and runNews can tell when it has passed.
    const platform::Size size = FactoryFunction::getSizeWithStrig(text, {1e6, 30}, 15);
    Rect f = quickNews->frame();
    // Every new text starts again at 40, just right of the icon.
    quickNews->setFrame(Rect(40, f.y(), size.width + 20, f.height()));
    // The start is scheduled once; later news replaces the text under the same ticker.
    if (flagNews != 0) return;
    flagNews = 1;
    std::weak_ptr<MySelectedPage> weak = selfAs<MySelectedPage>();
    tickerStart_ = platform::RunLoop::main().schedule(platform::seconds(2), [weak] {
        auto self = weak.lock();
        if (!self) return;
        self->tickerStarted_ = true;
        // Makes the ticker if the page shows now; otherwise the next change to showing does.
        self->showingChanged();
    });
}

void MySelectedPage::runNews() {
    if (!quickNews) return;
    Rect f = quickNews->frame();
    double x = f.x() - 1;
    // Once the right end has passed the icon's edge at 40, the text re-enters from the right. With
    // a width of 300, x = -260 ends exactly at 40 and stays; the next step, -261, jumps to the
    // page width.
    if (x + f.width() < 40) x = pageW();
    quickNews->setFrame(Rect(x, f.y(), f.width(), f.height()));
}
