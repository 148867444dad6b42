/*
 * Looks a UTF-16 code unit up in a letter table and falls back to its low byte outside it.
 */
#include "core/util/PinyinObject.h"

#include "core/util/PinyinTable.h"

char PinyinObject::pinyinFirstLetter(char16_t unit) {
    size_t k = static_cast<size_t>(unit) - kPinyinTableFirst;  // wraps below the range
    if (static_cast<size_t>(unit) >= kPinyinTableFirst && k < kPinyinTableSize) {
        return kPinyinFirstLetters[k];
    }
    return static_cast<char>(static_cast<signed char>(unit & 0xff));
}
