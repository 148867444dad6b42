/*
 * Keeps one client's link to the server open and carries received audio to an observer. Packets
 * arrive in OnRecvSession, are decoded, resampled and put in the renderer buffer; from there the
 * pump thread pushes PCM to the observer, or the observer's side pulls it with ReadPlayout. Link
 * events are queued as commands and delivered by the same pump, outside the lock. A periodic timer
 * makes the reconnects and resolves host names. m_mutex guards the state all these threads share.
 * The order is Init, SetDecoder while closed, Open, Close, and Fini last.
 */
#include <arpa/inet.h>
#include <strings.h>

#include <cstdlib>
#include <cstring>
#include <ctime>

#include "liveaudio/client/CLiveClient.h"
#include "liveaudio/rtp/RtpFramework.h"
#include "liveaudio/transport/ProClock.h"
#include "liveaudio/transport/ProThreadBase.h"
#include "liveaudio/transport/ProTime.h"

namespace {

constexpr uint64_t kReconnectSpanMs = 1000;
// Checked at each reconnect tick, so a retry comes at the first tick at least this long after the
// previous attempt began.
constexpr int64_t kRetryAfterMs = 5000;
constexpr uint32_t kConnectTimeoutSeconds = 30;
// A packet on the link: its payload, the RTP header (12) and the link's frame header (8).
constexpr uint32_t kPacketOverheadBytes = 20;
constexpr long kEventOk = 1;
constexpr long kEventClose = 2;

bool gLibraryInitialised = false;

// Dotted quads and "localhost" resolve without the resolver; anything else may block.
bool ResolvesAtOnce(const char* host) {
    in_addr addr{};
    return inet_pton(AF_INET, host, &addr) == 1 || strcasecmp(host, "localhost") == 0;
}

void CopyText(char* out, size_t size, const std::string& text) {
    // strncpy leaves no terminator when the text fills the space, so the last byte is set by hand
    // and longer text is cut. size must be at least 1, or size - 1 wraps round.
    std::strncpy(out, text.c_str(), size - 1);
    out[size - 1] = '\0';
}

}  // namespace

void InitLiveClientLibrary() {
    if (gLibraryInitialised) return;
    gLibraryInitialised = true;
    InitRtpFramework();
    InitRtpLibrary();
    // Seeds the generator that the CLiveClient constructor draws m_ssrc from, so this has to run
    // before the first client is made.
    std::srand(unsigned(std::time(nullptr)));
}

// Returns a client whose pump is already running, or null when Init refuses, for instance for a
// null observer. The caller ends it with DeleteLiveClient.
ILiveClient* CreateLiveClient(const char* tag, ILiveClientObserver* observer, uint32_t userId,
                              IProClock* clock) {
    InitLiveClientLibrary();
    auto* client = new CLiveClient(tag, userId, clock);
    if (!client->Init(observer)) {
        client->Release();
        return nullptr;
    }
    return client;
}

void DeleteLiveClient(ILiveClient* client) {
    if (client == nullptr) return;
    auto* live = static_cast<CLiveClient*>(client);
    // Fini comes before the reference is dropped because the pump and the reactor still use the
    // client until then.
    live->Fini();
    live->Release();
}

CLiveClient::CLiveClient(const char* tag, uint32_t userId, IProClock* clock)
    : m_tag(tag != nullptr ? tag : ""),
      m_userId(userId),
      m_clock(clock != nullptr ? clock : ProRealClock()) {
    m_shaper.SetClock(m_clock);
    // Stretches rand()'s 31-bit range over 32 bits: the quotient stays below 1, so the product
    // fits a uint32_t.
    m_ssrc = uint32_t(double(std::rand()) / 2147483648.0 * 4294967296.0);
}

CLiveClient::~CLiveClient() {
    // Only reached with everything detached (Fini) or never attached (Init failed).
    ReleaseAudioDecoder(m_decoder);
    ReleaseAudioResample(m_playResample);
    delete m_renderer;
    for (CAudioRendererBuffer* r : m_retiredRenderers) delete r;
    ReleaseAudioEncoder(m_encoder);
    ReleaseAudioResample(m_captureResample);
    ReleaseAudioResample(m_mixResample);
    delete m_captureRing;
    delete m_mixRing;
}

