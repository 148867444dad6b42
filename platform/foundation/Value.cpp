/*
 * Implements a small tagged value and the two containers that can hold it, together forming trees
 * of settings or reply data. The type tag decides which union member is alive, so constructors,
 * assignment and destroy() must keep tag and member in step. Conversions switch on the tag and
 * fall back to zero, false or a shared empty object. Dictionary keeps its entries in insertion
 * order in a vector and adds a hash index of positions when a larger one is searched; whatever
 * shifts positions drops that index. Copying a value shares its container, while deepCopy() walks
 * the tree and builds new ones.
 */
#include "platform/foundation/Value.h"

#include <charconv>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <functional>

#include "platform/foundation/Json.h"

namespace platform {

namespace {

// string() and data() return references, so a value of another type needs these lasting empty
// objects to refer to.
const std::string kEmptyString;
const Bytes kEmptyBytes;

bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

// Leading blanks, optional sign, decimal digits; stops at the first other character.
// Saturates at the int64 limits.
std::int64_t parseLeadingInteger(std::string_view s) {
    size_t i = 0;
    while (i < s.size() && isBlank(s[i])) ++i;
    bool neg = false;
    // Accepts one sign only: " -12abc" gives -12, while "--5" stops at the second sign and gives
    // 0.
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) neg = s[i++] == '-';
    unsigned long long acc = 0;
    bool overflow = false;
    for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i) {
        unsigned d = static_cast<unsigned>(s[i] - '0');
        // Tests before multiplying, as the unsigned product would wrap silently. With d = 5 the
        // limit is 1844674407370955161, and that acc still fits exactly; with d = 6 the limit is
        // one lower, so the same acc overflows.
        if (acc > (ULLONG_MAX - d) / 10) {
            overflow = true;
            break;
        }
        acc = acc * 10 + d;
    }
    if (neg) {
        // The magnitude of INT64_MIN is one more than INT64_MAX, so it cannot be cast to int64 and
        // then negated; it is returned directly instead.
        if (overflow || acc > static_cast<unsigned long long>(INT64_MAX) + 1) return INT64_MIN;
        return acc == static_cast<unsigned long long>(INT64_MAX) + 1
                   ? INT64_MIN
                   : -static_cast<std::int64_t>(acc);
    }
    if (overflow || acc > static_cast<unsigned long long>(INT64_MAX)) return INT64_MAX;
    return static_cast<std::int64_t>(acc);
}

double parseLeadingDouble(const std::string& s) {
    const char* p = s.c_str();
    char* end = nullptr;
    double d = std::strtod(p, &end);
    // If strtod read nothing, end still equals p. Trailing text is ignored, so "1.5kg" gives 1.5,
    // and a text that reads as NaN gives 0.
    if (end == p || std::isnan(d)) return 0.0;
    return d;
}

std::int64_t clampToInt64(double d) {
    // NaN fails both comparisons below and would reach the cast, which is undefined for it.
    if (std::isnan(d)) return 0;
    // The constant is 2^63 as a double. INT64_MAX itself has no exact double, so the test must be
    // >=: 2^63 is already out of range for the cast. Values in between are cut toward zero, 2.9 to
    // 2 and -2.9 to -2.
    if (d >= 9.2233720368547758e18) return INT64_MAX;
    if (d <= -9.2233720368547758e18) return INT64_MIN;
    return static_cast<std::int64_t>(d);
}

// Only the first character after blanks, a sign and zeros decides. "007" reaches the 7 and is
// true, "0.5" stops at the point and is false, and "0" runs out of text and is false.
bool textBool(std::string_view s) {
    size_t i = 0;
    while (i < s.size() && isBlank(s[i])) ++i;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
    while (i < s.size() && s[i] == '0') ++i;
    if (i >= s.size()) return false;
    char c = s[i];
    return c == 'Y' || c == 'y' || c == 'T' || c == 't' || (c >= '1' && c <= '9');
}

