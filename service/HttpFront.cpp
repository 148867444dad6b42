#include "service/HttpFront.h"

#include <httplib.h>

#include <filesystem>

#include "service/ControlRoutes.h"
#include "service/Service.h"

namespace service {
namespace {

constexpr std::size_t kThreads = 16;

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
    // Held (silent) requests each keep a thread; leave room for the rest and the control routes.
    server_->new_task_queue = [] { return new httplib::ThreadPool(kThreads); };
    // One request per connection: an idle kept-alive connection would hold stop() for seconds.
    server_->set_keep_alive_max_count(1);
    auto endpoint = [this](const httplib::Request& req, httplib::Response& res) {
        auto reply = service_.handleRequest(formField(req, "CMDId"), formField(req, "JSon"));
        if (!reply) {
            res.status = 503;
            return;
        }
        res.status = reply->status;
        res.set_content(reply->body, reply->contentType.c_str());
    };
    server_->Post("/req.aspx", endpoint);
    server_->Get("/req.aspx", endpoint);
    server_->Get(R"(/pictures/(\w+)/([\w-]+)\.png)",
                 [this](const httplib::Request& req, httplib::Response& res) {
                     const std::string kind = req.matches[1];
                     const std::string id = req.matches[2];
                     std::string label;
                     if (kind == "avatar") {
                         std::lock_guard lock(service_.state().mutex());
                         label = avatarLabel(service_.state(), id);
                     }
                     auto png = service_.pictures().png(kind, id, label);
                     if (!png) {
                         res.status = 404;
                         return;
                     }
                     res.set_content(*png, "image/png");
                 });
    std::error_code ec;
    if (std::filesystem::is_directory(webDir, ec)) (void)server_->set_mount_point("/web", webDir);
    addControlRoutes(*server_, service_);

    if (port == 0) {
        port_ = server_->bind_to_any_port(host);
        if (port_ <= 0) return Status::failure("HTTP server cannot listen on a free port");
    } else {
        if (!server_->bind_to_port(host.c_str(), port)) {
            return Status::failure("HTTP server cannot listen on port " + std::to_string(port));
        }
        port_ = port;
    }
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
    server_->stop();
    if (thread_.joinable()) thread_.join();
    server_.reset();
}

}  // namespace service