// Builds the reactor and the command task in locals and stores them only when both exist, so a
// failed Init leaves the client untouched. A second Init is refused.
bool CLiveClient::Init(ILiveClientObserver* observer) {
    if (observer == nullptr) return false;
    CProThreadMutexGuard guard(m_mutex);
    if (m_observer != nullptr || m_reactor != nullptr || m_task != nullptr) return false;
    IProReactor* reactor = ProCreateReactor(2, 2, m_clock);
    if (reactor == nullptr) return false;
    auto* task = new CProFunctorCommandTask;
    if (!task->Start(true, 1)) {
        task->Stop();
        delete task;
        ProDeleteReactor(reactor);
        return false;
    }
    // The client holds its own reference to the observer until Fini.
    observer->AddRef();
    m_observer = observer;
    m_reactor = reactor;
    m_task = task;
    Command* pump = Command::CreateInstance(*this, &CLiveClient::PumpLoop);
    // The pump may start at once, but it first waits for m_mutex, held here, and so finds the
    // client fully set up.
    if (!m_task->Put(pump)) pump->Destroy();
    return true;
}

// Moves everything the client owns into locals under the lock, which makes the client
// uninitialised for every other thread, then frees it without the lock. A second call finds
// nothing to do. The frees follow a fixed order: the pump first, then the buffers it may be
// handing out, then the session, then the reactor the session was created on.
void CLiveClient::Fini() {
    CAudioDecoder* decoder = nullptr;
    CAudioResample* playResample = nullptr;
    CAudioRendererBuffer* renderer = nullptr;
    std::list<CAudioRendererBuffer*> retired;
    CAudioEncoder* encoder = nullptr;
    CAudioResample* captureResample = nullptr;
    CAudioResample* mixResample = nullptr;
    CSmartBuffer* captureRing = nullptr;
    CSmartBuffer* mixRing = nullptr;
    std::list<IProFunctorCommand*> commands;
    CRtpSessionWrapper* session = nullptr;
    CProFunctorCommandTask* task = nullptr;
    IProReactor* reactor = nullptr;
    ILiveClientObserver* observer = nullptr;
    {
        CProThreadMutexGuard guard(m_mutex);
        if (!IsInitialised()) return;
        if (m_reconnectTimerId != 0) m_reactor->CancelTimer(m_reconnectTimerId);
        if (m_mmTimerId != 0) m_reactor->CancelMmTimer(m_mmTimerId);
        m_reconnectTimerId = 0;
        m_mmTimerId = 0;
        // Makes an OnTimer call that is still waiting for the resolver drop its answer.
        ++m_openGeneration;
        std::swap(decoder, m_decoder);
        std::swap(playResample, m_playResample);
        std::swap(renderer, m_renderer);
        retired.swap(m_retiredRenderers);
        std::swap(encoder, m_encoder);
        std::swap(captureResample, m_captureResample);
        std::swap(mixResample, m_mixResample);
        std::swap(captureRing, m_captureRing);
        std::swap(mixRing, m_mixRing);
        commands.swap(m_commands);
        std::swap(session, m_session);
        std::swap(task, m_task);
        std::swap(reactor, m_reactor);
        std::swap(observer, m_observer);
    }
    m_pumpWake.Signal();  // the pump sees the client finished and leaves its loop
    // The pump takes m_mutex every round, so it is stopped with the lock released. The renderers
    // are deleted only afterwards, since the pump may be inside OnAudio with a pointer to their
    // output.
    task->Stop();
    delete task;
    ReleaseAudioDecoder(decoder);
    ReleaseAudioResample(playResample);
    delete renderer;
    for (CAudioRendererBuffer* r : retired) delete r;
    ReleaseAudioEncoder(encoder);
    ReleaseAudioResample(captureResample);
    ReleaseAudioResample(mixResample);
    delete captureRing;
    delete mixRing;
    // Events still queued are dropped without being delivered.
    for (IProFunctorCommand* c : commands) c->Destroy();
    DeleteRtpSessionWrapper(session);
    ProDeleteReactor(reactor);
    observer->Release();
}