std::string formatReal(double d) {
    if (std::isnan(d)) return "nan";
    if (std::isinf(d)) return d > 0 ? "inf" : "-inf";
    char buf[64];
    // Gives the shortest decimal text that reads back as the same double, such as "0.1", whatever
    // the locale. It writes no terminator, so the end comes from r.ptr.
    auto r = std::to_chars(buf, buf + sizeof buf, d);
    return std::string(buf, r.ptr);
}

}  // namespace

// ---- Value ----

static_assert(sizeof(Value) <= 40, "a reply's tree has one Value per node");

// The union starts as a number, which needs no destructor, so setRef may build the reference over
// it. The bytes are const, so copies of the value can share them.
Value::Value(Bytes b) : num_{} {
    setRef(Type::Data, std::make_shared<const Bytes>(std::move(b)));
}

Value::Value(Dict d) : num_{} {
    if (d) setRef(Type::Dict, std::move(d));
}

Value::Value(List l) : num_{} {
    if (l) setRef(Type::List, std::move(l));
}

// A union does not construct its string or pointer by itself, so each is built in place according
// to the tag. For a container this copies the reference, not the contents.
Value::Value(const Value& o) : type_(o.type_), num_{} {
    if (type_ == Type::String) {
        new (&str_) std::string(o.str_);
    } else if (holdsRef(type_)) {
        new (&ref_) std::shared_ptr<const void>(o.ref_);
    } else {
        num_ = o.num_;
    }
}

// Being noexcept, this lets a vector of values move its elements when it grows instead of copying
// them. A moved-from string value stays a String with unspecified text.
Value::Value(Value&& o) noexcept : type_(o.type_), num_{} {
    if (type_ == Type::String) {
        new (&str_) std::string(std::move(o.str_));
    } else if (holdsRef(type_)) {
        new (&ref_) std::shared_ptr<const void>(std::move(o.ref_));
        // A moved-from value is empty, not a container without its storage.
        o.ref_.~shared_ptr();
        o.type_ = Type::None;
        o.num_ = {};
    } else {
        num_ = o.num_;
    }
}

// The copy is complete before the old content goes, so if copying runs out of memory this value is
// unchanged.
Value& Value::operator=(const Value& o) {
    // `o` may live inside what this value holds: copy it before letting go.
    if (this != &o) *this = Value(o);
    return *this;
}

Value& Value::operator=(Value&& o) noexcept {
    if (this == &o) return *this;
    // `o` may live inside what this value holds: take it before letting go.
    Value taken(std::move(o));
    // From here until the new member is built the tag and the union disagree. Nothing in between
    // may throw or return early, or the destructor would end a member that is not there.
    destroy();
    type_ = taken.type_;
    if (type_ == Type::String) {
        new (&str_) std::string(std::move(taken.str_));
    } else if (holdsRef(type_)) {
        new (&ref_) std::shared_ptr<const void>(std::move(taken.ref_));
    } else {
        num_ = taken.num_;
    }
    return *this;
}

const Dictionary* Value::dictPtr() const {
    return type_ == Type::Dict ? static_cast<const Dictionary*>(ref_.get()) : nullptr;
}

const Array* Value::listPtr() const {
    return type_ == Type::List ? static_cast<const Array*>(ref_.get()) : nullptr;
}

// One constant serves every failed lookup, so readers can return references and calls can be
// chained through missing keys.
const Value& Value::none() {
    static const Value kNone;
    return kNone;
}

std::int64_t Value::integerValue() const {
    switch (type_) {
        case Type::Bool:
            return num_.b ? 1 : 0;
        case Type::Integer:
            return num_.i;
        case Type::Real:
            return clampToInt64(num_.d);
        case Type::String:
            return parseLeadingInteger(str_);
        default:
            return 0;
    }
}

// Clamps rather than wraps: 3000000000 gives 2147483647.
int Value::intValue() const {
    std::int64_t i = integerValue();
    if (i > INT_MAX) return INT_MAX;
    if (i < INT_MIN) return INT_MIN;
    return static_cast<int>(i);
}

