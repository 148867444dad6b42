// AmrFileCodec: the two file conversions of voice messages. The voice service
// (RecordAndPlayViewController) turns a recording's raw PCM into an AMR-NB file before
// sending it, and an AMR-NB file into a PCM file with a CAF header before playing it.
// The codec is opencore-amr. Main thread: ConvertPcmFileToAmr lets the main run loop
// handle the events already waiting after each frame while it is at most 94 % done, so
// the screen stays alive during a long conversion.
//
// AMR file (AMR-NB storage format, RFC 4867 section 5):
//   offset  size  content
//   0       6     "#!AMR\n"
//   6       ...   frames: 1 header byte (frame type in bits 3..6), then the payload:
//                 12 13 15 17 19 20 26 31 5 bytes for types 0..8, none for 9..15
// The encoder writes only type 7 (12.2 kbit/s): 32 bytes per 160 samples (20 ms).
//
// Decoded file (big-endian unless said otherwise):
//   offset  size  content
//   0       4     "caff", version 1 (2 bytes), flags 0 (2 bytes)
//   8       12    chunk "desc", size 32 (8 bytes)
//   20      32    8000.0 (IEEE double), "lpcm", flags 2 (little-endian samples),
//                 2 bytes per packet, 1 frame per packet, 1 channel, 16 bits
//   52      12    chunk "free", size 4016
//   64      4016  zeros
//   4080    4     chunk "data"
//   4084    8     the AMR file's size (32-bit little-endian), then 1 (32-bit little-endian)
//   4092    ...   320 bytes per frame: 160 signed 16-bit little-endian samples
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// Offset of the first sample in a decoded file.
constexpr size_t kCafHeaderSize = 4092;
constexpr int kAmrSampleRate = 8000;
constexpr size_t kAmrFrameSamples = 160;
constexpr size_t kAmrFrameBytes122 = 32;

// Raw 16-bit little-endian mono PCM at 8000 Hz -> AMR-NB 12.2 kbit/s file.
// 0 on success, 1 when a file cannot be opened.
[[nodiscard]] int ConvertPcmFileToAmr(const std::string& pcmPath, const std::string& amrPath);

// AMR-NB file -> decoded file (layout above). 1 when a file cannot be opened or the
// input does not start with the magic (then "Invalid magic number: " and the bytes go to
// standard error and the output stays empty).
[[nodiscard]] int ConvertAmrFileToCaf(const std::string& amrPath, const std::string& outPath);

// Payload bytes behind a frame header byte (0 for types 9..15).
size_t AmrPayloadSize(uint8_t header);