void CLiveClient::BuildInfo(RtpSessionInfo& info) const {
    std::memset(&info, 0, sizeof info);
    info.roomId = m_roomId;
    info.ownMmId = m_userId;
    info.peerMmId = 0;
    info.inputEnabled = true;
    info.peerMmIdFilter = 0;
    // A client with user id 0 opens its session with output disabled.
    info.outputEnabled = m_userId != 0;
    info.ownMmIdFilter = 0;
    info.mmType = 3;
    std::string time;
    ProGetLocalTimeString(time);
    CopyText(info.timeText, sizeof info.timeText, time);
}

// Starts a connection from the stored address, port and password parts, for the first attempt and
// every reconnect alike. The caller holds m_mutex and stores the result, which is null on failure.
CRtpSessionWrapper* CLiveClient::CreateWrapperLocked() {
    RtpSessionInfo info;
    BuildInfo(info);
    RtpSessionCreateArgs args;
    std::memset(&args, 0, sizeof args);
    args.observer = this;
    args.reactor = m_reactor;
    CopyText(args.tcpclientEx.remoteIp, sizeof args.tcpclientEx.remoteIp, m_serverIp);
    args.tcpclientEx.remotePort = m_port;
    CopyText(args.tcpclientEx.localIp, sizeof args.tcpclientEx.localIp, m_localIp);
    CopyText(args.tcpclientEx.password, sizeof args.tcpclientEx.password, m_tag + m_suffix);
    args.tcpclientEx.timeoutInSeconds = kConnectTimeoutSeconds;
    args.tcpclientEx.bucket = nullptr;
    // Only the value 1 chooses TLS; any other m_ssl gives plain TCP.
    CRtpSessionWrapper* wrapper = CreateRtpSessionWrapper(
        m_ssl == 1 ? RTP_ST_SSLCLIENT_EX : RTP_ST_TCPCLIENT_EX, &args, &info);
    std::memset(args.tcpclientEx.password, 0, sizeof args.tcpclientEx.password);
    if (wrapper != nullptr) ++m_sessionCount;
    m_inputBatch = 1;  // a new socket hands over every packet as it comes
    return wrapper;
}

// True means only that the client is now open and trying; the connection itself is reported later
// through OnOk. The client counts as open while it has a session or a reconnect timer, so another
// Open is refused until Close, even between two reconnects.
bool CLiveClient::Open(const char* host, uint16_t port, uint32_t roomId, const char* passwordSuffix,
                       int ssl, const char* localIp) {
    if (host == nullptr || *host == '\0' || port == 0) return false;
    // Host names are resolved on the timer thread: the caller (the main thread) never
    // waits for the resolver.
    const bool atOnce = ResolvesAtOnce(host);
    std::string dotted;
    if (atOnce) {
        // Done before the lock is taken and before any member changes, so a bad address leaves the
        // client as it was.
        uint32_t ip = ProGetIpByName(host);
        if (ip == PRO_NO_ADDRESS) return false;
        char text[32];
        dotted = ProIpToText(ip, text);
    }
    CProThreadMutexGuard guard(m_mutex);
    if (!IsInitialised() || m_session != nullptr || m_reconnectTimerId != 0) return false;
    // Left empty for a host name, which tells OnTimer that the name must be resolved first.
    m_serverIp = dotted;
    m_hostName = atOnce ? std::string() : std::string(host);
    m_port = port;
    m_roomId = roomId;
    m_suffix = passwordSuffix != nullptr ? passwordSuffix : "";
    m_ssl = ssl;
    m_localIp = localIp != nullptr ? localIp : "";
    const uint64_t now = m_clock->GetTickCount();
    if (atOnce) {
        m_session = CreateWrapperLocked();
        // No timer is running yet, so the client simply stays closed and Open can be called again.
        if (m_session == nullptr) {
            m_serverIp.clear();
            m_suffix.clear();
            return false;
        }
        m_lastAttempt = now;
    } else {
        // The first attempt (with the resolution) comes at the first timer tick.
        m_lastAttempt = now - uint64_t(kRetryAfterMs);
    }
    // Tells this Open from earlier ones, so that a slow resolver answer for a previous host is not
    // used for the new one.
    ++m_openGeneration;
    m_reconnectTimerId = m_reactor->SetupTimer(this, kReconnectSpanMs, true);
    return true;
}

