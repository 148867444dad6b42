#include "quotes/SelecteKinds.h"

#include "core/net/RequestManage.h"
#include "core/store/SaveRoom.h"
#include "core/store/SaveZixuan.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/Screen.h"
#include "quotes/EditorCells.h"
#include "quotes/QuoteKind.h"
#include "quotes/QuotesListViewController.h"

using platform::Color;
using platform::Rect;

namespace {

double chooserW() {
    return platform::Screen::main().size().width;
}

std::shared_ptr<platform::Label> chooserHint(const Rect& frame, const char* text) {
    auto l = std::make_shared<platform::Label>(frame);
    l->setBackgroundColor(Color::rgb(42, 47, 51));
    l->setTextColor(Color::white());
    l->setFont(platform::Font::system(15));
    l->setText(text);
    return l;
}

}  // namespace

std::shared_ptr<SelecteKinds> SelecteKinds::make(const Rect& frame) {
    auto v = std::make_shared<SelecteKinds>(frame);
    v->setUp();
    return v;
}

SelecteKinds::SelecteKinds(const Rect& frame)
    : View(frame), editor(std::make_shared<CodeListEditor>(QuoteKind::kKindsKey)) {
    setBackgroundColor(Color::rgb(29, 34, 38));
}

double SelecteKinds::headerHeight(std::size_t chosen) {
    const std::size_t n = (chosen + 2) / 3;
    return n == 0 ? 153 : double(n) * 45 + 108;
}

void SelecteKinds::setUp() {
    platform::CollectionViewFlowLayout layout;
    collection = std::make_shared<platform::CollectionView>(bounds(), layout);
    collection->setBackgroundColor(Color::rgb(29, 34, 38));
    collection->registerCell("CollectionCell", [] { return std::make_shared<CandidateCell>(); });
    collection->setDataSource(selfAs<platform::CollectionViewDataSource>());
    collection->setDelegate(selfAs<platform::CollectionViewDelegate>());
    addSubview(collection);
    std::weak_ptr<SelecteKinds> weak = selfAs<SelecteKinds>();
    editor->onListChanged = [weak] {
        auto self = weak.lock();
        if (!self) return;
        self->setDatas();
        self->collection->reloadData();
    };
    requestQuoteKind();
}

void SelecteKinds::requestQuoteKind() {
    if (const platform::List cache = QuoteKind::cache()) {
        titles = QuoteKind::topLevel(cache);
        setDatas();
        collection->reloadData();
        return;
    }
    collection->reloadData();
    std::weak_ptr<SelecteKinds> weak = selfAs<SelecteKinds>();
    RequestManage::requestWithParams(
        platform::Dictionary::make({{"edittime", "0"}}), RequestManage::endpointURL(), "150624",
        [weak](const platform::Value& reply) {
            auto self = weak.lock();
            if (!self) return;
            const platform::List data = reply["Data"].asList();
            if (data) (void)SaveRoom::saveAllKind(data);
            self->titles = QuoteKind::topLevel(data);
            self->setDatas();
            self->collection->reloadData();
        },
        [](const platform::Status&) {});
}

void SelecteKinds::setDatas() {
    mustZixuan = QuoteKind::chosenTopLevel(QuoteKind::cache(),
                                           SaveZixuan::readZixuanSaveKey(QuoteKind::kKindsKey));
}

void SelecteKinds::closeView() {
    if (auto owner = std::dynamic_pointer_cast<QuotesListViewController>(viewController()))
        owner->reloadTitles();
    removeFromSuperview();
}

int SelecteKinds::numberOfItemsInSection(platform::CollectionView&, int) {
    return int(titles.size());
}

std::shared_ptr<platform::CollectionViewCell> SelecteKinds::cellForItemAtIndexPath(
    platform::CollectionView& c, const platform::IndexPath& ip) {
    auto cell =
        std::static_pointer_cast<CandidateCell>(c.dequeueReusableCell("CollectionCell", ip));
    const platform::Dict& kind = titles[std::size_t(ip.item())];
    const std::string code = std::to_string(QuoteKind::code(kind));
    bool chosen = false;
    for (std::size_t i = 0; i < mustZixuan->count(); ++i)
        chosen = chosen || mustZixuan->objectAtIndex(i)["code"].description() == code;
    editor->setUpCandidate(*cell->tile, kind->objectForKey("name").description(), code, ip.item(),
                           chosen);
    return cell;
}

std::shared_ptr<platform::View> SelecteKinds::viewForSupplementaryElement(
    platform::CollectionView&, const std::string& kind, const platform::IndexPath&) {
    if (kind != platform::kCollectionElementKindSectionHeader) return nullptr;
    const double W = chooserW();
    const std::size_t n = (mustZixuan->count() + 2) / 3;
    header = std::make_shared<platform::View>(Rect(0, 0, W, double(n) * 45 + 98));
    auto hint = chooserHint(Rect(0, 0, W, 44), "点击删除，长按拖动排序");
    header->addSubview(hint);
    auto close = std::make_shared<platform::Button>(Rect(hint->frame().width() - 44, 0, 44, 44));
    close->setBackgroundColor(Color::rgb(42, 47, 51));
    close->setImage("finish_return_top@");
    close->setImage("finish_return_top", platform::ControlStateSelected);
    close->setSelected(true);
    close->setAccessibilityLabel("close");
    std::weak_ptr<SelecteKinds> weak = selfAs<SelecteKinds>();
    close->addAction(platform::ControlEventTouchUpInside, [weak](platform::Control&) {
        if (auto self = weak.lock()) self->closeView();
    });
    header->addSubview(close);
    const double bottom = editor->layTiles(*header, mustZixuan, W, 59);
    header->addSubview(
        chooserHint(Rect(0, bottom > 0 ? bottom + 10 : 95, W, 44), "点击添加交易所"));
    return header;
}

platform::Size SelecteKinds::sizeForItemAtIndexPath(platform::CollectionView&,
                                                    const platform::IndexPath&) {
    return {(chooserW() - 30) / 3, 35};
}

std::optional<platform::EdgeInsets> SelecteKinds::insetForSectionAtIndex(platform::CollectionView&,
                                                                         int) {
    return platform::EdgeInsets(5, 5, 5, 5);
}

platform::Size SelecteKinds::referenceSizeForHeaderInSection(platform::CollectionView&, int) {
    return {chooserW(), headerHeight(mustZixuan->count())};
}
