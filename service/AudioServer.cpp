/*
 * Streams audio packets to RTP clients from a pacing thread, while the framework's callbacks
 * register links and record what clients send. A session passes OnListenerClient, then
 * OnListenerSession and OnOkSession in either order; once ready, its packets are queued by
 * queueTick() and sent by flush(). One mutex guards links, rooms and counters, and a second one
 * guards just the set of closed sessions. Hooks such as burst() set counters that run() uses up on
 * its next pass. Shutdown has a fixed order: pacer, listener, sessions, reactor.
 */
#include "service/AudioServer.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <set>
#include <thread>

#include "liveaudio/rtp/RtpFramework.h"
#include "liveaudio/rtp/RtpServerListener.h"
#include "liveaudio/rtp/RtpSessionFactory.h"
#include "service/AudioSource.h"

namespace service {
namespace {

constexpr uint8_t kPayloadType = 6;
// Samples in one packet: 16000 per second times 0.020 s is 320, the frame size that
// AudioSource.cpp encodes.
constexpr uint32_t kTimeStampStep = 320;
constexpr double kPacketMs = 20.0;
// At 20 ms per packet, 4096 packets are about 82 s of audio.
constexpr size_t kMaxPending = 4096;  // per link; the oldest go beyond it

// Position of one room's stream. Rooms are kept when their links go, so a client that joins later
// continues from the current numbers and not from zero.
struct Room {
    uint16_t sequence = 0;
    uint32_t timeStamp = 0;
    uint32_t frame = 0;
};

// Each packet in pending holds a reference that must be released when it leaves the queue. A copy
// of a Link copies the bare pointers, so copy it only while pending is empty.
struct Link {
    IRtpSession* session = nullptr;
    uint32_t roomId = 0;
    bool ready = false;
    bool closed = false;
    std::deque<IRtpPacket*> pending;
};

}  // namespace

// One object observes the listener and all its sessions, so it has to outlive them; stop() deletes
// them before Impl can go.
struct AudioServer::Impl : public IRtpServerListenerObserver, public IRtpSessionObserver {
    // Reference counts: the server owns itself; sessions and listener never end it.
    int32_t AddRef() override { return 1; }
    int32_t Release() override { return 1; }

    IRtpSessionObserver* OnListenerClient(CRtpServerListener*, const RtpSessionInfo& info,
                                          const char*, uint16_t) override {
        // Returning null turns the client away before it gets a Link; returning this makes Impl
        // the observer of its session.
        std::lock_guard lock(mutex);
        if (refusing || info.mmType != 3) return nullptr;
        return this;
    }

    void OnListenerSession(CRtpServerListener*, IRtpSession* session,
                           const RtpSessionInfo& info) override {
        std::lock_guard lock(mutex);
        Link link;
        link.session = session;
        link.roomId = info.roomId;
        // Work on the map's entry from here on, not on the local copy: packets queued on the copy
        // would be lost. The rooms lookup below creates the room, so roomsStreamed() lists it
        // before any packet is made.
        links[session] = link;
        (void)rooms[info.roomId];
        // The session's OK may have come before it was handed over.
        if (earlyOk.erase(session) != 0) markReady(links[session]);
        cv.notify_all();
    }

    // When the OK comes first, the session waits in earlyOk and OnListenerSession() finishes the
    // job. Either order leads to a single markReady().
    void OnOkSession(IRtpSession* session) override {
        std::lock_guard lock(mutex);
        auto it = links.find(session);
        if (it == links.end()) {
            earlyOk.insert(session);
            return;
        }
        markReady(it->second);
        cv.notify_all();
    }

    // Mutex held. The initial burst goes to this link alone but advances the room: after a burst
    // of 5, the next tick's sequence number is 5 higher for the room's other links too.
    void markReady(Link& link) {
        link.ready = true;
        ++accepted;
        for (uint32_t i = 0; i < initialBurst && !silent; ++i) queueNext(link);
    }

