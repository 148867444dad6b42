#include "liveaudio/client/G722_1Categorize.h"

#include "liveaudio/client/G722_1Tables.h"

namespace g722_1 {
namespace {

int Clamp(int v, int lo, int hi) {
    return v < lo ? lo : (v > hi ? hi : v);
}

// The categories of one offset, and the bits they are expected to take.
int Categories(int offset, const int* powerIndex, int* categories) {
    int bits = 0;
    for (int r = 0; r < kRegions; ++r) {
        categories[r] = Clamp((offset - powerIndex[r]) >> 1, 0, kCategories - 1);
        bits += kExpectedBitsTable[categories[r]];
    }
    return bits;
}

}  // namespace

void Categorize(int availableBits, const int* powerIndex, int* categories, int* balances) {
    // Beyond 320 bits only five eighths of the rest count.
    if (availableBits > 320) {
        availableBits = 320 + (((availableBits - 320) * 5) >> 3);
    }
    // The largest offset (fewest bits) whose categories still expect to use the
    // bits, found bit by bit from -32.
    int offset = -32;
    for (int delta = 32; delta > 0; delta >>= 1) {
        int scratch[kRegions];
        if (Categories(offset + delta, powerIndex, scratch) >= availableBits - 32) {
            offset += delta;
        }
    }
    int lower[kRegions];   // categories of the more-bits side
    int higher[kRegions];  // categories of the fewer-bits side
    int lowerBits = Categories(offset, powerIndex, lower);
    int higherBits = lowerBits;
    for (int r = 0; r < kRegions; ++r) {
        higher[r] = lower[r];
    }
    // Balances grow from the middle of order: more bits to the front, fewer to the back.
    int order[2 * kCategorisations];
    int front = kCategorisations;
    int back = kCategorisations;
    for (int i = 0; i < kCategorisations - 1; ++i) {
        int region = -1;
        if (lowerBits + higherBits <= 2 * availableBits) {
            // The region that most deserves one category lower.
            int best = 99;
            for (int r = 0; r < kRegions; ++r) {
                const int v = offset - powerIndex[r] - 2 * lower[r];
                if (lower[r] > 0 && v < best) {
                    best = v;
                    region = r;
                }
            }
            if (region < 0) {
                break;
            }
            order[--front] = region;
            lowerBits += kExpectedBitsTable[lower[region] - 1] - kExpectedBitsTable[lower[region]];
            --lower[region];
        } else {
            // The region that loses least by one category higher.
            int best = -99;
            for (int r = kRegions - 1; r >= 0; --r) {
                const int v = offset - powerIndex[r] - 2 * higher[r];
                if (higher[r] < kCategories - 1 && v > best) {
                    best = v;
                    region = r;
                }
            }
            if (region < 0) {
                break;
            }
            order[back++] = region;
            higherBits +=
                kExpectedBitsTable[higher[region] + 1] - kExpectedBitsTable[higher[region]];
            ++higher[region];
        }
    }
    for (int r = 0; r < kRegions; ++r) {
        categories[r] = lower[r];
    }
    for (int i = 0; i < kCategorisations - 1; ++i) {
        balances[i] = front + i < back ? order[front + i] : -1;
    }
}

}  // namespace g722_1
