/*
 * Runs an HTTP front, two TCP links and a live-audio port in one process, and routes what arrives
 * on them to registered handlers. An HTTP request goes through handleRequest on a server thread; a
 * link packet goes through onPacket on the I/O thread; both run their handler under the state
 * mutex. Handlers answer through push, reply and pushRaw, which reach the link servers by way of
 * withLinks. lifecycle_ guards the existence of the servers, control_ the silences and canned
 * replies. start() binds every port before it runs a thread, and stop() ends HTTP before the
 * links.
 */
#include "service/Service.h"

#include <asio.hpp>
#include <chrono>
#include <iostream>
#include <optional>
#include <random>

#include "service/AudioServer.h"
#include "service/HttpFront.h"
#include "service/LinkServer.h"
#include "service/handlers/Handlers.h"

namespace service {
namespace {
// Set on the I/O thread alone, so withLinks can tell whether its caller is the thread that stop()
// joins.
thread_local bool tOnIoThread = false;

// Digits are taken from the low end and put in front, then zeros pad up to `width`; a longer
// number is not cut. 71 with width 4: 71 % 36 = 35 gives "z", then 1 gives "1z", padded to "001z".
// The do-while makes 0 come out as "0", not as an empty string.
std::string base36(unsigned long long v, std::size_t width) {
    std::string out;
    do {
        out.insert(out.begin(), "0123456789abcdefghijklmnopqrstuvwxyz"[v % 36]);
        v /= 36;
    } while (v != 0);
    if (out.size() < width) out.insert(0, width - out.size(), '0');
    return out;
}

// A run's own tag: the start's millisecond, and a random part for two runs started in the
// same one.
std::string runTag() {
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                        std::chrono::system_clock::now().time_since_epoch())
                        .count();
    std::random_device random;
    // The random part is below 36^4 = 1679616, so it fits four digits and is padded to exactly
    // four.
    return base36(static_cast<unsigned long long>(ms), 0) +
           base36(random() % (36 * 36 * 36 * 36), 4);
}
}  // namespace

// The links' I/O context and its thread.
class IoRunner {
  public:
    // io_ is declared before work_ because the guard is made from it, and is destroyed after it.
    // The guard keeps io_.run() from returning while the links have nothing to do.
    IoRunner() : work_(asio::make_work_guard(io_)) {}
    void run() {
        thread_ = std::thread([this] {
            tOnIoThread = true;
            io_.run();
        });
    }
    // Lets run() return once every posted and pending operation has finished.
    void finish() {
        work_.reset();
        // A runner that never ran has no thread to join, which is the case when start() fails on a
        // port.
        if (thread_.joinable()) thread_.join();
    }
    asio::io_context& io() { return io_; }

  private:
    asio::io_context io_;
    asio::executor_work_guard<asio::io_context::executor_type> work_;
    std::thread thread_;
};

Service::Service() {
    registerAllHandlers(handlers_);
}

Service::~Service() {
    stop();
}

Status Service::start(const Options& options) {
    std::unique_lock lifecycle(lifecycle_);
    // Checked under the exclusive lock, so of two concurrent starts the later one sees the first
    // one's result.
    if (running_) return Status::failure("the service is running already");
    options_ = options;
    ports_ = {};
    if (Status s = state_.load(options.dataDir); !s.ok()) return s;
    {
        // Silences and canned replies last for one run: those set before start() are dropped here.
        // Added handlers are not, since handlers_ is left alone.
        std::lock_guard lock(control_);
        stopping_ = false;
        httpSilent_ = false;
        silentCodes_.clear();
        canned_.clear();
    }
    linkSilent_[0] = false;
    linkSilent_[1] = false;
    recorder_.clear();
    messages_.clear();
    uploadTag_ = options.uploadTag.empty() ? runTag() : options.uploadTag;
    // With tag "abc" the run's first upload is named "abc-1".
    uploads_ = 0;

    io_ = std::make_unique<IoRunner>();
    auto sink = [this](Link link, ConnectionId id, const InPacket& packet) {
        onPacket(link, id, packet);
    };
    auto events = [this](Link link, ConnectionId id, LinkServer::ConnectionEvent event) {
        if (link != Link::kMain) return;
        if (event == LinkServer::ConnectionEvent::kOpened) {
            messages_.opened(id);
        } else {
            // Every event but an opening releases the connection in the keeper; the flag is true
            // for kClosed only.
            messages_.released(id, event == LinkServer::ConnectionEvent::kClosed);
        }
    };
    // Both link servers share the counter nextConnection_, an atomic that cannot be copied.
    // start() does not reset it, so numbering goes on across restarts.
    main_ = std::make_unique<LinkServer>(io_->io(), Link::kMain, recorder_, nextConnection_, sink,
                                         events);
    second_ =
        std::make_unique<LinkServer>(io_->io(), Link::kSecond, recorder_, nextConnection_, sink);
    http_ = std::make_unique<HttpFront>(*this);
    const LinkServer::QueueLimits limits{options.maxQueuedBytes, options.overBoundFor};
    main_->setQueueLimits(limits);
    second_->setQueueLimits(limits);
    // The first port that fails ends the chain, and its message is what the caller gets.
    Status s = main_->listen(options.host, options.mainPort);
    if (s.ok()) s = second_->listen(options.host, options.secondPort);
    if (s.ok()) s = http_->bind(options.host, options.httpPort, options.dataDir + "/web");
    if (s.ok()) {
        audio_ = std::make_unique<AudioServer>();
        if (!audio_->start(options.host.c_str(), uint16_t(options.audioPort)))
            s = Status::failure("the live-audio port cannot listen");
    }
    if (!s.ok()) {
        // No thread runs yet, so dropping the servers is enough. The link servers were built on
        // the I/O context, so io_ goes last.
        audio_.reset();
        http_.reset();
        main_.reset();
        second_.reset();
        io_.reset();
        return s;
    }
    // Every port is known before any thread that hands them out runs.
    ports_ = {http_->port(), main_->port(), second_->port(), audio_->port()};
    {
        // Has to follow the line that fills ports_, because httpBase() reads the HTTP port.
        // Handlers hold this mutex first and take lifecycle_ inside withLinks, the reverse of the
        // order here, so this must stay before io_->run() and serve().
        std::lock_guard state(state_.mutex());
        resolvePictureAddresses(state_.all(), httpBase(), state_.allocator());
    }
    io_->run();
    running_ = true;
    http_->serve();
    log("service: http " + std::to_string(ports_.http) + ", main link " +
        std::to_string(ports_.main) + ", second link " + std::to_string(ports_.second));
    return {};
}

