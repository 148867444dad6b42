// Fuzzes the text form of the quote-list body (10034 push and 10035 reply,
// "QUOTELISTSDATA") on an emptied list, then a look-up in what was read, as the quote
// pages do.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "market/data/LiveTradeDataHelper.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // An exact-size copy, so any read past the body is caught.
    const std::vector<uint8_t> body(data, data + size);
    auto helper = LiveTradeDataHelper::CreatLiveTradeDataHelper();
    helper->clearKinds();
    (void)helper->parsePackageWithData(body);
    (void)helper->fetchCurrentData("PMAU");
    helper->clearKinds();
    return 0;
}
