/*
 * Reads a notification's payload as bytes, a dictionary, a picture or a flag.
 */
#include "core/util/Notifications.h"

#include "platform/render/Image.h"

namespace Notifications {

// Returns a reference, not a copy, so keep the notification alive while using it.
const platform::Bytes& packetBody(const platform::Notification& n) {
    return n.object.data();
}

platform::Dict dictionary(const platform::Notification& n) {
    return n.object.asDict();
}

std::shared_ptr<const platform::Image> picture(const platform::Notification& n) {
    return n.object.object<platform::Image>();
}

bool hidesTabBar(const platform::Notification& n) {
    return n.object.boolValue();
}

}  // namespace Notifications
