// The local stand-in of the service's servers: the HTTP request endpoint "/req.aspx", the
// main and second TCP links, web pages under "/web/", pictures under "/pictures/", and a
// control interface for tests.
// The app's default run and the tests use it; it owns its threads (the HTTP server's pool
// and one I/O thread for both links) and every public operation may be called from any
// thread other than those (handlers get the same operations and may call them too).
//
// In-process use (tests link service_core):
//   service::Service svc;
//   ASSERT_TRUE(svc.start().ok());                 // free ports on 127.0.0.1, seed data
//   svc.endpoint();                                // "http://127.0.0.1:<port>/req.aspx"
//   svc.pictureURL("cover", "30001")               // a picture it serves (Pictures.h)
//   svc.ports().main, svc.ports().second           // what request 90385 hands out
//   svc.recorder().waitForPacketType(service::Link::kMain, 10001);  // identify arrived
//     (the waits block the caller: when the client runs on the same thread's run loop,
//      turn the loop until svc.recorder().packets(link) shows what you expect instead)
//   svc.recorder().openConnections(service::Link::kMain)[0].identity
//     (a packet is recorded after its handler ran: once it shows, so does what it did; the
//      identity it set may show a moment before the packet itself)
//   svc.push(service::Link::kMain, {.type = 10005, .body = json});  // to every client
//   svc.pushRaw(service::Link::kSecond, bytes, connectionId);       // any bytes
//   svc.closeLink(service::Link::kMain);           // drop the clients of a link
//   svc.setHttpSilent(true) / svc.setCodeSilent("150624", true);     // never answer
//   svc.setLinkSilent(service::Link::kMain, true); // no answers to identify
//   svc.setCannedReply("90385", "{\"Code\":1}");  // fixed body for one code
//   svc.stop();                                    // also done by the destructor
// As a child process (`service --http-port 0`), the same through /control/... (see
// ControlRoutes.h). New request codes and packet types: add a file to service/handlers/ and
// register it in handlers/Handlers.cpp.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <shared_mutex>
#include <string>
#include <thread>

#include "service/HandlerTable.h"
#include "service/MessageKeeper.h"
#include "service/PacketWriter.h"
#include "service/Pictures.h"
#include "service/Recorder.h"
#include "service/State.h"
#include "service/Status.h"

namespace service {

class AudioServer;
class HttpFront;
class LinkServer;
class IoRunner;

// The seed data folder of the source tree (service/data).
[[nodiscard]] std::string defaultDataDir();

struct ServiceOptions {
    std::string host = "127.0.0.1";
    int httpPort = 0;  // 0: a free port
    int mainPort = 0;
    int secondPort = 0;
    int audioPort = 0;  // the live-audio server (AudioServer.h); 0: a free port
    std::string dataDir = defaultDataDir();
    bool log = false;  // one line per request on stderr
    // Bytes waiting to be written to one link connection: a connection that stays over the
    // bound (does not read) is closed (LinkServer.h).
    std::size_t maxQueuedBytes = 4u << 20;
    std::chrono::milliseconds overBoundFor{2000};
    // What the names of this run's uploaded pictures start with (letters and digits), so that
    // no name of one run is given again by another: the client keeps pictures by address.
    // Empty: made at start from the wall clock and a random number.
    std::string uploadTag;
};

struct ServicePorts {
    int http = 0;
    int main = 0;
    int second = 0;
    int audio = 0;
};

class Service {
  public:
    using Options = ServiceOptions;
    using Ports = ServicePorts;

    Service();
    ~Service();
    Service(const Service&) = delete;
    Service& operator=(const Service&) = delete;

    // Loads the seed data and starts listening. Fails when running already, when the data
    // folder holds a broken file, or when a port is taken.
    [[nodiscard]] Status start(const Options& options = Options());
    // Closes every connection, releases held requests and joins the threads. Idempotent.
    void stop();
    [[nodiscard]] bool running() const { return running_; }
    [[nodiscard]] Ports ports() const { return ports_; }
    [[nodiscard]] std::string endpoint() const;
    [[nodiscard]] const Options& options() const { return options_; }
    // "http://<host>:<http port>/pictures/<kind>/<id>.png"
    [[nodiscard]] std::string pictureURL(const std::string& kind, const std::string& id) const;
    [[nodiscard]] Pictures& pictures() { return pictures_; }
    // A new name for an uploaded picture: "<upload tag>-<n>", n counting from 1 in each run.
    [[nodiscard]] std::string nextUploadName();

