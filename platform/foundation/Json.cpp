#include "platform/foundation/Json.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <optional>
// x86-64 always has SSE2: let the reader scan texts and blanks 16 bytes at a time.
#if defined(__SSE2__) && !defined(RAPIDJSON_SSE2)
#define RAPIDJSON_SSE2
#endif
#include <rapidjson/error/en.h>
#include <rapidjson/reader.h>

#include <vector>

namespace platform {

namespace {

// Builds Values straight from the reader's events. Each open container collects its
// elements in a scratch vector that is reused, and becomes a Dictionary/Array of exact
// size when it closes (a large one takes the scratch vector itself, rather than being held
// twice while copied). Everything is counted against the budget as it is taken: the tree's
// pieces, and the scratch vectors by their capacity, before they grow.
class Builder : public rapidjson::BaseReaderHandler<rapidjson::UTF8<>, Builder> {
  public:
    explicit Builder(size_t budget) : budget_(budget) {}

    Value root;
    bool nestedTooDeep = false;
    // The tree would take more memory than the budget allows.
    bool overBudget = false;
    bool numberTooBig = false;
    bool loneSurrogate = false;
    // Only a \uD800-\uDFFF escape can decode to a surrogate (the input is valid UTF-8).
    bool surrogateEscapes = true;
    // Deeper documents are refused (a hostile reply must not exhaust the stack later).
    static constexpr size_t kMaxDepth = 512;

    bool Null() { return add(Value::null()); }
    bool Bool(bool b) { return add(Value(b)); }
    bool Int(int i) { return add(Value(i)); }
    bool Uint(unsigned u) { return add(Value(u)); }
    bool Int64(int64_t i) { return add(Value(i)); }
    bool Uint64(uint64_t u) {
        if (u > static_cast<uint64_t>(INT64_MAX)) return add(Value(static_cast<double>(u)));
        return add(Value(static_cast<int64_t>(u)));
    }
    bool Double(double d) { return add(Value(d)); }
    // Numbers arrive as their text (the reader's own full-precision conversion is not
    // safe on hostile input); integral ones become Integer, others Real.
    bool RawNumber(const char* s, rapidjson::SizeType n, bool) {
        const char* end = s + n;
        bool integral =
            std::find_if(s, end, [](char c) { return c == '.' || c == 'e' || c == 'E'; }) == end;
        if (integral) {
            int64_t i = 0;
            auto r = std::from_chars(s, end, i);
            if (r.ec == std::errc() && r.ptr == end) return add(Value(i));
        }
        double d = 0;
        auto r = std::from_chars(s, end, d);
        if (r.ec == std::errc::result_out_of_range) {
            // Underflow reads as zero; overflow is refused.
            std::string text(s, n);
            d = std::strtod(text.c_str(), nullptr);
            if (std::isinf(d)) {
                numberTooBig = true;
                return false;
            }
        } else if (r.ec != std::errc() || r.ptr != end) {
            return false;
        }
        return add(Value(d));
    }
    bool String(const char* s, rapidjson::SizeType n, bool) {
        if (hasSurrogate(s, n) || !spend(textCost(n))) return false;
        return add(Value(std::string_view(s, n)));
    }
    bool StartObject() { return spend(kDictCost) && open(true); }
    bool Key(const char* s, rapidjson::SizeType n, bool) {
        if (hasSurrogate(s, n) || !spend(textCost(n))) return false;
        auto& entries = frames_[depth_ - 1].entries;
        if (!makeRoom(entries)) return false;
        entries.emplace_back(std::string(s, n), Value());
        return true;
    }
    bool EndObject(rapidjson::SizeType) {
        Frame& f = frames_[--depth_];
        Dict d = Dictionary::make(take(f.entries));
        return add(Value(std::move(d)));
    }
    bool StartArray() { return spend(kArrayCost) && open(false); }
    bool EndArray(rapidjson::SizeType) {
        Frame& f = frames_[--depth_];
        List l = std::make_shared<Array>(take(f.items));
        return add(Value(std::move(l)));
    }

  private:
    // A \u escape of a lone surrogate decodes to ED A0..BF xx, which is not UTF-8: refused
    // as the phone platform's reader refuses it.
    bool hasSurrogate(const char* s, size_t n) {
        if (!surrogateEscapes || n == 0) return false;
        const char* end = s + n;
        for (const char* p = s;
             (p = static_cast<const char*>(std::memchr(p, '\xED', size_t(end - p)))); ++p) {
            if (p + 1 < end && (static_cast<unsigned char>(p[1]) & 0xE0) == 0xA0) {
                loneSurrogate = true;
                return true;
            }
        }
        return false;
    }

