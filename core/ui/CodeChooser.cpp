/*
 * Feeds one collection view from two lists: mustZixuan supplies the header's tiles and decides
 * which items are highlighted, and the subclass's candidates supply the items. A tap goes from a
 * tile to the editor, which stores the change and calls onListChanged; that reads mustZixuan
 * again, marks the header stale and reloads. makeCollection closes this loop, so it has to run
 * before the user can edit anything.
 */
#include "core/ui/CodeChooser.h"

#include "core/net/RequestManage.h"
#include "core/store/SaveRoom.h"
#include "core/ui/CandidateCell.h"
#include "platform/ui/Button.h"
#include "platform/ui/Screen.h"

using platform::Color;
using platform::Rect;

namespace {

const char* const kCellId = "CollectionCell";
const Color kStripColor = Color::rgb(42, 47, 51);

}  // namespace

CodeChooser::CodeChooser(std::string key, double headerBase)
    : editor(std::make_shared<CodeListEditor>(std::move(key))), headerBase_(headerBase) {}

double CodeChooser::headerHeight(std::size_t chosen, double base) {
    // Rounds up to whole rows: 4 chosen codes give (4 + 2) / 3 = 2 rows, so 90 points plus the
    // base. With none chosen the division gives 0, which is counted as one row.
    const std::size_t rows = (chosen + 2) / 3;
    return double(rows == 0 ? 1 : rows) * 45 + base;
}

double CodeChooser::width() {
    return platform::Screen::main().size().width;
}

std::vector<platform::Dict> CodeChooser::topLevelKinds(const platform::List& kinds) {
    std::vector<platform::Dict> out;
    for (std::size_t i = 0; kinds && i < kinds->count(); ++i) {
        const platform::Dict k = kinds->objectAtIndex(i).asDict();
        if (k && k->objectForKey("parentCode").integerValue() == -1) out.push_back(k);
    }
    return out;
}

// On a cache hit `done` runs before this returns, so whatever it uses must be ready before the
// call. After a false result it may run later or not at all.
bool CodeChooser::loadTopLevelKinds(std::function<void(std::vector<platform::Dict>)> done) {
    if (const platform::List cache = SaveRoom::getKindNames()) {
        done(topLevelKinds(cache));
        return true;
    }
    RequestManage::requestWithParams(
        platform::Dictionary::make({{"edittime", "0"}}), RequestManage::endpointURL(), "150624",
        [done = std::move(done)](const platform::Value& reply) {
            const platform::List data = reply["Data"].asList();
            // A reply without a list leaves the cache as it was, but `done` still runs, with an
            // empty vector.
            if (data) (void)SaveRoom::saveAllKind(data);
            done(topLevelKinds(data));
        },
        [](const platform::Status&) {});
    return false;
}

std::shared_ptr<platform::Label> CodeChooser::hintStrip(const Rect& frame,
                                                        const std::string& text) {
    auto l = std::make_shared<platform::Label>(frame);
    l->setBackgroundColor(kStripColor);
    l->setTextColor(Color::white());
    l->setFont(platform::Font::system(15));
    // The strip runs to the screen's edges; its text starts 10 points in.
    l->setTextInsets({0, 10, 0, 10});
    l->setText(text);
    return l;
}

void CodeChooser::makeCollection(const Rect& frame, const std::shared_ptr<CodeChooser>& self) {
    platform::CollectionViewFlowLayout layout;
    collection = std::make_shared<platform::CollectionView>(frame, layout);
    collection->setBackgroundColor(Color::rgb(29, 34, 38));
    collection->registerCell(kCellId, [] { return std::make_shared<CandidateCell>(); });
    collection->setDataSource(self);
    collection->setDelegate(self);
    // The chooser owns the editor and the editor owns this callback, so a shared pointer captured
    // here would keep both alive for good.
    std::weak_ptr<CodeChooser> weak = self;
    editor->onListChanged = [weak] {
        auto chooser = weak.lock();
        if (!chooser) return;
        // The order matters: the reload asks for the header, its height and the items'
        // highlighting, all of which come from mustZixuan. Without the flag the old header, with
        // its old tiles, would be handed back.
        chooser->setDatas();
        chooser->isRefrushHeader = true;
        chooser->collection->reloadData();
    };
}

double CodeChooser::layHeaderTop(platform::View& into, const HeaderTop& top) {
    const double W = width();
    into.addSubview(hintStrip(Rect(0, 0, W, top.hintHeight), top.hint));
    if (top.close) {
        auto close = std::make_shared<platform::Button>(Rect(W - 44, 0, 44, 44));
        close->setBackgroundColor(kStripColor);
        close->setImage(top.closeImage);
        close->setImage(top.closeImageSelected, platform::ControlStateSelected);
        close->setSelected(true);
        close->setAccessibilityLabel("close");
        // The action is copied into the callback because `top` is only borrowed for this call,
        // while the tap comes later.
        close->addAction(platform::ControlEventTouchUpInside,
                         [action = top.close](platform::Control&) { action(); });
        into.addSubview(close);
    }
    return editor->layTiles(into, mustZixuan, W, top.tilesY);
}

int CodeChooser::numberOfItemsInSection(platform::CollectionView&, int) {
    return int(candidateCount());
}

std::shared_ptr<platform::CollectionViewCell> CodeChooser::cellForItemAtIndexPath(
    platform::CollectionView& c, const platform::IndexPath& ip) {
    auto cell = std::static_pointer_cast<CandidateCell>(c.dequeueReusableCell(kCellId, ip));
    const Candidate candidate = candidateAt(std::size_t(ip.item()));
    // The codes are compared as text, over the whole chosen list. Cells are reused, so the name,
    // code, tag, callback and colour are all set again here, for unchosen candidates too.
    bool chosen = false;
    for (std::size_t i = 0; i < mustZixuan->count(); ++i)
        chosen = chosen || mustZixuan->objectAtIndex(i)["code"].description() == candidate.code;
    editor->setUpCandidate(*cell->tile, candidate.name, candidate.code, ip.item(), chosen);
    return cell;
}

std::shared_ptr<platform::View> CodeChooser::viewForSupplementaryElement(
    platform::CollectionView&, const std::string& kind, const platform::IndexPath&) {
    if (kind != platform::kCollectionElementKindSectionHeader) return nullptr;
    // The kept header is returned only while isRefrushHeader is false; this method leaves the flag
    // as it finds it.
    if (isRefrushHeader || !header) header = makeHeader();
    return header;
}

platform::Size CodeChooser::sizeForItemAtIndexPath(platform::CollectionView&,
                                                   const platform::IndexPath&) {
    // Leaves room for the 5-point insets and two 10-point gaps. At width 390 an item is 120 wide:
    // three take 360, the insets 10, and 20 remain for the gaps.
    return {(width() - 30) / 3, 35};
}

std::optional<platform::EdgeInsets> CodeChooser::insetForSectionAtIndex(platform::CollectionView&,
                                                                        int) {
    return platform::EdgeInsets(5, 5, 5, 5);
}

platform::Size CodeChooser::referenceSizeForHeaderInSection(platform::CollectionView&, int) {
    // Counts the same list that layHeaderTop lays out, so the height fits the tiles as long as
    // both see it after the same setDatas.
    return {width(), headerHeight(mustZixuan->count(), headerBase_)};
}
