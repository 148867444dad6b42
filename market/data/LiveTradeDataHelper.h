// LiveTradeDataHelper: the codec of the quote packets of the main link, one per process. It
// builds the push switch (10034) and the quote request (10035), and reads the quote-list body
// the server sends for both, in text form or binary form, into quote records (QuoteRecord: a
// dictionary keyed "kind", "kindname", "markettype", "time", "last", "max", "min", "open",
// "close", "buy", "sell", "average", "volume", "turnover", "total"). Shared without locks by the
// quotes tab, the quote detail page and the live room; each empties `kinds` before reading a
// body ("QUOTELISTSDATA"). Main thread.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/foundation/Value.h"

class LiveTradeDataHelper {
  public:
    static std::shared_ptr<LiveTradeDataHelper> CreatLiveTradeDataHelper();

    void clearKinds() { kinds = platform::Array::make(); }
    void setFocus(bool push) { isPush = push; }
    // Packet 10034 (session 0) from isPush and kinds. Every 10034 and 10035 is built here, so
    // the time-sharing feed learns of each quote subscription from it (TimeSharingFeed).
    [[nodiscard]] std::vector<uint8_t> requestPackage() const;
    void setRequestString(std::optional<std::string> s) { requestString_ = std::move(s); }
    const std::optional<std::string>& requestString() const { return requestString_; }
    // Packet 10035 (session 0): the type and requestString.
    [[nodiscard]] std::vector<uint8_t> requestPackageWithType(int32_t type) const;
    // Text form; false for an empty body.
    bool parsePackageWithData(std::span<const uint8_t> body);
    // Binary form.
    bool parseDataPackageWithData(std::span<const uint8_t> body) {
        return parseDataPackageWithBuff(body.data(), static_cast<int32_t>(body.size()));
    }
    bool parseDataPackageWithBuff(const uint8_t* buff, int32_t buffSize);
    // The whole list, whatever the argument.
    platform::List kindsWithMarketType(int32_t) const { return kinds; }
    // The first record whose "kind" is the code, or null.
    platform::Dict fetchCurrentData(const std::string& code) const;

    bool isPush = false;
    platform::List kinds = platform::Array::make();

  private:
    std::optional<std::string> requestString_;
};
