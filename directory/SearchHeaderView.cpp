/*
 * Turns the search bar's events into calls on a weakly held delegate, so a report is dropped once
 * that delegate is gone. The view is itself the bar's delegate, a link made when it moves to a
 * window and not in the constructor, where no shared pointer to it exists yet.
 */
#include "directory/SearchHeaderView.h"

#include "platform/ui/Screen.h"

using namespace platform;

SearchHeaderView::SearchHeaderView(const Rect& frame) : View(frame) {
    setBackgroundColor(Color::clear());
    searchBar = std::make_shared<SearchBar>(Rect{0, 0, Screen::main().bounds().width(), 44});
    // The bar draws no background of its own here: a flat light grey.
    searchBar->barTintColor = Color::rgb(244, 244, 244);
    searchBar->setBackgroundColor(Color::clear());
    searchBar->setPlaceholder("直播间标题、ID或分析师名字");
    addSubview(searchBar);
}

void SearchHeaderView::wire() {
    auto self = std::dynamic_pointer_cast<SearchHeaderView>(sharedView());
    // A delegate already set is kept, so repeated window moves change nothing.
    if (self && !searchBar->delegate()) searchBar->setDelegate(self);
}

void SearchHeaderView::didMoveToWindow() {
    wire();
    View::didMoveToWindow();
}

void SearchHeaderView::searchBarTextDidChange(SearchBar&, const std::string& text) {
    if (auto d = delegate.lock()) d->setSearchKey(text);
}

void SearchHeaderView::searchBarSearchButtonClicked(SearchBar& bar) {
    if (auto d = delegate.lock()) d->goToSearchWithKey(bar.text());
    bar.resignFirstResponder();
}

void SearchHeaderView::searchBarTextDidBeginEditing(SearchBar& bar) {
    bar.setShowsCancelButton(true, true);
}

void SearchHeaderView::searchBarCancelButtonClicked(SearchBar& bar) {
    bar.setShowsCancelButton(false, true);
    bar.setText("");
    // The empty key is passed outright, after the field is cleared, so the list returns to its
    // unsearched state.
    if (auto d = delegate.lock()) d->goToSearchWithKey("");
    bar.resignFirstResponder();
}

void SearchHeaderView::cancelBtn() {
    searchBar->resignFirstResponder();
    // With text still in the field this only drops the keyboard; the current search stays.
    if (searchBar->text().empty()) {
        if (auto d = delegate.lock()) d->goToSearchWithKey("");
    }
}

void SearchHeaderView::searchBtn() {
    if (auto d = delegate.lock()) d->goToSearchWithKey(searchBar->text());
    searchBar->resignFirstResponder();
}
