/*
 * Puts a send queue, a reorder stage, statistics and timed sending around one RTP session of a
 * chosen type. Create builds the session with the wrapper as its observer. Outgoing packets go
 * through PushAndSend into the bucket, and SendFrontOnce moves them on to the session one at a
 * time, driven by new packets, the pacing timer and the session's OnSend callback. Received
 * packets pass the reorder stage and the counters before they reach the application's observer.
 * m_mutex guards this state, and observer callbacks run outside it with a reference of their own,
 * so they may call back into the wrapper.
 */
#include "liveaudio/rtp/RtpSessionWrapper.h"

#include <cstring>
#include <vector>

#include "liveaudio/rtp/RtpFramework.h"
#include "liveaudio/rtp/RtpSessionFactory.h"

namespace {

// A plain flag without a lock: the first InitRtpLibrary call has to finish before another thread
// makes one.
bool g_libraryDone = false;

// The size is deduced from the array, so a plain pointer does not compile. In a char[64], index 63
// becomes the terminator and a text that filled the array loses its last character.
template <size_t N>
void Terminate(char (&text)[N]) {
    text[N - 1] = '\0';
}

}  // namespace

void InitRtpLibrary() {
    if (g_libraryDone) return;
    g_libraryDone = true;
    InitRtpFramework();
}

CRtpSessionWrapper* CreateRtpSessionWrapper(uint8_t sessionType, const RtpSessionCreateArgs* args,
                                            const RtpSessionInfo* info) {
    return CRtpSessionWrapper::Create(sessionType, args, info);
}

// Fini comes first because others may still hold references: Release alone would then leave the
// timers and the session running.
void DeleteRtpSessionWrapper(CRtpSessionWrapper* wrapper) {
    if (wrapper == nullptr) return;
    wrapper->Fini();
    wrapper->Release();
}

CRtpSessionWrapper* CRtpSessionWrapper::Create(uint8_t sessionType,
                                               const RtpSessionCreateArgs* args,
                                               const RtpSessionInfo* info) {
    if (info == nullptr) return nullptr;
    auto* wrapper = new CRtpSessionWrapper(*info);
    // Init can fail in the factories or on bad arguments. The object is reference counted, so it
    // is dropped with Release; its destructor's Fini finds nothing attached and returns.
    if (!wrapper->Init(sessionType, args)) {
        wrapper->Release();
        return nullptr;
    }
    return wrapper;
}

CRtpSessionWrapper::CRtpSessionWrapper(const RtpSessionInfo& info) : m_info(info) {
    uint8_t t = info.mmType;
    // Reorder depth by media type: 5 for types 4 and 5, 2 for type 3, otherwise 1.
    m_reorder.SetDepth(t == 4 || t == 5 ? 5 : t == 3 ? 2 : 1);
}

CRtpSessionWrapper::~CRtpSessionWrapper() {
    Fini();
}

// Init sets these four together and Fini clears them together, so the wrapper is either fully
// attached or not at all. Callers hold m_mutex, and the answer is good only as long as they do.
bool CRtpSessionWrapper::IsAttached() const {
    return m_observer != nullptr && m_reactor != nullptr && m_session != nullptr &&
           m_bucket != nullptr;
}

