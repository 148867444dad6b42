// The stand-in's live-audio server: the framework's listener sends each client the
// challenge and checks its frame A (HMAC, password proof, session type); this server
// turns away clients whose media type is not audio, reads the room id and streams every
// room from the fixed source (AudioSource.h) on type 8 sessions: 20 ms per packet,
// payload type 6, sequence +1, time stamp +320. Pacing runs on a thread of its own on
// the real clock (tests may put the framework on a virtual one).
// Test hooks: pause, burst, clock drift, malformed frames, a silent or refusing server,
// dropping every link, and a record of what clients send. Any thread.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

namespace service {

struct AudioClientPacket {
    uint32_t roomId;
    uint32_t mmId;
    uint8_t payloadType;
    uint16_t sequence;
    uint32_t timeStamp;
    std::vector<uint8_t> payload;
};

class AudioServer {
  public:
    AudioServer();
    ~AudioServer();
    AudioServer(const AudioServer&) = delete;
    AudioServer& operator=(const AudioServer&) = delete;

    // Listens on host:port (0: a free port). False when it cannot.
    [[nodiscard]] bool start(const char* host, uint16_t port);
    void stop();
    [[nodiscard]] uint16_t port() const;

    // Hooks.
    void setPaused(bool paused);                // no packets while paused
    void burst(uint32_t packets);               // the next packets at once, to every link
    void setInitialBurst(uint32_t packets);     // sent at once to each new link
    void setDriftPercent(double percent);       // +1: 1 % faster than 20 ms per packet
    void sendMalformed(uint32_t packets);       // payloads no G.722.1 decoder takes
    void sendPayloadType(uint8_t type, uint32_t packets);  // packets of another type
    void setSilent(bool silent);                // accept links, send nothing
    void setRefusing(bool refusing);            // turn every client away after frame A
    void dropAll();                             // close every link

    // Records.
    [[nodiscard]] uint32_t acceptedSessions() const;  // links that reached OK
    [[nodiscard]] uint32_t openSessions() const;
    [[nodiscard]] uint64_t packetsSent() const;
    [[nodiscard]] std::vector<AudioClientPacket> received() const;
    // Ids of the rooms that clients have joined.
    [[nodiscard]] std::vector<uint32_t> roomsStreamed() const;

    struct Impl;

  private:
    std::unique_ptr<Impl> impl_;
};

}  // namespace service
