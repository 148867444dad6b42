// The analysts of a room (request 32218), for the red-packet form and the gift page: the
// loading indicator shows while the request runs; `onList` gets the list of a successful
// reply and is not called otherwise.
#pragma once

#include <functional>
#include <string>

#include "platform/foundation/Value.h"

void requestRoomAnalysts(const platform::Value& analystId, const std::string& roomId,
                         std::function<void(const platform::List&)> onList);
