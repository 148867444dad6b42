// MarketLink: where the market charts write their packets (K-line and time-sharing
// requests): the main link, CommonObject::postData, unless a test installs its own writer
// (setWriter(nullptr) goes back to the main link). Main thread.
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