    void OnRecvSession(IRtpSession* session, IRtpPacket* packet) override {
        std::lock_guard lock(mutex);
        auto it = links.find(session);
        if (it == links.end() || packet == nullptr) return;
        AudioClientPacket p;
        p.roomId = it->second.roomId;
        p.mmId = packet->GetMmId();
        p.payloadType = packet->GetPayloadType();
        p.sequence = packet->GetSequence();
        p.timeStamp = packet->GetTimeStamp();
        // The bytes are copied, so the record does not depend on how long the packet lives after
        // this callback.
        p.payload.assign(packet->GetPayloadBuffer(),
                         packet->GetPayloadBuffer() + packet->GetPayloadSize());
        recorded.push_back(std::move(p));
    }

    // Wakes the pacer so that flush() retries a link whose SendPacket() had failed.
    void OnSendSession(IRtpSession*, bool) override { cv.notify_all(); }

    // May come from inside a SendPacket of the pacer: only the closed set is locked.
    void OnCloseSession(IRtpSession* session, int32_t) override {
        // flush() holds the main mutex while it sends, and std::mutex is not recursive, so locking
        // that one here could deadlock. The session is only noted; flush() deletes it later,
        // outside its own callback.
        std::lock_guard lock(closedMutex);
        closedSet.insert(session);
    }

    // Builds the room's next packet for the link; mutex held.
    void queueNext(Link& link, uint8_t payloadType = kPayloadType, bool malformed = false) {
        const AudioSource& source = audioSource();
        // Frames are missing when no encoder could be made; the modulo below would then divide by
        // zero.
        if (source.frames.empty()) return;
        Room& room = rooms[link.roomId];
        const std::vector<uint8_t>& frame = source.frames[room.frame % source.frames.size()];
        IRtpPacket* packet = nullptr;
        if (malformed) {
            // The junk replaces the frame but the room still advances, so the client sees a bad
            // payload at the expected sequence number and not a lost packet.
            std::vector<uint8_t> junk(37, 0x5a);
            packet = CreateRtpPacket(junk.data(), junk.size());
        } else {
            packet = CreateRtpPacket(frame.data(), frame.size());
        }
        // Returning before the room changes leaves no gap in the sequence.
        if (packet == nullptr) return;
        packet->SetPayloadType(payloadType);
        // The 16-bit number wraps from 65535 to 0.
        packet->SetSequence(room.sequence++);
        packet->SetTimeStamp(room.timeStamp);
        room.timeStamp += kTimeStampStep;
        room.frame = (room.frame + 1) % uint32_t(source.frames.size());
        packet->SetMmId(0);
        packet->SetMmType(3);
        // The queue takes over the reference from CreateRtpPacket().
        link.pending.push_back(packet);
        // A link that cannot keep up loses its oldest packets, which its client sees as a gap in
        // the sequence.
        while (link.pending.size() > kMaxPending) {
            link.pending.front()->Release();
            link.pending.pop_front();
        }
    }

    // One packet per room with ready links: the same packet content for every link of a
    // room, so the room advances once. Mutex held.
    void queueTick(uint8_t payloadType = kPayloadType, bool malformed = false) {
        // The Link pointers stay valid because map nodes do not move and nothing is erased while
        // the mutex is held.
        std::map<uint32_t, std::vector<Link*>> byRoom;
        for (auto& [s, link] : links)
            if (link.ready && !link.closed) byRoom[link.roomId].push_back(&link);
        for (auto& [roomId, list] : byRoom) {
            const Room before = rooms[roomId];
            for (Link* link : list) {
                // Rewinds the room before each link. With sequence 10 and three links, each gets
                // its own packet numbered 10 and the room ends at 11.
                rooms[roomId] = before;
                queueNext(*link, payloadType, malformed);
            }
        }
    }

    // Sends what each link can take; ends closed links. Mutex held on entry and exit.
    void flush(std::unique_lock<std::mutex>& lock) {
        std::vector<IRtpSession*> dead;
        {
            std::lock_guard closedLock(closedMutex);
            for (auto c = closedSet.begin(); c != closedSet.end();) {
                // A session may close before OnListenerSession() has added its link. It then stays
                // in the set until a later flush finds the link.
                auto found = links.find(*c);
                if (found == links.end()) {
                    ++c;  // not handed over yet
                    continue;
                }
                found->second.closed = true;
                c = closedSet.erase(c);
            }
        }
        for (auto it = links.begin(); it != links.end();) {
            Link& link = it->second;
            if (link.closed) {
                for (IRtpPacket* p : link.pending) p->Release();
                dead.push_back(link.session);
                it = links.erase(it);
                continue;
            }
            while (!link.pending.empty() && link.ready) {
                // The unsent packet stays at the front, which keeps the order; RequestOnSend()
                // asks for the OnSendSession() call that wakes the pacer.
                if (!link.session->SendPacket(link.pending.front())) {
                    link.session->RequestOnSend();
                    break;
                }
                link.pending.front()->Release();
                link.pending.pop_front();
                ++sent;
            }
            ++it;
        }
        if (dead.empty()) return;
        // Unlocked so that callbacks needing the mutex can run during the deletion. The sessions
        // have already left links, so closeAll() cannot delete them a second time.
        lock.unlock();
        for (IRtpSession* s : dead) DeleteRtpSession(s);
        lock.lock();
    }

