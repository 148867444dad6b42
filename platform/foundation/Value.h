// Value, Dictionary and Array: the reference-typed values that replies, settings and
// notifications carry (as the phone platform's dictionaries, arrays, texts and numbers).
//
// A Value holds one of: nothing (None), JSON null (Null), Bool, Integer (int64), Real
// (double), String (UTF-8 text), Data (bytes), Dict, List, or an arbitrary object.
// Dict and List are std::shared_ptrs to a mutable Dictionary / Array: copying a Value
// that holds one shares the container ("the same mutable dictionary").
//
// Reading is null-tolerant: a missing key, an index out of range, a wrong type or a Null
// gives the empty value (count 0, length 0, integer 0, equal only to the empty text).
// Not thread-safe: a container belongs to one thread at a time (normally the main thread).
#pragma once

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeinfo>
#include <utility>
#include <vector>

namespace platform {

class Value;
class Dictionary;
class Array;
using Dict = std::shared_ptr<Dictionary>;
using List = std::shared_ptr<Array>;
using Bytes = std::vector<std::uint8_t>;

// Bytes of a text, and the text of bytes.
inline Bytes toBytes(std::string_view s) {
    return Bytes(s.begin(), s.end());
}
inline std::string toString(const Bytes& b) {
    return std::string(b.begin(), b.end());
}

class Value {
  public:
    enum class Type : std::uint8_t {
        None,
        Null,
        Bool,
        Integer,
        Real,
        String,
        Data,
        Dict,
        List,
        Object
    };

    Value() : num_{} {}                                        // None
    Value(std::nullptr_t) : type_(Type::Null), num_{} {}       // NOLINT: JSON null
    Value(bool b) : type_(Type::Bool), num_{} { num_.b = b; }  // NOLINT
    template <class T, std::enable_if_t<std::is_integral_v<T> && !std::is_same_v<T, bool>, int> = 0>
    Value(T i) : type_(Type::Integer), num_{} {  // NOLINT
        num_.i = static_cast<std::int64_t>(i);
    }
    Value(double d) : type_(Type::Real), num_{} { num_.d = d; }        // NOLINT
    Value(float f) : Value(static_cast<double>(f)) {}                  // NOLINT
    Value(const char* s) : type_(Type::String), str_(s ? s : "") {}    // NOLINT
    Value(std::string s) : type_(Type::String), str_(std::move(s)) {}  // NOLINT
    Value(std::string_view s) : type_(Type::String), str_(s) {}        // NOLINT
    Value(Bytes b);                                                    // NOLINT
    Value(Dict d);  // NOLINT: null pointer gives None
    Value(List l);  // NOLINT: null pointer gives None

    Value(const Value& o);
    Value(Value&& o) noexcept;
    Value& operator=(const Value& o);
    Value& operator=(Value&& o) noexcept;
    ~Value() { destroy(); }

    static Value null() { return Value(nullptr); }
    // Wraps any shared object (a record, a picture); read back with object<T>().
    template <class T>
    static Value object(std::shared_ptr<T> p) {
        Value v;
        if (p)
            v.setRef(Type::Object,
                     std::make_shared<const ObjectRef>(ObjectRef{std::move(p), &typeid(T)}));
        return v;
    }

    Type type() const { return type_; }
    bool isNone() const { return type() == Type::None; }
    bool isNull() const { return type() == Type::Null; }
    bool isNil() const { return isNone() || isNull(); }  // None or Null
    bool isBool() const { return type() == Type::Bool; }
    // Integer, Real and Bool (JSON true and false count as numbers).
    bool isNumber() const {
        Type t = type();
        return t == Type::Bool || t == Type::Integer || t == Type::Real;
    }
    bool isInteger() const { return type() == Type::Integer; }
    bool isReal() const { return type() == Type::Real; }
    bool isString() const { return type() == Type::String; }
    bool isData() const { return type() == Type::Data; }
    bool isDict() const { return type() == Type::Dict; }
    bool isList() const { return type() == Type::List; }
    bool isObject() const { return type() == Type::Object; }

    // Numbers, lenient: a number, or a text read like the platform's text-to-number
    // (leading blanks, sign, digits; stops at the first other character). Else 0.
    int intValue() const;               // 32-bit, clamped
    std::int64_t integerValue() const;  // 64-bit
    std::int64_t longLongValue() const { return integerValue(); }
    double doubleValue() const;
    float floatValue() const { return static_cast<float>(doubleValue()); }
    // A non-zero number; or a text starting (after blanks, sign, zeros) with Y, y, T, t, 1-9.
    bool boolValue() const;