// A second call finds http_ and io_ empty and does nothing more; so does a call after a failed
// start.
void Service::stop() {
    {
        std::lock_guard lock(control_);
        // Set before the HTTP server is stopped: a request held in handleRequest occupies one of
        // its threads and leaves its wait only when it sees this flag.
        stopping_ = true;
    }
    silenceLifted_.notify_all();
    // The HTTP server first: its control handlers may still be using the links.
    std::unique_ptr<HttpFront> http;
    {
        std::unique_lock lifecycle(lifecycle_);
        // Moved out under the lock but stopped without it: an HTTP handler inside withLinks needs
        // the shared lock to finish, and would wait forever if it were held here.
        http = std::move(http_);
    }
    if (http) http->stop();

    std::unique_lock lifecycle(lifecycle_);
    if (!io_) {
        running_ = false;
        return;
    }
    running_ = false;
    // Posted so that the closing runs on the I/O thread, in turn with the links' own operations,
    // and before finish() lets go of the context.
    asio::post(io_->io(), [this] {
        main_->shutdown();
        second_->shutdown();
    });
    // Runs until the posted closes and every aborted operation have finished.
    io_->finish();
    if (audio_) audio_->stop();
    main_.reset();
    second_.reset();
    io_.reset();
}

std::string Service::httpBase() const {
    return "http://" + options_.host + ":" + std::to_string(ports_.http);
}

std::string Service::endpoint() const {
    return httpBase() + "/req.aspx";
}

std::string Service::nextUploadName() {
    // The atomic increment gives two uploads handled at once different numbers.
    return uploadTag_ + "-" + std::to_string(++uploads_);
}

std::string Service::pictureURL(const std::string& kind, const std::string& id) const {
    return httpBase() + picturePath(kind, id);
}

LinkServer& Service::server(Link link) {
    return link == Link::kMain ? *main_ : *second_;
}

// Callers share the lock with each other and exclude only start() and stop(). `work` must
// therefore not call either of them. When it is not run, the callers' count stays at its initial
// 0.
template <typename Work>
bool Service::withLinks(Work&& work) {
    // Handlers on the I/O thread run while stop() holds the lifecycle lock and waits for
    // that thread; the link servers outlive it, so no lock is needed there.
    if (tOnIoThread) {
        work();
        return true;
    }
    std::shared_lock lifecycle(lifecycle_);
    if (!running_ || !main_) return false;
    work();
    return true;
}

std::size_t Service::push(Link link, const OutPacket& packet, ConnectionId to) {
    if (link != Link::kMain || packet.command != kDataCommand ||
        !MessageKeeper::isMessageType(packet.type))
        return pushRaw(link, writePacket(packet), to);
    // A message packet is numbered on each connection, as the keeper's own are.
    std::vector<ConnectionId> connections;
    // kAllConnections is spread out into the open ids, because each connection has its own
    // numbering. An id that is not open leaves the list empty and the result 0.
    for (const auto& c : recorder_.openConnections(Link::kMain))
        if (to == kAllConnections || c.id == to) connections.push_back(c.id);
    const std::string bytes = writePacket(packet);
    std::size_t n = 0;
    messages_.writeUnkept(connections, [&](ConnectionId c) { n += pushRaw(link, bytes, c); });
    return n;
}

