/*
 * Edits the stored list of chosen codes: the header holds the hints and a strip of kinds, and the
 * candidates come from the selected kind. Loading runs in a fixed order: the top-level kinds fill
 * titles, creatData picks the selected kind's children from the cache, setDatas reads the stored
 * codes, and reload shows the result. A tap on a tab repeats only the candidate part. Callbacks
 * hold the page weakly, so one that arrives after the page is gone does nothing.
 */
#include "quotes/ChangeZiXuanViewController.h"

#include <cmath>

#include "core/store/SaveZixuan.h"
#include "core/ui/BackButton.h"
#include "core/util/Notifications.h"
#include "market/data/KLineUtil.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Screen.h"
#include "quotes/QuoteKind.h"

using platform::Color;
using platform::Rect;

namespace {

// Goes both to the CodeChooser constructor and to its headerHeight, so that the two work from the
// same base.
constexpr double kHeaderBase = 134;

}  // namespace

ChangeZiXuanViewController::ChangeZiXuanViewController()
    : CodeChooser(QuoteKind::kZixuanKey, kHeaderBase) {}

double ChangeZiXuanViewController::headerHeight(std::size_t entries) {
    return CodeChooser::headerHeight(entries, kHeaderBase);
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
    const double W = width(), H = platform::Screen::main().size().height;
    makeCollection(Rect(0, 0, W, H - 64), selfAs<CodeChooser>());
    collection->alwaysBounceVertical = true;
    view()->addSubview(collection);
    // Posted to the run loop rather than called here, with the collection already in place for the
    // reload that ends the request.
    platform::RunLoop::main().post([weak] {
        if (auto self = weak.lock()) self->requestQuoteKind();
    });
}

void ChangeZiXuanViewController::viewWillAppear(bool animated) {
    ViewController::viewWillAppear(animated);
    // Paired with the false posted in viewWillDisappear; dropping either one leaves listeners with
    // a stale state.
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
    std::weak_ptr<ChangeZiXuanViewController> weak = selfAs<ChangeZiXuanViewController>();
    loadTopLevelKinds([weak](std::vector<platform::Dict> kinds) {
        auto self = weak.lock();
        if (!self) return;
        // titles must be set before creatData, which indexes it, and the reload comes last because
        // makeHeader reads both titles and mustZixuan.
        self->titles = std::move(kinds);
        self->creatData();
        self->setDatas();
        self->reload();
    });
}

void ChangeZiXuanViewController::creatData() {
    // Cleared before the checks, so an index outside titles or a missing cache leaves no
    // candidates rather than those of the previous tab.
    optionZixuan.clear();
    const platform::List cache = QuoteKind::cache();
    if (selectIndex < 0 || std::size_t(selectIndex) >= titles.size() || !cache) return;
    optionZixuan = QuoteKind::children(cache, QuoteKind::code(titles[std::size_t(selectIndex)]));
}

void ChangeZiXuanViewController::setDatas() {
    // A fresh array even when nothing is stored, so makeHeader can count it. The store gives codes
    // only; each name is worked out from its code by KLineUtil.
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
    // Tabs carry kTabTagBase plus their index as tag, the same base the strip is built with in
    // initTopTitle.
    const int index = sender->tag() - kTabTagBase;
    // A tap on the tab already selected leaves the strip alone but still rebuilds and reloads the
    // candidates.
    if (index != selectIndex) {
        selectIndex = index;
        strip->select(index);
        strip->moveUnderline(strip->markerX(selectIndex), true);
    }
    creatData();
    isRefrushHeader = false;
    reload();
}

std::shared_ptr<platform::View> ChangeZiXuanViewController::makeHeader() {
    const double W = width();
    // The height follows the number of stored codes, and the foot is placed back from it: with h =
    // 234 the second hint spans 150 to 190 and the strip 190 to 234.
    const double h = headerHeight(mustZixuan->count());
    header = std::make_shared<platform::View>(Rect(0, 0, W, h));
    layHeaderTop(*header, {"点击删除，长按拖动排序", 40, 55});
    // The second hint and the strip stand at the header's foot, so the header holds both.
    header->addSubview(hintStrip(Rect(0, h - 84, W, 40), "点击添加自选"));
    initTopTitle(h - 44);
    return header;
}

void ChangeZiXuanViewController::initTopTitle(double y) {
    // Without kinds there is no strip yet, and btnAction ignores taps until there is one.
    if (titles.empty()) return;
    const double W = width();
    // Each makeHeader call creates a new header, but the strip is built once and then only placed
    // in the new one, which keeps its selection. Its content is 90 per kind: five kinds make 450,
    // which scrolls on a 320 screen.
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
    // The middle of the selected 90-wide tab: index 2 spans 180 to 270, so 225.
    strip->moveUnderline(45 + 90.0 * selectIndex, false);
    header->addSubview(strip->topView);
}

// The index must be below optionZixuan's size; it is not checked here. Candidates keep their code
// under "Coding", unlike the "code" key of the entries setDatas makes.
CodeChooser::Candidate ChangeZiXuanViewController::candidateAt(std::size_t i) const {
    const platform::Dict& kind = optionZixuan[i];
    return {kind->objectForKey("name").description(), kind->objectForKey("Coding").description()};
}
