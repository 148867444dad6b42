// TcpObject: the second TCP link, receive-only, to the session service stored
// under "TCP_MESSAGE_HOST"/"TCP_MESSAGE_PORT". It handles packet type 10005 only
// and posts the same room notifications as the main link (with its own two rows:
// kind 1 command 9 posts "INITPLAYNOW", command 10 nothing). Nothing is written on
// it. It stays open in the background. Once opened by the start-up chain it stays
// wanted: a link the server or the network closes is opened again by itself, after
// Link::kFirstRetry, doubling up to Link::kMaxRetry. The Link keeps a packet's bytes
// across reads until it is whole. Process-wide singleton; main thread.
#pragma once

#include <memory>

#include "core/net/DataPackage.h"
#include "core/net/LinkObject.h"

class TcpObject : public LinkObject<TcpObject> {
  public:
    static Link::Rules linkRules();

    // Connects unless connected already.
    void initOtherTcp();
    // True while the link is lost and being opened again.
    static bool reconnecting();
    // The next packet of this link's buffer (command 254 only), or null.
    [[nodiscard]] std::shared_ptr<DataPackage> getDataPackage();

    void linkDidReceive(Link&, const Utils::PacketView& package) override;
};
