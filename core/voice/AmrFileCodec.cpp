/*
 * Encodes raw 16-bit PCM into an AMR-NB file and decodes such a file into PCM behind a fixed
 * 4092-byte header, 160 samples at a time. Both conversions hold their files in FileCloser, so
 * each return closes them, and pair the codec's init with its exit. Encoding runs the main run
 * loop between frames, so other code can run before it returns; decoding does not. AmrPayloadSize
 * drives the decoder's reading, as a frame's length is known only from its header byte.
 */
#include "core/voice/AmrFileCodec.h"

#include <opencore-amrnb/interf_dec.h>
#include <opencore-amrnb/interf_enc.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "platform/foundation/Files.h"
#include "platform/foundation/RunLoop.h"

namespace {

constexpr char kMagic[] = "#!AMR\n";
constexpr size_t kMagicSize = 6;
constexpr int kKeepAliveLimit = 94;  // percent

// Closes a FILE* when it goes out of scope.
struct FileCloser {
    FILE* f = nullptr;
    ~FileCloser() {
        if (f != nullptr) std::fclose(f);
    }
};

long fileSize(FILE* f) {
    if (std::fseek(f, 0, SEEK_END) != 0) return 0;
    // An unknown size counts as 0. The seek back lets the caller read from the first byte.
    long size = std::ftell(f);
    std::fseek(f, 0, SEEK_SET);
    return size < 0 ? 0 : size;
}

void putBe32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = uint8_t(v >> (24 - 8 * i));
}
void putBe64(uint8_t* p, uint64_t v) {
    for (int i = 0; i < 8; ++i) p[i] = uint8_t(v >> (56 - 8 * i));
}
void putLe32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = uint8_t(v >> (8 * i));
}

// The first 4084 bytes of every decoded file.
void fillTemplate(uint8_t* h) {
    std::memset(h, 0, 4084);
    std::memcpy(h, "caff", 4);
    h[4] = 0;
    h[5] = 1;  // version 1, flags 0
    std::memcpy(h + 8, "desc", 4);
    putBe64(h + 12, 32);
    double rate = 8000.0;
    uint64_t bits;
    // Copies the bit pattern of the double, 0x40bf400000000000 for 8000.0, which is then stored
    // high byte first.
    std::memcpy(&bits, &rate, sizeof bits);
    putBe64(h + 20, bits);
    std::memcpy(h + 28, "lpcm", 4);
    putBe32(h + 32, 2);
    putBe32(h + 36, 2);
    putBe32(h + 40, 1);
    putBe32(h + 44, 1);
    putBe32(h + 48, 16);
    std::memcpy(h + 52, "free", 4);
    // Spans the gap to the next chunk: 64 + 4016 = 4080, where "data" goes.
    putBe64(h + 56, 4016);
    std::memcpy(h + 4080, "data", 4);
}

// The magic's bytes as read, with anything unprintable as \xNN.
std::string printable(const uint8_t* bytes, size_t n) {
    std::string out;
    for (size_t i = 0; i < n; ++i) {
        uint8_t c = bytes[i];
        if (c >= 0x20 && c < 0x7f) {
            out.push_back(char(c));
        } else {
            char esc[5];
            std::snprintf(esc, sizeof esc, "\\x%02x", c);
            out += esc;
        }
    }
    return out;
}

}  // namespace

size_t AmrPayloadSize(uint8_t header) {
    // The largest entry, 31, plus the header byte is exactly kAmrFrameBytes122, so the decoder's
    // frame buffer can hold each type. Header 0x3c gives (0x3c >> 3) & 0x0f = 7 and so 31 bytes.
    static constexpr uint8_t kSizes[16] = {12, 13, 15, 17, 19, 20, 26, 31, 5, 0, 0, 0, 0, 0, 0, 0};
    return kSizes[(header >> 3) & 0x0f];
}

