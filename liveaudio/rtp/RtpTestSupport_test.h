// Helpers of the RTP session tests: a recording session observer, a recording
// listener observer, and a raw TCP test peer on 127.0.0.1 driven from the test
// thread. Waits are bounded by real time but never sleep: they wait on events. The
// bound (kTestWait) only stops a hang; a loaded machine may take seconds.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "liveaudio/rtp/RtpServerListener.h"
#include "liveaudio/rtp/RtpSession.h"
#include "liveaudio/rtp/RtpSessionFactory.h"

// The same bound in two units: the recorders wait with the chrono value, while RawPeer passes the
// int to poll, which takes milliseconds. 30 s is 30000 ms, so change both together.
inline constexpr std::chrono::seconds kTestWait{30};
inline constexpr int kTestWaitMs = 30000;

// Framework threads write the records through the callbacks and the test thread reads them through
// WaitFor and Read, both sides under m_mutex. The reference count has a mutex of its own and does
// not signal the condition variable.
class RecordingObserver : public IRtpSessionObserver {
  public:
    int32_t AddRef() override {
        std::lock_guard<std::mutex> lock(m_refMutex);
        return ++m_refs;
    }
    // Reaching zero deletes nothing, since the recorder is a local or a member of the test. The
    // test must therefore keep it alive until the framework has let go, which WaitRefs(1) can
    // confirm.
    int32_t Release() override {
        std::lock_guard<std::mutex> lock(m_refMutex);
        return --m_refs;
    }
    void OnOkSession(IRtpSession* session) override {
        std::lock_guard<std::mutex> lock(m_mutex);
        ++ok;
        okSession = session;
        events.push_back("ok");
        m_cond.notify_all();
    }
    void OnRecvSession(IRtpSession*, IRtpPacket* packet) override {
        std::lock_guard<std::mutex> lock(m_mutex);
        const uint8_t* p = packet->GetPayloadBuffer();
        // Copies the bytes, so the record does not depend on how long the packet lives after the
        // callback.
        payloads.emplace_back(p, p + packet->GetPayloadSize());
        sequences.push_back(packet->GetSequence());
        mmIds.push_back(packet->GetMmId());
        // The event list keeps the order of ok, recv and close relative to one another; send
        // notices are only counted in sendReady.
        events.push_back("recv");
        m_cond.notify_all();
    }
    void OnSendSession(IRtpSession*, bool) override {
        std::lock_guard<std::mutex> lock(m_mutex);
        ++sendReady;
        m_cond.notify_all();
    }
    void OnCloseSession(IRtpSession*, int32_t code) override {
        std::lock_guard<std::mutex> lock(m_mutex);
        closeCodes.push_back(code);
        events.push_back("close");
        m_cond.notify_all();
    }

    // Waits (at most kTestWait of real time) until the condition holds.
    bool WaitFor(const std::function<bool()>& condition) {
        // The condition runs with m_mutex held, so it may read the fields directly but must not
        // call Read or WaitFor, which would lock the same non-recursive mutex again.
        std::unique_lock<std::mutex> lock(m_mutex);
        return m_cond.wait_for(lock, kTestWait, condition);
    }
    bool WaitOk() {
        return WaitFor([this] { return ok > 0; });
    }
    bool WaitClose() {
        return WaitFor([this] { return !closeCodes.empty(); });
    }
    bool WaitPackets(size_t n) {
        // At least n, not exactly n: a test that cares about extra packets must compare the
        // records afterwards.
        return WaitFor([this, n] { return payloads.size() >= n; });
    }
    template <typename T>
    T Read(const std::function<T()>& f) {
        // The result is returned by value, so a vector is copied while the lock is held. Callers
        // name T themselves, because it cannot be deduced from a lambda.
        std::lock_guard<std::mutex> lock(m_mutex);
        return f();
    }
    int32_t Refs() {
        std::lock_guard<std::mutex> lock(m_refMutex);
        return m_refs;
    }
    // A callback still running on a framework thread may hold a reference for
    // a moment after the session is gone: waits for the count to settle.
    bool WaitRefs(int32_t n) {
        auto end = std::chrono::steady_clock::now() + kTestWait;
        // Polls, because a change of the count wakes no waiter. The match is exact, so a count
        // below n keeps waiting as well, until the deadline gives false.
        while (Refs() != n) {
            if (std::chrono::steady_clock::now() > end) return false;
            std::this_thread::yield();
        }
        return true;
    }

