// One packet of the two TCP links as the packet codec decoded it. Made by the
// codec (core/net/UtilsPacket.h) on the main thread and handed to the link's
// dispatcher; held by std::shared_ptr.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

struct DataPackage {
    // The body bytes; empty when the body length is 0 or the packet has none.
    std::vector<uint8_t> m_body;
    // Inner length - 8.
    int32_t m_BodyLength = 0;
    int32_t m_PackageCount = 0;
    int32_t m_PackageOrder = 0;
    // Stored, never interpreted.
    int32_t m_SessionId = 0;
    int32_t m_type = 0;
    // The command byte; -1 when the parser does not set it.
    int32_t m_command = -1;

    [[nodiscard]] std::span<const uint8_t> body() const { return m_body; }
};