    // The text when this is a String, else the empty text (a number is not converted).
    const std::string& string() const;
    // Any value as text: a String as is, numbers in decimal (Bool as 1/0), Null as
    // "<null>", None as "(null)", containers as compact JSON.
    std::string description() const;
    // The bytes when this is Data, else empty.
    const Bytes& data() const;
    // Text length in UTF-16 units (as the phone platform counts), Data length in bytes, else 0.
    std::size_t length() const;
    // Elements of a Dict or List, else 0.
    std::size_t count() const;
    // True when this is the String s, or when this is None/Null and s is empty.
    bool equalsString(std::string_view s) const;

    // The shared container, or nullptr when this is not one.
    Dict asDict() const;
    List asList() const;
    // The dictionary itself without a reference to it (nullptr when this is none), for telling
    // one dictionary from another.
    const Dictionary* dictPtr() const;
    // The shared container, or a new empty one when this is not one (never nullptr).
    Dict dictValue() const;
    List listValue() const;
    // The wrapped object when it was wrapped as exactly T, else nullptr.
    template <class T>
    std::shared_ptr<T> object() const {
        if (type_ != Type::Object) return nullptr;
        auto* o = static_cast<const ObjectRef*>(ref_.get());
        if (*o->type != typeid(T)) return nullptr;
        return std::const_pointer_cast<T>(std::static_pointer_cast<const T>(o->ptr));
    }
    // Dict lookup (None when not a Dict or missing) and List element (None when out of range).
    const Value& objectForKey(std::string_view key) const;
    const Value& operator[](std::string_view key) const { return objectForKey(key); }
    const Value& objectAtIndex(std::size_t i) const;

    // Deep equality; numbers compare by value (1 == 1.0 == true); objects by identity.
    bool operator==(const Value& o) const;
    bool operator!=(const Value& o) const { return !(*this == o); }
    // A copy whose containers are new (all levels).
    Value deepCopy() const;

    // The None value, for returning references.
    static const Value& none();

  private:
    struct ObjectRef {
        std::shared_ptr<const void> ptr;
        const std::type_info* type;
    };
    const Array* listPtr() const;
    static bool holdsRef(Type t) {
        return t == Type::Data || t == Type::Dict || t == Type::List || t == Type::Object;
    }
    // Ends the member the type says is there (the value is left without one).
    void destroy() noexcept {
        if (type_ == Type::String) {
            str_.~basic_string();
        } else if (holdsRef(type_)) {
            ref_.~shared_ptr();
        }
    }
    // Takes `ref` as the member of a value that holds none yet.
    void setRef(Type t, std::shared_ptr<const void> ref) {
        new (&ref_) std::shared_ptr<const void>(std::move(ref));
        type_ = t;
    }

    // One node of a reply's tree is one Value, so it is kept small (40 bytes): the type and
    // one of a number, a text or a shared reference, whichever the type says. (A plain union:
    // GCC 12 warns falsely on std::variant's moves.)
    struct Number {
        union {
            bool b;
            std::int64_t i;
            double d;
        };
    };
    Type type_ = Type::None;
    union {
        Number num_;                       // None, Null, Bool, Integer, Real
        std::string str_;                  // String
        std::shared_ptr<const void> ref_;  // Dict, List, Data (const Bytes), Object (ObjectRef)
    };
};

// Text keys to values, in insertion order, with fast lookup.
class Dictionary {
  public:
    using Entry = std::pair<std::string, Value>;

    Dictionary() = default;
    Dictionary(std::initializer_list<Entry> entries);
    Dictionary(const Dictionary& o) : entries_(o.entries_) {}
    Dictionary(Dictionary&& o) noexcept = default;
    Dictionary& operator=(const Dictionary& o);
    ~Dictionary();

    static Dict make() { return std::make_shared<Dictionary>(); }
    static Dict make(std::initializer_list<Entry> entries) {
        return std::make_shared<Dictionary>(entries);
    }
    // Takes the entries in order; a later entry with the same key replaces an earlier one.
    static Dict make(std::vector<Entry>&& entries);
    // Takes entries whose keys the caller knows to be distinct (a decoder's fixed
    // field names), without looking for duplicates.
    static Dict makeWithDistinctKeys(std::vector<Entry>&& entries);