// Stops reconnecting and drops the session, but leaves the decoder and the renderer buffer. Events
// queued earlier and audio already buffered still reach the observer.
void CLiveClient::Close() {
    CRtpSessionWrapper* session = nullptr;
    {
        CProThreadMutexGuard guard(m_mutex);
        if (!IsInitialised()) return;
        if (m_reconnectTimerId != 0) m_reactor->CancelTimer(m_reconnectTimerId);
        m_reconnectTimerId = 0;
        ++m_openGeneration;
        std::swap(session, m_session);
    }
    // Outside the lock, because the session's callbacks take m_mutex too. Any that still come fail
    // the comparison with m_session.
    DeleteRtpSessionWrapper(session);
}

// Prepares decoding of one codec to PCM at playRate. The new set is made before the old one is
// touched, so a failure keeps the previous decoder working.
bool CLiveClient::SetDecoder(uint8_t codecType, uint32_t playRate) {
    if (!IsValidCodecType(codecType) || !IsValidPcmRate(playRate)) return false;
    const uint32_t codecRate = CodecTypeToSampleRate(codecType);
    CProThreadMutexGuard guard(m_mutex);
    if (!IsInitialised()) return false;
    // The pump hands out the renderer buffer's output outside the lock; while the
    // client is open it may be doing so at any moment, so the set stays as it is.
    if (m_reconnectTimerId != 0 || m_session != nullptr) return false;
    CAudioDecoder* decoder = CreateAudioDecoder(CodecTypeToPayloadType(codecType));
    // The arguments are the lower rate, the codec's rate and the higher rate. A 16000 Hz codec
    // played at 8000 Hz gives 8000, 16000, 16000, and OnRecvSession then picks mode 0, downwards.
    CAudioResample* resample = CreateAudioResample(std::min(codecRate, playRate), codecRate,
                                                   std::max(codecRate, playRate), 0);
    if (decoder == nullptr || resample == nullptr) {
        ReleaseAudioDecoder(decoder);
        ReleaseAudioResample(resample);
        return false;
    }
    auto* renderer = new CAudioRendererBuffer(playRate);
    // The decoder and resampler can go at once because OnRecvSession uses them under the lock held
    // here. The renderer cannot, as the pump reads its output unlocked.
    ReleaseAudioDecoder(m_decoder);
    ReleaseAudioResample(m_playResample);
    // Buffered audio of a closed link may still be on its way out: the pump frees it.
    if (m_renderer != nullptr) {
        m_retiredRenderers.push_back(m_renderer);
        m_pumpWake.Signal();
    }
    m_decoder = decoder;
    m_playResample = resample;
    m_renderer = renderer;
    m_decoderType = codecType;
    m_decoderRate = codecRate;
    m_playRate = playRate;
    return true;
}

// Takes a packet from the link to the renderer buffer, all under the lock. Packets of a session
// that has been replaced or closed are ignored.
void CLiveClient::OnRecvSession(IRtpSession* session, IRtpPacket* packet) {
    if (session == nullptr || packet == nullptr) return;
    CProThreadMutexGuard guard(m_mutex);
    if (!IsInitialised() || session != static_cast<IRtpSession*>(m_session)) return;
    ++m_receivedPackets;
    const uint32_t wireBytes = packet->GetPayloadSize() + kPacketOverheadBytes;
    // Keeps the smallest packet seen, so that a batch threshold counted in bytes is reached no
    // later than the intended number of packets. It is measured before the decoder checks, so
    // packets that are not played count too.
    if (m_packetWireBytes == 0 || wireBytes < m_packetWireBytes) m_packetWireBytes = wireBytes;
    if (m_decoder == nullptr || m_playResample == nullptr || m_renderer == nullptr) return;
    if (packet->GetPayloadType() != m_decoderType) return;
    const void* pcm = nullptr;
    uint32_t bytes = 0;
    if (!m_decoder->Decode(packet->GetPayloadBuffer(), packet->GetPayloadSize(), &pcm, &bytes) ||
        pcm == nullptr || bytes == 0)
        return;
    // 0 resamples down to the play rate, 2 up to it, and 1 is for equal rates.
    const int mode = m_playRate < m_decoderRate ? 0 : m_playRate > m_decoderRate ? 2 : 1;
    const int16_t* out = nullptr;
    uint32_t outSamples = 0;
    if (!m_playResample->Process(static_cast<const int16_t*>(pcm), bytes / 2, &out, &outSamples,
                                 mode) ||
        out == nullptr || outSamples == 0)
        return;
    // Process counts 16-bit samples, the renderer counts bytes.
    m_renderer->Put(out, outSamples * 2);
    if (!m_playoutPull) {
        m_pumpWake.Signal();
    } else if (m_playoutStarved) {
        // The reader found nothing last time and may have nothing queued to play.
        m_playoutStarved = false;
        m_playoutReady = true;
        m_pumpWake.Signal();
    }
}