    struct Frame {
        bool isDict = false;
        std::vector<Dictionary::Entry> entries;
        std::vector<Value> items;
    };

    bool open(bool isDict) {
        if (depth_ >= kMaxDepth) {
            nestedTooDeep = true;
            return false;
        }
        if (frames_.size() <= depth_) frames_.emplace_back();
        frames_[depth_++].isDict = isDict;
        return true;
    }

    bool add(Value v) {
        if (depth_ == 0) {
            root = std::move(v);
            return true;
        }
        Frame& f = frames_[depth_ - 1];
        if (f.isDict) {
            f.entries.back().second = std::move(v);  // its room came with the key
        } else {
            if (!makeRoom(f.items)) return false;
            f.items.push_back(std::move(v));
        }
        return true;
    }

    // Room for one more element in a scratch vector, counted before it is taken: growing
    // holds the old and the new storage at once.
    template <class T>
    bool makeRoom(std::vector<T>& scratch) {
        if (scratch.size() < scratch.capacity()) return true;
        const size_t capacity = scratch.capacity(), grown = std::max<size_t>(16, capacity * 2);
        if (!spend((grown + capacity) * sizeof(T))) return false;
        spent_ -= capacity * sizeof(T);  // the old storage goes once moved
        scratch.reserve(grown);
        return true;
    }

    // The elements of a closing container: an exact copy, whose storage is counted, or for a
    // large one the scratch storage itself, counted already.
    template <class T>
    std::vector<T> take(std::vector<T>& scratch) {
        if (scratch.size() >= kTakeWhole) {
            std::vector<T> whole;
            whole.swap(scratch);
            return whole;
        }
        (void)spend(scratch.size() * sizeof(T));
        std::vector<T> exact(std::make_move_iterator(scratch.begin()),
                             std::make_move_iterator(scratch.end()));
        scratch.clear();
        return exact;
    }
    static constexpr size_t kTakeWhole = 4096;

    // What the tree's pieces take from the heap, about: a container's shared block, and the
    // storage of a text too long to sit inside its string (with the allocator's header).
    static constexpr size_t kDictCost = 64;
    static constexpr size_t kArrayCost = 48;
    static size_t textCost(size_t n) { return n < 16 ? 0 : ((n + 16) & ~size_t(15)) + 16; }
    bool spend(size_t bytes) {
        spent_ += bytes;
        if (budget_ == 0 || spent_ <= budget_) return true;
        overBudget = true;
        return false;
    }

    std::vector<Frame> frames_;
    size_t depth_ = 0;
    size_t budget_;
    size_t spent_ = 0;
};

// True when the text holds an escape \uD... (the start of a surrogate escape).
bool hasSurrogateEscape(std::string_view s) {
    if (s.empty()) return false;  // an empty view may have no storage at all
    const char* p = s.data();
    const char* end = p + s.size();
    while ((p = static_cast<const char*>(std::memchr(p, '\\', size_t(end - p))))) {
        if (end - p >= 3 && p[1] == 'u' && (p[2] == 'd' || p[2] == 'D')) return true;
        p += (end - p >= 2) ? 2 : 1;  // an escaped character never starts another escape
    }
    return false;
}

// Offset of the first byte that is not valid UTF-8 or is a zero byte, or npos.
size_t invalidUtf8At(std::string_view s) {
    const unsigned char* p = reinterpret_cast<const unsigned char*>(s.data());
    size_t n = s.size(), i = 0;
    constexpr uint64_t kOnes = 0x0101010101010101ull, kHighs = 0x8080808080808080ull;
    while (i < n) {
        // Skip ASCII without zero bytes eight bytes at a time.
        while (i + 8 <= n) {
            uint64_t w;
            std::memcpy(&w, p + i, 8);
            if ((w & kHighs) || ((w - kOnes) & ~w & kHighs)) break;
            i += 8;
        }
        if (i >= n) break;
        unsigned char c = p[i];
        if (c < 0x80) {
            if (c == 0) return i;
            ++i;
            continue;
        }
        // The common case here: a 3-byte character (CJK) outside the surrogate range.
        if (c >= 0xE1 && c <= 0xEC && i + 3 <= n && (p[i + 1] & 0xC0) == 0x80 &&
            (p[i + 2] & 0xC0) == 0x80) {
            i += 3;
            continue;
        }
        size_t len;
        uint32_t cp;
        if (c >= 0xC2 && c <= 0xDF) {
            len = 2;
            cp = c & 0x1F;
        } else if (c >= 0xE0 && c <= 0xEF) {
            len = 3;
            cp = c & 0x0F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            len = 4;
            cp = c & 0x07;
        } else {
            return i;
        }
        if (i + len > n) return i;
        for (size_t k = 1; k < len; ++k) {
            if ((p[i + k] & 0xC0) != 0x80) return i;
            cp = (cp << 6) | (p[i + k] & 0x3F);
        }
        if ((len == 3 && (cp < 0x800 || (cp >= 0xD800 && cp <= 0xDFFF))) ||
            (len == 4 && (cp < 0x10000 || cp > 0x10FFFF)))
            return i;
        i += len;
    }
    return std::string_view::npos;
}

// ---- writer ----

class Writer {
  public:
    explicit Writer(bool pretty) : pretty_(pretty) {}
    std::string out;
    Status status;

