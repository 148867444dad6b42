/*
 * Turns kind and quote dictionaries into the lists, colours and texts that the quote screens show.
 * Null input gives a neutral result, such as 0, an empty list or "--". A single comparison of last
 * with close decides both colour and sign, and the change text builds on it.
 */
#include "quotes/QuoteKind.h"

#include "core/store/SaveRoom.h"
#include "core/ui/CodeChooser.h"
#include "market/data/DecimalText.h"

using platform::Dict;
using platform::List;

List QuoteKind::cache() {
    return SaveRoom::getKindNames();
}

int64_t QuoteKind::code(const Dict& kind) {
    return kind ? kind->objectForKey("code").integerValue() : 0;
}

int64_t QuoteKind::parentCode(const Dict& kind) {
    return kind ? kind->objectForKey("parentCode").integerValue() : 0;
}

std::vector<Dict> QuoteKind::topLevel(const List& kinds) {
    return CodeChooser::topLevelKinds(kinds);
}

std::vector<Dict> QuoteKind::children(const List& kinds, int64_t c) {
    std::vector<Dict> out;
    if (!kinds) return out;
    for (std::size_t i = 0; i < kinds->count(); ++i) {
        Dict k = kinds->objectAtIndex(i).asDict();
        // parentCode gives 0 for a null dictionary, so without the test on k an entry that is no
        // dictionary would count as a child of code 0.
        if (k && parentCode(k) == c) out.push_back(k);
    }
    return out;
}

List QuoteKind::chosenTopLevel(const List& kinds, const List& stored) {
    List out = platform::Array::make();
    if (!stored) return out;
    const std::vector<Dict> tops = topLevel(kinds);
    // Goes through the stored codes first, so the result keeps their order, not that of the kinds.
    for (std::size_t i = 0; i < stored->count(); ++i) {
        const platform::Value& c = stored->objectAtIndex(i);
        for (const Dict& k : tops)
            if (code(k) == c.integerValue())
                out->addObject(Dict(platform::Dictionary::make(
                    {{"code", c.string()}, {"name", k->objectForKey("name").string()}})));
    }
    return out;
}

QuoteStyle QuoteStyle::of(double last, double close) {
    if (last > close) return {platform::Color::rgb(184, 25, 37), "+"};
    if (last < close) return {platform::Color::rgb(50, 127, 20), ""};
    return {platform::Color::lightGray(), ""};
}

QuoteStyle QuoteStyle::ofRecord(const Dict& r) {
    if (!r) return of(0, 0);
    return of(r->objectForKey("last").doubleValue(), r->objectForKey("close").doubleValue());
}

std::string QuoteStyle::price(double v) {
    return DecimalText::fixed2(v);
}

std::string QuoteStyle::change(const Dict& r) {
    if (!r) return "--";
    const double last = r->objectForKey("last").doubleValue();
    const double close = r->objectForKey("close").doubleValue();
    if (close == 0) return "--";
    // Only a rise needs a sign added: 51 against 50 gives "+2.00%", while 49 gives "-2.00%" from
    // the number itself.
    return of(last, close).sign + DecimalText::format("%.2f%%", (last - close) / close * 100);
}

bool isTextQuoteList(std::span<const uint8_t> body) {
    if (body.size() < 4) return false;
    const uint64_t n =
        (uint64_t(body[0]) << 24) | (uint64_t(body[1]) << 16) | (uint64_t(body[2]) << 8) | body[3];
    // The size check above keeps this subtraction from wrapping. A count of 10 matches a body of
    // 14 bytes.
    return n == body.size() - 4;
}
