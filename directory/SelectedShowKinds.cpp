#include "directory/SelectedShowKinds.h"

#include "core/net/RequestManage.h"
#include "core/store/SaveRoom.h"
#include "core/store/SaveZixuan.h"
#include "directory/HomePlayViewController.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/Screen.h"

using platform::Color;
using platform::Rect;

namespace {

double showKindsWidth() {
    return platform::Screen::main().size().width;
}

}  // namespace

std::shared_ptr<SelectedShowKinds> SelectedShowKinds::make(const Rect& frame) {
    auto v = std::make_shared<SelectedShowKinds>(frame);
    v->setUp();
    return v;
}

SelectedShowKinds::SelectedShowKinds(const Rect& frame)
    : View(frame), editor(std::make_shared<CodeListEditor>(HomePlayViewController::kShowRoomKind)) {
    setBackgroundColor(Color::rgb(29, 34, 38));
}

double SelectedShowKinds::headerHeight(std::size_t chosen) {
    const std::size_t rows = (chosen + 2) / 3;
    return rows == 0 ? 153 : double(rows) * 45 + 108;
}

void SelectedShowKinds::setUp() {
    platform::CollectionViewFlowLayout layout;
    collection = std::make_shared<platform::CollectionView>(bounds(), layout);
    collection->setBackgroundColor(Color::rgb(29, 34, 38));
    collection->registerClass<platform::CollectionViewCell>("CollectionCell");
    collection->setDataSource(selfAs<platform::CollectionViewDataSource>());
    collection->setDelegate(selfAs<platform::CollectionViewDelegate>());
    requestQuoteKind();
    addSubview(collection);
}

void SelectedShowKinds::fillTitles(const platform::List& kinds) {
    for (std::size_t i = 0; kinds && i < kinds->count(); ++i) {
        const platform::Dict k = kinds->objectAtIndex(i).asDict();
        if (k && k->objectForKey("parentCode").integerValue() == -1) titles.push_back(k);
    }
}

void SelectedShowKinds::requestQuoteKind() {
    titles.clear();
    if (const platform::List stored = SaveRoom::getKindNames()) {
        fillTitles(stored);
        setDatas();
        collection->reloadData();
        return;
    }
    std::weak_ptr<SelectedShowKinds> weak = selfAs<SelectedShowKinds>();
    RequestManage::requestWithParams(
        platform::Dictionary::make({{"edittime", "0"}}), RequestManage::endpointURL(), "150624",
        [weak](const platform::Value& reply) {
            auto self = weak.lock();
            if (!self) return;
            const platform::List data = reply["Data"].asList();
            if (data) (void)SaveRoom::saveAllKind(data);
            self->fillTitles(data);
            self->setDatas();
            self->collection->reloadData();
        },
        [](const platform::Status&) {});
}

void SelectedShowKinds::setDatas() {
    mustZixuan = platform::Array::make();
    const platform::List kinds = SaveRoom::getNewKindNames(HomePlayViewController::kKindsFile);
    const platform::List shown =
        SaveZixuan::readZixuanSaveKey(HomePlayViewController::kShowRoomKind);
    for (std::size_t i = 0; shown && kinds && i < shown->count(); ++i) {
        const platform::Value id = shown->objectAtIndex(i);
        for (std::size_t k = 0; k < kinds->count(); ++k) {
            const platform::Dict kind = kinds->objectAtIndex(k).asDict();
            if (!kind || kind->objectForKey("CategoryId").integerValue() != id.integerValue())
                continue;
            mustZixuan->addObject(platform::Dictionary::make(
                {{"code", id.description()},
                 {"name", kind->objectForKey("CategoryName").description()}}));
        }
    }
}

void SelectedShowKinds::closeView() {
    if (auto owner = std::dynamic_pointer_cast<HomePlayViewController>(viewController()))
        owner->reloadTitles();
    removeFromSuperview();
}

std::shared_ptr<platform::CollectionViewCell> SelectedShowKinds::cellForItemAtIndexPath(
    platform::CollectionView& c, const platform::IndexPath& ip) {
    return c.dequeueReusableCell("CollectionCell", ip);
}

std::shared_ptr<platform::View> SelectedShowKinds::viewForSupplementaryElement(
    platform::CollectionView&, const std::string& kind, const platform::IndexPath&) {
    if (kind != platform::kCollectionElementKindSectionHeader) return nullptr;
    const double W = showKindsWidth();
    if (!header_) header_ = std::make_shared<platform::View>(Rect(0, 0, W, 153));
    if (!isRefrushHeader && header_->viewWithTag(kHeaderContentTag)) return header_;
    if (auto old = header_->viewWithTag(kHeaderContentTag)) old->removeFromSuperview();
    const std::size_t rows = (mustZixuan->count() + 2) / 3;
    auto content = std::make_shared<platform::View>(Rect(0, 0, W, double(rows) * 45 + 98));
    content->setTag(kHeaderContentTag);
    auto strip = std::make_shared<platform::Label>(Rect(0, 0, W, 44));
    strip->setBackgroundColor(Color::rgb(42, 47, 51));
    strip->setTextColor(Color::white());
    strip->setFont(platform::Font::system(15));
    strip->setText("  点击进入，长按拖动排序");
    content->addSubview(strip);
    auto close = std::make_shared<platform::Button>(Rect(W - 44, 0, 44, 44));
    close->setBackgroundColor(Color::rgb(42, 47, 51));
    close->setImage("finish_return_top");
    close->setImage("finish_return_top@", platform::ControlStateSelected);
    close->setSelected(true);
    close->setAccessibilityLabel("close");
    std::weak_ptr<SelectedShowKinds> weak = selfAs<SelectedShowKinds>();
    close->addAction(platform::ControlEventTouchUpInside, [weak](platform::Control&) {
        if (auto self = weak.lock()) self->closeView();
    });
    content->addSubview(close);
    editor->layTiles(*content, mustZixuan, W, 59);
    // A tap on a category opens its tab (the panel closes, as its close button does); the
    // drag reorders.
    for (const auto& tile : editor->rectArray)
        tile->actionFinish = [weak](AssetView& tapped, bool) {
            auto self = weak.lock();
            if (!self) return;
            auto owner = std::dynamic_pointer_cast<HomePlayViewController>(self->viewController());
            const int64_t code = platform::Value(tapped.code).integerValue();
            self->closeView();
            if (owner) owner->showCategory(code);
        };
    header_->addSubview(content);
    return header_;
}

platform::Size SelectedShowKinds::sizeForItemAtIndexPath(platform::CollectionView&,
                                                         const platform::IndexPath&) {
    return {(showKindsWidth() - 30) / 3, 35};
}

std::optional<platform::EdgeInsets> SelectedShowKinds::insetForSectionAtIndex(
    platform::CollectionView&, int) {
    return platform::EdgeInsets(5, 5, 5, 5);
}

platform::Size SelectedShowKinds::referenceSizeForHeaderInSection(platform::CollectionView&, int) {
    return {showKindsWidth(), headerHeight(mustZixuan->count())};
}