    void value(const Value& v, int depth) {
        if (status.isError()) return;
        switch (v.type()) {
            case Value::Type::None:
            case Value::Type::Null:
                out += "null";
                break;
            case Value::Type::Bool:
                out += v.boolValue() ? "true" : "false";
                break;
            case Value::Type::Integer: {
                char buf[24];
                auto r = std::to_chars(buf, buf + sizeof buf, v.integerValue());
                out.append(buf, r.ptr);
                break;
            }
            case Value::Type::Real: {
                double d = v.doubleValue();
                if (!std::isfinite(d)) {
                    status = Status::Error("Invalid number value (NaN or infinity) in JSON write");
                    return;
                }
                char buf[64];
                auto r = std::to_chars(buf, buf + sizeof buf, d);
                out.append(buf, r.ptr);
                break;
            }
            case Value::Type::String:
                text(v.string());
                break;
            case Value::Type::Data:
                status = Status::Error("Invalid type in JSON write (data)");
                return;
            case Value::Type::Object:
                status = Status::Error("Invalid type in JSON write (object)");
                return;
            case Value::Type::Dict: {
                const Dictionary& d = *v.asDict();
                if (d.empty()) {
                    out += "{}";
                    break;
                }
                out += '{';
                bool first = true;
                for (auto& e : d) {
                    if (!first) out += ',';
                    first = false;
                    newline(depth + 1);
                    text(e.first);
                    out += pretty_ ? " : " : ":";
                    value(e.second, depth + 1);
                }
                newline(depth);
                out += '}';
                break;
            }
            case Value::Type::List: {
                const Array& a = *v.asList();
                if (a.empty()) {
                    out += "[]";
                    break;
                }
                out += '[';
                bool first = true;
                for (auto& e : a) {
                    if (!first) out += ',';
                    first = false;
                    newline(depth + 1);
                    value(e, depth + 1);
                }
                newline(depth);
                out += ']';
                break;
            }
        }
    }

  private:
    void newline(int depth) {
        if (!pretty_) return;
        out += '\n';
        out.append(static_cast<size_t>(depth) * 2, ' ');
    }

    // Length of the valid UTF-8 sequence at s[i], or 0.
    static size_t utf8Length(std::string_view s, size_t i) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        size_t n;
        uint32_t cp;
        if (c < 0x80) return 1;
        if (c >= 0xC2 && c <= 0xDF) {
            n = 2;
            cp = c & 0x1F;
        } else if (c >= 0xE0 && c <= 0xEF) {
            n = 3;
            cp = c & 0x0F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            n = 4;
            cp = c & 0x07;
        } else {
            return 0;
        }
        if (i + n > s.size()) return 0;
        for (size_t k = 1; k < n; ++k) {
            unsigned char t = static_cast<unsigned char>(s[i + k]);
            if ((t & 0xC0) != 0x80) return 0;
            cp = (cp << 6) | (t & 0x3F);
        }
        if ((n == 3 && (cp < 0x800 || (cp >= 0xD800 && cp <= 0xDFFF))) ||
            (n == 4 && (cp < 0x10000 || cp > 0x10FFFF)))
            return 0;
        return n;
    }