// Picks the factory and the matching member of the arguments by sessionType, then connects
// session, bucket, clock and timer. The lock is held throughout, so a callback from the new
// session waits until the members it needs are set.
bool CRtpSessionWrapper::Init(uint8_t sessionType, const RtpSessionCreateArgs* argsIn) {
    if (argsIn == nullptr || argsIn->observer == nullptr || argsIn->reactor == nullptr) {
        return false;
    }
    RtpSessionCreateArgs args;
    // Works on a copy, because the texts are terminated in place and the caller's struct is const.
    std::memcpy(&args, argsIn, sizeof(args));
    CProThreadMutexGuard guard(m_mutex);
    if (m_observer != nullptr || m_reactor != nullptr || m_session != nullptr ||
        m_bucket != nullptr) {
        return false;
    }
    // Default queue, made before it is known whether the caller brought one; it is replaced after
    // the switch in that case.
    IRtpBucket* bucket = CreateRtpBucket(m_info.mmType, sessionType);
    IRtpBucket* given = nullptr;
    IRtpSession* session = nullptr;
    IProReactor* reactor = args.reactor;
    switch (sessionType) {
        case RTP_ST_UDPCLIENT:
        case RTP_ST_UDPSERVER: {
            auto& a = args.udpclient;
            Terminate(a.localIp);
            given = a.bucket;
            // Both factories have the same signature, so the conditional picks the function and
            // the shared argument list calls it.
            session = (sessionType == RTP_ST_UDPCLIENT ? CreateRtpSessionUdpclient
                                                       : CreateRtpSessionUdpserver)(
                this, reactor, &m_info, a.followSender, a.localIp, a.localPort);
            break;
        }
        case RTP_ST_TCPCLIENT:
        case RTP_ST_UDPCLIENT_EX: {
            auto& a = args.tcpclient;
            Terminate(a.remoteIp);
            Terminate(a.localIp);
            given = a.bucket;
            session = (sessionType == RTP_ST_TCPCLIENT ? CreateRtpSessionTcpclient
                                                       : CreateRtpSessionUdpclientEx)(
                this, reactor, &m_info, a.remoteIp, a.remotePort, a.localIp, a.timeoutInSeconds);
            break;
        }
        case RTP_ST_TCPSERVER:
        case RTP_ST_UDPSERVER_EX: {
            auto& a = args.tcpserver;
            Terminate(a.localIp);
            given = a.bucket;
            session = (sessionType == RTP_ST_TCPSERVER ? CreateRtpSessionTcpserver
                                                       : CreateRtpSessionUdpserverEx)(
                this, reactor, &m_info, a.localIp, a.localPort, a.timeoutInSeconds);
            break;
        }
        case RTP_ST_TCPCLIENT_EX:
        case RTP_ST_SSLCLIENT_EX: {
            auto& a = args.tcpclientEx;
            Terminate(a.remoteIp);
            Terminate(a.localIp);
            Terminate(a.password);
            given = a.bucket;
            session = (sessionType == RTP_ST_TCPCLIENT_EX ? CreateRtpSessionTcpclientEx
                                                          : CreateRtpSessionSslclientEx)(
                this, reactor, &m_info, a.remoteIp, a.remotePort, a.localIp, a.password,
                a.timeoutInSeconds);
            std::memset(a.password, 0, sizeof(a.password));
            break;
        }
        case RTP_ST_TCPSERVER_EX: {
            auto& a = args.tcpserverEx;
            given = a.bucket;
            // No address here: this type starts from a socket that is already open.
            session = CreateRtpSessionTcpserverEx(this, reactor, &m_info, a.sockId,
                                                  a.firstFrameTimeoutInSeconds);
            break;
        }
        case RTP_ST_SSLSERVER_EX: {
            auto& a = args.sslserverEx;
            given = a.bucket;
            session = CreateRtpSessionSslserverEx(this, reactor, &m_info, a.sockId, a.cipherMode,
                                                  a.keySize, a.firstFrameTimeoutInSeconds);
            break;
        }
        case RTP_ST_MCASTCLIENT:
        case RTP_ST_MCASTSERVER:
        case RTP_ST_MCASTCLIENT_EX:
        case RTP_ST_MCASTSERVER_EX: {
            auto& a = args.mcast;
            Terminate(a.mcastIp);
            Terminate(a.localIp);
            given = a.bucket;
            auto* factory = sessionType == RTP_ST_MCASTCLIENT      ? CreateRtpSessionMcastclient
                            : sessionType == RTP_ST_MCASTSERVER    ? CreateRtpSessionMcastserver
                            : sessionType == RTP_ST_MCASTCLIENT_EX ? CreateRtpSessionMcastclientEx
                                                                   : CreateRtpSessionMcastserverEx;
            session = factory(this, reactor, &m_info, a.mcastIp, a.mcastPort, a.localIp);
            break;
        }
        // An unknown type leaves session null and fails below like any other failed creation.
        default:
            break;
    }
    // From here on the caller's bucket belongs to the wrapper and is destroyed even if the session
    // could not be made. The early returns above leave it with the caller.
    if (given != nullptr) {
        bucket->Destroy();
        bucket = given;
    }
    if (session == nullptr) {
        bucket->Destroy();
        return false;
    }
    uint64_t span = GetRtpStatSeconds();
    // TCP types average over twice the time: a setting of 5 seconds gives them 10.
    if (IsRtpTcpSessionType(sessionType)) span *= 2;
    // The statistics and the reorder run on the reactor's clock.
    IProClock* clock = reactor->GetClock();
    for (CProStatBitRate* s :
         {&m_inputBitRate, &m_outputBitRate, &m_inputFrameRate, &m_outputFrameRate}) {
        s->SetTimeSpan(span);
        s->SetClock(clock);
    }
    for (CProStatLossRate* l : {&m_inputLoss, &m_outputLoss}) {
        l->SetTimeSpan(span);
        l->SetClock(clock);
    }
    m_reorder.SetClock(clock);
    args.observer->AddRef();
    // Takes back the session's own view of the info, including the sessionType that OnRecvSession
    // tests later; the caller's info need not have held it.
    session->GetInfo(&m_info);
    m_observer = args.observer;
    m_reactor = reactor;
    m_session = session;
    m_bucket = bucket;
    // Ticks once a second for the rate counters; pacing has a separate timer, started on first
    // use.
    m_statTimerId = reactor->SetupTimer(this, 1000, true);
    return true;
}

