#include "service/HttpFront.h"

#include <arpa/inet.h>
#include <httplib.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <vector>

#include "BuildSettings.h"
#include "service/ControlRoutes.h"
#include "service/Service.h"
#include "service/VideoStream.h"
#include "service/handlers/Handlers.h"

namespace service {
namespace {

// A kept-alive connection keeps a thread while it lives: enough threads for a few hundred
// clients at once (a waiting connection would wait for another's time-out).
constexpr std::size_t kThreads = 320;
constexpr std::size_t kRequestsPerConnection = 100;
constexpr time_t kKeepAliveSeconds = 1;
// The largest request form the endpoint reads: a phone photo as Base64 with room to spare.
constexpr size_t kMaxFormBytes = 32 * 1024 * 1024;

// Shuts down the connections accepted on a port: an idle kept-alive connection would hold
// stop() until its time-out. The listening socket is closed by then.
void shutDownConnectionsOn(int port) {
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd", ec)) {
        const int fd = std::atoi(entry.path().filename().c_str());
        sockaddr_in local{};
        socklen_t length = sizeof local;
        sockaddr_in peer{};
        socklen_t peerLength = sizeof peer;
        if (::getsockname(fd, reinterpret_cast<sockaddr*>(&local), &length) != 0 ||
            local.sin_family != AF_INET || ntohs(local.sin_port) != port ||
            ::getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &peerLength) != 0)
            continue;
        ::shutdown(fd, SHUT_RDWR);
    }
}

// The path of an address ("/" when it has none).
std::string pathOf(const std::string& address) {
    const size_t scheme = address.find("://");
    const size_t path = address.find('/', scheme == std::string::npos ? 0 : scheme + 3);
    return path == std::string::npos ? "/" : address.substr(path);
}

std::string formField(const httplib::Request& req, const char* name) {
    if (req.has_param(name)) return req.get_param_value(name);
    if (req.has_file(name)) return req.get_file_value(name).content;
    return {};
}

}  // namespace

HttpFront::HttpFront(Service& service) : service_(service) {}

HttpFront::~HttpFront() {
    stop();
}