    // While callbacks may still arrive, these fields are to be read through Read or WaitFor only.
    int ok = 0;
    int sendReady = 0;
    IRtpSession* okSession = nullptr;
    std::vector<std::vector<uint8_t>> payloads;
    std::vector<uint16_t> sequences;
    std::vector<uint32_t> mmIds;
    std::vector<int32_t> closeCodes;
    std::vector<std::string> events;

  private:
    std::mutex m_mutex;
    std::condition_variable m_cond;
    std::mutex m_refMutex;
    // Starts at 1 for the test itself, so a count of 1 means that nobody else holds the recorder.
    int32_t m_refs = 1;
};

// Gives accepted clients one shared session observer and owns the sessions it is handed, until
// DeleteSessions or the destructor deletes them.
class RecordingListenerObserver : public IRtpServerListenerObserver {
  public:
    explicit RecordingListenerObserver(IRtpSessionObserver* sessionObserver)
        : m_sessionObserver(sessionObserver) {}
    ~RecordingListenerObserver() override {
        // Handles only what DeleteSessions has not already taken; after that call the list is
        // empty and nothing is deleted twice.
        for (IRtpSession* s : sessions) DeleteRtpSessionForTest(s);
    }
    // Fixed answers instead of a count: Release never reports zero, and the object's life is up to
    // the test, which must keep it longer than the listener.
    int32_t AddRef() override { return 2; }
    int32_t Release() override { return 1; }
    IRtpSessionObserver* OnListenerClient(CRtpServerListener*, const RtpSessionInfo& info,
                                          const char*, uint16_t) override {
        std::lock_guard<std::mutex> lock(m_mutex);
        clients.push_back(info);
        // The client's info is recorded before the decision, so Client can show it for a refused
        // client too.
        return refuse ? nullptr : m_sessionObserver;
    }
    void OnListenerSession(CRtpServerListener*, IRtpSession* session,
                           const RtpSessionInfo&) override {
        std::lock_guard<std::mutex> lock(m_mutex);
        sessions.push_back(session);
        m_cond.notify_all();
    }
    IRtpSession* WaitSession() {
        std::unique_lock<std::mutex> lock(m_mutex);
        if (!m_cond.wait_for(lock, kTestWait, [this] { return !sessions.empty(); })) {
            return nullptr;
        }
        // The session stays in the list, so the caller only borrows it and a later call returns
        // the same first one. Null means that none came in time.
        return sessions.front();
    }
    RtpSessionInfo Client() {
        std::lock_guard<std::mutex> lock(m_mutex);
        return clients.empty() ? RtpSessionInfo{} : clients.front();
    }
    // Ends the sessions before the reactor goes.
    void DeleteSessions() {
        std::vector<IRtpSession*> s;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            // Taking the list under the lock and deleting outside it keeps a callback that needs
            // m_mutex from being blocked during the deletions. A second call finds an empty list.
            s.swap(sessions);
        }
        for (IRtpSession* x : s) DeleteRtpSessionForTest(x);
    }
    static void DeleteRtpSessionForTest(IRtpSession* s) { DeleteRtpSession(s); }

    bool refuse = false;
    std::vector<RtpSessionInfo> clients;
    std::vector<IRtpSession*> sessions;

  private:
    IRtpSessionObserver* m_sessionObserver;
    std::mutex m_mutex;
    std::condition_variable m_cond;
};

