#include "quotes/ChangeZiXuanViewController.h"

#include <cmath>

#include "core/net/RequestManage.h"
#include "core/store/SaveRoom.h"
#include "core/store/SaveZixuan.h"
#include "core/ui/BackButton.h"
#include "core/util/Notifications.h"
#include "market/views/KLineUtil.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Screen.h"
#include "quotes/EditorCells.h"
#include "quotes/QuoteKind.h"

using platform::Color;
using platform::Rect;

namespace {

double editorW() {
    return platform::Screen::main().size().width;
}

std::shared_ptr<platform::Label> editorHint(const Rect& frame, const char* text) {
    auto l = std::make_shared<platform::Label>(frame);
    l->setBackgroundColor(Color::rgb(42, 47, 51));
    l->setTextColor(Color::white());
    l->setFont(platform::Font::system(15));
    l->setText(text);
    return l;
}

}  // namespace

ChangeZiXuanViewController::ChangeZiXuanViewController()
    : editor(std::make_shared<CodeListEditor>(QuoteKind::kZixuanKey)) {}

double ChangeZiXuanViewController::headerHeight(std::size_t entries) {
    const std::size_t n = (entries + 2) / 3;
    return n == 0 ? 179 : double(n) * 45 + 134;
}

void ChangeZiXuanViewController::viewDidLoad() {
    ViewController::viewDidLoad();
    std::weak_ptr<ChangeZiXuanViewController> weak = selfAs<ChangeZiXuanViewController>();
    addBackButton(*this, [weak] {
        if (auto self = weak.lock()) self->backAction();
    });
    setTitle("编辑自选");
    view()->setBackgroundColor(Color::rgb(29, 34, 38));
    automaticallyAdjustsScrollViewInsets = false;
    selectIndex = 0;
    isRefrushHeader = true;
    const double W = editorW(), H = platform::Screen::main().size().height;
    platform::CollectionViewFlowLayout layout;
    collection = std::make_shared<platform::CollectionView>(Rect(0, 0, W, H - 64), layout);
    collection->setBackgroundColor(Color::rgb(29, 34, 38));
    collection->alwaysBounceVertical = true;
    collection->registerCell("CollectionCell", [] { return std::make_shared<CandidateCell>(); });
    collection->setDataSource(selfAs<platform::CollectionViewDataSource>());
    collection->setDelegate(selfAs<platform::CollectionViewDelegate>());
    view()->addSubview(collection);
    editor->onListChanged = [weak] {
        auto self = weak.lock();
        if (!self) return;
        self->setDatas();
        self->isRefrushHeader = true;
        self->reload();
    };
    platform::RunLoop::main().post([weak] {
        if (auto self = weak.lock()) self->requestQuoteKind();
    });
}

void ChangeZiXuanViewController::viewWillAppear(bool animated) {
    ViewController::viewWillAppear(animated);
    platform::NotificationCenter::defaultCenter().postNotificationName(Notifications::HidenTabbar,
                                                                       platform::Value(true));
}

void ChangeZiXuanViewController::viewWillDisappear(bool animated) {
    ViewController::viewWillDisappear(animated);
    platform::NotificationCenter::defaultCenter().postNotificationName(Notifications::HidenTabbar,
                                                                       platform::Value(false));
}

void ChangeZiXuanViewController::backAction() {
    if (auto nav = navigationController()) nav->popViewController(true);
}

void ChangeZiXuanViewController::requestQuoteKind() {
    titles.clear();
    if (const platform::List cache = QuoteKind::cache()) {
        titles = QuoteKind::topLevel(cache);
        creatData();
        setDatas();
        reload();
        return;
    }
    std::weak_ptr<ChangeZiXuanViewController> weak = selfAs<ChangeZiXuanViewController>();
    RequestManage::requestWithParams(
        platform::Dictionary::make({{"edittime", "0"}}), RequestManage::endpointURL(), "150624",
        [weak](const platform::Value& reply) {
            auto self = weak.lock();
            if (!self) return;
            const platform::List data = reply["Data"].asList();
            if (data) (void)SaveRoom::saveAllKind(data);
            self->titles = QuoteKind::topLevel(data);
            self->creatData();
            self->setDatas();
            self->reload();
        },
        [](const platform::Status&) {});
}

void ChangeZiXuanViewController::creatData() {
    optionZixuan.clear();
    const platform::List cache = QuoteKind::cache();
    if (selectIndex < 0 || std::size_t(selectIndex) >= titles.size() || !cache) return;
    optionZixuan = QuoteKind::children(cache, QuoteKind::code(titles[std::size_t(selectIndex)]));
}

