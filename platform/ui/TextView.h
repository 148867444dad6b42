// TextView: multi-line editable (or read-only) text on a scroll view, with a
// delegate that may refuse each change (UTF-16 range) and hears of changes
// and of editing begin and end. Becoming first responder shows the keyboard; while it
// edits, the caret stands at the end of the text. Main thread only.
#pragma once

#include <memory>
#include <string>

#include "platform/render/AttributedText.h"
#include "platform/render/Font.h"
#include "platform/render/TextStyle.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/TextInput.h"

namespace platform {

class TextView;

class TextViewDelegate : public ScrollViewDelegate {
  public:
    virtual bool textViewShouldBeginEditing(TextView&) { return true; }
    virtual void textViewDidBeginEditing(TextView&) {}
    virtual bool textViewShouldEndEditing(TextView&) { return true; }
    virtual void textViewDidEndEditing(TextView&) {}
    // range: UTF-16 location and length of the text to replace ("\n" is the return key).
    virtual bool shouldChangeTextInRange(TextView&, TextRange range, const std::string& text) {
        (void)range;
        (void)text;
        return true;
    }
    virtual void textViewDidChange(TextView&) {}
};

class TextView : public ScrollView, public TextInput {
  public:
    TextView();
    explicit TextView(const Rect& frame);

    const std::string& text() const { return text_; }
    void setText(std::string t);
    Font font = Font::system(12);
    Color textColor = Color::black();
    TextAlignment textAlignment = TextAlignment::Left;
    bool editable = true;
    bool selectable = true;
    KeyboardType keyboardType = KeyboardType::Default;
    ReturnKeyType returnKeyType = ReturnKeyType::Default;
    EdgeInsets textContainerInset{8, 5, 8, 5};
    bool isEditing() const { return isFirstResponder(); }

    void setDelegate(std::weak_ptr<TextViewDelegate> d);
    std::shared_ptr<TextViewDelegate> delegate() const { return delegate_.lock(); }

    void insertText(const std::string& text) override;
    void deleteBackward() override;
    bool replaceRange(TextRange range, const std::string& replacement);

    bool canBecomeFirstResponder() const override { return editable; }
    bool becomeFirstResponder() override;
    bool resignFirstResponder() override;
    // Leaving the window ends editing.
    void didMoveToWindow() override;

    Size sizeThatFits(Size size) const override;
    void draw(GraphicsContext& g, const Rect& rect) override;
    void touchesEnded(const TouchList& touches) override;
    void touchesBegan(const TouchList&) override {}
    std::string displayText() const override { return text_; }
    const char* className() const override { return "TextView"; }

  private:
    void updateContentSize();
    // While editing, the line with the caret (the text's end) is scrolled into view.
    void scrollCaretToVisible();
    // The top of the first line that starts at or below content y (y itself above the text).
    double wholeLinesFrom(double y) const;
    // While editing: the caret, at the end of the text (in content coordinates), laid out
    // with the font and width the text is drawn with now.
    Rect caretRect() const;
    std::string text_;
    double textHeight_ = 0;  // the laid-out text, without the insets
    double linePitch_ = 0;   // from one line's top to the next
    std::weak_ptr<TextViewDelegate> delegate_;
};

}  // namespace platform