    void run() {
        using Clock = std::chrono::steady_clock;
        std::unique_lock lock(mutex);
        Clock::time_point base = Clock::now();
        uint64_t ticks = 0;
        while (!stopping) {
            // A drift of +1 gives 20 / 1.01, about 19.8 ms. The percentage must stay above -100,
            // where the divisor reaches zero.
            const double interval = kPacketMs / (1.0 + driftPercent / 100.0);
            const double elapsed =
                std::chrono::duration<double, std::milli>(Clock::now() - base).count();
            // Counted from base and not added up per pass, so late wake-ups do not build an error:
            // at 65 ms, 3 ticks are due and the loop queues those still missing. A changed drift
            // applies to all the time since base; going from 0 to +1 after 60 s makes about 30
            // extra packets due at once.
            const auto due = uint64_t(elapsed / interval);
            if (paused || silent) {
                // Ticks missed during a pause count as done, so resuming does not send them all at
                // once.
                ticks = due;
            } else {
                while (ticks < due) {
                    queueTick();
                    ++ticks;
                }
            }
            // These counters are outside the pause check, so a paused server still sends a
            // requested burst. With no ready link a count runs down and nothing is queued.
            for (; burstLeft > 0; --burstLeft) queueTick();
            for (; malformedLeft > 0; --malformedLeft) queueTick(kPayloadType, true);
            for (; otherTypeLeft > 0; --otherTypeLeft) queueTick(otherType);
            flush(lock);
            // The 2 ms limit drives the pacing, since nothing notifies when a tick is due. It also
            // bounds the wait before a closed session is noticed, as OnCloseSession() does not
            // notify.
            cv.wait_for(lock, std::chrono::milliseconds(2));
        }
    }

    // Whoever takes a session out of links deletes it, so this and flush() never delete the same
    // one. Rooms, counters and recorded packets stay.
    void closeAll() {
        std::vector<IRtpSession*> all;
        {
            std::lock_guard lock(mutex);
            for (auto& [s, link] : links) {
                for (IRtpPacket* p : link.pending) p->Release();
                all.push_back(s);
            }
            links.clear();
            earlyOk.clear();
        }
        {
            std::lock_guard closedLock(closedMutex);
            // Forgets these pointers, so that a new session at the same address is not taken for a
            // closed one.
            for (IRtpSession* s : all) closedSet.erase(s);
        }
        for (IRtpSession* s : all) DeleteRtpSession(s);
    }

