// TextField: a one-line editable text with a placeholder, secure entry,
// keyboard kinds and a delegate that may refuse each change (the range is in
// UTF-16 units, as the system computes lengths) or the return key. Becoming
// first responder shows the keyboard (Keyboard.h); while it edits, the caret stands at the end
// of the text, or in an empty field beside its placeholder. Main thread only.
#pragma once

#include <memory>
#include <string>

#include "platform/render/AttributedText.h"
#include "platform/render/Font.h"
#include "platform/render/TextStyle.h"
#include "platform/ui/Control.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/TextInput.h"

namespace platform {

class TextField;

class TextFieldDelegate {
  public:
    virtual ~TextFieldDelegate() = default;
    virtual bool textFieldShouldBeginEditing(TextField&) { return true; }
    virtual void textFieldDidBeginEditing(TextField&) {}
    virtual bool textFieldShouldEndEditing(TextField&) { return true; }
    virtual void textFieldDidEndEditing(TextField&) {}
    // range: UTF-16 location and length of the text to replace.
    virtual bool shouldChangeCharactersInRange(TextField&, TextRange range,
                                               const std::string& replacement) {
        (void)range;
        (void)replacement;
        return true;
    }
    virtual bool textFieldShouldClear(TextField&) { return true; }
    virtual bool textFieldShouldReturn(TextField&) { return true; }
};

enum class TextBorderStyle { None, Line, Bezel, RoundedRect };
enum class TextFieldViewMode { Never, WhileEditing, UnlessEditing, Always };

// Posted (object: none) after every change the user makes.
inline constexpr const char* kTextFieldTextDidChangeNotification =
    "UITextFieldTextDidChangeNotification";

class TextField : public Control, public TextInput {
  public:
    TextField();
    explicit TextField(const Rect& frame);

    const std::string& text() const { return text_; }
    void setText(std::string t) {
        text_ = std::move(t);
        setNeedsDisplay();
    }
    const std::string& placeholder() const { return placeholder_; }
    void setPlaceholder(std::string p) {
        placeholder_ = std::move(p);
        setNeedsDisplay();
    }
    Font font = Font::system(17);
    Color textColor = Color::black();
    Color placeholderColor = Color::white(0.7);
    TextAlignment textAlignment = TextAlignment::Left;
    bool secureTextEntry = false;
    KeyboardType keyboardType = KeyboardType::Default;
    ReturnKeyType returnKeyType = ReturnKeyType::Default;
    TextBorderStyle borderStyle = TextBorderStyle::None;
    TextFieldViewMode clearButtonMode = TextFieldViewMode::Never;
    std::shared_ptr<View> leftView;
    TextFieldViewMode leftViewMode = TextFieldViewMode::Never;
    std::shared_ptr<View> rightView;
    TextFieldViewMode rightViewMode = TextFieldViewMode::Never;
    // 0: no limit (the delegate usually decides).
    bool isEditing() const { return isFirstResponder(); }

    void setDelegate(std::weak_ptr<TextFieldDelegate> d) { delegate_ = std::move(d); }
    std::shared_ptr<TextFieldDelegate> delegate() const { return delegate_.lock(); }

    // TextInput.
    void insertText(const std::string& text) override;
    void deleteBackward() override;
    // Replaces a UTF-16 range as typing would (asks the delegate first).
    bool replaceRange(TextRange range, const std::string& replacement);
    // The clear button's action.
    void clear();

    bool canBecomeFirstResponder() const override { return isEnabled(); }
    bool becomeFirstResponder() override;
    bool resignFirstResponder() override;
    // Leaving the window ends editing.
    void didMoveToWindow() override;

    void layoutSubviews() override;
    void draw(GraphicsContext& g, const Rect& rect) override;
    void touchesEnded(const TouchList& touches) override;
    // The text shown: dots for secure entry, the placeholder while empty.
    std::string displayText() const override;
    const char* className() const override { return "TextField"; }

    // The caret's width in points. The text and the placeholder stand this far in from the
    // sides of the text's room, where the caret stands before or after them.
    static constexpr double kCaretWidth = 2;

  private:
    Rect textRect() const;
    // The line the text or the placeholder is drawn in.
    Rect lineRect() const;
    std::string text_;
    std::string placeholder_;
    std::weak_ptr<TextFieldDelegate> delegate_;
};

}  // namespace platform
