// VoiceObject: a receive link to the live-audio host ("TCP_AUDIO_HOST"/
// "TCP_AUDIO_PORT") in the manner of the second link, kept from an earlier
// design: no screen creates or calls it. Its Link keeps a packet's bytes across
// reads until it is whole (command 254 only; a packet announced too long is
// dropped with what was read) and it acts only on type 10002, posting
// "KlineDraw" with the body; 10005, 10024 and 10013 are logged (type only). It
// does not reconnect. Process-wide singleton; main thread.
#pragma once

#include <string>

#include "core/net/LinkObject.h"

class VoiceObject : public LinkObject<VoiceObject> {
  public:
    static Link::Rules linkRules();

    // Connects unless connected already.
    void initOtherTcp();

    // Do nothing.
    void playStart() {}
    void playResule() {}
    void playstop1() {}

    std::string roomId;

    void linkDidReceive(Link&, const Utils::PacketView& package) override;
};
