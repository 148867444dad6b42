// The stand-in's HTTP server (cpp-httplib): "/req.aspx" for the request endpoint, "/web/..."
// for the web pages of the data folder, "/pictures/..." for the pictures its replies name
// (Pictures.h), "/live/..." and "/clip/..." for the video rooms' streams (VideoStream.h),
// "/control/..." for tests. Runs its own thread pool; owned by Service.
#pragma once

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "service/Status.h"

namespace httplib {
class Server;
}

namespace service {

class Service;

class HttpFront {
  public:
    explicit HttpFront(Service& service);
    ~HttpFront();

    // Binds host:port (0: a free port); port() is known from then on.
    [[nodiscard]] Status bind(const std::string& host, int port, const std::string& webDir);
    // Serves on its own threads until stop().
    void serve();
    void stop();
    [[nodiscard]] int port() const { return port_; }

  private:
    Service& service_;
    std::unique_ptr<httplib::Server> server_;
    std::thread thread_;
    std::atomic<bool> listenEnded_{false};
    int port_ = 0;
    int listenFd_ = -1;  // the listening socket while bound
    // The live video streams wait on this between their tags; stop() ends them.
    std::mutex feedsMutex_;
    std::condition_variable feedsChanged_;
    bool feedsStopping_ = false;
};

}  // namespace service
