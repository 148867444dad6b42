// Internal: the Asio io_context under a RunLoop, for the net layer's sockets.
// Handlers put on it run on the loop's thread like every other event.
#pragma once

#include <asio/io_context.hpp>

#include "platform/foundation/RunLoop.h"

namespace platform {

asio::io_context& ioContext(RunLoop& loop);

}  // namespace platform
