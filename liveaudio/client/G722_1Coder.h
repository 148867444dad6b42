// G.722.1 coder of our own: 7 kHz speech at 16 kHz sampling, 20 ms frames of
// 320 samples through a modulated lapped transform, 14 regions of 20
// coefficients (0 to 7 kHz) coded as quantised region powers, a categorisation
// chosen from 16 by 4 control bits, and vector-quantised, entropy-coded
// coefficients; 16000 to 48000 bit/s in steps of 800. Frame layout and sizes
// follow the G.722.1 structure; the constant tables (power and vector codes,
// step sizes, centroids) are our own, so streams do not interoperate with other
// G.722.1 implementations. Used by CG7221Encoder / CG7221Decoder.
//
// Frame on the wire: the bitstream as 16-bit words, bits from the most
// significant bit of each word, each word stored least significant byte first.
//   5 bits      region 0 power index + 7
//   13 codes    differential power index of regions 1..13 (prefix code)
//   4 bits      categorisation index (0 = the most bits)
//   codes       per region with category < 7: per vector a prefix code of the
//               vector index, then one sign bit per non-zero coefficient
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
    float m_history[320];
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
    int16_t NextRandom();

    int m_bitRate = 32000;
    float m_oldSamples[160];
    float m_oldCoefs[320];  // the last frame's coefficients
    int16_t m_seeds[4];
};