// A listening socket on 127.0.0.1 and the one connection it accepts; all calls
// block at most kTestWait of real time.
class RawPeer {
  public:
    RawPeer() {
        m_listen = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // The port in addr is still 0, so the system picks a free one; getsockname then reads it
        // back for the client to connect to.
        bind(m_listen, reinterpret_cast<sockaddr*>(&addr), sizeof(addr));
        listen(m_listen, 4);
        socklen_t len = sizeof(addr);
        getsockname(m_listen, reinterpret_cast<sockaddr*>(&addr), &len);
        port = ntohs(addr.sin_port);
    }
    ~RawPeer() {
        if (m_conn != -1) close(m_conn);
        close(m_listen);
    }
    bool Accept() {
        pollfd p{m_listen, POLLIN, 0};
        // A timeout returns false and leaves m_conn at -1, which the destructor checks before
        // closing.
        if (poll(&p, 1, kTestWaitMs) != 1) return false;
        m_conn = accept(m_listen, nullptr, nullptr);
        int one = 1;
        // Turns off Nagle's algorithm, so small test frames are not held back to be joined with
        // later ones.
        setsockopt(m_conn, IPPROTO_TCP, TCP_NODELAY, &one, sizeof(one));
        return m_conn != -1;
    }
    bool Send(const std::vector<uint8_t>& bytes) {
        // MSG_NOSIGNAL turns a write to a closed connection into an error; otherwise SIGPIPE could
        // end the test process. A partial send counts as failure too.
        return send(m_conn, bytes.data(), bytes.size(), MSG_NOSIGNAL) == ssize_t(bytes.size());
    }
    // Reads exactly n bytes.
    std::vector<uint8_t> Read(size_t n) {
        std::vector<uint8_t> out;
        while (out.size() < n) {
            pollfd p{m_conn, POLLIN, 0};
            if (poll(&p, 1, kTestWaitMs) != 1) break;
            uint8_t buf[4096];
            // Never asks for more than is still missing, so bytes of a following message stay in
            // the socket. For n = 5000 the first call asks for 4096 and, if it gets them, the next
            // for 904. A timeout or a close ends the loop early with a shorter result.
            ssize_t got = recv(m_conn, buf, std::min(sizeof(buf), n - out.size()), 0);
            if (got <= 0) break;
            out.insert(out.end(), buf, buf + got);
        }
        return out;
    }
    // True when the peer closed (a read gives 0 or an error).
    bool WaitClosed() {
        for (;;) {
            pollfd p{m_conn, POLLIN, 0};
            if (poll(&p, 1, kTestWaitMs) != 1) return false;
            uint8_t buf[512];
            // Data that arrives before the close is read and thrown away, and the wait bound
            // starts anew after each read.
            ssize_t got = recv(m_conn, buf, sizeof(buf), 0);
            if (got <= 0) return true;
        }
    }
    static std::vector<uint8_t> Frame(uint32_t mmId, uint8_t mmType, uint8_t rtp0,
                                      const std::vector<uint8_t>& payload, uint16_t seq = 0) {
        // Builds 8 bytes of framing, a 12-byte RTP header and the payload, with numbers in
        // big-endian order. Bytes not set below stay zero, among them the RTP timestamp and SSRC.
        std::vector<uint8_t> f(20 + payload.size(), 0);
        f[0] = uint8_t(mmId >> 24);
        f[1] = uint8_t(mmId >> 16);
        f[2] = uint8_t(mmId >> 8);
        f[3] = uint8_t(mmId);
        f[4] = mmType;
        // Counts the RTP header and payload but not the 8 framing bytes: 100 payload bytes give
        // 112 here and 120 for the whole frame. The field has 16 bits, so the payload may be at
        // most 65523 bytes.
        uint16_t len = uint16_t(12 + payload.size());
        f[6] = uint8_t(len >> 8);
        f[7] = uint8_t(len);
        f[8] = rtp0;
        f[10] = uint8_t(seq >> 8);
        f[11] = uint8_t(seq);
        std::memcpy(f.data() + 20, payload.data(), payload.size());
        return f;
    }

    uint16_t port = 0;

  private:
    int m_listen = -1;
    int m_conn = -1;
};
