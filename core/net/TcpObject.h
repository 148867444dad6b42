// TcpObject: the second TCP link, receive-only, to the session service stored
// under "TCP_MESSAGE_HOST"/"TCP_MESSAGE_PORT". It handles packet type 10005 only
// and posts the same room notifications as the main link (with its own two rows:
// kind 1 command 9 posts "INITPLAYNOW", command 10 nothing). Nothing is written on
// it. It stays open in the background. Once opened by the start-up chain it stays
// wanted: a link the server or the network closes is opened again by itself, after
// CommonObject::kFirstRetry, doubling up to CommonObject::kMaxRetry.
// Process-wide singleton; main thread.
#pragma once

#include <chrono>
#include <memory>
#include <string>

#include "core/net/DataPackage.h"
#include "core/net/ReceiveBuffer.h"
#include "core/net/UtilsPacket.h"
#include "platform/foundation/Value.h"
#include "platform/net/TcpClient.h"

class TcpObject : public platform::TcpClientDelegate,
                  public std::enable_shared_from_this<TcpObject> {
  public:
    static std::shared_ptr<TcpObject> sharedInstance();
    // Tests: closes the link and forgets the instance (call before the run loop goes).
    static void resetForTesting();
    // True from a successfully started connect until the link is reported closed.
    static bool connected();

    // Connects unless connected already.
    void initOtherTcp();
    // True while the link is lost and being opened again.
    static bool reconnecting();
    // The next packet of this link's buffer (command 254 only), or null.
    [[nodiscard]] std::shared_ptr<DataPackage> getDataPackage();
    // Writes bytes on the link (nothing in the system does).
    void postData(const platform::Bytes& data);
    // The outer length of a command-254 packet at the start of a read, kept in
    // bodyCurrentLength; the length kept before when the read starts otherwise
    // (nothing in the system calls it).
    int32_t returnBodyToData(std::span<const uint8_t> data);
    platform::Bytes bodyLengthData;
    int32_t bodyCurrentLength = 0;

    void onSocketDidConnect(platform::TcpClient&, const std::string& host, uint16_t port) override;
    void onSocketDidRead(platform::TcpClient&, std::span<const uint8_t> bytes) override;
    void onSocketDidWrite(platform::TcpClient&, long tag) override;
    void onSocketDidDisconnect(platform::TcpClient&) override;

  private:
    void startConnect();
    void scheduleReconnect();

    // The next packet as a view into the buffer; sets overflow_.
    Utils::CutView nextPacket();

    std::shared_ptr<platform::TcpClient> socket;
    std::unique_ptr<ReceiveBuffer> _cacheBuff;
    bool connected_ = false;
    bool overflow_ = false;
    bool wanted_ = false;
    bool reconnecting_ = false;
    std::chrono::milliseconds retryDelay_{0};
    platform::ScheduledCall reconnect_;
    platform::ScheduledCall connectTimeout_;
};
