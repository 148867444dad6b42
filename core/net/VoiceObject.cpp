/*
 * Sets up the audio link from two stored address keys and passes the body of type 10002 packets on
 * as a notification.
 */
#include "core/net/VoiceObject.h"

#include "core/util/Notifications.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/NotificationCenter.h"

Link::Rules VoiceObject::linkRules() {
    Link::Rules rules{"audio link", "TCP_AUDIO_HOST", "TCP_AUDIO_PORT", Utils::LinkRules::Second};
    // An overlong announced length drops the bytes read and keeps the connection.
    rules.closeOnOverflow = false;
    return rules;
}

void VoiceObject::initOtherTcp() {
    link()->open();
}

void VoiceObject::linkDidReceive(Link&, const Utils::PacketView& package) {
    switch (package.m_type) {
        case 10002:
            // The body is a view that ends with the buffer's next append, so observers get a copy.
            platform::NotificationCenter::defaultCenter().postNotificationName(
                Notifications::KlineDraw,
                platform::Value(platform::Bytes(package.body.begin(), package.body.end())));
            break;
        case 10005:
        case 10024:
        case 10013:
            platform::logf("audio link: packet %d", package.m_type);
            break;
        default:
            break;
    }
}
