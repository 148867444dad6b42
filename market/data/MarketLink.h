// MarketLink: where the market charts send their requests (K-line and time-sharing): the
// main link, CommonObject::send, unless a test installs its own writer of the framed packet
// (setWriter(nullptr) goes back to the main link). Main thread.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <vector>

namespace MarketLink {

using Writer = std::function<void(const std::vector<uint8_t>& packet)>;

void setWriter(Writer writer);
// Writes one complete link packet.
void postData(const std::vector<uint8_t>& packet);
// Sends `body` as a client data packet of this type and session id.
void send(int32_t type, std::span<const uint8_t> body, uint32_t session);
// Whether a packet written now goes out at once: the main link is connected (or a test's
// writer takes it). While it is not, the main link holds a packet until it is back or drops it.
[[nodiscard]] bool isUp();

}  // namespace MarketLink