    // Sending on a link. `to`: one connection, or kAllConnections. Return the number of
    // connections the bytes were queued for (0 when none is open or the service is stopped).
    std::size_t push(Link link, const OutPacket& packet, ConnectionId to = kAllConnections);
    std::size_t pushRaw(Link link, std::string bytes, ConnectionId to = kAllConnections);
    // To every connection whose identify packet carried `identity`.
    std::size_t pushToIdentity(Link link, const std::string& identity, const OutPacket& packet);
    // Bytes waiting to be written to the link's open connections.
    [[nodiscard]] std::size_t queuedBytes(Link link);
    // Closes one connection or every connection of the link; returns how many.
    std::size_t closeLink(Link link, ConnectionId which = kAllConnections);

    // The stand-in's own answer on a link (e.g. to identify): dropped while the link is silent.
    void reply(const LinkCall& call, const OutPacket& packet);
    void setIdentity(Link link, ConnectionId id, std::string identity);

    // Silence: held requests wait until their silence is lifted (then they are answered) or
    // the service stops (then they are dropped unanswered).
    void setHttpSilent(bool silent);
    void setCodeSilent(const std::string& code, bool silent);
    void setLinkSilent(Link link, bool silent);
    [[nodiscard]] bool linkSilent(Link link) const;
    // A fixed reply for one code, used instead of its handler (any body, any status).
    void setCannedReply(const std::string& code, std::string body, int status = 200);
    void clearCannedReply(const std::string& code);

    [[nodiscard]] Recorder& recorder() { return recorder_; }
    // The messages held for users until their clients have stored them (MessageKeeper.h).
    [[nodiscard]] MessageKeeper& messages() { return messages_; }
    // Writes a message packet (10009-10013, 10041) to one main-link connection without keeping
    // it; the keeper's own writer.
    void writeMessage(ConnectionId to, int type, const std::string& body);
    // The live-audio server and its test hooks (exists while the service runs).
    [[nodiscard]] AudioServer& audio() { return *audio_; }
    // The state and tables behind the handlers. Lock state().mutex() when touching the state
    // from a test while the service runs; add handlers before start().
    [[nodiscard]] State& state() { return state_; }
    [[nodiscard]] HandlerTable& handlers() { return handlers_; }

    // Called by the HTTP front on its threads: the reply, or nothing when the request is
    // dropped unanswered.
    [[nodiscard]] std::optional<HttpReply> handleRequest(const std::string& code,
                                                         const std::string& json);

  private:
    std::string httpBase() const;
    void onPacket(Link link, ConnectionId id, const InPacket& packet);
    LinkServer& server(Link link);
    // Runs `work` while the link servers exist; false when they do not.
    template <typename Work>
    bool withLinks(Work&& work);
    bool silentFor(const std::string& code) const;
    void log(const std::string& line) const;

    Options options_;
    Ports ports_;
    State state_;
    Recorder recorder_;
    MessageKeeper messages_;
    HandlerTable handlers_;
    Pictures pictures_;
    std::string uploadTag_;  // set by start(), before any request is taken
    std::atomic<long long> uploads_{0};
    std::atomic<bool> running_{false};

    std::shared_mutex lifecycle_;
    std::unique_ptr<IoRunner> io_;
    std::unique_ptr<LinkServer> main_;
    std::unique_ptr<LinkServer> second_;
    std::unique_ptr<HttpFront> http_;
    std::unique_ptr<AudioServer> audio_;
    std::atomic<ConnectionId> nextConnection_{1};
    std::atomic<bool> linkSilent_[2] = {false, false};

    mutable std::mutex control_;
    std::condition_variable silenceLifted_;
    bool stopping_ = false;
    bool httpSilent_ = false;
    std::set<std::string> silentCodes_;
    std::map<std::string, HttpReply> canned_;
};

}  // namespace service
