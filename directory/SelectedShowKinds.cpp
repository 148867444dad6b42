/*
 * Matches the stored ids of the chosen categories with the stored category names to fill
 * mustZixuan, whose count sizes the header's content. setUp() asks for the quote categories, and
 * their arrival fills titles, rebuilds mustZixuan and reloads the collection. Both the close
 * button and a tile tap leave through closeView().
 */
#include "directory/SelectedShowKinds.h"

#include "core/store/SaveRoom.h"
#include "core/store/SaveZixuan.h"
#include "directory/HomePlayViewController.h"

using platform::Color;
using platform::Rect;

namespace {

constexpr double kHeaderBase = 108;

}  // namespace

std::shared_ptr<SelectedShowKinds> SelectedShowKinds::make(const Rect& frame) {
    // Two steps, because setUp() needs a shared pointer to the view, which exists only after
    // make_shared returns.
    auto v = std::make_shared<SelectedShowKinds>(frame);
    v->setUp();
    return v;
}

SelectedShowKinds::SelectedShowKinds(const Rect& frame)
    : View(frame), CodeChooser(HomePlayViewController::kShowRoomKind, kHeaderBase) {
    setBackgroundColor(Color::rgb(29, 34, 38));
}

double SelectedShowKinds::headerHeight(std::size_t chosen) {
    return CodeChooser::headerHeight(chosen, kHeaderBase);
}

void SelectedShowKinds::setUp() {
    makeCollection(bounds(), selfAs<CodeChooser>());
    requestQuoteKind();
    addSubview(collection);
}

void SelectedShowKinds::requestQuoteKind() {
    titles.clear();
    // The panel may be closed before the kinds arrive; the weak pointer lets a late reply find
    // nothing and stop.
    std::weak_ptr<SelectedShowKinds> weak = selfAs<SelectedShowKinds>();
    loadTopLevelKinds([weak](std::vector<platform::Dict> kinds) {
        auto self = weak.lock();
        if (!self) return;
        self->titles = std::move(kinds);
        self->setDatas();
        self->collection->reloadData();
    });
}

void SelectedShowKinds::setDatas() {
    mustZixuan = platform::Array::make();
    const platform::List kinds = SaveRoom::getNewKindNames(HomePlayViewController::kKindsFile);
    const platform::List shown =
        SaveZixuan::readZixuanSaveKey(HomePlayViewController::kShowRoomKind);
    // The outer loop keeps the stored order. An id with no matching category adds nothing, while a
    // repeated id adds an entry each time: 2, 2, 5 gives three. If either list is missing,
    // mustZixuan stays empty.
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
    // The owner is looked up while the panel is still in place, before it leaves its superview.
    if (auto owner = std::dynamic_pointer_cast<HomePlayViewController>(viewController()))
        owner->reloadTitles();
    removeFromSuperview();
}

std::shared_ptr<platform::View> SelectedShowKinds::makeHeader() {
    const double W = width();
    auto view = header ? header : std::make_shared<platform::View>(Rect(0, 0, W, 153));
    if (auto old = view->viewWithTag(kHeaderContentTag)) old->removeFromSuperview();
    // Rounds up to whole rows: 5 chosen give (5 + 2) / 3 = 2 rows and content 188 high, 10 less
    // than the header's 198.
    const std::size_t rows = (mustZixuan->count() + 2) / 3;
    auto content = std::make_shared<platform::View>(Rect(0, 0, W, double(rows) * 45 + 98));
    content->setTag(kHeaderContentTag);
    // The closures below are kept by views inside the panel, so they hold it weakly to avoid a
    // cycle.
    std::weak_ptr<SelectedShowKinds> weak = selfAs<SelectedShowKinds>();
    layHeaderTop(*content, {"  点击进入，长按拖动排序", 44, 59,
                            [weak] {
                                if (auto self = weak.lock()) self->closeView();
                            },
                            "finish_return_top", "finish_return_top@"});
    // A tap on a category opens its tab (the panel closes, as its close button does); the
    // drag reorders.
    for (const auto& tile : editor->rectArray)
        tile->actionFinish = [weak](AssetView& tapped, bool) {
            auto self = weak.lock();
            if (!self) return;
            auto owner = std::dynamic_pointer_cast<HomePlayViewController>(self->viewController());
            // The code and the owner are taken before closeView() removes the panel.
            // showCategory() comes last, since closing rebuilds the tabs it has to choose from.
            const int64_t code = platform::Value(tapped.code).integerValue();
            self->closeView();
            if (owner) owner->showCategory(code);
        };
    view->addSubview(content);
    return view;
}
