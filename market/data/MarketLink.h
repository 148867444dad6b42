// MarketLink: where the market charts write their packets (K-line and time-sharing requests,
// quote requests): the main link's postData. The app installs the main link's writer at
// start; tests install their own. Without a writer a packet is dropped with a log line.
// Main thread.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

namespace MarketLink {

using Writer = std::function<void(const std::vector<uint8_t>& packet)>;

void setWriter(Writer writer);
// Writes one complete link packet (built with Utils::packageWithBody).
void postData(const std::vector<uint8_t>& packet);

}  // namespace MarketLink