// Detaches everything under the lock and tears it down outside. Once the members are null, a
// callback already on its way finds IsAttached false and returns. A second call ends at the same
// check, so the destructor may follow an explicit Fini.
void CRtpSessionWrapper::Fini() {
    IRtpSession* session = nullptr;
    IRtpBucket* bucket = nullptr;
    IRtpSessionObserver* observer = nullptr;
    std::list<IRtpPacket*> paced;
    {
        CProThreadMutexGuard guard(m_mutex);
        if (!IsAttached()) return;
        m_reactor->CancelTimer(m_statTimerId);
        if (m_mmTimerId != 0) m_reactor->CancelMmTimer(m_mmTimerId);
        m_statTimerId = 0;
        m_mmTimerId = 0;
        m_reorder.Reset();
        // Swapped out so that the packets are released after the lock is gone.
        paced.swap(m_paced);
        session = m_session;
        bucket = m_bucket;
        observer = m_observer;
        m_session = nullptr;
        m_bucket = nullptr;
        m_reactor = nullptr;
        m_observer = nullptr;
    }
    for (IRtpPacket* p : paced) p->Release();
    bucket->Destroy();
    // Must not run under m_mutex: the session's callbacks take that lock. The observer's reference
    // goes last.
    DeleteRtpSession(session);
    observer->Release();
}

void CRtpSessionWrapper::GetInfo(RtpSessionInfo* info) const {
    if (info == nullptr) return;
    CProThreadMutexGuard guard(m_mutex);
    *info = m_info;
}

int32_t CRtpSessionWrapper::GetSockId() const {
    CProThreadMutexGuard guard(m_mutex);
    return m_session != nullptr ? m_session->GetSockId() : -1;
}

const char* CRtpSessionWrapper::GetLocalIp(char* text) const {
    CProThreadMutexGuard guard(m_mutex);
    if (m_session != nullptr) return m_session->GetLocalIp(text);
    if (text != nullptr) std::strcpy(text, "0.0.0.0");
    return text;
}

uint16_t CRtpSessionWrapper::GetLocalPort() const {
    CProThreadMutexGuard guard(m_mutex);
    return m_session != nullptr ? m_session->GetLocalPort() : 0;
}

const char* CRtpSessionWrapper::GetRemoteIp(char* text) const {
    CProThreadMutexGuard guard(m_mutex);
    if (m_session != nullptr) return m_session->GetRemoteIp(text);
    if (text != nullptr) std::strcpy(text, "0.0.0.0");
    return text;
}

uint16_t CRtpSessionWrapper::GetRemotePort() const {
    CProThreadMutexGuard guard(m_mutex);
    return m_session != nullptr ? m_session->GetRemotePort() : 0;
}

void CRtpSessionWrapper::SetRemoteIpAndPort(const char* ip, uint16_t port) {
    CProThreadMutexGuard guard(m_mutex);
    // The wrapper's lock is held while the session takes its own. The order is wrapper, then
    // session, so a session has to let go of its m_mutex before it calls its observer.
    if (IsAttached()) m_session->SetRemoteIpAndPort(ip, port);
}