double Value::doubleValue() const {
    switch (type_) {
        case Type::Bool:
            return num_.b ? 1.0 : 0.0;
        case Type::Integer:
            // Integers beyond 2^53 may be rounded here, which is why operator== compares two
            // integers without going through double.
            return static_cast<double>(num_.i);
        case Type::Real:
            return num_.d;
        case Type::String:
            return parseLeadingDouble(str_);
        default:
            return 0.0;
    }
}

bool Value::boolValue() const {
    switch (type_) {
        case Type::Bool:
            return num_.b;
        case Type::Integer:
            return num_.i != 0;
        case Type::Real:
            return num_.d != 0.0;
        case Type::String:
            return textBool(str_);
        default:
            return false;
    }
}

const std::string& Value::string() const {
    return type_ == Type::String ? str_ : kEmptyString;
}

std::string Value::description() const {
    switch (type_) {
        case Type::None:
            return "(null)";
        case Type::Null:
            return "<null>";
        case Type::Bool:
            return num_.b ? "1" : "0";
        case Type::Integer:
            return std::to_string(num_.i);
        case Type::Real:
            return formatReal(num_.d);
        case Type::String:
            return str_;
        case Type::Data:
            return "<" + std::to_string(data().size()) + " bytes>";
        case Type::Dict:
        case Type::List: {
            // A container that cannot be written as JSON gives an empty text, not an error.
            auto r = Json::write(*this);
            return r.isOk() ? r.value() : std::string();
        }
        case Type::Object:
            return "<object>";
    }
    return std::string();
}

const Bytes& Value::data() const {
    return type_ == Type::Data ? *static_cast<const Bytes*>(ref_.get()) : kEmptyBytes;
}

std::size_t Value::length() const {
    if (type_ == Type::String) {
        // UTF-16 units: 2 for characters beyond the basic plane (4-byte UTF-8), else 1.
        std::size_t n = 0;
        for (unsigned char c : str_) {
            // Counts only lead bytes, since UTF-8 continuation bytes look like 10xxxxxx. One ASCII
            // letter, one two-byte letter and one emoji take 1 + 2 + 4 bytes and count as 1 + 1 +
            // 2 = 4 units.
            if ((c & 0xC0) != 0x80) n += (c >= 0xF0) ? 2 : 1;
        }
        return n;
    }
    if (type_ == Type::Data) return data().size();
    return 0;
}

std::size_t Value::count() const {
    if (auto* d = dictPtr()) return d->count();
    if (auto* l = listPtr()) return l->count();
    return 0;
}

bool Value::equalsString(std::string_view s) const {
    if (type_ == Type::String) return str_ == s;
    // Numbers are not converted: the Integer 1 does not equal the text "1".
    return isNil() && s.empty();
}

Dict Value::asDict() const {
    if (type_ != Type::Dict) return nullptr;
    // The container was created mutable and is only stored as const void, so casting the const
    // away is valid. The result shares ownership, and changes through it show in every value
    // holding the same container.
    return std::static_pointer_cast<Dictionary>(std::const_pointer_cast<void>(ref_));
}

List Value::asList() const {
    if (type_ != Type::List) return nullptr;
    return std::static_pointer_cast<Array>(std::const_pointer_cast<void>(ref_));
}

// The fallback dictionary is not attached to this value, so entries put into it are not seen here.
Dict Value::dictValue() const {
    Dict d = asDict();
    return d ? d : Dictionary::make();
}

List Value::listValue() const {
    List l = asList();
    return l ? l : Array::make();
}

// The reference points into the dictionary's entries. Adding or removing entries can move them, so
// copy the value before changing the dictionary.
const Value& Value::objectForKey(std::string_view key) const {
    auto* d = dictPtr();
    return d ? d->objectForKey(key) : none();
}

const Value& Value::objectAtIndex(std::size_t i) const {
    auto* l = listPtr();
    return l ? l->objectAtIndex(i) : none();
}

