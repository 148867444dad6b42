// TextInput: what the keyboard (the shell's key presses, the test driver's
// type()) talks to: the first responder when it is a text field or text view.
#pragma once

#include <memory>
#include <string>

namespace platform {

class TextInput {
  public:
    virtual ~TextInput() = default;
    // Typed text; "\n" is the return key.
    virtual void insertText(const std::string& text) = 0;
    virtual void deleteBackward() = 0;
    // The first responder as a text input, or null; null too while a modal alert is up and
    // the input is not one of the alert's own fields.
    static std::shared_ptr<TextInput> current();
};

// UTF-16 helpers for the change filters (ranges count UTF-16 units).
// Replaces the UTF-16 range of a UTF-8 text.
std::string replaceUtf16Range(const std::string& text, size_t location, size_t length,
                              const std::string& replacement);
// The UTF-16 length of the last character (2 for a surrogate pair, 0 when empty).
size_t lastCharacterUtf16Length(const std::string& text);

}  // namespace platform