void CRtpSessionWrapper::RequestOnSend() {
    CProThreadMutexGuard guard(m_mutex);
    if (IsAttached()) m_session->RequestOnSend();
}

bool CRtpSessionWrapper::IsReady() const {
    CProThreadMutexGuard guard(m_mutex);
    return m_ready;
}

// Tries to send the oldest queued packet. If the session refuses it, the packet stays at the front
// for the next try and nothing is counted. The caller holds m_mutex and has checked IsAttached.
bool CRtpSessionWrapper::SendFrontOnce() {
    IRtpPacket* front = m_bucket->GetFront();
    if (front == nullptr || !m_session->SendPacket(front)) return false;
    // Counted in bits: a payload of 160 bytes adds 1280.
    m_outputBitRate.PushData(uint32_t(front->GetPayloadSize()) * 8);
    // A video frame may span several packets and is counted at the one with the marker; otherwise
    // each packet counts as a frame.
    if (!IsVideo() || front->GetMarker()) m_outputFrameRate.PushData(1);
    m_outputLoss.PushData(front->GetSequence());
    // Last, because it gives up the bucket's reference and the lines above still read the packet.
    m_bucket->PopFrontRelease();
    return true;
}

// The result tells whether the bucket took the packet, not whether anything was sent. One send is
// tried even after a refusal, which helps a full bucket to drain.
bool CRtpSessionWrapper::PushAndSend(IRtpPacket* packet) {
    bool accepted = m_bucket->PushBackAddRef(packet);
    m_pushResult = accepted;
    // Acts on the change only. For accept, refuse, refuse, accept, the first refusal sets the flag
    // and asks for OnSend, the second does nothing, and the last accept clears the flag.
    if (m_lastPushAccepted && !accepted) {
        m_sendBlocked = true;
        m_session->RequestOnSend();
    } else if (!m_lastPushAccepted && accepted) {
        m_sendBlocked = false;
    }
    m_lastPushAccepted = accepted;
    (void)SendFrontOnce();
    return accepted;
}

bool CRtpSessionWrapper::SendPacket(IRtpPacket* packet) {
    if (packet == nullptr) return false;
    CProThreadMutexGuard guard(m_mutex);
    if (!IsAttached() || !m_ready || !m_outputEnabled) return false;
    return PushAndSend(packet);
}

// Queues the packet for OnTimer to spread over sendDurationMs. The duration and start time apply
// to the whole queue, so each call starts the period again for the packets still waiting.
bool CRtpSessionWrapper::SendPacketByTimer(IRtpPacket* packet, uint32_t sendDurationMs) {
    if (packet == nullptr) return false;
    CProThreadMutexGuard guard(m_mutex);
    if (!IsAttached() || !m_ready || !m_outputEnabled) return false;
    if (m_mmTimerId == 0) {
        // A 1 ms periodic timer, created once and kept until Fini even while the queue is empty.
        m_mmTimerId = m_reactor->SetupMmTimer(this, 1, true);
        if (m_mmTimerId == 0) return false;
    }
    // This reference is given up in OnTimer, or in Fini or EnableOutput if the packet is still
    // waiting then.
    packet->AddRef();
    m_paced.push_back(packet);
    m_pacedDuration = sendDurationMs;
    m_pacedStart = m_reactor->GetClock()->GetTickCount();
    return true;
}

void CRtpSessionWrapper::OnTimer(uint32_t timerId) {
    CProThreadMutexGuard guard(m_mutex);
    if (!IsAttached() || timerId == 0) return;
    if (timerId == m_statTimerId) {
        m_inputBitRate.Update();
        m_outputBitRate.Update();
        m_inputFrameRate.Update();
        m_outputFrameRate.Update();
        return;
    }
    if (timerId != m_mmTimerId) return;
    uint64_t now = m_reactor->GetClock()->GetTickCount();
    uint64_t elapsed = now - m_pacedStart;
    // Once the period is over, remaining is 1, which makes n the whole queue.
    uint64_t remaining = m_pacedDuration > elapsed ? m_pacedDuration - elapsed : 1;
    if (remaining == 0) remaining = 1;
    // Packets per tick, rounded to the nearest: 30 packets with 20 ms left give (30 + 10) / 20 =
    // 2. With 5 packets it gives 0, raised to 1 so that the queue keeps moving.
    uint64_t n = (m_paced.size() + remaining / 2) / remaining;
    if (n == 0) n = 1;
    for (uint64_t i = 0; i < n && !m_paced.empty(); ++i) {
        IRtpPacket* p = m_paced.front();
        m_paced.pop_front();
        (void)PushAndSend(p);
        // Gives up the queue's reference whether or not the bucket took the packet; a refused one
        // is not put back.
        p->Release();
    }
}

