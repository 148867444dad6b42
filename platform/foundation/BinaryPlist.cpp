#include "platform/foundation/BinaryPlist.h"

#include <cstring>
#include <vector>

namespace platform {

// Binary property list layout (all integers big-endian):
//
//   offset              size            field
//   0                   8               "bplist00"
//   8                   ...             objects, each starting with a marker byte
//   offsetTableOffset   n * offsetSize  offset of each object from the start of the file
//   size - 32           6               unused, sort version
//   size - 26           1               offsetSize (1..8)
//   size - 25           1               refSize (1..8): size of an object reference
//   size - 24           8               n: number of objects
//   size - 16           8               top object's reference
//   size - 8            8               offsetTableOffset
//
// Marker byte: high nibble = kind, low nibble = info.
//   0x00 null   0x08 false   0x09 true   0x0F fill
//   0x1k integer of 2^k bytes (1, 2, 4 unsigned; 8 signed; 16: the low 8 bytes)
//   0x2k real of 2^k bytes (4: float, 8: double)
//   0x33 date: 8-byte double, seconds since 2001-01-01
//   0x4c data, 0x5c ASCII text, 0x6c UTF-16 text (c units), 0x7c UTF-8 text
//   0x8c UID of c + 1 bytes
//   0xAc array, 0xBc ordered set, 0xCc set: c references
//   0xDc dictionary: c key references, then c value references
// A count c of 0xF is followed by an integer object holding the real count.

namespace {

constexpr double kAppleEpochOffset = 978307200.0;
constexpr int kMaxDepth = 512;

class Reader {
  public:
    Reader(const uint8_t* d, size_t n) : d_(d), n_(n) {}

    Result<Value> read() {
        if (n_ < 8 + 32 || std::memcmp(d_, "bplist00", 8) != 0) return fail();
        const uint8_t* t = d_ + n_ - 32;
        offsetSize_ = t[6];
        refSize_ = t[7];
        uint64_t count = be(t + 8, 8);
        uint64_t top = be(t + 16, 8);
        uint64_t tableAt = be(t + 24, 8);
        if (offsetSize_ < 1 || offsetSize_ > 8 || refSize_ < 1 || refSize_ > 8) return fail();
        if (count == 0 || top >= count || tableAt < 8 || tableAt >= n_ - 32) return fail();
        if (count > (n_ - 32 - tableAt) / offsetSize_) return fail();
        offsets_.resize(count);
        for (uint64_t i = 0; i < count; ++i) {
            offsets_[i] = be(d_ + tableAt + i * offsetSize_, offsetSize_);
            if (offsets_[i] < 8 || offsets_[i] >= tableAt) return fail();
        }
        tableAt_ = tableAt;
        // Shared references may expand a small file into a huge tree: bound the work.
        budget_ = 16 * count + 4096;
        Value v = object(top, 0);
        if (damaged_) return fail();
        return v;
    }

  private:
    static Status fail() { return Status::Error("damaged property list"); }

    static uint64_t be(const uint8_t* p, size_t len) {
        uint64_t v = 0;
        for (size_t i = 0; i < len; ++i) v = (v << 8) | p[i];
        return v;
    }

    // True when [at, at + len) lies inside the object area.
    bool inside(uint64_t at, uint64_t len) const { return at <= tableAt_ && len <= tableAt_ - at; }

    // Reads the count of a container or text whose marker is at `at`; moves `at` past it.
    bool count(uint8_t info, uint64_t& at, uint64_t& out) {
        if (info != 0xF) {
            out = info;
            return true;
        }
        if (!inside(at, 1)) return false;
        uint8_t m = d_[at];
        if ((m & 0xF0) != 0x10) return false;
        uint64_t len = uint64_t(1) << (m & 0x0F);
        if (len > 8 || !inside(at + 1, len)) return false;
        out = be(d_ + at + 1, len);
        at += 1 + len;
        return true;
    }

    Value bad() {
        damaged_ = true;
        return Value();
    }

