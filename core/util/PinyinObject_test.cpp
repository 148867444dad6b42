/*
 * Checks the letter lookup on known characters, just outside both ends of the table, and over the
 * whole table.
 */
#include "core/util/PinyinObject.h"

#include <gtest/gtest.h>

TEST(PinyinObject, KnownCharacters) {
    struct Case {
        char16_t unit;
        char letter;
    } cases[] = {{0x4E00, 'y'}, {0x4E2D, 'z'}, {0x4EBA, 'r'}, {0x554A, 'a'}, {0x5927, 'd'},
                 {0x597D, 'h'}, {0x56FD, 'g'}, {0x6211, 'w'}, {0x7684, 'd'}};
    for (const Case& c : cases) {
        EXPECT_EQ(PinyinObject::pinyinFirstLetter(c.unit), c.letter) << std::hex << int(c.unit);
    }
}

TEST(PinyinObject, OutsideTheTableGivesTheLowByte) {
    EXPECT_EQ(PinyinObject::pinyinFirstLetter(u'A'), 'A');
    EXPECT_EQ(PinyinObject::pinyinFirstLetter(u'7'), '7');
    // U+9FA6 is the first unit past the table and U+4DFF below is the last one before it, so an
    // off-by-one at either end shows up.
    EXPECT_EQ(PinyinObject::pinyinFirstLetter(0x9FA6), static_cast<char>(0xA6));
    EXPECT_EQ(PinyinObject::pinyinFirstLetter(0x3400), static_cast<char>(0x00));
    EXPECT_EQ(PinyinObject::pinyinFirstLetter(0x4DFF), static_cast<char>(0xFF));
}

TEST(PinyinObject, TableHoldsOnlyTwentyThreeLetters) {
    for (char16_t u = 0x4E00; u <= 0x9FA5; ++u) {
        char c = PinyinObject::pinyinFirstLetter(u);
        // No pinyin syllable is spelled with a first letter i, u or v, so one of these would mean
        // a wrong table entry.
        ASSERT_TRUE(c >= 'a' && c <= 'z' && c != 'i' && c != 'u' && c != 'v') << int(u);
    }
    EXPECT_EQ(PinyinObject::pinyinFirstLetter(0x9FA5), 'y');  // 龥 yù, the last entry
}