bool Value::operator==(const Value& o) const {
    // Numbers come before the type test so that mixed kinds can be equal. Two non-Real numbers
    // compare as int64, which keeps large integers exact.
    if (isNumber() && o.isNumber()) {
        if (isReal() || o.isReal()) return doubleValue() == o.doubleValue();
        return integerValue() == o.integerValue();
    }
    // None and Null are different types, so they are unequal even though isNil() accepts both.
    if (type_ != o.type_) return false;
    switch (type_) {
        case Type::None:
        case Type::Null:
            return true;
        case Type::String:
            return str_ == o.str_;
        case Type::Data:
            return data() == o.data();
        case Type::Dict:
            return ref_ == o.ref_ || *dictPtr() == *o.dictPtr();
        case Type::List:
            return ref_ == o.ref_ || *listPtr() == *o.listPtr();
        case Type::Object:
            // Each wrapping makes its own ObjectRef, so the wrapped pointers are compared and not
            // the references to the wrappers.
            return static_cast<const ObjectRef*>(ref_.get())->ptr ==
                   static_cast<const ObjectRef*>(o.ref_.get())->ptr;
        default:
            return false;
    }
}

Value Value::deepCopy() const {
    if (auto* d = dictPtr()) return Value(d->deepCopy());
    if (auto* l = listPtr()) return Value(l->deepCopy());
    // Data and wrapped objects stay shared with the original; only dictionaries and lists are
    // rebuilt.
    return *this;
}

// ---- Dictionary ----

namespace {
// Up to 8 entries find() scans the vector and needs no index; the ninth makes the next lookup
// build one.
constexpr std::size_t kIndexThreshold = 8;
std::size_t hashKey(std::string_view k) {
    return std::hash<std::string_view>()(k);
}
}  // namespace

// Going through setObject gives a repeated key its last value in its first position, and an entry
// holding None removes its key.
Dictionary::Dictionary(std::initializer_list<Entry> entries) {
    for (auto& e : entries) setObject(e.second, e.first);
}

// With repeated keys both entries would stay: count() would include both, and lookups would reach
// only the first.
Dict Dictionary::makeWithDistinctKeys(std::vector<Entry>&& entries) {
    auto d = std::make_shared<Dictionary>();
    d->entries_ = std::move(entries);
    return d;
}

Dict Dictionary::make(std::vector<Entry>&& entries) {
    auto d = std::make_shared<Dictionary>();
    d->entries_ = std::move(entries);
    auto& e = d->entries_;
    // Merge duplicate keys (rare): the first position, the last value.
    bool dup = false;
    // Small inputs are compared pairwise, at most 496 pairs for 32 entries, without allocating an
    // index.
    if (e.size() <= 32) {
        for (size_t i = 1; i < e.size() && !dup; ++i) {
            for (size_t j = 0; j < i; ++j) {
                const std::string& a = e[i].first;
                const std::string& b = e[j].first;
                if (a.size() == b.size() && (a.empty() || a[0] == b[0]) && a == b) {
                    dup = true;
                    break;
                }
            }
        }
    } else {
        d->buildIndex();
        for (size_t i = 0; i < e.size() && !dup; ++i) {
            // find() returns the first position of a key, so a repeat shows as a mismatch: a key
            // at 0 and 40 gives 0 when i is 40. Without repeats the index just built stays for
            // later lookups.
            if (static_cast<size_t>(d->find(e[i].first)) != i) dup = true;
        }
    }
    if (dup) {
        // Refilling through setObject turns a=1, b=2, a=3 into a=3, b=2. The index is dropped
        // first because it describes the old positions.
        std::vector<Entry> all = std::move(e);
        e.clear();
        d->index_.reset();
        for (auto& x : all) d->setObject(std::move(x.second), x.first);
    }
    return d;
}

Dictionary& Dictionary::operator=(const Dictionary& o) {
    if (this != &o) {
        entries_ = o.entries_;
        // The old index points at the replaced entries; the next lookup that needs one builds it
        // anew.
        index_.reset();
    }
    return *this;
}

Dictionary::~Dictionary() = default;

