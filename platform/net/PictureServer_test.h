// A picture server for the image loader's tests (cpp-httplib on 127.0.0.1, its own threads):
// "/p/<name>.png" answers a PNG of one colour, <name>'s size, after any hold placed on that
// name; "/missing.png" 404; "/text.png" a body that is not a picture; "/moved/<name>.png" a
// redirection to "/p/<name>.png". It counts the requests per path.
#pragma once

#include <httplib.h>

#include <condition_variable>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>

#include "platform/render/Image.h"

namespace platform::testing {

class PictureServer {
  public:
    PictureServer() {
        server_.set_keep_alive_max_count(1);
        server_.Get(R"(/p/(\w+)\.png)",
                    [this](const httplib::Request& req, httplib::Response& res) {
                        const std::string name = req.matches[1];
                        count(req.path);
                        {
                            std::unique_lock<std::mutex> lock(mu_);
                            released_.wait(lock, [&] { return stopping_ || !held_.count(name); });
                        }
                        std::vector<uint8_t> png = pictureOf(name)->encodePng();
                        res.set_content(std::string(png.begin(), png.end()), "image/png");
                    });
        server_.Get(R"(/moved/(\w+)\.png)",
                    [this](const httplib::Request& req, httplib::Response& res) {
                        count(req.path);
                        res.set_redirect("/p/" + std::string(req.matches[1]) + ".png");
                    });
        server_.Get("/missing.png", [this](const httplib::Request& req, httplib::Response& res) {
            count(req.path);
            res.status = 404;
        });
        server_.Get("/text.png", [this](const httplib::Request& req, httplib::Response& res) {
            count(req.path);
            res.set_content("<html>no picture</html>", "text/html");
        });
        port_ = server_.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server_.listen_after_bind(); });
        // stop() only takes effect on a running server.
        while (!server_.is_running()) std::this_thread::yield();
    }
    ~PictureServer() {
        {
            std::lock_guard<std::mutex> lock(mu_);
            stopping_ = true;
        }
        released_.notify_all();
        server_.stop();
        thread_.join();
    }

    std::string url(const std::string& path) const {
        return "http://127.0.0.1:" + std::to_string(port_) + path;
    }
    // The address of a picture: its size is its name's length x 10 points ("ab" 20 x 20).
    std::string picture(const std::string& name) const { return url("/p/" + name + ".png"); }
    static ImagePtr pictureOf(const std::string& name) {
        const double side = double(name.size()) * 10;
        return Image::withColor(Color::rgb(200, 40, 40), {side, side});
    }

    // Requests for that picture wait until release(name).
    void hold(const std::string& name) {
        std::lock_guard<std::mutex> lock(mu_);
        held_.insert(name);
    }
    void release(const std::string& name) {
        {
            std::lock_guard<std::mutex> lock(mu_);
            held_.erase(name);
        }
        released_.notify_all();
    }
    int requests(const std::string& path) {
        std::lock_guard<std::mutex> lock(mu_);
        return counts_[path];
    }

  private:
    void count(const std::string& path) {
        std::lock_guard<std::mutex> lock(mu_);
        ++counts_[path];
    }

    httplib::Server server_;
    int port_ = 0;
    std::thread thread_;
    std::mutex mu_;
    std::condition_variable released_;
    std::set<std::string> held_;
    std::map<std::string, int> counts_;
    bool stopping_ = false;
};

}  // namespace platform::testing