    void text(std::string_view s) {
        static const char kHex[] = "0123456789abcdef";
        out += '"';
        size_t i = 0;
        while (i < s.size()) {
            unsigned char c = static_cast<unsigned char>(s[i]);
            if (c >= 0x20 && c < 0x80 && c != '"' && c != '\\') {
                size_t j = i + 1;
                while (j < s.size()) {
                    unsigned char d = static_cast<unsigned char>(s[j]);
                    if (d < 0x20 || d >= 0x80 || d == '"' || d == '\\') break;
                    ++j;
                }
                out.append(s.data() + i, j - i);
                i = j;
                continue;
            }
            switch (c) {
                case '"':
                    out += "\\\"";
                    ++i;
                    continue;
                case '\\':
                    out += "\\\\";
                    ++i;
                    continue;
                case '\b':
                    out += "\\b";
                    ++i;
                    continue;
                case '\f':
                    out += "\\f";
                    ++i;
                    continue;
                case '\n':
                    out += "\\n";
                    ++i;
                    continue;
                case '\r':
                    out += "\\r";
                    ++i;
                    continue;
                case '\t':
                    out += "\\t";
                    ++i;
                    continue;
                default:
                    break;
            }
            if (c < 0x20) {
                out += "\\u00";
                out += kHex[c >> 4];
                out += kHex[c & 15];
                ++i;
                continue;
            }
            size_t n = utf8Length(s, i);
            if (n == 0) {
                out += "\xEF\xBF\xBD";  // U+FFFD for a byte that is not UTF-8
                ++i;
            } else {
                out.append(s.data() + i, n);
                i += n;
            }
        }
        out += '"';
    }

    bool pretty_;
};

Result<std::string> writeValue(const Value& v, bool pretty) {
    Writer w(pretty);
    w.value(v, 0);
    if (w.status.isError()) return w.status;
    return std::move(w.out);
}

}  // namespace

size_t Json::defaultBudget(size_t textBytes) {
    return kBudgetPerByte * textBytes + kBudgetAllowance;
}

Result<Value> Json::parse(std::string_view text) {
    return parse(text, defaultBudget(text.size()));
}

namespace {

// Parses text held at the start of `buffer`, in place (texts are unescaped where they stand).
// The reader's 16-byte aligned loads may look up to 15 bytes past the terminating zero: the
// buffer holds 32 zero bytes after the text.
Result<Value> parseBuffer(std::string& buffer, std::string_view text, size_t budget) {
    rapidjson::InsituStringStream ss(buffer.data() + (text.data() - buffer.data()));
    rapidjson::Reader reader;
    Builder builder(budget);
    builder.surrogateEscapes = hasSurrogateEscape(text);
    // Recursive descent: the builder refuses nesting beyond kMaxDepth, which bounds it.
    constexpr unsigned kFlags = rapidjson::kParseInsituFlag | rapidjson::kParseNumbersAsStringsFlag;
    rapidjson::ParseResult r = reader.Parse<kFlags>(ss, builder);
    if (builder.nestedTooDeep) {
        return Status::Error("Nesting too deep (at offset " + std::to_string(r.Offset()) + ")");
    }
    if (builder.loneSurrogate) {
        return Status::Error("Unpaired surrogate in string. (at offset " +
                             std::to_string(r.Offset()) + ")");
    }
    if (builder.overBudget) {
        return Status::Error("Document would take more memory than allowed (" +
                             std::to_string(budget) + " bytes) (at offset " +
                             std::to_string(r.Offset()) + ")");
    }
    if (builder.numberTooBig) {
        return Status::Error("Number too big to be stored in double. (at offset " +
                             std::to_string(r.Offset()) + ")");
    }
    if (r.IsError()) {
        return Status::Error(std::string(rapidjson::GetParseError_En(r.Code())) + " (at offset " +
                             std::to_string(r.Offset()) + ")");
    }
    return std::move(builder.root);
}

// Strips a byte-order mark and checks the encoding; an error, or nothing.
std::optional<Status> badText(std::string_view& text) {
    if (text.size() >= 3 && text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
    size_t bad = invalidUtf8At(text);
    if (bad == std::string_view::npos) return std::nullopt;
    return Status::Error((text[bad] == 0 ? "Invalid character in JSON text. (at offset "
                                         : "Invalid encoding in string. (at offset ") +
                         std::to_string(bad) + ")");
}

}  // namespace

Result<Value> Json::parse(std::string_view text, size_t budget) {
    if (auto bad = badText(text)) return *bad;
    // Parsed in a private copy.
    std::string buffer;
    buffer.reserve(text.size() + 32);
    buffer.assign(text);
    buffer.append(32, '\0');
    return parseBuffer(buffer, std::string_view(buffer.data(), text.size()), budget);
}

Result<Value> Json::parseTaking(std::string text) {
    std::string_view view(text);
    if (auto bad = badText(view)) return *bad;
    const size_t offset = size_t(view.data() - text.data()), size = view.size();
    text.append(32, '\0');
    return parseBuffer(text, std::string_view(text.data() + offset, size), defaultBudget(size));
}

Result<Value> Json::parse(const Bytes& bytes) {
    return parse(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

Result<std::string> Json::write(const Value& v) {
    return writeValue(v, false);
}

Result<std::string> Json::writePretty(const Value& v) {
    return writeValue(v, true);
}

}  // namespace platform
