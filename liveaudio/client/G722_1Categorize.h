// Categorisation of the G.722.1 coder, the same on both sides: from the region
// power indices and the bits left after the envelope, the initial quantisation
// category of every region and the order in which the 15 further
// categorisations raise one region's category each. Used by the encoder and the
// decoder (G722_1Coder.h); pure, any thread.
#pragma once

namespace g722_1 {

constexpr int kRegions = 14;
constexpr int kRegionCoefs = 20;
constexpr int kCategories = 8;        // 7: no coefficient bits, noise only
constexpr int kControlBits = 4;       // the categorisation control field
constexpr int kCategorisations = 16;  // the values of the control field

// availableBits: frame bits less the envelope and the control field.
// categories[kRegions]: the categorisation of control 0 (the most bits);
// balances[kCategorisations - 1]: control k adds 1 to the category of
// balances[0..k-1].
void Categorize(int availableBits, const int* powerIndex, int* categories, int* balances);

}  // namespace g722_1