void ChangeZiXuanViewController::setDatas() {
    mustZixuan = platform::Array::make();
    const platform::List stored = SaveZixuan::readZixuanSaveKey(QuoteKind::kZixuanKey);
    for (std::size_t i = 0; stored && i < stored->count(); ++i) {
        const std::string code = stored->objectAtIndex(i).description();
        mustZixuan->addObject(platform::Value(platform::Dictionary::make(
            {{"code", code}, {"name", KLineUtil::resultKlineType(code)}})));
    }
}

void ChangeZiXuanViewController::reload() {
    collection->reloadData();
}

void ChangeZiXuanViewController::btnAction(platform::Button* sender) {
    if (!sender || !strip) return;
    const int index = sender->tag() - kTabTagBase;
    if (index != selectIndex) {
        selectIndex = index;
        strip->select(index);
        strip->moveUnderline(strip->markerX(selectIndex), true);
    }
    creatData();
    isRefrushHeader = false;
    reload();
}

void ChangeZiXuanViewController::initHeader() {
    const double W = editorW();
    const double h = headerHeight(mustZixuan->count());
    header = std::make_shared<platform::View>(Rect(0, 0, W, h));
    header->addSubview(editorHint(Rect(0, 0, W, 40), "点击删除，长按拖动排序"));
    editor->layTiles(*header, mustZixuan, W, 55);
    // The second hint and the strip stand at the header's foot, so the header holds both.
    header->addSubview(editorHint(Rect(0, h - 84, W, 40), "点击添加自选"));
    initTopTitle(h - 44);
}

void ChangeZiXuanViewController::initTopTitle(double y) {
    if (titles.empty()) return;
    const double W = editorW();
    if (strip) {
        strip->topView->setFrame(Rect(0, y, W, 44));
        strip->topView->setContentSize({90.0 * double(titles.size()), 44});
        header->addSubview(strip->topView);
        return;
    }
    std::vector<std::string> names;
    for (const auto& k : titles) names.push_back(k->objectForKey("name").description());
    std::weak_ptr<ChangeZiXuanViewController> weak = selfAs<ChangeZiXuanViewController>();
    strip = std::make_unique<KindTabStrip>(Rect(0, y, W, 44), 90, kTabTagBase, names,
                                           [weak](platform::Button* b) {
                                               if (auto self = weak.lock()) self->btnAction(b);
                                           });
    strip->select(selectIndex);
    strip->moveUnderline(45 + 90.0 * selectIndex, false);
    header->addSubview(strip->topView);
}

int ChangeZiXuanViewController::numberOfItemsInSection(platform::CollectionView&, int) {
    return int(optionZixuan.size());
}

std::shared_ptr<platform::CollectionViewCell> ChangeZiXuanViewController::cellForItemAtIndexPath(
    platform::CollectionView& c, const platform::IndexPath& ip) {
    auto cell =
        std::static_pointer_cast<CandidateCell>(c.dequeueReusableCell("CollectionCell", ip));
    const platform::Dict& kind = optionZixuan[std::size_t(ip.item())];
    const std::string coding = kind->objectForKey("Coding").description();
    bool chosen = false;
    for (std::size_t i = 0; i < mustZixuan->count(); ++i)
        chosen = chosen || mustZixuan->objectAtIndex(i)["code"].description() == coding;
    editor->setUpCandidate(*cell->tile, kind->objectForKey("name").description(), coding, ip.item(),
                           chosen);
    return cell;
}

std::shared_ptr<platform::View> ChangeZiXuanViewController::viewForSupplementaryElement(
    platform::CollectionView&, const std::string& kind, const platform::IndexPath&) {
    if (kind != platform::kCollectionElementKindSectionHeader) return nullptr;
    if (isRefrushHeader || !header) initHeader();
    return header;
}

platform::Size ChangeZiXuanViewController::sizeForItemAtIndexPath(platform::CollectionView&,
                                                                  const platform::IndexPath&) {
    return {(editorW() - 30) / 3, 35};
}

std::optional<platform::EdgeInsets> ChangeZiXuanViewController::insetForSectionAtIndex(
    platform::CollectionView&, int) {
    return platform::EdgeInsets(5, 5, 5, 5);
}

platform::Size ChangeZiXuanViewController::referenceSizeForHeaderInSection(
    platform::CollectionView&, int) {
    return {editorW(), headerHeight(mustZixuan->count())};
}
