// Quote packets. All integers big-endian; every packet goes out with session id 0.
//
// 10034 push switch: 0 u8 push flag | 1 i32 n | n x (i32 markettype, u16 k, k bytes kind)
// 10035 quote request: 0 i32 type | 4 u16 len, len bytes request text
//
// Quote-list body, text form: 0 u32 L (low 16 bits taken) | 4 L bytes UTF-8 text: records
// split by ";", fields by ","; fields 1-16: marketId, tradeId, kind, kindname, time, last, max,
// min, open, close, buy, sell, average, volume, turnover, total.
//
// Quote-list body, binary form: 0 i32 record count (only tested >= 1) | records to the end:
//   0 i32 markettype | 4 u16 k | 6 k kind | 6+k u16 n | 8+k n kindname
//   8+k+n i64 time | 16+k+n 11 x f32: last, max, min, open, close, buy, sell, average,
//   volume, turnover, total. A record is 60 + k + n bytes.
#include "market/data/LiveTradeDataHelper.h"

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "core/net/UtilsPacket.h"
#include "market/data/TimeSharingFeed.h"

using platform::Dictionary;
using platform::Value;

namespace {

const std::string kFields[16] = {"marketId", "tradeId", "kind",     "kindname", "time", "last",
                                 "max",      "min",     "open",     "close",    "buy",  "sell",
                                 "average",  "volume",  "turnover", "total"};

const std::string kMarketType = "markettype";

bool validUtf8(std::string_view s) {
    size_t i = 0;
    const auto* p = reinterpret_cast<const unsigned char*>(s.data());
    while (i < s.size()) {
        // Runs of plain ASCII (most of a quote list) are passed eight bytes at a time.
        while (i + 8 <= s.size()) {
            uint64_t word;
            std::memcpy(&word, p + i, 8);
            if (word & 0x8080808080808080ull) break;
            i += 8;
        }
        if (i >= s.size()) break;
        const unsigned c = p[i];
        size_t len = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
        if (len == 0 || i + len > s.size()) return false;
        for (size_t k = 1; k < len; ++k)
            if ((p[i + k] & 0xC0) != 0x80) return false;
        i += len;
    }
    return true;
}

std::string_view piece(std::string_view text, size_t& pos, char sep, bool& more) {
    const size_t end = text.find(sep, pos);
    std::string_view out = text.substr(pos, end == std::string_view::npos ? text.npos : end - pos);
    more = end != std::string_view::npos;
    pos = more ? end + 1 : text.size();
    return out;
}

// Decimal text to a number, as far as it reads (leading spaces and a "+" allowed); 0 when
// nothing reads.
template <typename T>
T number(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '+')) s.remove_prefix(1);
    T v{};
    std::from_chars(s.data(), s.data() + s.size(), v);
    return v;
}

int64_t toInt64(std::string_view s) {
    return number<int64_t>(s);
}
// Prices are short decimals ("250.50"): digits m with k decimals, m < 2^24 and k <= 10, give
// m / 10^k as one float division of two exact floats, which is correctly rounded. Anything
// else takes the general reader.
float toFloat(std::string_view s) {
    static constexpr float kPow10[11] = {1e0f, 1e1f, 1e2f, 1e3f, 1e4f, 1e5f,
                                         1e6f, 1e7f, 1e8f, 1e9f, 1e10f};
    size_t i = 0;
    const bool negative = !s.empty() && s[0] == '-';
    if (negative) i = 1;
    uint32_t m = 0;
    int digits = 0, decimals = -1;
    for (; i < s.size(); ++i) {
        const char c = s[i];
        if (c == '.' && decimals < 0) {
            decimals = 0;
            continue;
        }
        if (c < '0' || c > '9' || m >= (1u << 24) / 10) return number<float>(s);
        m = m * 10 + uint32_t(c - '0');
        ++digits;
        if (decimals >= 0) ++decimals;
    }
    if (digits == 0 || decimals > 10) return number<float>(s);
    const float v = decimals > 0 ? float(m) / kPow10[decimals] : float(m);
    return negative ? -v : v;
}

std::string utf8OrEmpty(std::span<const uint8_t> b) {
    std::string_view s(reinterpret_cast<const char*>(b.data()), b.size());
    return validUtf8(s) ? std::string(s) : std::string();
}

}  // namespace

std::shared_ptr<LiveTradeDataHelper> LiveTradeDataHelper::CreatLiveTradeDataHelper() {
    static std::mutex lock;
    static std::shared_ptr<LiveTradeDataHelper> shared;
    std::lock_guard<std::mutex> guard(lock);
    if (!shared) shared = std::make_shared<LiveTradeDataHelper>();
    return shared;
}

std::vector<uint8_t> LiveTradeDataHelper::requestPackage() const {
    // The switch built is the one sent: it replaces the subscription whose points are pushed.
    TimeSharingFeed::pushSwitchSent();
    std::vector<uint8_t> body{uint8_t(isPush ? 1 : 0)};
    auto put32 = [&body](uint32_t v) {
        for (int s = 24; s >= 0; s -= 8) body.push_back(uint8_t(v >> s));
    };
    put32(uint32_t(kinds->count()));
    for (const Value& v : *kinds) {
        const platform::Dict d = v.dictValue();
        put32(uint32_t(d->objectForKey("markettype").intValue()));
        const auto kind = Utils::shortStringToBytes(d->objectForKey("kind").string());
        body.insert(body.end(), kind.begin(), kind.end());
    }
    return Utils::packageWithBody(body, 10034, 0);
}