void Service::writeMessage(ConnectionId to, int type, const std::string& body) {
    (void)pushRaw(Link::kMain, writePacket(OutPacket{.type = type, .body = body}), to);
}

std::size_t Service::pushRaw(Link link, std::string bytes, ConnectionId to) {
    std::size_t n = 0;
    (void)withLinks([&] { n = server(link).send(to, bytes); });
    return n;
}

std::size_t Service::pushToIdentity(Link link, const std::string& identity,
                                    const OutPacket& packet) {
    const std::string bytes = writePacket(packet);
    std::size_t n = 0;
    (void)withLinks([&] { n = server(link).sendToIdentity(identity, bytes); });
    return n;
}

std::size_t Service::queuedBytes(Link link) {
    std::size_t n = 0;
    (void)withLinks([&] { n = server(link).queuedBytes(); });
    return n;
}

std::size_t Service::closeLink(Link link, ConnectionId which) {
    std::size_t n = 0;
    (void)withLinks([&] { n = server(link).close(which); });
    return n;
}

void Service::reply(const LinkCall& call, const OutPacket& packet) {
    // Only replies are dropped: push still sends on a silent link.
    if (linkSilent(call.link)) return;
    (void)push(call.link, packet, call.connection);
}

void Service::setIdentity(Link link, ConnectionId id, std::string identity) {
    (void)withLinks([&] { server(link).setIdentity(id, std::move(identity)); });
}

void Service::setHttpSilent(bool silent) {
    {
        std::lock_guard lock(control_);
        httpSilent_ = silent;
    }
    // Waiters may be held for different codes, so all of them wake and check their own condition
    // again.
    silenceLifted_.notify_all();
}

void Service::setCodeSilent(const std::string& code, bool silent) {
    {
        std::lock_guard lock(control_);
        if (silent) {
            silentCodes_.insert(code);
        } else {
            silentCodes_.erase(code);
        }
    }
    silenceLifted_.notify_all();
}

void Service::setLinkSilent(Link link, bool silent) {
    // Atomic flags, so the I/O thread reads them without taking control_.
    linkSilent_[link == Link::kMain ? 0 : 1] = silent;
}

bool Service::linkSilent(Link link) const {
    return linkSilent_[link == Link::kMain ? 0 : 1];
}

void Service::setCannedReply(const std::string& code, std::string body, int status) {
    std::lock_guard lock(control_);
    canned_[code] = HttpReply{status, std::move(body)};
}

void Service::clearCannedReply(const std::string& code) {
    std::lock_guard lock(control_);
    canned_.erase(code);
}

// The caller must hold control_.
bool Service::silentFor(const std::string& code) const {
    return httpSilent_ || silentCodes_.count(code) != 0;
}

std::optional<HttpReply> Service::handleRequest(const std::string& code, const std::string& json) {
    // Recorded before any waiting, so a test can see a request that is still being held.
    recorder_.addRequest({code, json});
    log("request " + code);
    {
        std::unique_lock lock(control_);
        // The wait gives up control_, so the setters can run meanwhile. A request goes on only
        // when neither the general silence nor its code's own applies.
        silenceLifted_.wait(lock, [&] { return stopping_ || !silentFor(code); });
        if (stopping_) return std::nullopt;
        // Looked up before the code and JSON are checked, so a canned reply also works for an
        // unknown or empty code and for parameters that do not parse.
        if (auto it = canned_.find(code); it != canned_.end()) return it->second;
    }
    if (code.empty()) return errorReply(-1, "缺少请求代码");
    const RequestHandler* handler = handlers_.findRequest(code);
    if (!handler) return errorReply(-1, "未知的请求代码 " + code);

    HttpCall call;
    call.code = code;
    call.paramsText = json;
    if (json.empty()) {
        // No text counts as an empty parameter object, not as an error; "{not json" gets -2.
        call.params.SetObject();
    } else if (!parseJson(json, call.params)) {
        return errorReply(-2, "参数格式错误");
    }
    std::lock_guard state(state_.mutex());
    return (*handler)(call, *this);
}

void Service::onPacket(Link link, ConnectionId id, const InPacket& packet) {
    // A packet with a problem, or of a type without a handler, is only recorded. Recording comes
    // last so that whoever waits for the packet also finds its handler's effects.
    if (const PacketHandler* handler = handlers_.findPacket(link, packet.type);
        handler && packet.problem.empty()) {
        std::lock_guard state(state_.mutex());
        (*handler)(LinkCall{link, id, packet}, *this);
    }
    recorder_.addPacket({link, id, packet});
}

void Service::log(const std::string& line) const {
    if (options_.log) std::cerr << line << std::endl;
}

}  // namespace service
