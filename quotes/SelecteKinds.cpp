/*
 * Lets the user choose which top-level quote kinds get a tab, as a view laid over the quotes tab.
 * The shared chooser base supplies the collection, and this class gives it the candidates, the
 * chosen kinds and the header. Kinds arrive through a callback, which refills both lists and then
 * reloads the collection. Closing removes the view and has the owning tab rebuild its strip from
 * the stored choice.
 */
#include "quotes/SelecteKinds.h"

#include "core/store/SaveZixuan.h"
#include "quotes/QuoteKind.h"
#include "quotes/QuotesListViewController.h"

using platform::Color;
using platform::Rect;

namespace {

constexpr double kHeaderBase = 108;

}  // namespace

// Two steps, because setUp() needs shared and weak pointers to the view itself, and these don't
// exist while the constructor runs.
std::shared_ptr<SelecteKinds> SelecteKinds::make(const Rect& frame) {
    auto v = std::make_shared<SelecteKinds>(frame);
    v->setUp();
    return v;
}

SelecteKinds::SelecteKinds(const Rect& frame)
    : View(frame), CodeChooser(QuoteKind::kKindsKey, kHeaderBase) {
    setBackgroundColor(Color::rgb(29, 34, 38));
}

double SelecteKinds::headerHeight(std::size_t chosen) {
    return CodeChooser::headerHeight(chosen, kHeaderBase);
}

void SelecteKinds::setUp() {
    makeCollection(bounds(), selfAs<CodeChooser>());
    addSubview(collection);
    requestQuoteKind();
}

void SelecteKinds::requestQuoteKind() {
    // Held weakly, so kinds that arrive after the chooser is gone are dropped.
    std::weak_ptr<SelecteKinds> weak = selfAs<SelecteKinds>();
    const bool cached = loadTopLevelKinds([weak](std::vector<platform::Dict> kinds) {
        auto self = weak.lock();
        if (!self) return;
        self->titles = std::move(kinds);
        // Both lists must be in place before the reload, since the header is sized by the number
        // of chosen kinds.
        self->setDatas();
        self->collection->reloadData();
    });
    // Without cached kinds the collection is drawn at once with what it has, and again when the
    // callback runs.
    if (!cached) collection->reloadData();
}

void SelecteKinds::setDatas() {
    mustZixuan = QuoteKind::chosenTopLevel(QuoteKind::cache(),
                                           SaveZixuan::readZixuanSaveKey(QuoteKind::kKindsKey));
}

void SelecteKinds::closeView() {
    // Off the screen first, so that the rebuilt tab sees its page uncovered.
    auto owner = std::dynamic_pointer_cast<QuotesListViewController>(viewController());
    // Keeps the view alive to the end of this method, even if its superview held the last
    // reference.
    auto self = sharedView();
    removeFromSuperview();
    if (owner) owner->reloadTitles();
}

CodeChooser::Candidate SelecteKinds::candidateAt(std::size_t i) const {
    const platform::Dict& kind = titles[i];
    return {kind->objectForKey("name").description(), std::to_string(QuoteKind::code(kind))};
}

std::shared_ptr<platform::View> SelecteKinds::makeHeader() {
    const double W = width();
    // Three tiles to a row, rounded up: 4 chosen kinds give 6 / 3 = 2 rows and a height of 188,
    // none gives 98.
    const std::size_t rows = (mustZixuan->count() + 2) / 3;
    auto view = std::make_shared<platform::View>(Rect(0, 0, W, double(rows) * 45 + 98));
    // The close action is kept with the header, so a strong pointer here could keep the chooser
    // alive through its own subviews.
    std::weak_ptr<SelecteKinds> weak = selfAs<SelecteKinds>();
    const double bottom = layHeaderTop(*view, {"点击删除，长按拖动排序", 44, 59,
                                               [weak] {
                                                   if (auto self = weak.lock()) self->closeView();
                                               },
                                               "finish_return_top@", "finish_return_top"});
    view->addSubview(hintStrip(Rect(0, bottom > 0 ? bottom + 10 : 95, W, 44), "点击添加交易所"));
    return view;
}