Status HttpFront::bind(const std::string& host, int port, const std::string& webDir) {
    server_ = std::make_unique<httplib::Server>();
    {
        std::lock_guard lock(feedsMutex_);
        feedsStopping_ = false;
    }
    // Held (silent) requests each keep a thread; leave room for the rest and the control routes.
    server_->new_task_queue = [] { return new httplib::ThreadPool(kThreads); };
    // Clients keep their connections for further requests; stop() ends idle ones at once.
    server_->set_keep_alive_max_count(kRequestsPerConnection);
    server_->set_keep_alive_timeout(kKeepAliveSeconds);
    // The library's own options add SO_REUSEPORT, with which a second stand-in would share
    // the port instead of failing to start. The socket is kept for its backlog (below).
    listenFd_ = -1;
    // Nagle's wait for an acknowledgement, which the client delays, would add about 40 ms to
    // every reply on a kept-alive connection: accepted sockets inherit TCP_NODELAY.
    server_->set_tcp_nodelay(true);
    server_->set_socket_options([this](int fd) {
        const int on = 1;
        ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
        ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
        listenFd_ = fd;
    });
    auto endpoint = [this](const httplib::Request& req, httplib::Response& res) {
        auto reply = service_.handleRequest(formField(req, "CMDId"), formField(req, "JSon"));
        if (!reply) {
            res.status = 503;
            return;
        }
        res.status = reply->status;
        res.set_content(reply->body, reply->contentType.c_str());
    };
    // The form is read here, not by the library, which refuses a form body over 8 KB (and
    // head pictures and chat pictures travel as Base64 in the form): up to kMaxFormBytes.
    server_->Post("/req.aspx", [endpoint](const httplib::Request& req, httplib::Response& res,
                                          const httplib::ContentReader& content) {
        httplib::Request form = req;
        size_t total = 0;
        auto within = [&total](size_t n) { return (total += n) <= kMaxFormBytes; };
        bool read;
        if (req.is_multipart_form_data()) {
            std::vector<httplib::MultipartFormData> parts;
            read = content(
                [&](const httplib::MultipartFormData& part) {
                    parts.push_back(part);
                    return true;
                },
                [&](const char* data, size_t n) {
                    if (parts.empty() || !within(n)) return false;
                    parts.back().content.append(data, n);
                    return true;
                });
            for (auto& part : parts) form.files.emplace(part.name, std::move(part));
        } else {
            std::string body;
            read = content([&](const char* data, size_t n) {
                if (!within(n)) return false;
                body.append(data, n);
                return true;
            });
            httplib::detail::parse_query_text(body, form.params);
        }
        if (!read) {
            res.status = 413;
            return;
        }
        endpoint(form, res);
    });
    server_->Get("/req.aspx", endpoint);
    server_->Get(R"(/pictures/(\w+)/([\w-]+)\.png)",
                 [this](const httplib::Request& req, httplib::Response& res) {
                     const std::string kind = req.matches[1];
                     const std::string id = req.matches[2];
                     std::string label;
                     if (kind == "avatar" || kind == "prop" || kind == "org") {
                         std::lock_guard lock(service_.state().mutex());
                         label = kind == "avatar" ? avatarLabel(service_.state(), id)
                                 : kind == "prop" ? propLabel(service_.state(), id)
                                                  : orgLabel(service_.state(), id);
                     }
                     auto png = service_.pictures().png(kind, id, label);
                     if (!png) {
                         res.status = 404;
                         return;
                     }
                     res.set_content(*png, "image/png");
                 });
    // A video room's stream, "/live/<room number>": live for as long as the client reads.
    server_->Get(R"(/live/(\w+))", [this](const httplib::Request&, httplib::Response& res) {
        auto clip = liveVideoClip();
        if (!clip) {
            res.status = 503;
            return;
        }
        auto feed = std::make_shared<VideoFeed>(clip);
        res.set_chunked_content_provider(
            "video/x-flv", [this, feed](size_t, httplib::DataSink& sink) {
                std::string bytes;
                feed->take(VideoFeed::Clock::now(), bytes);
                if (!bytes.empty() && !sink.write(bytes.data(), bytes.size())) return false;
                // Until the next tag is due; false ends the connection when stopping.
                std::unique_lock lock(feedsMutex_);
                return !feedsChanged_.wait_until(lock, feed->nextDue(),
                                                 [this] { return feedsStopping_; });
            });
    });
    // The same clip once, "/clip/<room number>": a stream that ends.
    server_->Get(R"(/clip/(\w+))", [](const httplib::Request&, httplib::Response& res) {
        auto clip = liveVideoStream();
        if (!clip) {
            res.status = 503;
            return;
        }
        res.set_content(*clip, "video/x-flv");
    });
    // The feedback page of a user: "/web/feedback/<user id>/".
    server_->Get(R"(/web/feedback/(\w*)/?)",
                 [webDir](const httplib::Request&, httplib::Response& res) {
                     std::ifstream in(webDir + "/feedback.html", std::ios::binary);
                     if (!in) {
                         res.status = 404;
                         return;
                     }
                     std::ostringstream page;
                     page << in.rdbuf();
                     res.set_content(page.str(), "text/html; charset=utf-8");
                 });
    // The payment services' notices of paid orders, at the paths of the build's notify
    // addresses; each answers as its service expects ("success" / "SUCCESS").
    const auto payNotice = [this](bool alipay) {
        return [this, alipay](const httplib::Request& req, httplib::Response& res) {
            std::map<std::string, std::string> fields;
            for (const auto& [name, value] : req.params) fields[name] = value;
            const bool taken = takePayNotice(service_, fields, alipay);
            res.set_content(taken ? (alipay ? "success" : "SUCCESS") : (alipay ? "fail" : "FAIL"),
                            "text/plain");
        };
    };
    server_->Post(pathOf(FL_ALIPAY_NOTIFY_URL), payNotice(true));
    server_->Post(pathOf(FL_WXPAY_NOTIFY_URL), payNotice(false));
    std::error_code ec;
    if (std::filesystem::is_directory(webDir, ec)) (void)server_->set_mount_point("/web", webDir);
    addControlRoutes(*server_, service_);

    if (port == 0) {
        port_ = server_->bind_to_any_port(host);
        if (port_ <= 0) return Status::failure("HTTP server cannot listen on a free port");
    } else {
        if (!server_->bind_to_port(host.c_str(), port)) {
            return Status::failure("HTTP server cannot listen on port " + std::to_string(port) +
                                   " (in use by another program?)");
        }
        port_ = port;
    }
    // The library listens with a backlog of 5, which drops connections under load: the
    // system's most (listen() again on a listening socket only changes its backlog).
    if (listenFd_ >= 0) ::listen(listenFd_, SOMAXCONN);
    return {};
}

void HttpFront::serve() {
    listenEnded_ = false;
    thread_ = std::thread([this] {
        server_->listen_after_bind();
        listenEnded_ = true;
    });
    // stop() only takes effect once the server runs; wait for that here.
    while (!server_->is_running() && !listenEnded_) std::this_thread::yield();
}

void HttpFront::stop() {
    if (!server_) return;
    {
        std::lock_guard lock(feedsMutex_);
        feedsStopping_ = true;
    }
    feedsChanged_.notify_all();  // the live streams end
    server_->stop();
    if (port_ > 0) shutDownConnectionsOn(port_);
    if (thread_.joinable()) thread_.join();
    server_.reset();
}

}  // namespace service