void CRtpSessionWrapper::OnOkSession(IRtpSession* session) {
    IRtpSessionObserver* observer;
    {
        CProThreadMutexGuard guard(m_mutex);
        if (!IsAttached() || session != m_session) return;
        // Set before the observer is told, so it can already send from inside its callback.
        m_ready = true;
        observer = m_observer;
        observer->AddRef();
    }
    observer->OnOkSession(this);
    observer->Release();
    CProThreadMutexGuard guard(m_mutex);
    // Checked again, because the observer may have called Fini in the meantime. The bucket may
    // already hold a packet, as one supplied by the caller can come filled.
    if (IsAttached()) (void)SendFrontOnce();
}

void CRtpSessionWrapper::OnRecvSession(IRtpSession* session, IRtpPacket* packet) {
    if (packet == nullptr) return;
    std::vector<IRtpPacket*> taken;
    IRtpSessionObserver* observer;
    {
        CProThreadMutexGuard guard(m_mutex);
        if (!IsAttached() || session != m_session || !m_inputEnabled) return;
        // TCP keeps the order by itself, and media types 0 and 1 are passed on as they come, so
        // these skip the reorder stage.
        if (m_info.mmType == 0 || m_info.mmType == 1 || IsRtpTcpSessionType(m_info.sessionType)) {
            // Packets popped from the reorder stage bring a reference with them. This one needs
            // its own to match, because the loop at the end releases each packet in taken.
            packet->AddRef();
            taken.push_back(packet);
        } else {
            m_reorder.PushBack(packet);
            while (IRtpPacket* p = m_reorder.PopFront()) taken.push_back(p);
        }
        // Counting happens after reordering, so the loss counter sees the sequence numbers in the
        // order the observer will get the packets.
        for (IRtpPacket* p : taken) {
            m_inputBitRate.PushData(uint32_t(p->GetPayloadSize()) * 8);
            if (!IsVideo() || p->GetMarker()) m_inputFrameRate.PushData(1);
            m_inputLoss.PushData(p->GetSequence());
        }
        observer = m_observer;
        observer->AddRef();
    }
    // The list is local and holds references, so it stays valid even if the observer calls Fini
    // from within.
    for (IRtpPacket* p : taken) {
        observer->OnRecvSession(this, p);
        p->Release();
    }
    observer->Release();
}

void CRtpSessionWrapper::OnSendSession(IRtpSession* session, bool) {
    IRtpSessionObserver* observer = nullptr;
    bool wasBlocked = false;
    {
        CProThreadMutexGuard guard(m_mutex);
        if (!IsAttached() || session != m_session || !m_ready) return;
        bool sent = SendFrontOnce();
        // The observer hears of it when nothing could be sent, so there is room for more, or when
        // an earlier push was refused. wasBlocked tells it which, and clearing the flag limits
        // that notice to once per refusal.
        if (!sent || m_sendBlocked) {
            wasBlocked = m_sendBlocked;
            m_sendBlocked = false;
            observer = m_observer;
            observer->AddRef();
        }
    }
    if (observer != nullptr) {
        observer->OnSendSession(this, wasBlocked);
        observer->Release();
    }
}

void CRtpSessionWrapper::OnCloseSession(IRtpSession* session, int32_t errorCode) {
    IRtpSessionObserver* observer;
    {
        CProThreadMutexGuard guard(m_mutex);
        if (!IsAttached() || session != m_session) return;
        observer = m_observer;
        observer->AddRef();
    }
    // Only passes the news on. The wrapper stays attached, and its owner still has to delete it.
    observer->OnCloseSession(this, errorCode);
    observer->Release();
}