void CLiveClient::SetPlayoutPull(bool pull) {
    CProThreadMutexGuard guard(m_mutex);
    if (m_playoutPull == pull) return;
    m_playoutPull = pull;
    // Starts as starved, so the first audio to arrive after the switch is announced with
    // OnAudioReady.
    m_playoutStarved = true;
    m_playoutReady = false;
    // Back to pushing: the pump hands out what is buffered, and the link every packet.
    if (!pull) {
        if (m_inputBatch != 1 && m_session != nullptr) m_session->SetInputLowWater(1);
        m_inputBatch = 1;
        m_pumpWake.Signal();
    }
}

// Picks how many packets the link gathers per wake-up, with separate thresholds for rising and
// falling so the batch does not flicker. From 1, 300 ms keeps 1, 450 ms gives 5 and 850 ms gives
// 10; falling again, 600 ms keeps 10, 350 ms gives 5, 250 ms keeps 5 and 150 ms returns to 1.
uint32_t CLiveClient::NextInputBatch(uint32_t current, uint32_t bufferedMs) {
    if (bufferedMs >= 800) return 10;
    if (bufferedMs >= 400) return current == 10 ? 10 : 5;
    if (bufferedMs >= 200) return current >= 5 ? 5 : 1;
    return 1;
}

void CLiveClient::UpdateInputBatchLocked() {
    // Before the first packet there is no size to convert with, and a zero play rate would divide
    // by zero below. The caller holds m_mutex.
    if (m_session == nullptr || m_packetWireBytes == 0 || m_playRate == 0) return;
    const uint32_t buffered = m_renderer != nullptr ? m_renderer->GetDataSize() : 0;
    const uint32_t next =
        NextInputBatch(m_inputBatch, uint32_t(uint64_t(buffered) * 1000 / (m_playRate * 2)));
    if (next == m_inputBatch) return;
    m_inputBatch = next;
    // A batch of 5 with 60-byte packets waits for 300 bytes. A batch of 1 asks for a single byte,
    // so anything that arrives wakes the reader.
    m_session->SetInputLowWater(next == 1 ? 1 : next * m_packetWireBytes);
}

// Copies the next stretch of playout into pcm and returns its bytes, or 0 when there is nothing to
// play, pull mode is off or the buffer is too small.
uint32_t CLiveClient::ReadPlayout(void* pcm, uint32_t capacity) {
    if (pcm == nullptr) return 0;
    CProThreadMutexGuard guard(m_mutex);
    if (!IsInitialised() || !m_playoutPull) return 0;
    // The longest read: a double one played at 98 %, or a single one at 102 %.
    if (m_renderer != nullptr && capacity < 2 * m_renderer->GetReadLength()) return 0;
    const void* out = nullptr;
    uint32_t bytes = 0;
    if (m_renderer != nullptr) m_renderer->Get(&out, &bytes);
    // With much buffered the link hands packets over in batches, one wake-up each; with
    // little, each as it comes (what waits in the socket comes at once).
    UpdateInputBatchLocked();
    if (out == nullptr || bytes == 0 || bytes > capacity) {
        // Asks OnRecvSession to announce the next audio.
        m_playoutStarved = true;
        return 0;
    }
    // Copied while the lock is held, since out points into the renderer, which SetDecoder may
    // retire and the pump then delete.
    std::memcpy(pcm, out, bytes);
    return bytes;
}

