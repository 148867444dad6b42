// Internal: the Asio io_context under a RunLoop, for the net layer's sockets.
// Handlers put on it run on the loop's thread like every other event.
#pragma once

#include <asio/io_context.hpp>
#include <memory>

#include "platform/foundation/RunLoop.h"

namespace platform {

asio::io_context& ioContext(RunLoop& loop);
// The same, kept alive by its holders after the loop has ended (nothing runs it then).
std::shared_ptr<asio::io_context> sharedIoContext(RunLoop& loop);

}  // namespace platform
