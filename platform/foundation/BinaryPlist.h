// Internal: reader of binary property lists ("bplist00"), used by PropertyList::parse.
// Written here rather than taken from libplist, whose reader aborts the process on some
// damaged files. Any thread.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/foundation/Result.h"
#include "platform/foundation/Value.h"

namespace platform {

[[nodiscard]] Result<Value> readBinaryPlist(const std::uint8_t* data, std::size_t size);

}  // namespace platform