// Hands an event to the pump, which runs events in the order they were queued. The caller holds
// m_mutex, so the observer must not be called from here directly.
void CLiveClient::QueueEvent(long kind, long code) {
    const long args[2] = {kind, code};
    m_commands.push_back(Command::CreateInstance(*this, &CLiveClient::DeliverEvent, args));
    m_pumpWake.Signal();
}

void CLiveClient::OnOkSession(IRtpSession* session) {
    CProThreadMutexGuard guard(m_mutex);
    if (!IsInitialised() || session == nullptr || session != static_cast<IRtpSession*>(m_session))
        return;
    QueueEvent(kEventOk, 0);
}

// Drops the lost session but keeps the reconnect timer, so the client stays open and OnTimer makes
// a new one.
void CLiveClient::OnCloseSession(IRtpSession* session, int32_t errorCode) {
    CRtpSessionWrapper* old = nullptr;
    {
        CProThreadMutexGuard guard(m_mutex);
        if (!IsInitialised() || session == nullptr ||
            session != static_cast<IRtpSession*>(m_session))
            return;
        std::swap(old, m_session);
        // Queued under the same lock that clears m_session, so no event of a following session can
        // get ahead of this one.
        QueueEvent(kEventClose, errorCode);
    }
    DeleteRtpSessionWrapper(old);
}

// Runs on the pump thread as a queued command. The observer is called without m_mutex, so it can
// call back into the client's locking methods.
void CLiveClient::DeliverEvent(long* args) {
    ILiveClientObserver* observer = nullptr;
    {
        CProThreadMutexGuard guard(m_mutex);
        if (!IsInitialised()) return;
        observer = m_observer;
        // Keeps the observer alive through the call even if Fini drops the client's reference
        // meanwhile.
        observer->AddRef();
    }
    if (args[0] == kEventOk) {
        observer->OnOk(this);
    } else {
        observer->OnClose(this, int32_t(args[1]));
    }
    observer->Release();
}

// Each round collects work under the lock and carries it out unlocked: at most one event, then
// either PCM or a ready notice. It sleeps only after a round that found nothing, so a backlog is
// worked off without further signals.
void CLiveClient::PumpLoop(long*) {
    CProThreadBase::SetCurrentThreadName("la-pump");
    ILiveClientObserver* observer = nullptr;
    for (;;) {
        IProFunctorCommand* command = nullptr;
        std::list<CAudioRendererBuffer*> retired;
        const void* pcm = nullptr;
        uint32_t bytes = 0;
        uint32_t rate = 0;
        bool ready = false;
        {
            CProThreadMutexGuard guard(m_mutex);
            if (!IsInitialised()) break;
            // Retired renderers are deleted only on this thread or after it has ended. The OnAudio
            // call of the previous round has returned by now, so their output is no longer in use.
            retired.swap(m_retiredRenderers);
            if (!m_commands.empty()) {
                command = m_commands.front();
                m_commands.pop_front();
            }
            if (m_playoutPull) {
                ready = m_playoutReady;
                // Taken and cleared in one step, so one starvation gives one OnAudioReady.
                m_playoutReady = false;
            } else if (m_renderer != nullptr) {
                m_renderer->Get(&pcm, &bytes);
                rate = m_playRate;
            }
            if (observer == nullptr) {
                // The pump's own reference, taken once, lets it call OnExit after Fini has cleared
                // m_observer.
                observer = m_observer;
                observer->AddRef();
            }
        }
        for (CAudioRendererBuffer* r : retired) delete r;
        if (command != nullptr) {
            command->Execute();
            command->Destroy();
        }
        if (pcm != nullptr && bytes != 0) {
            observer->OnAudio(this, pcm, bytes, rate);
        } else if (ready) {
            observer->OnAudioReady(this);
        } else if (command == nullptr) {
            // Nothing to do: sleep until audio, a command or the end comes (the event
            // keeps a signal given while the pump was busy).
            m_pumpWake.Wait(nullptr);
        }
    }
    // Null when the client was finished before the first round got the lock; then there is no
    // OnExit.
    if (observer != nullptr) {
        observer->OnExit(this);
        observer->Release();
    }
}