int ConvertPcmFileToAmr(const std::string& pcmPath, const std::string& amrPath) {
    FileCloser amr{platform::Files::openForWriting(amrPath)};
    FileCloser pcm{std::fopen(pcmPath.c_str(), "rb")};
    if (amr.f == nullptr || pcm.f == nullptr) return 1;

    const long wholeFrames = fileSize(pcm.f) / long(kAmrFrameSamples * 2);
    void* encoder = Encoder_Interface_init(0);
    std::fwrite(kMagic, 1, kMagicSize, amr.f);

    // A short last read keeps the previous frame's samples behind the new ones.
    int16_t samples[kAmrFrameSamples] = {};
    uint8_t raw[kAmrFrameSamples * 2];
    uint8_t frame[kAmrFrameBytes122];
    long k = 0;
    for (;;) {
        // Counts whole samples, so an odd last byte is dropped and a file of one byte yields no
        // frame.
        size_t got = std::fread(raw, 2, kAmrFrameSamples, pcm.f);
        if (got == 0) break;
        for (size_t i = 0; i < got; ++i)
            samples[i] = int16_t(uint16_t(raw[2 * i]) | uint16_t(raw[2 * i + 1]) << 8);
        ++k;
        // Based on whole frames: 700 bytes give wholeFrames = 2, so the third, short frame counts
        // as 150 % and does not run the loop.
        long progress = wholeFrames > 0 ? 100 * k / wholeFrames : 0;
        int n = Encoder_Interface_Encode(encoder, MR122, samples, frame, 0);
        if (n > 0) std::fwrite(frame, 1, std::min(size_t(n), sizeof frame), amr.f);
        // Pushes the frame out of the stdio buffer before events run, so code that opens the file
        // meanwhile finds it there.
        std::fflush(amr.f);
        if (progress <= kKeepAliveLimit) platform::RunLoop::main().runOnce();
    }
    Encoder_Interface_exit(encoder);
    return 0;
}

int ConvertAmrFileToCaf(const std::string& amrPath, const std::string& outPath) {
    FileCloser in{std::fopen(amrPath.c_str(), "rb")};
    FileCloser out{platform::Files::openForWriting(outPath)};
    if (in.f == nullptr || out.f == nullptr) return 1;

    void* decoder = Decoder_Interface_init();
    const long amrSize = fileSize(in.f);
    uint8_t magic[kMagicSize] = {};
    size_t got = std::fread(magic, 1, kMagicSize, in.f);
    if (got != kMagicSize || std::memcmp(magic, kMagic, kMagicSize) != 0) {
        std::fprintf(stderr, "%s%s\n", "Invalid magic number: ", printable(magic, got).c_str());
        // FileCloser covers the files only; the decoder has to be released by hand on each way out
        // after its init.
        Decoder_Interface_exit(decoder);
        return 1;
    }

    uint8_t header[kCafHeaderSize];
    fillTemplate(header);
    putLe32(header + 4084, uint32_t(amrSize));
    putLe32(header + 4088, 1);
    std::fwrite(header, 1, sizeof header, out.f);

    uint8_t frame[kAmrFrameBytes122];
    int16_t samples[kAmrFrameSamples];
    uint8_t pcm[kAmrFrameSamples * 2];
    for (;;) {
        if (std::fread(frame, 1, 1, in.f) != 1) break;
        size_t payload = AmrPayloadSize(frame[0]);
        // A frame cut short by the end of the file is not decoded.
        if (payload > 0 && std::fread(frame + 1, 1, payload, in.f) != payload) break;
        // Also reached without a payload: types 9 to 15 still add 160 samples, so the output grows
        // by 320 bytes per frame header.
        Decoder_Interface_Decode(decoder, frame, samples, 0);
        for (size_t i = 0; i < kAmrFrameSamples; ++i) {
            // Going through uint16_t puts the low byte first on any host: -2 is 0xfffe and becomes
            // fe ff.
            pcm[2 * i] = uint8_t(uint16_t(samples[i]));
            pcm[2 * i + 1] = uint8_t(uint16_t(samples[i]) >> 8);
        }
        std::fwrite(pcm, 1, sizeof pcm, out.f);
    }
    Decoder_Interface_exit(decoder);
    return 0;
}
