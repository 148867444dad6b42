// SearchBar: a search field with a placeholder, an optional cancel button
// ("取消") and a delegate told of edits, the search key and the cancel
// button. Main thread only.
#pragma once

#include <memory>
#include <string>

#include "platform/render/AttributedText.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/View.h"

namespace platform {

// Forward declarations are enough here because the class holds these objects through shared
// pointers.
class Button;
class SearchBar;
class TextField;

// Each call has a default body, so a delegate overrides just what it needs. The two calls that
// return bool default to true, which lets editing start and lets a change through.
class SearchBarDelegate {
  public:
    virtual ~SearchBarDelegate() = default;
    virtual bool searchBarShouldBeginEditing(SearchBar&) { return true; }
    virtual void searchBarTextDidBeginEditing(SearchBar&) {}
    virtual void searchBarTextDidEndEditing(SearchBar&) {}
    // Receives the field's whole text as read when the change is reported, not just the inserted
    // part.
    virtual void searchBarTextDidChange(SearchBar&, const std::string& text) { (void)text; }
    // Asked about a proposed change: range is the part to replace and text its replacement.
    virtual bool shouldChangeTextInRange(SearchBar&, TextRange range, const std::string& text) {
        (void)range;
        (void)text;
        return true;
    }
    virtual void searchBarSearchButtonClicked(SearchBar&) {}
    virtual void searchBarCancelButtonClicked(SearchBar&) {}
};

class SearchBar : public View {
  public:
    SearchBar();
    explicit SearchBar(const Rect& frame);
    ~SearchBar() override;

    std::string text() const;
    void setText(const std::string& t);
    void setPlaceholder(const std::string& p);
    bool showsCancelButton() const { return showsCancel_; }
    void setShowsCancelButton(bool s, bool animated = false);
    void setKeyboardType(KeyboardType k);
    Color barTintColor = Color::rgb(201, 201, 206);
    // Held weakly, so the caller must keep the delegate alive.
    void setDelegate(std::weak_ptr<SearchBarDelegate> d) { delegate_ = std::move(d); }
    // Gives null when no delegate was set or it has been destroyed; test the result before use.
    std::shared_ptr<SearchBarDelegate> delegate() const { return delegate_.lock(); }
    const std::shared_ptr<TextField>& textField() const { return field_; }
    const std::shared_ptr<Button>& cancelButton() const { return cancel_; }

    bool becomeFirstResponder() override;
    bool resignFirstResponder() override;
    void layoutSubviews() override;
    const char* className() const override { return "SearchBar"; }

  private:
    struct Adapter;
    std::shared_ptr<Adapter> adapter_;
    std::shared_ptr<TextField> field_;
    // Exists for the bar's whole life, even while it is not a subview, so it can be styled before
    // it is shown.
    std::shared_ptr<Button> cancel_;
    std::weak_ptr<SearchBarDelegate> delegate_;
    // Decides both whether the button is a subview and how much width layoutSubviews leaves for
    // it.
    bool showsCancel_ = false;
};

}  // namespace platform
