#include "platform/foundation/Json.h"

#include <charconv>
#include <cmath>
#include <rapidjson/error/en.h>
#include <rapidjson/memorystream.h>
#include <rapidjson/reader.h>
#include <vector>

namespace platform {

namespace {

// Builds Values straight from the reader's events.
class Builder : public rapidjson::BaseReaderHandler<rapidjson::UTF8<>, Builder> {
public:
    Value root;
    bool nestedTooDeep = false;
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
    bool String(const char* s, rapidjson::SizeType n, bool) {
        return add(Value(std::string(s, n)));
    }
    bool StartObject() {
        if (stack_.size() >= kMaxDepth) return tooDeep();
        stack_.push_back(Frame{Dictionary::make(), nullptr, {}});
        return true;
    }
    bool Key(const char* s, rapidjson::SizeType n, bool) {
        stack_.back().key.assign(s, n);
        return true;
    }
    bool EndObject(rapidjson::SizeType) { return pop(); }
    bool StartArray() {
        if (stack_.size() >= kMaxDepth) return tooDeep();
        stack_.push_back(Frame{nullptr, Array::make(), {}});
        return true;
    }
    bool EndArray(rapidjson::SizeType) { return pop(); }

private:
    struct Frame {
        Dict dict;
        List list;
        std::string key;
    };

    bool tooDeep() {
        nestedTooDeep = true;
        return false;
    }

    bool add(Value v) {
        if (stack_.empty()) {
            root = std::move(v);
            return true;
        }
        Frame& f = stack_.back();
        if (f.dict) {
            f.dict->setObject(std::move(v), f.key);
        } else {
            f.list->addObject(std::move(v));
        }
        return true;
    }

    bool pop() {
        Frame f = std::move(stack_.back());
        stack_.pop_back();
        return f.dict ? add(Value(std::move(f.dict))) : add(Value(std::move(f.list)));
    }

    std::vector<Frame> stack_;
};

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
            case Value::Type::Null: out += "null"; break;
            case Value::Type::Bool: out += v.boolValue() ? "true" : "false"; break;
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
            case Value::Type::String: text(v.string()); break;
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
                case '"': out += "\\\""; ++i; continue;
                case '\\': out += "\\\\"; ++i; continue;
                case '\b': out += "\\b"; ++i; continue;
                case '\f': out += "\\f"; ++i; continue;
                case '\n': out += "\\n"; ++i; continue;
                case '\r': out += "\\r"; ++i; continue;
                case '\t': out += "\\t"; ++i; continue;
                default: break;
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

Result<Value> Json::parse(std::string_view text) {
    if (text.size() >= 3 && text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
    rapidjson::MemoryStream ms(text.data(), text.size());
    rapidjson::Reader reader;
    Builder builder;
    constexpr unsigned kFlags = rapidjson::kParseFullPrecisionFlag |
                                rapidjson::kParseValidateEncodingFlag |
                                rapidjson::kParseIterativeFlag;
    rapidjson::ParseResult r = reader.Parse<kFlags>(ms, builder);
    if (builder.nestedTooDeep) {
        return Status::Error("Nesting too deep (at offset " + std::to_string(r.Offset()) + ")");
    }
    if (r.IsError()) {
        return Status::Error(std::string(rapidjson::GetParseError_En(r.Code())) + " (at offset " +
                             std::to_string(r.Offset()) + ")");
    }
    return std::move(builder.root);
}

Result<Value> Json::parse(const Bytes& bytes) {
    return parse(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

Result<std::string> Json::write(const Value& v) { return writeValue(v, false); }

Result<std::string> Json::writePretty(const Value& v) { return writeValue(v, true); }

}  // namespace platform