    std::size_t count() const { return entries_.size(); }
    bool empty() const { return entries_.empty(); }
    bool hasKey(std::string_view key) const { return find(key) >= 0; }
    const Value& objectForKey(std::string_view key) const;
    const Value& operator[](std::string_view key) const { return objectForKey(key); }

    // Stores value under key (replacing, position kept). Storing None removes the key;
    // Null is stored as null.
    void setObject(Value value, std::string_view key);
    void removeObjectForKey(std::string_view key);
    void removeAllObjects();
    void addEntriesFromDictionary(const Dictionary& other);

    std::vector<std::string> allKeys() const;
    std::vector<Value> allValues() const;
    const std::vector<Entry>& entries() const { return entries_; }
    std::vector<Entry>::const_iterator begin() const { return entries_.begin(); }
    std::vector<Entry>::const_iterator end() const { return entries_.end(); }

    // Null-tolerant readers.
    const std::string& stringForKey(std::string_view key) const;  // text only
    std::int64_t integerForKey(std::string_view key) const;       // number or numeric text
    int intForKey(std::string_view key) const;                    // number or numeric text
    double doubleForKey(std::string_view key) const;              // number or numeric text
    bool boolForKey(std::string_view key) const;                  // number or Y/T/digit text
    Dict dictForKey(std::string_view key) const;  // the shared dict, or a new empty one
    List listForKey(std::string_view key) const;  // the shared list, or a new empty one
    // Strict readers: only a JSON number (true/false count) is read; anything else gives 0.
    std::int64_t strictIntegerForKey(std::string_view key) const;
    double strictDoubleForKey(std::string_view key) const;
    bool strictBoolForKey(std::string_view key) const;

    // A new dictionary with the same entries (values shared).
    Dict mutableCopy() const { return std::make_shared<Dictionary>(*this); }
    // A new dictionary whose containers are new at every level.
    Dict deepCopy() const;
    bool operator==(const Dictionary& o) const;

  private:
    long find(std::string_view key) const;
    void buildIndex() const;
    void indexInsert(std::uint32_t i) const;

    std::vector<Entry> entries_;
    // Open addressing, slot = entry + 1, 0 empty; only a dictionary of more than a few entries
    // that is looked into has one (most of a reply's dictionaries never do).
    mutable std::unique_ptr<std::vector<std::uint32_t>> index_;
};

// An ordered list of values.
class Array {
  public:
    Array() = default;
    Array(std::initializer_list<Value> items) : items_(items) {}
    explicit Array(std::vector<Value> items) : items_(std::move(items)) {}

    static List make() { return std::make_shared<Array>(); }
    static List make(std::initializer_list<Value> items) { return std::make_shared<Array>(items); }

    std::size_t count() const { return items_.size(); }
    bool empty() const { return items_.empty(); }
    // None when out of range.
    const Value& objectAtIndex(std::size_t i) const {
        return i < items_.size() ? items_[i] : Value::none();
    }
    const Value& operator[](std::size_t i) const { return objectAtIndex(i); }
    const Value& firstObject() const { return objectAtIndex(0); }
    const Value& lastObject() const { return items_.empty() ? Value::none() : items_.back(); }
    // Position of the first element equal to v, or npos.
    static constexpr std::size_t npos = static_cast<std::size_t>(-1);
    std::size_t indexOfObject(const Value& v) const;
    bool containsObject(const Value& v) const { return indexOfObject(v) != npos; }

    void addObject(Value v) { items_.push_back(std::move(v)); }
    void addObjectsFromArray(const Array& other);
    // Out-of-range positions are ignored (insert at count() appends).
    void insertObject(Value v, std::size_t i);
    void replaceObjectAtIndex(std::size_t i, Value v);
    void removeObjectAtIndex(std::size_t i);
    void removeObject(const Value& v);  // every equal element
    void removeLastObject();
    void removeAllObjects() { items_.clear(); }
    void exchangeObjectAtIndex(std::size_t i, std::size_t j);

    std::vector<Value>& items() { return items_; }
    const std::vector<Value>& items() const { return items_; }
    std::vector<Value>::const_iterator begin() const { return items_.begin(); }
    std::vector<Value>::const_iterator end() const { return items_.end(); }

    List mutableCopy() const { return std::make_shared<Array>(*this); }
    List deepCopy() const;
    bool operator==(const Array& o) const { return items_ == o.items_; }

  private:
    std::vector<Value> items_;
};

}  // namespace platform
