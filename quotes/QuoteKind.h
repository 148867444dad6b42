// QuoteKind: the quote kinds tree of request 150624 (entries {"code", "name", "parentCode",
// "Coding"}, top-level kinds with "parentCode" -1), kept as the kinds cache (SaveRoom
// "StoreKinds.plist"), and the quote record helpers every quote screen shares: the colour
// and sign of a record against its reference close, its change text, and which form a quote
// list body is in. Stateless; main thread.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "platform/foundation/Value.h"
#include "platform/render/Color.h"

class QuoteKind {
  public:
    static constexpr const char* kKindsKey = "KindsKey";
    static constexpr const char* kZixuanKey = "ZixaunKey";

    // The kinds cache, or null when none is stored.
    static platform::List cache();
    // The top-level kinds of a kinds list, in its order (empty for null).
    static std::vector<platform::Dict> topLevel(const platform::List& kinds);
    // The kinds whose "parentCode" equals the code, in list order.
    static std::vector<platform::Dict> children(const platform::List& kinds, int64_t code);
    // A kind's "code" (or "parentCode") compared as an integer.
    static int64_t code(const platform::Dict& kind);
    static int64_t parentCode(const platform::Dict& kind);
    // The chosen entries {"code" as stored, "name"} of a stored code list: one per stored
    // code that some top-level kind's "code" equals as an integer.
    static platform::List chosenTopLevel(const platform::List& kinds,
                                         const platform::List& storedCodes);
};

// The look of one quote record.
struct QuoteStyle {
    platform::Color color;
    std::string sign;  // "+" for a rise, else empty
    // Red RGB (184, 25, 37) and "+" when last > close, green RGB (50, 127, 20) below, the
    // platform's light grey when equal.
    static QuoteStyle of(double last, double close);
    static QuoteStyle ofRecord(const platform::Dict& record);
    // "%.2f" of a number.
    static std::string price(double v);
    // "<sign>%.2f%%" of (last - close) / close * 100, or "--" when close is 0.
    static std::string change(const platform::Dict& record);
};

// Which form a quote list body is in: the text form is a 32-bit big-endian byte count and
// exactly that many bytes; any other body is read as the binary form.
bool isTextQuoteList(std::span<const uint8_t> body);
