// The only door from the rest of the app into live audio. AudioLiveManager has class
// operations only: initAudioLive at launch; openAudioLiveForPlay when the live room
// starts a room's audio broadcast (a playing link, or null); deleteAudioLive when it
// stops it. AudioLiveLink is one playing link: a live client, its observer and a PCM
// player. CLiveClientObserver is the player's source: the player pulls the client's PCM
// as the device plays (on the device's thread), and the client's pump feeds the player
// again when audio comes back after the player found none. Main thread, except
// CLiveClientObserver's calls (the client's pump thread, the device's thread).
//
//   auto link = AudioLiveManager::openAudioLiveForPlay(roomId, 0);  // null: not playing
//   ...
//   AudioLiveManager::deleteAudioLive(link);  // stops it; then drop the pointer
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "liveaudio/client/LiveClient.h"
#include "liveaudio/client/MyPlayer.h"

class CLiveClientObserver : public ILiveClientObserver, public IMyPlayerSource {
  public:
    CLiveClientObserver() = default;
    virtual ~CLiveClientObserver() = default;

    // The observer lives exactly as long as its link keeps it.
    int32_t AddRef() override { return 1; }
    int32_t Release() override { return 1; }
    void OnOk(ILiveClient*) override {}
    void OnAudio(ILiveClient* client, const void* pcm, uint32_t bytes,
                 uint32_t sampleRate) override;
    // A host name that did not resolve calls onHostNotFound (on the pump thread).
    void OnClose(ILiveClient*, int32_t errorCode) override {
        if (errorCode == kLiveErrorHostNotFound && onHostNotFound) onHostNotFound();
    }
    void OnExit(ILiveClient*) override {}
    // Audio is back after the player found none: it fills its free buffers.
    void OnAudioReady(ILiveClient*) override;

    // IMyPlayerSource: the client's next playout read.
    uint32_t ReadPcm(void* pcm, uint32_t capacity) override;

    void SetPlayer(CMyPlayer* player) { m_player = player; }
    CMyPlayer* GetPlayer() const { return m_player; }
    // The client the player pulls from (set before the player starts; not owned).
    void SetClient(ILiveClient* client) { m_client = client; }

    std::function<void()> onHostNotFound;

  private:
    CMyPlayer* m_player = nullptr;    // not owned
    ILiveClient* m_client = nullptr;  // not owned
};

class AudioLiveLink : public std::enable_shared_from_this<AudioLiveLink> {
  public:
    AudioLiveLink() = default;  // init: not playing
    ~AudioLiveLink();           // a playing link is stopped first
    AudioLiveLink(const AudioLiveLink&) = delete;
    AudioLiveLink& operator=(const AudioLiveLink&) = delete;

    // Joins the room's audio broadcast and plays it. False when playing already or when
    // the link cannot open (no audio address stored yet, no session, ...). A host name is
    // resolved off the main thread: when it does not resolve, the link logs its failure
    // and stops itself on the main run loop, as a failed open does. The link's client
    // runs on the clock (null: the real clock; tests pass a virtual one that outlives it).
    bool open(int64_t roomId, int32_t userId, IProClock* clock = nullptr);
    // False when not playing; else tears everything down.
    bool stop();
    bool isPlaying() const { return _isPlaying; }
    // Tests: the live client while playing (null when stopped).
    ILiveClient* GetClientForTest() const { return _liveClient; }
    // Tests: the player while playing (null when stopped).
    CMyPlayer* GetPlayerForTest() const {
        return _liveCallback != nullptr ? _liveCallback->GetPlayer() : nullptr;
    }
    // Benchmarks: links opened from now on have their pump push the PCM into the player
    // (true) rather than the player pull it (false, the default), to compare the two.
    static void SetPushPlayoutForTest(bool push);

  private:
    bool _isPlaying = false;
    ILiveClient* _liveClient = nullptr;
    CLiveClientObserver* _liveCallback = nullptr;
    uint64_t _opens = 0;  // tells a late report of an earlier opening from the current one
};

class AudioLiveManager {
  public:
    AudioLiveManager() = delete;

    // Once per process at launch (later calls do nothing).
    static void initAudioLive();
    // A playing link for the room, or null. clock: as AudioLiveLink::open.
    static std::shared_ptr<AudioLiveLink> openAudioLiveForPlay(int64_t roomId, int32_t userId,
                                                               IProClock* clock = nullptr);
    // Stops a non-null link; always true.
    static bool deleteAudioLive(const std::shared_ptr<AudioLiveLink>& link);
};
