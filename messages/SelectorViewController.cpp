/*
 * Keeps the chosen entries in `selectArray` and connects them to the table through two callbacks,
 * one that looks an entry up and one that adds or removes it. The search bar only sets the table's
 * `query` and starts its requests, so changing the list never touches the choice. The button's
 * count is refreshed after each toggle, and `confirm` hands the array to `finishAction`.
 */
#include "messages/SelectorViewController.h"

#include "core/ui/BackButton.h"
#include "core/ui/WDAlert.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/Screen.h"

using platform::Rect;

SelectorViewController::SelectorViewController() = default;

// A null or empty list gives an empty string. Testing `out` for the comma works because each id
// adds at least one digit: ids 12 and 34 give "12", then "12,34". An entry without an id adds "0".
std::string SelectorViewController::joinedIds(const platform::List& entries) {
    std::string out;
    if (!entries) return out;
    for (size_t i = 0; i < entries->count(); ++i) {
        if (!out.empty()) out += ",";
        out += std::to_string(SelectorTable::entryId((*entries)[i].asDict()));
    }
    return out;
}

void SelectorViewController::viewDidLoad() {
    platform::ViewController::viewDidLoad();
    const auto size = platform::Screen::main().size();
    // The array must be in place before `setRightItemTitle` below, which reads its count for the
    // first title, "邀请(0)".
    selectArray = platform::Array::make();
    setTitle("选择用户");
    view()->setBackgroundColor(platform::Color::rgb(245, 245, 245));
    // The page owns the table that stores these callbacks, so a strong pointer in them would form
    // a cycle and keep the page alive.
    std::weak_ptr<SelectorViewController> weak = selfAs<SelectorViewController>();
    addBackButton(*this, [weak] {
        auto me = weak.lock();
        if (me && me->navigationController()) me->navigationController()->popViewController(true);
    });
    rightButton = platform::Button::withType(platform::ButtonType::Custom);
    rightButton->setFrame(Rect(5, 5, 60, 30));
    rightButton->setTitleColor(platform::Color::white());
    rightButton->setTitleColor(platform::Color::white(), platform::ControlStateSelected);
    setRightItemTitle();
    rightButton->addTarget(selfAs<SelectorViewController>(), &SelectorViewController::confirm,
                           platform::ControlEventTouchUpInside);
    navigationItem().rightBarButtonItem = platform::BarButtonItem::withCustomView(rightButton);

    search = std::make_shared<platform::SearchBar>(Rect(0, 0, size.width, 44));
    search->setPlaceholder("可搜索邀请非好友用户");
    search->setShowsCancelButton(false);
    search->setDelegate(
        std::static_pointer_cast<platform::SearchBarDelegate>(selfAs<SelectorViewController>()));
    view()->addSubview(search);

    tableview = std::make_shared<SelectorTable>(Rect(0, 45, size.width, size.height - 108));
    // Entries are compared by id because the same user arrives as a different dictionary, with
    // other key names, from the followed list and from a search.
    tableview->isChosen = [weak](const platform::Dict& entry) {
        auto me = weak.lock();
        if (!me) return false;
        const long long id = SelectorTable::entryId(entry);
        for (size_t i = 0; i < me->selectArray->count(); ++i)
            if (SelectorTable::entryId((*me->selectArray)[i].asDict()) == id) return true;
        return false;
    };
    tableview->toggled = [weak](const platform::Dict& entry, bool ticked) {
        auto me = weak.lock();
        if (!me) return;
        if (ticked) {
            me->selectArray->addObject(platform::Value(entry));
        } else {
            const long long id = SelectorTable::entryId(entry);
            // Walks backwards so that a removal does not shift the entries still to be visited.
            // With three entries `i` takes 2, 1, 0 and the loop ends before the unsigned index is
            // used below zero.
            for (size_t i = me->selectArray->count(); i-- > 0;)
                if (SelectorTable::entryId((*me->selectArray)[i].asDict()) == id)
                    me->selectArray->removeObjectAtIndex(i);
        }
        me->setRightItemTitle();
    };
    // A pull-down sends the followed-list request even while search results are showing. The cast
    // holds because the block is set on a `SelectorTable`.
    tableview->setPullDownBlock(
        [](BaseTableView& t) { static_cast<SelectorTable&>(t).sentRequest(); });
    tableview->setFirstLoad(true);
    view()->addSubview(tableview);
}

void SelectorViewController::setRightItemTitle(const std::string&) {
    const std::string title = "邀请(" + std::to_string(selectArray->count()) + ")";
    rightButton->setTitle(title);
    rightButton->setTitle(title, platform::ControlStateSelected);
}

void SelectorViewController::confirm() {
    // Returns before the indicator appears: without a choice or an action, nobody would be called
    // who could take it down.
    if (selectArray->empty() || !finishAction) return;
    WDAlert::shareAlert()->showLodingWithTitle("邀请中...");
    finishAction(selectArray);
}

void SelectorViewController::searchBarTextDidBeginEditing(platform::SearchBar& bar) {
    bar.setShowsCancelButton(true, true);
}

void SelectorViewController::searchBarTextDidChange(platform::SearchBar&, const std::string& text) {
    // Typing only records the text; the request waits for the search button.
    tableview->query = text;
}

void SelectorViewController::searchBarSearchButtonClicked(platform::SearchBar& bar) {
    tableview->query = bar.text();
    tableview->sentRequestSearch();
}

void SelectorViewController::searchBarCancelButtonClicked(platform::SearchBar& bar) {
    // The query must be empty before `sentRequestSearch`, which then loads the followed list
    // instead of searching.
    tableview->query.clear();
    bar.setText("");
    bar.setShowsCancelButton(false, true);
    bar.resignFirstResponder();
    tableview->sentRequestSearch();
}
