/*
 * Gives the second link its rules and decides what becomes of each packet. A packet passes
 * linkDidReceive() only with type 10005, a body that can be read and a kind and command that have
 * a name; the message is then posted under that name, and anything else is dropped silently.
 */
#include "core/net/TcpObject.h"

#include "core/net/LinkBodies.h"
#include "platform/foundation/NotificationCenter.h"

Link::Rules TcpObject::linkRules() {
    Link::Rules rules{"second link", "TCP_MESSAGE_HOST", "TCP_MESSAGE_PORT",
                      Utils::LinkRules::Second};
    rules.reconnect = true;
    rules.startedLog = "zanDengSuccess";
    return rules;
}

bool TcpObject::reconnecting() {
    // Looks into the slot instead of calling sharedInstance(), so that asking does not create the
    // link.
    auto& slot = instanceSlot();
    return slot && slot->link()->state() == Link::State::Reconnecting;
}

void TcpObject::initOtherTcp() {
    link()->open();
}

std::shared_ptr<DataPackage> TcpObject::getDataPackage() {
    const Utils::CutView cut = Utils::cutPacket(*link()->receiveBuffer(), Utils::LinkRules::Second);
    return cut.status == Utils::CutStatus::Package ? Utils::ownedPackage(cut.packet) : nullptr;
}

void TcpObject::linkDidReceive(Link&, const Utils::PacketView& package) {
    if (package.m_type != 10005 || package.body.empty()) return;
    platform::Dict message = LinkBodies::roomMessage(package.body);
    if (!message) return;
    const std::string name = LinkBodies::roomNotificationName(
        message->integerForKey("SendKind"), message->integerForKey("SendCommand"), true);
    // The name is empty for kind 1 command 10, for example.
    if (!name.empty())
        platform::NotificationCenter::defaultCenter().postNotificationName(name, message);
}