// Serves both timers: the multimedia timer drives SendPump, the reconnect timer makes a new
// session when there is none. A stale id matches neither and is ignored.
void CLiveClient::OnTimer(uint32_t timerId) {
    if (timerId == 0) return;
    {
        CProThreadMutexGuard guard(m_mutex);
        if (!IsInitialised()) return;
        if (timerId == m_mmTimerId) {
            SendPump();
            return;
        }
        if (timerId != m_reconnectTimerId) return;
        const uint64_t tick = m_clock->GetTickCount();
        if (m_session != nullptr || int64_t(tick - m_lastAttempt) < kRetryAfterMs) return;
        // Noted before the attempt, so one that fails at once also waits the full 5 seconds.
        m_lastAttempt = tick;
        if (!m_serverIp.empty()) {
            m_session = CreateWrapperLocked();
            return;
        }
    }
    // A host name still to resolve: this (timer) thread waits for the resolver, not
    // the caller of Open.
    std::string name;
    uint32_t generation = 0;
    {
        CProThreadMutexGuard guard(m_mutex);
        // The name and its generation are read under one lock, so they belong to the same Open.
        name = m_hostName;
        generation = m_openGeneration;
    }
    if (name.empty()) return;
    const uint32_t ip = ProGetIpByName(name.c_str());
    CProThreadMutexGuard guard(m_mutex);
    // The lock was free while the resolver worked. A Close, Fini or new Open in that time changed
    // the generation or the state, and the answer is then discarded.
    if (!IsInitialised() || generation != m_openGeneration || m_session != nullptr) return;
    if (ip == PRO_NO_ADDRESS) {
        // The Open fails after all: the client closes, tells its observer, and never retries.
        m_reactor->CancelTimer(m_reconnectTimerId);
        m_reconnectTimerId = 0;
        ++m_openGeneration;
        m_hostName.clear();
        m_suffix.clear();
        QueueEvent(kEventClose, kLiveErrorHostNotFound);
        return;
    }
    char text[32];
    // The address is kept, so later reconnects of this Open go straight to it without the
    // resolver.
    m_serverIp = ProIpToText(ip, text);
    m_session = CreateWrapperLocked();
}

uint32_t CLiveClient::GetBufferedBytesForTest() const {
    CProThreadMutexGuard guard(m_mutex);
    return m_renderer != nullptr ? m_renderer->GetDataSize() : 0;
}

int CLiveClient::GetPlayoutModeForTest() const {
    CProThreadMutexGuard guard(m_mutex);
    // -1 means that no decoder has been set, so there is no renderer.
    return m_renderer != nullptr ? m_renderer->GetMode() : -1;
}

uint32_t CLiveClient::GetSessionCountForTest() const {
    CProThreadMutexGuard guard(m_mutex);
    // Counts every session successfully created, reconnects included, not the ones open now.
    return m_sessionCount;
}

bool CLiveClient::HasSessionForTest() const {
    CProThreadMutexGuard guard(m_mutex);
    return m_session != nullptr;
}

uint32_t CLiveClient::GetReceivedPacketsForTest() const {
    CProThreadMutexGuard guard(m_mutex);
    return m_receivedPackets;
}

uint32_t CLiveClient::GetInputBatchForTest() const {
    CProThreadMutexGuard guard(m_mutex);
    return m_inputBatch;
}

int32_t CLiveClient::GetSessionSockIdForTest() const {
    CProThreadMutexGuard guard(m_mutex);
    return m_session != nullptr ? m_session->GetSockId() : -1;
}

uint32_t CLiveClient::GetReconnectTimerIdForTest() const {
    CProThreadMutexGuard guard(m_mutex);
    // Stays nonzero while the client is open, also between sessions; it is 0 after Close or when
    // the host name could not be resolved.
    return m_reconnectTimerId;
}