float CRtpSessionWrapper::GetInputBitRate() const {
    CProThreadMutexGuard guard(m_mutex);
    // Brings the rate up to the present; otherwise it could be as old as the last one-second tick.
    m_inputBitRate.Update();
    return m_inputBitRate.GetBitRate();
}
float CRtpSessionWrapper::GetOutputBitRate() const {
    CProThreadMutexGuard guard(m_mutex);
    m_outputBitRate.Update();
    return m_outputBitRate.GetBitRate();
}
float CRtpSessionWrapper::GetInputFrameRate() const {
    CProThreadMutexGuard guard(m_mutex);
    m_inputFrameRate.Update();
    // The same counter class as for bits, but fed with 1 per frame, so its bit rate is frames per
    // second.
    return m_inputFrameRate.GetBitRate();
}
float CRtpSessionWrapper::GetOutputFrameRate() const {
    CProThreadMutexGuard guard(m_mutex);
    m_outputFrameRate.Update();
    return m_outputFrameRate.GetBitRate();
}
float CRtpSessionWrapper::GetInputLossRate() const {
    CProThreadMutexGuard guard(m_mutex);
    return m_inputLoss.GetLossRate();
}
float CRtpSessionWrapper::GetOutputLossRate() const {
    CProThreadMutexGuard guard(m_mutex);
    return m_outputLoss.GetLossRate();
}
float CRtpSessionWrapper::GetInputLossCount() const {
    CProThreadMutexGuard guard(m_mutex);
    return m_inputLoss.GetLossCount();
}
float CRtpSessionWrapper::GetOutputLossCount() const {
    CProThreadMutexGuard guard(m_mutex);
    return m_outputLoss.GetLossCount();
}

// Takes no lock itself: its callers already hold m_mutex.
void CRtpSessionWrapper::ClearInputStats() {
    m_inputBitRate.Reset();
    m_inputFrameRate.Reset();
    m_inputLoss.Reset();
}

void CRtpSessionWrapper::ClearOutputStats() {
    m_outputBitRate.Reset();
    m_outputFrameRate.Reset();
    m_outputLoss.Reset();
}

void CRtpSessionWrapper::ResetInputStat() {
    CProThreadMutexGuard guard(m_mutex);
    ClearInputStats();
}

void CRtpSessionWrapper::ResetOutputStat() {
    CProThreadMutexGuard guard(m_mutex);
    ClearOutputStats();
}

void CRtpSessionWrapper::EnableInput(bool enable) {
    CProThreadMutexGuard guard(m_mutex);
    // Repeating the current setting must not wipe the statistics or the packets waiting for
    // reordering.
    if (enable == m_inputEnabled) return;
    m_inputEnabled = enable;
    // Packets from before the switch are dropped, so they cannot come out mixed with later ones.
    m_reorder.Reset();
    ClearInputStats();
}

void CRtpSessionWrapper::EnableOutput(bool enable) {
    std::list<IRtpPacket*> paced;
    {
        CProThreadMutexGuard guard(m_mutex);
        if (enable == m_outputEnabled) return;
        m_outputEnabled = enable;
        if (m_bucket != nullptr) m_bucket->Reset();
        // The bucket was just emptied, so the push state starts over with it. If it still said
        // refused, the next refusal would not count as a change and would not ask for OnSend.
        m_lastPushAccepted = true;
        m_pushResult = true;
        m_sendBlocked = false;
        paced.swap(m_paced);
        ClearOutputStats();
    }
    for (IRtpPacket* p : paced) p->Release();
}

void CRtpSessionWrapper::SetOutputRedlineBytes(uint32_t bytes) {
    CProThreadMutexGuard guard(m_mutex);
    // Without a bucket, as after Fini, the value is dropped and not remembered.
    if (m_bucket != nullptr) m_bucket->SetRedlineBytes(bytes);
}

void CRtpSessionWrapper::SetOutputRedlineFrames(uint32_t frames) {
    CProThreadMutexGuard guard(m_mutex);
    if (m_bucket != nullptr) m_bucket->SetRedlineFrames(frames);
}

void CRtpSessionWrapper::SetInputLowWater(uint32_t bytes) {
    CProThreadMutexGuard guard(m_mutex);
    if (m_session != nullptr) m_session->SetInputLowWater(bytes);
}
