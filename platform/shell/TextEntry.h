// TextEntry: hands typed text and editing keys to the text input that has the keyboard
// (the first responder). Used by the desktop window's keys and the script's "type".
// Internal to the shell. Main thread.
#pragma once

#include <string>

namespace platform {

class TextEntry {
  public:
    // Inserts text at the first responder's caret; false when no text input has the keyboard.
    static bool insert(const std::string& text);
    static bool deleteBackward();
    // The return key: the input's return action (end editing, send, search...).
    static bool pressReturn();
    // Text typed on the desktop's keyboard: inserted as insert does. Keys that reach no text
    // input are not dropped silently: the first of a run of them is logged (how many
    // characters, never what they were); the next text that reaches an input ends the run.
    static void typeFromKeyboard(const std::string& text);
};

}  // namespace platform