void Dictionary::buildIndex() const {
    // The capacity is a power of two, so masking a hash gives a slot, and at least twice the entry
    // count, so empty slots always remain to end a probe. Nine entries get 32 slots.
    std::size_t cap = 16;
    while (cap < entries_.size() * 2) cap *= 2;
    if (!index_) index_ = std::make_unique<std::vector<std::uint32_t>>();
    index_->assign(cap, 0);
    for (std::uint32_t i = 0; i < entries_.size(); ++i) indexInsert(i);
}

// Expects an existing index with a free slot and an entry whose key is not indexed yet, since it
// does not look for an equal key.
void Dictionary::indexInsert(std::uint32_t i) const {
    std::vector<std::uint32_t>& index = *index_;
    std::size_t mask = index.size() - 1;
    std::size_t h = hashKey(entries_[i].first) & mask;
    while (index[h] != 0) h = (h + 1) & mask;
    index[h] = i + 1;
}

long Dictionary::find(std::string_view key) const {
    if (entries_.size() <= kIndexThreshold) {
        for (std::size_t i = 0; i < entries_.size(); ++i) {
            if (entries_[i].first == key) return static_cast<long>(i);
        }
        return -1;
    }
    // A const lookup may write the index here, so two threads must not read the same dictionary at
    // once without a lock.
    if (!index_ || index_->empty()) buildIndex();
    const std::vector<std::uint32_t>& index = *index_;
    std::size_t mask = index.size() - 1;
    // Different keys can land on the same slot, so each candidate's key is compared and the probe
    // goes on to the first empty slot.
    for (std::size_t h = hashKey(key) & mask; index[h] != 0; h = (h + 1) & mask) {
        std::uint32_t i = index[h] - 1;
        if (entries_[i].first == key) return static_cast<long>(i);
    }
    return -1;
}

const Value& Dictionary::objectForKey(std::string_view key) const {
    long i = find(key);
    return i < 0 ? Value::none() : entries_[static_cast<std::size_t>(i)].second;
}

// The value is taken by value, so passing one that lives in this dictionary is fine even when the
// vector grows and moves its entries.
void Dictionary::setObject(Value value, std::string_view key) {
    if (value.isNone()) {
        removeObjectForKey(key);
        return;
    }
    long i = find(key);
    if (i >= 0) {
        entries_[static_cast<std::size_t>(i)].second = std::move(value);
        return;
    }
    entries_.emplace_back(std::string(key), std::move(value));
    if (index_ && !index_->empty()) {
        // Keeps the index at most half full. With 32 slots the 17th entry gives 34 > 32 and a
        // rebuild with 64 slots; otherwise only the new entry is added. Without an index nothing
        // is done until a lookup wants one.
        if (entries_.size() * 2 > index_->size()) {
            buildIndex();
        } else {
            indexInsert(static_cast<std::uint32_t>(entries_.size() - 1));
        }
    }
}

void Dictionary::removeObjectForKey(std::string_view key) {
    long i = find(key);
    if (i < 0) return;
    entries_.erase(entries_.begin() + i);
    // Erasing shifts each later entry down by one, so their indexed positions would be wrong.
    index_.reset();
}

void Dictionary::removeAllObjects() {
    entries_.clear();
    index_.reset();
}

// Containers inside the other dictionary are shared, not copied, and its values win for keys
// present in both.
void Dictionary::addEntriesFromDictionary(const Dictionary& other) {
    if (&other == this) return;
    for (auto& e : other.entries_) setObject(e.second, e.first);
}

std::vector<std::string> Dictionary::allKeys() const {
    std::vector<std::string> keys;
    keys.reserve(entries_.size());
    for (auto& e : entries_) keys.push_back(e.first);
    return keys;
}

std::vector<Value> Dictionary::allValues() const {
    std::vector<Value> values;
    values.reserve(entries_.size());
    for (auto& e : entries_) values.push_back(e.second);
    return values;
}

const std::string& Dictionary::stringForKey(std::string_view key) const {
    return objectForKey(key).string();
}

std::int64_t Dictionary::integerForKey(std::string_view key) const {
    return objectForKey(key).integerValue();
}