std::vector<uint8_t> LiveTradeDataHelper::requestPackageWithType(int32_t type) const {
    // The request built is the one sent: it replaces the subscription whose points are pushed.
    TimeSharingFeed::quoteRequestSent(type, requestString_.value_or(std::string()));
    // The type, then the request string. Written into a sized buffer: GCC 12 at -O3 takes an
    // insert after push_backs for a write past the end (a false -Wstringop-overflow).
    const Utils::Bytes text =
        requestString_ ? Utils::shortStringToBytes(*requestString_) : Utils::Bytes();
    std::vector<uint8_t> body(4 + text.size());
    for (int i = 0; i < 4; ++i) body[size_t(i)] = uint8_t(uint32_t(type) >> (24 - 8 * i));
    std::copy(text.begin(), text.end(), body.begin() + 4);
    return Utils::packageWithBody(body, 10035, 0);
}

bool LiveTradeDataHelper::parsePackageWithData(std::span<const uint8_t> body) {
    if (body.empty()) return false;
    if (!Utils::fits(body, 0, 4)) return true;
    const size_t length = (size_t(body[2]) << 8) | body[3];
    if (!Utils::fits(body, 4, length)) return true;  // a count past the end: nothing to read
    const std::string_view text(reinterpret_cast<const char*>(body.data()) + 4, length);
    if (!validUtf8(text)) return true;
    size_t pos = 0;
    bool moreRecords = true;
    while (pos < text.size() && moreRecords) {
        const std::string_view record = piece(text, pos, ';', moreRecords);
        // Fields are short: one pass over the record's bytes beats a search per field.
        std::string_view fields[16];
        size_t n = 0, start = 0;
        for (size_t i = 0; i < record.size() && n < 15; ++i) {
            if (record[i] == ',') {
                fields[n++] = record.substr(start, i - start);
                start = i + 1;
            }
        }
        if (n < 16) {
            const size_t end = record.find(',', start);
            fields[n++] =
                record.substr(start, end == std::string_view::npos ? record.npos : end - start);
        }
        // A record must carry all sixteen fields; a shorter one is skipped, and so is one whose
        // market type (market id x 10000 + trade id) does not fit in 64 bits.
        if (n < 16) continue;
        int64_t marketType = 0;
        if (__builtin_mul_overflow(toInt64(fields[0]), int64_t(10000), &marketType) ||
            __builtin_add_overflow(marketType, toInt64(fields[1]), &marketType))
            continue;
        std::vector<Dictionary::Entry> e;
        e.reserve(17);
        for (size_t i = 0; i < 4; ++i) e.emplace_back(kFields[i], Value(fields[i]));
        e.emplace_back(kFields[4], Value(toInt64(fields[4])));
        for (size_t i = 5; i < 16; ++i) e.emplace_back(kFields[i], Value(toFloat(fields[i])));
        e.emplace_back(kMarketType, Value(marketType));
        kinds->addObject(Value(Dictionary::makeWithDistinctKeys(std::move(e))));
    }
    return true;
}

bool LiveTradeDataHelper::parseDataPackageWithBuff(const uint8_t* buff, int32_t buffSize) {
    if (!buff || buffSize <= 0) return false;
    const std::span<const uint8_t> body(buff, size_t(buffSize));
    if (body.size() < 4 || Utils::byteToInt(body, 0) < 1) return true;
    static const std::string kNumbers[11] = {"last",   "max",      "min",  "open",
                                             "close",  "buy",      "sell", "average",
                                             "volume", "turnover", "total"};
    size_t at = 4;
    kinds->items().reserve(kinds->count() + body.size() / 60);
    while (at < body.size()) {
        if (!Utils::fits(body, at, 6)) break;
        const size_t k = size_t(Utils::byteToShort(body, at + 4)) & 0xffff;
        if (!Utils::fits(body, at + 6 + k, 2)) break;
        const size_t n = size_t(Utils::byteToShort(body, at + 6 + k)) & 0xffff;
        const size_t timeAt = at + 8 + k + n;
        if (!Utils::fits(body, timeAt, 52)) break;  // a record cut short is not added
        std::vector<Dictionary::Entry> e;
        e.reserve(15);
        e.emplace_back(kMarketType, Value(Utils::byteToInt(body, at)));
        e.emplace_back(kFields[2], Value(utf8OrEmpty(body.subspan(at + 6, k))));
        e.emplace_back(kFields[3], Value(utf8OrEmpty(body.subspan(at + 8 + k, n))));
        e.emplace_back(kFields[4], Value(Utils::bytes2Long(body, timeAt)));
        for (size_t i = 0; i < 11; ++i)
            e.emplace_back(kNumbers[i], Value(Utils::byte2float(body, timeAt + 8 + 4 * i)));
        kinds->addObject(Value(Dictionary::makeWithDistinctKeys(std::move(e))));
        at = timeAt + 52;
    }
    return true;
}

platform::Dict LiveTradeDataHelper::fetchCurrentData(const std::string& code) const {
    for (const Value& v : *kinds) {
        const platform::Dict d = v.asDict();
        if (d && d->objectForKey("kind").string() == code) return d;
    }
    return nullptr;
}
