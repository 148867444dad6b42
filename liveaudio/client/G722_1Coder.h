// G.722.1 (ITU-T Recommendation G.722.1, 7 kHz mode) in the Recommendation's
// fixed point: 16 kHz speech in 20 ms frames of 320 samples through a modulated
// lapped transform (G722_1Mlt.h), 14 regions of 20 coefficients (0 to 7 kHz)
// coded as region powers, a categorisation chosen from 16 by 4 control bits
// (G722_1Categorize.h), and vector-quantised, Huffman-coded coefficients; the
// decoder fills the regions that carry no coefficients with noise. 16000 to
// 48000 bit/s in steps of 800. The decoder checks each frame (power indices in
// range, fill bits all ones, bits running short only at the last
// categorisation); a frame that fails repeats the last good one once, further
// ones give silence. Used by CG7221Encoder / CG7221Decoder under the live
// client's mutex; one state per stream.
//
// Frame on the wire: the bitstream as 16-bit words, bits from the most
// significant bit of each word, each word stored least significant byte first.
//   5 bits      region 0 power index + 7
//   13 codes    difference of the power index of regions 1..13 to the previous
//               region's (Huffman code of the region)
//   4 bits      categorisation control (0 = the most bits)
//   codes       per region with category < 7: per vector the Huffman code of its
//               index, then one sign bit per non-zero magnitude (1 = positive)
//   1 bits      fill up to bits per frame
#pragma once

#include <cstdint>

class CG7221EncoderState {
  public:
    CG7221EncoderState();
    // 16000..48000 in steps of 800; clears the history. False otherwise.
    [[nodiscard]] bool SetBitRate(int bitRate);
    int GetBitRate() const { return m_bitRate; }
    uint32_t GetBytesPerFrame() const { return uint32_t(m_bitRate / 400); }
    // 320 samples -> GetBytesPerFrame() bytes.
    void EncodeFrame(const int16_t* pcm, uint8_t* out);

  private:
    int m_bitRate = 32000;
    int16_t m_history[320];
};

class CG7221DecoderState {
  public:
    CG7221DecoderState();
    [[nodiscard]] bool SetBitRate(int bitRate);
    int GetBitRate() const { return m_bitRate; }
    uint32_t GetBytesPerFrame() const { return uint32_t(m_bitRate / 400); }
    // GetBytesPerFrame() bytes -> 320 samples (the two lowest bits cleared).
    void DecodeFrame(const uint8_t* in, int16_t* out);

  private:
    // Reads the frame into coefs; false when the frame fails its check.
    bool ReadFrame(const uint8_t* in, int16_t* coefs, int* magShift);
    int16_t NextRandom();

    int m_bitRate = 32000;
    int16_t m_oldSamples[160];
    int16_t m_oldCoefs[320];  // the last good frame's coefficients and shift
    int m_oldMagShift = 0;
    bool m_lastFailed = false;
    int16_t m_seeds[4];
};