int Dictionary::intForKey(std::string_view key) const {
    return objectForKey(key).intValue();
}

double Dictionary::doubleForKey(std::string_view key) const {
    return objectForKey(key).doubleValue();
}

bool Dictionary::boolForKey(std::string_view key) const {
    return objectForKey(key).boolValue();
}

Dict Dictionary::dictForKey(std::string_view key) const {
    return objectForKey(key).dictValue();
}

List Dictionary::listForKey(std::string_view key) const {
    return objectForKey(key).listValue();
}

// Text is not parsed: "12" gives 0 here, while integerForKey gives 12.
std::int64_t Dictionary::strictIntegerForKey(std::string_view key) const {
    const Value& v = objectForKey(key);
    return v.isNumber() ? v.integerValue() : 0;
}

double Dictionary::strictDoubleForKey(std::string_view key) const {
    const Value& v = objectForKey(key);
    return v.isNumber() ? v.doubleValue() : 0.0;
}

bool Dictionary::strictBoolForKey(std::string_view key) const {
    const Value& v = objectForKey(key);
    return v.isNumber() ? v.boolValue() : false;
}

Dict Dictionary::deepCopy() const {
    auto d = std::make_shared<Dictionary>();
    d->entries_.reserve(entries_.size());
    // The keys are already distinct, so entries are appended without lookups. The recursion ends
    // only if no container holds itself, directly or further down.
    for (auto& e : entries_) d->entries_.emplace_back(e.first, e.second.deepCopy());
    return d;
}

bool Dictionary::operator==(const Dictionary& o) const {
    if (entries_.size() != o.entries_.size()) return false;
    // Order does not matter. Equal sizes and distinct keys make a search in one direction enough.
    for (auto& e : entries_) {
        long i = o.find(e.first);
        if (i < 0 || !(o.entries_[static_cast<std::size_t>(i)].second == e.second)) return false;
    }
    return true;
}

// ---- Array ----

std::size_t Array::indexOfObject(const Value& v) const {
    for (std::size_t i = 0; i < items_.size(); ++i) {
        // Uses value equality, so looking for 1 also finds 1.0 or true.
        if (items_[i] == v) return i;
    }
    return npos;
}

void Array::addObjectsFromArray(const Array& other) {
    if (&other == this) {
        // A vector must not insert a range of itself, as growing would invalidate the source
        // iterators. With the copy, [1, 2] becomes [1, 2, 1, 2].
        std::vector<Value> copy = items_;
        items_.insert(items_.end(), copy.begin(), copy.end());
        return;
    }
    items_.insert(items_.end(), other.items_.begin(), other.items_.end());
}

void Array::insertObject(Value v, std::size_t i) {
    if (i > items_.size()) return;
    items_.insert(items_.begin() + static_cast<long>(i), std::move(v));
}

void Array::replaceObjectAtIndex(std::size_t i, Value v) {
    if (i < items_.size()) items_[i] = std::move(v);
}

void Array::removeObjectAtIndex(std::size_t i) {
    if (i < items_.size()) items_.erase(items_.begin() + static_cast<long>(i));
}

void Array::removeObject(const Value& v) {
    Value copy = v;  // v may be an element
    // Elements move down while this runs, so a reference to one of them could change its value
    // midway; comparing with the copy keeps the test constant.
    std::erase_if(items_, [&](const Value& x) { return x == copy; });
}

void Array::removeLastObject() {
    if (!items_.empty()) items_.pop_back();
}

void Array::exchangeObjectAtIndex(std::size_t i, std::size_t j) {
    // If either position is out of range nothing is swapped.
    if (i < items_.size() && j < items_.size()) std::swap(items_[i], items_[j]);
}

List Array::deepCopy() const {
    auto l = std::make_shared<Array>();
    l->items_.reserve(items_.size());
    // Each element copies itself deeply, so nested lists and dictionaries are new as well.
    for (auto& v : items_) l->items_.push_back(v.deepCopy());
    return l;
}

}  // namespace platform
