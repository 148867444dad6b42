// VoiceObject: a receive link to the live-audio host ("TCP_AUDIO_HOST"/
// "TCP_AUDIO_PORT") in the manner of the second link, kept from an earlier
// design: no screen creates or calls it. It cuts packets by their outer length
// (returnBodyToData), keeping a packet's bytes across reads until it is whole, and
// acts only on type 10002, posting "KlineDraw" with the body; 10005, 10024 and
// 10013 are logged (type only). Process-wide singleton; main thread.
#pragma once

#include <memory>
#include <span>
#include <string>

#include "platform/foundation/Value.h"
#include "platform/net/TcpClient.h"

class VoiceObject : public platform::TcpClientDelegate,
                    public std::enable_shared_from_this<VoiceObject> {
  public:
    static std::shared_ptr<VoiceObject> sharedInstance();
    // Tests: closes the link and forgets the instance (call before the run loop goes).
    static void resetForTesting();
    // True from a successfully started connect until the link is reported closed.
    static bool connected();

    // Connects unless connected already.
    void initOtherTcp();
    void postData(const platform::Bytes& data);
    // The outer length of a command-254 packet at the start of a read, kept in
    // bodyCurrentLength; the length kept before when the read starts otherwise.
    int32_t returnBodyToData(std::span<const uint8_t> data);

    // Do nothing.
    void playStart() {}
    void playResule() {}
    void playstop1() {}

    std::string roomId;
    // The bytes of a packet that came over several reads, until it is whole.
    platform::Bytes bodyLengthData;
    int32_t bodyCurrentLength = 0;

    void onSocketDidConnect(platform::TcpClient&, const std::string& host, uint16_t port) override;
    void onSocketDidRead(platform::TcpClient&, std::span<const uint8_t> bytes) override;
    void onSocketDidWrite(platform::TcpClient&, long tag) override;
    void onSocketDidDisconnect(platform::TcpClient&) override;

  private:
    void handle(std::span<const uint8_t> packet);

    std::shared_ptr<platform::TcpClient> socket;
    bool connected_ = false;
};
