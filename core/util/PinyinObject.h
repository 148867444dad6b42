// The first pinyin letter of a Chinese character; the analyst search list of
// the messages tab groups names by it. Stateless; any thread.
#pragma once

class PinyinObject {
  public:
    // The lower-case first letter of the reading of a code unit from U+4E00
    // to U+9FA5; for any other code unit its low byte as a signed character
    // (so ASCII letters and digits come back unchanged).
    static char pinyinFirstLetter(char16_t unit);
};