    // Where both are held, this is locked before closedMutex, as in flush(); the opposite order
    // elsewhere could deadlock.
    mutable std::mutex mutex;
    std::condition_variable cv;
    std::mutex closedMutex;
    std::set<IRtpSession*> closedSet;
    std::set<IRtpSession*> earlyOk;
    std::map<IRtpSession*, Link> links;
    std::map<uint32_t, Room> rooms;
    std::vector<AudioClientPacket> recorded;
    IProReactor* reactor = nullptr;
    CRtpServerListener* listener = nullptr;
    std::thread pacer;
    bool stopping = false;
    bool paused = false;
    bool silent = false;
    bool refusing = false;
    double driftPercent = 0;
    uint32_t burstLeft = 0;
    uint32_t initialBurst = 0;
    uint32_t malformedLeft = 0;
    uint32_t otherTypeLeft = 0;
    uint8_t otherType = 0;
    // Counts links that became ready and is not lowered when they close.
    uint32_t accepted = 0;
    uint64_t sent = 0;
};

AudioServer::AudioServer() : impl_(std::make_unique<Impl>()) {}

AudioServer::~AudioServer() {
    stop();
}

bool AudioServer::start(const char* host, uint16_t port) {
    if (impl_->listener != nullptr) return false;
    // The source is made before the listener exists. Otherwise the first queueNext() would
    // synthesize and encode it while holding the mutex.
    InitRtpFramework();
    (void)audioSource();
    impl_->reactor = ProCreateReactor(1, 1);
    if (impl_->reactor == nullptr) return false;
    RtpServerListenerConfig config;
    config.localIp = host;
    config.port = port;
    impl_->listener = CreateRtpServerListener(impl_.get(), impl_->reactor, config);
    if (impl_->listener == nullptr) {
        ProDeleteReactor(impl_->reactor);
        impl_->reactor = nullptr;
        return false;
    }
    // stop() leaves this true, so it must be reset before the thread starts, or run() would return
    // at once.
    impl_->stopping = false;
    impl_->pacer = std::thread([this] { impl_->run(); });
    return true;
}

void AudioServer::stop() {
    if (impl_->listener == nullptr) return;
    {
        std::lock_guard lock(impl_->mutex);
        impl_->stopping = true;
        impl_->cv.notify_all();
    }
    // Joined without the mutex held, because run() needs it to leave its wait.
    if (impl_->pacer.joinable()) impl_->pacer.join();
    // With the listener gone first, no new session can be added behind closeAll().
    DeleteRtpServerListener(impl_->listener);
    impl_->listener = nullptr;
    impl_->closeAll();
    ProDeleteReactor(impl_->reactor);
    impl_->reactor = nullptr;
}

// 0 when not running. After a start with port 0, this tells which port was chosen.
uint16_t AudioServer::port() const {
    return impl_->listener != nullptr ? impl_->listener->GetPort() : 0;
}

void AudioServer::setPaused(bool paused) {
    std::lock_guard lock(impl_->mutex);
    impl_->paused = paused;
}

void AudioServer::burst(uint32_t packets) {
    std::lock_guard lock(impl_->mutex);
    impl_->burstLeft += packets;
    impl_->cv.notify_all();
}

void AudioServer::setInitialBurst(uint32_t packets) {
    std::lock_guard lock(impl_->mutex);
    impl_->initialBurst = packets;
}

void AudioServer::setDriftPercent(double percent) {
    std::lock_guard lock(impl_->mutex);
    impl_->driftPercent = percent;
}

void AudioServer::sendMalformed(uint32_t packets) {
    std::lock_guard lock(impl_->mutex);
    impl_->malformedLeft += packets;
    impl_->cv.notify_all();
}

// There is one type for all waiting packets: 3 of one type followed at once by 2 of another may
// all go out as the second.
void AudioServer::sendPayloadType(uint8_t type, uint32_t packets) {
    std::lock_guard lock(impl_->mutex);
    impl_->otherType = type;
    impl_->otherTypeLeft += packets;
    impl_->cv.notify_all();
}

// Also suppresses the initial burst of links that become ready while it is set.
void AudioServer::setSilent(bool silent) {
    std::lock_guard lock(impl_->mutex);
    impl_->silent = silent;
}

void AudioServer::setRefusing(bool refusing) {
    std::lock_guard lock(impl_->mutex);
    impl_->refusing = refusing;
}

// Listener and pacer keep running, so clients can connect again and their rooms continue.
void AudioServer::dropAll() {
    impl_->closeAll();
}

uint32_t AudioServer::acceptedSessions() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->accepted;
}

// Includes links not yet OK, and closed ones until flush() has marked them.
uint32_t AudioServer::openSessions() const {
    std::lock_guard lock(impl_->mutex);
    uint32_t n = 0;
    for (const auto& [s, link] : impl_->links) n += link.closed ? 0 : 1;
    return n;
}

uint64_t AudioServer::packetsSent() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->sent;
}

std::vector<AudioClientPacket> AudioServer::received() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->recorded;
}

std::vector<uint32_t> AudioServer::roomsStreamed() const {
    std::lock_guard lock(impl_->mutex);
    std::vector<uint32_t> ids;
    for (const auto& [id, room] : impl_->rooms) ids.push_back(id);
    return ids;
}

}  // namespace service