    Value object(uint64_t ref, int depth) {
        if (damaged_ || ref >= offsets_.size() || depth > kMaxDepth || budget_ == 0) return bad();
        --budget_;
        uint64_t at = offsets_[ref];
        uint8_t m = d_[at];
        uint8_t kind = m >> 4, info = m & 0x0F;
        ++at;
        switch (kind) {
            case 0x0:
                if (info == 0x8) return Value(false);
                if (info == 0x9) return Value(true);
                return Value();  // null and fill are skipped by the containers
            case 0x1: {
                if (info > 4) return bad();
                uint64_t len = uint64_t(1) << info;
                if (!inside(at, len)) return bad();
                uint64_t v = be(d_ + at + (len == 16 ? 8 : 0), len == 16 ? 8 : len);
                return Value(static_cast<int64_t>(v));
            }
            case 0x2: {
                if (info != 2 && info != 3) return bad();
                uint64_t len = uint64_t(1) << info;
                if (!inside(at, len)) return bad();
                if (len == 4) {
                    uint32_t bits = static_cast<uint32_t>(be(d_ + at, 4));
                    float f;
                    std::memcpy(&f, &bits, 4);
                    return Value(static_cast<double>(f));
                }
                uint64_t bits = be(d_ + at, 8);
                double d;
                std::memcpy(&d, &bits, 8);
                return Value(d);
            }
            case 0x3: {
                if (info != 3 || !inside(at, 8)) return bad();
                uint64_t bits = be(d_ + at, 8);
                double d;
                std::memcpy(&d, &bits, 8);
                return Value(d + kAppleEpochOffset);
            }
            case 0x4: {
                uint64_t n;
                if (!count(info, at, n) || !inside(at, n)) return bad();
                return Value(Bytes(d_ + at, d_ + at + n));
            }
            case 0x5: {
                uint64_t n;
                if (!count(info, at, n) || !inside(at, n)) return bad();
                std::string s;
                s.reserve(n);
                for (uint64_t i = 0; i < n; ++i) appendUtf8(s, d_[at + i]);
                return Value(std::move(s));
            }
            case 0x6: {
                uint64_t n;
                if (!count(info, at, n) || n > tableAt_ || !inside(at, n * 2)) return bad();
                return Value(utf16(d_ + at, n));
            }
            case 0x7: {
                uint64_t n;
                if (!count(info, at, n) || !inside(at, n)) return bad();
                return Value(std::string(reinterpret_cast<const char*>(d_ + at), n));
            }
            case 0x8: {
                uint64_t len = uint64_t(info) + 1;
                if (len > 8 || !inside(at, len)) return bad();
                return Value(static_cast<int64_t>(be(d_ + at, len)));
            }
            case 0xA:
            case 0xB:
            case 0xC: {
                uint64_t n;
                if (!count(info, at, n) || n > tableAt_ || !inside(at, n * refSize_)) return bad();
                auto list = Array::make();
                list->items().reserve(n);
                for (uint64_t i = 0; i < n; ++i) {
                    Value v = object(be(d_ + at + i * refSize_, refSize_), depth + 1);
                    if (damaged_) return Value();
                    if (!v.isNone()) list->addObject(std::move(v));
                }
                return Value(list);
            }
            case 0xD: {
                uint64_t n;
                if (!count(info, at, n) || n > tableAt_ || !inside(at, 2 * n * refSize_))
                    return bad();
                auto dict = Dictionary::make();
                for (uint64_t i = 0; i < n; ++i) {
                    Value k = object(be(d_ + at + i * refSize_, refSize_), depth + 1);
                    if (damaged_) return Value();
                    if (!k.isString()) return bad();
                    Value v = object(be(d_ + at + (n + i) * refSize_, refSize_), depth + 1);
                    if (damaged_) return Value();
                    dict->setObject(std::move(v), k.string());
                }
                return Value(dict);
            }
            default:
                return bad();
        }
    }

    static void appendUtf8(std::string& s, uint32_t cp) {
        if (cp < 0x80) {
            s += static_cast<char>(cp);
        } else if (cp < 0x800) {
            s += static_cast<char>(0xC0 | (cp >> 6));
            s += static_cast<char>(0x80 | (cp & 0x3F));
        } else if (cp < 0x10000) {
            s += static_cast<char>(0xE0 | (cp >> 12));
            s += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            s += static_cast<char>(0x80 | (cp & 0x3F));
        } else {
            s += static_cast<char>(0xF0 | (cp >> 18));
            s += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
            s += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            s += static_cast<char>(0x80 | (cp & 0x3F));
        }
    }

    // UTF-16BE to UTF-8; an unpaired surrogate becomes U+FFFD.
    static std::string utf16(const uint8_t* p, uint64_t units) {
        std::string s;
        s.reserve(units * 3);
        for (uint64_t i = 0; i < units; ++i) {
            uint32_t u = (uint32_t(p[2 * i]) << 8) | p[2 * i + 1];
            if (u >= 0xD800 && u <= 0xDBFF && i + 1 < units) {
                uint32_t l = (uint32_t(p[2 * i + 2]) << 8) | p[2 * i + 3];
                if (l >= 0xDC00 && l <= 0xDFFF) {
                    appendUtf8(s, 0x10000 + ((u - 0xD800) << 10) + (l - 0xDC00));
                    ++i;
                    continue;
                }
            }
            if (u >= 0xD800 && u <= 0xDFFF) u = 0xFFFD;
            appendUtf8(s, u);
        }
        return s;
    }

    const uint8_t* d_;
    size_t n_;
    size_t offsetSize_ = 0, refSize_ = 0;
    uint64_t tableAt_ = 0;
    std::vector<uint64_t> offsets_;
    uint64_t budget_ = 0;
    bool damaged_ = false;
};

}  // namespace

Result<Value> readBinaryPlist(const std::uint8_t* data, std::size_t size) {
    return Reader(data, size).read();
}

}  // namespace platform
