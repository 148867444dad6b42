/*
 * Converts between Value trees and property-list bytes. Reading sends binary data to
 * readBinaryPlist and everything else through libplist, whose nodes fromNode copies into Values;
 * writing builds a libplist tree with toNode and serializes it. Each root or unattached node sits
 * in a PlistPtr, so early error returns free it.
 */
#include "platform/foundation/PropertyList.h"

#include <plist/plist.h>

#include <cmath>
#include <cstring>

#include "platform/foundation/BinaryPlist.h"
#include "platform/foundation/Files.h"

namespace platform {

namespace {

// Plist dates count from 2001, so 10 s and 500000 µs read as 978307210.5.
constexpr double kAppleEpochOffset = 978307200.0;  // 2001-01-01 in Unix seconds
// Bounds the recursion in both directions so that deep nesting gives an error instead of
// exhausting the stack. The root is depth 0, so depth 512 is the last one accepted.
constexpr int kMaxDepth = 512;

// plist_free also frees a node's children, so a PlistPtr may hold only a node that has no parent.
struct PlistFree {
    void operator()(plist_t p) const { plist_free(p); }
};
using PlistPtr = std::unique_ptr<void, PlistFree>;

// Copies a node and its children into a Value. damaged is shared by the whole recursion: once set,
// the loops stop and the caller must discard the partial result. None with damaged still false
// means a node kind that is not supported.
Value fromNode(plist_t node, int depth, bool& damaged) {
    if (!node || depth > kMaxDepth) {
        damaged = true;
        return Value();
    }
    switch (plist_get_node_type(node)) {
        case PLIST_BOOLEAN: {
            uint8_t b = 0;
            plist_get_bool_val(node, &b);
            return Value(b != 0);
        }
        case PLIST_UINT: {
            uint64_t u = 0;
            plist_get_uint_val(node, &u);
            // Keeps the 64 bits and changes only the sign reading: 18446744073709551615 becomes
            // -1, the inverse of the cast in toNode.
            return Value(static_cast<int64_t>(u));
        }
        // Read as a plain integer, so writing the Value again yields an integer node and not a
        // UID.
        case PLIST_UID: {
            uint64_t u = 0;
            plist_get_uid_val(node, &u);
            return Value(static_cast<int64_t>(u));
        }
        case PLIST_REAL: {
            double d = 0;
            plist_get_real_val(node, &d);
            return Value(d);
        }
        case PLIST_STRING:
        case PLIST_KEY: {
            uint64_t len = 0;
            const char* p = plist_get_string_ptr(node, &len);
            return p ? Value(std::string(p, len)) : Value(std::string());
        }
        case PLIST_DATA: {
            uint64_t len = 0;
            const char* p = plist_get_data_ptr(node, &len);
            auto* u = reinterpret_cast<const uint8_t*>(p);
            return p ? Value(Bytes(u, u + len)) : Value(Bytes());
        }
        case PLIST_DATE: {
            int32_t sec = 0, usec = 0;
            plist_get_date_val(node, &sec, &usec);
            return Value(kAppleEpochOffset + sec + usec / 1e6);
        }
        case PLIST_ARRAY: {
            auto list = Array::make();
            uint32_t n = plist_array_get_size(node);
            list->items().reserve(n);
            for (uint32_t i = 0; i < n; ++i) {
                Value v = fromNode(plist_array_get_item(node, i), depth + 1, damaged);
                if (damaged) break;
                if (!v.isNone()) list->addObject(std::move(v));  // unknown kinds are skipped
            }
            return Value(list);
        }
        case PLIST_DICT: {
            auto dict = Dictionary::make();
            plist_dict_iter it = nullptr;
            plist_dict_new_iter(node, &it);
            // Without an iterator the dictionary reads as empty, not as damaged.
            if (!it) return Value(dict);
            for (;;) {
                // Values first: libplist aborts when asked for the text of a key node that a
                // damaged file made something else, so the key's type is checked here.
                plist_t val = nullptr;
                plist_dict_next_item(node, it, nullptr, &val);
                if (!val) break;
                plist_t keyNode = plist_dict_item_get_key(val);
                plist_type kt = keyNode ? plist_get_node_type(keyNode) : PLIST_NONE;
                std::string key;
                if (kt == PLIST_KEY) {
                    char* k = nullptr;
                    plist_get_key_val(keyNode, &k);
                    if (k) key = k;
                    // plist_get_key_val hands over an allocated copy that the caller frees,
                    // whereas the string pointer below still belongs to the node.
                    free(k);
                } else if (kt == PLIST_STRING) {
                    uint64_t len = 0;
                    const char* p = plist_get_string_ptr(keyNode, &len);
                    if (p) key.assign(p, len);
                } else {
                    damaged = true;
                    // Leaves the loop instead of returning, so that the iterator is still freed.
                    break;
                }
                Value v = fromNode(val, depth + 1, damaged);
                if (damaged) break;
                dict->setObject(std::move(v), key);  // None (unknown kinds) is not stored
            }
            free(it);
            return Value(dict);
        }
        default:
            return Value();
    }
}

// Builds a node tree that the caller owns. The first value that cannot be written ends the whole
// conversion, and the containers built so far are freed on the way out.
Result<PlistPtr> toNode(const Value& v, int depth) {
    if (depth > kMaxDepth) return Status::Error("property list nested too deep");
    switch (v.type()) {
        case Value::Type::Bool:
            return PlistPtr(plist_new_bool(v.boolValue() ? 1 : 0));
        case Value::Type::Integer:
            return PlistPtr(plist_new_uint(static_cast<uint64_t>(v.integerValue())));
        case Value::Type::Real:
            return PlistPtr(plist_new_real(v.doubleValue()));
        case Value::Type::String:
            return PlistPtr(plist_new_string(v.string().c_str()));
        case Value::Type::Data: {
            const Bytes& b = v.data();
            return PlistPtr(plist_new_data(reinterpret_cast<const char*>(b.data()), b.size()));
        }
        case Value::Type::List: {
            PlistPtr arr(plist_new_array());
            for (auto& e : *v.asList()) {
                auto child = toNode(e, depth + 1);
                if (child.isError()) return child.error();
                // The array takes over the child, so the pointer must be released; otherwise the
                // child would be freed twice. The dictionary below works the same way.
                plist_array_append_item(arr.get(), child.moveValue().release());
            }
            return arr;
        }
        case Value::Type::Dict: {
            PlistPtr dict(plist_new_dict());
            for (auto& e : *v.asDict()) {
                auto child = toNode(e.second, depth + 1);
                if (child.isError()) return child.error();
                plist_dict_set_item(dict.get(), e.first.c_str(), child.moveValue().release());
            }
            return dict;
        }
        case Value::Type::None:
        case Value::Type::Null:
            return Status::Error("null cannot be written to a property list");
        case Value::Type::Object:
            return Status::Error("an object cannot be written to a property list");
    }
    return Status::Error("unknown value");
}

}  // namespace

Result<Value> PropertyList::parse(const Bytes& bytes) {
    if (bytes.empty()) return Status::Error("empty property list");
    // The size test comes first so that memcmp never reads past a short buffer.
    if (bytes.size() >= 8 && std::memcmp(bytes.data(), "bplist00", 8) == 0) {
        return readBinaryPlist(bytes.data(), bytes.size());
    }
    // libplist takes a 32-bit length here; a larger size would be cut by the cast below.
    if (bytes.size() > 0xFFFFFFFFu) return Status::Error("property list too large");
    plist_t root = nullptr;
    plist_from_memory(reinterpret_cast<const char*>(bytes.data()),
                      static_cast<uint32_t>(bytes.size()), &root);
    // Failure is judged by root, which stays null when nothing could be parsed.
    if (!root) return Status::Error("damaged property list");
    PlistPtr holder(root);
    bool damaged = false;
    Value v = fromNode(root, 0, damaged);
    // A root of an unsupported kind comes back as None and is reported as damage too.
    if (damaged || v.isNone()) return Status::Error("damaged property list");
    return v;
}

Result<Value> PropertyList::readFile(const std::string& path) {
    auto bytes = Files::readFile(path);
    if (bytes.isError()) return bytes.error();
    auto v = parse(bytes.value());
    // Parse errors gain the path, as in "empty property list: /a/b.plist"; read errors pass
    // through unchanged.
    if (v.isError()) return Status::Error(v.error().message() + ": " + path);
    return v;
}

Result<Bytes> PropertyList::write(const Value& v, Format format) {
    auto node = toNode(v, 0);
    if (node.isError()) return node.error();
    char* out = nullptr;
    uint32_t len = 0;
    if (format == Format::Xml) {
        plist_to_xml(node.value().get(), &out, &len);
    } else {
        plist_to_bin(node.value().get(), &out, &len);
    }
    if (!out) return Status::Error("property list could not be written");
    // Copied because the buffer belongs to libplist and must go back through the free function of
    // its format.
    Bytes bytes(reinterpret_cast<uint8_t*>(out), reinterpret_cast<uint8_t*>(out) + len);
    if (format == Format::Xml) {
        plist_to_xml_free(out);
    } else {
        plist_to_bin_free(out);
    }
    return bytes;
}

Status PropertyList::writeFile(const Value& v, const std::string& path, Format format,
                               unsigned mode, Files::Sync sync) {
    // Conversion finishes before the file is touched, so a value that cannot be written leaves an
    // existing file as it was.
    auto bytes = write(v, format);
    if (bytes.isError()) return bytes.error();
    return Files::writeAtomically(path, bytes.value(), mode, sync);
}

}  // namespace platform
