#include "liveaudio/client/AudioLiveManager.h"

#include <atomic>

#include "BuildSettings.h"
#include "liveaudio/client/MyPlayer.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/UserDefaults.h"

namespace {

constexpr uint8_t kCodecType = 6;  // G.722.1 at 32 kbit/s
constexpr uint32_t kPlayRate = 32000;
constexpr const char* kOpenFailed =
    "============================++++++++++++++++++++CreateAudioLink fail";
std::atomic<bool> gPushPlayout{false};

}  // namespace

void CLiveClientObserver::OnAudio(ILiveClient*, const void* pcm, uint32_t bytes, uint32_t) {
    if (m_player != nullptr) m_player->PushData(pcm, bytes);
}

void CLiveClientObserver::OnAudioReady(ILiveClient*) {
    if (m_player != nullptr) m_player->Feed();
}

uint32_t CLiveClientObserver::ReadPcm(void* pcm, uint32_t capacity) {
    return m_client != nullptr ? m_client->ReadPlayout(pcm, capacity) : 0;
}

AudioLiveLink::~AudioLiveLink() {
    // An owner that forgot to stop would leave the pump playing into a dead player.
    (void)stop();
}

bool AudioLiveLink::open(int64_t roomId, int32_t userId, IProClock* clock) {
    if (_isPlaying) return false;
    _liveCallback = new CLiveClientObserver;
    auto* player = new CMyPlayer;
    _liveCallback->SetPlayer(player);
    _liveClient = CreateLiveClient(FL_LIVEAUDIO_PASSWORD, _liveCallback, uint32_t(userId), clock);
    if (_liveClient == nullptr) {
        delete player;
        delete _liveCallback;
        _liveCallback = nullptr;
        return false;
    }
    (void)_liveClient->SetDecoder(kCodecType, kPlayRate);
    // The device pulls the audio as it plays: only its thread wakes for the playout.
    if (!gPushPlayout.load()) {
        _liveCallback->SetClient(_liveClient);
        _liveClient->SetPlayoutPull(true);
        player->SetSource(_liveCallback);
    }
    // The player starts before the link opens: the first audio can come as soon as the
    // link is open (a player that has not started takes nothing).
    (void)player->Start(kPlayRate);
    auto& defaults = platform::UserDefaults::standardUserDefaults();
    const std::string host = defaults.stringForKey("TCP_AUDIO_HOST");
    const auto port = uint16_t(defaults.integerForKey("TCP_AUDIO_PORT") & 0xFFFF);
    // A host name that does not resolve ends the link on the main thread, as a failed open.
    std::weak_ptr<AudioLiveLink> weak = weak_from_this();
    const uint64_t opening = ++_opens;
    // The resolver's thread reports through the loop's handle: it may outlive the loop.
    std::shared_ptr<platform::LoopHandle> loop = platform::RunLoop::main().handle();
    _liveCallback->onHostNotFound = [weak, opening, loop] {
        loop->post([weak, opening] {
            auto self = weak.lock();
            if (!self || !self->_isPlaying || self->_opens != opening) return;
            platform::log(kOpenFailed);
            (void)self->stop();
        });
    };
    // The session info's room id is 32 bits wide.
    if (!_liveClient->Open(host.c_str(), port, uint32_t(uint64_t(roomId) & 0xFFFFFFFFu), nullptr, 0,
                           nullptr)) {
        platform::log(kOpenFailed);
        player->Stop();
        DeleteLiveClient(_liveClient);
        delete player;
        delete _liveCallback;
        _liveClient = nullptr;
        _liveCallback = nullptr;
        return false;
    }
    _isPlaying = true;
    return true;
}

bool AudioLiveLink::stop() {
    if (!_isPlaying) return false;
    CMyPlayer* player = _liveCallback->GetPlayer();
    if (player != nullptr) {
        // A pump waiting inside PushData returns at once; then the pump is joined.
        player->Stop();
        DeleteLiveClient(_liveClient);
        delete player;
    } else {
        DeleteLiveClient(_liveClient);
    }
    delete _liveCallback;
    _liveClient = nullptr;
    _liveCallback = nullptr;
    _isPlaying = false;
    return true;
}

void AudioLiveLink::SetPushPlayoutForTest(bool push) {
    gPushPlayout = push;
}

void AudioLiveManager::initAudioLive() {
    InitLiveClientLibrary();
}

std::shared_ptr<AudioLiveLink> AudioLiveManager::openAudioLiveForPlay(int64_t roomId,
                                                                      int32_t userId,
                                                                      IProClock* clock) {
    auto link = std::make_shared<AudioLiveLink>();
    if (!link->open(roomId, userId, clock)) return nullptr;
    return link;
}

bool AudioLiveManager::deleteAudioLive(const std::shared_ptr<AudioLiveLink>& link) {
    if (link) (void)link->stop();
    return true;
}
