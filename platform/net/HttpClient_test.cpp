/*
 * Tests HttpClient over real loopback sockets, with each client on a RunLoop that has a virtual
 * clock. A OneShotHttpPeer records the request on its own thread and then replies or stays silent.
 * Where a result is awaited, runUntil() drives the loop until the completion has stored it, and
 * the test then compares what the client got with what the peer saw.
 */
#include "platform/net/HttpClient.h"

#include <gtest/gtest.h>
#include <sys/socket.h>

#include <asio/ip/tcp.hpp>
#include <asio/read_until.hpp>
#include <asio/write.hpp>
#include <future>
#include <thread>

namespace platform {
namespace {

// A one-request HTTP peer on its own thread: records the request, then answers
// with `reply` (or keeps silent when `silent`).
class OneShotHttpPeer {
  public:
    // Port 0 lets the system choose a free port, which url() reads back. The acceptor already
    // listens when the constructor returns, so a client can connect before serve() reaches
    // accept(). The thread starts in the body, once the members it uses exist.
    OneShotHttpPeer(std::string reply, bool silent = false,
                    std::shared_future<void> replyWhen = {})
        : acceptor_(io_, {asio::ip::make_address("127.0.0.1"), 0}),
          reply_(std::move(reply)),
          silent_(silent),
          replyWhen_(std::move(replyWhen)) {
        thread_ = std::thread([this] { serve(); });
    }
    ~OneShotHttpPeer() {
        // Wakes a blocking accept() when no client ever came.
        ::shutdown(acceptor_.native_handle(), SHUT_RDWR);
        // Waits for serve() to end. A silent peer leaves its last read when the client closes the
        // connection, so the tests have the client destroyed before the peer.
        thread_.join();
    }
    std::string url() const {
        return "http://127.0.0.1:" + std::to_string(acceptor_.local_endpoint().port()) +
               "/req.aspx";
    }
    // Empty until the whole request has been read, which lets a test poll it to learn that the
    // request has arrived.
    std::string request() {
        std::lock_guard<std::mutex> lock(mu_);
        return request_;
    }

  private:
    void serve() {
        asio::error_code ec;
        asio::ip::tcp::socket s(io_);
        acceptor_.accept(s, ec);
        if (ec) return;
        std::string data;
        // This may read part of the body along with the headers, so the loop below fetches only
        // what is still missing up to headerEnd + length.
        asio::read_until(s, asio::dynamic_buffer(data), "\r\n\r\n", ec);
        size_t length = 0;
        if (auto at = data.find("Content-Length: "); at != std::string::npos) {
            // 16 is the length of "Content-Length: ", and stoul stops at the carriage return after
            // the digits. A request without that header keeps length at 0.
            length = std::stoul(data.substr(at + 16));
        }
        const size_t headerEnd = data.find("\r\n\r\n") + 4;
        while (data.size() < headerEnd + length && !ec) {
            char buf[4096];
            size_t n = s.read_some(asio::buffer(buf), ec);
            data.append(buf, n);
        }
        {
            std::lock_guard<std::mutex> lock(mu_);
            request_ = data;
        }
        if (silent_) {
            char buf[16];
            s.read_some(asio::buffer(buf), ec);  // until the client gives up
            return;
        }
        // A default-constructed shared_future is not valid, so the reply goes out at once unless
        // the test passed one.
        if (replyWhen_.valid()) replyWhen_.wait();
        std::string response =
            "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(reply_.size()) +
            "\r\nConnection: close\r\n\r\n" + reply_;
        asio::write(s, asio::buffer(response), ec);
    }

    asio::io_context io_;
    asio::ip::tcp::acceptor acceptor_;
    std::string reply_;
    bool silent_;
    std::shared_future<void> replyWhen_;  // the answer waits for it when given
    std::mutex mu_;
    std::string request_;
    std::thread thread_;
};

TEST(HttpClient, FormPostReachesThePeerAndTheReplyTheLoop) {
    RunLoop loop(std::make_shared<VirtualClock>());
    OneShotHttpPeer peer("{\"Code\":0}");
    HttpClient client(loop);
    std::optional<Result<HttpResponse>> got;
    HttpRequest request;
    request.method = "POST";
    request.url = peer.url();
    request.headers = {{"Content-Type", "application/x-www-form-urlencoded"}};
    request.body = HttpClient::formEncode({{"JSon", "{\"a\":\"b c\"}"}, {"CMDId", "90385"}});
    client.send(request, [&](Result<HttpResponse> r) { got = std::move(r); });
    ASSERT_TRUE(loop.runUntil([&] { return got.has_value(); }));
    ASSERT_TRUE(got->isOk());
    EXPECT_EQ(got->value().status, 200);
    EXPECT_EQ(got->value().body, "{\"Code\":0}");
    const std::string sent = peer.request();
    // rfind with position 0 can match only at the start, which makes this a prefix check.
    EXPECT_EQ(sent.rfind("POST /req.aspx HTTP/1.1", 0), 0u);
    // The blank line ties the match to the start of the body. In the JSON value, the braces become
    // %7B and %7D, the quotes %22, the colon %3A and the space %20.
    EXPECT_NE(sent.find("\r\n\r\nJSon=%7B%22a%22%3A%22b%20c%22%7D&CMDId=90385"), std::string::npos);
    EXPECT_EQ(client.inFlight(), 0u);
}

// A client that outlives its loop (as a process-wide one did in tests): the reply that comes
// after the loop ended is dropped by the worker, and the client still ends cleanly.
TEST(HttpClient, ReplyAfterItsLoopEndedIsDropped) {
    // Holds the reply back until the loop has been destroyed.
    std::promise<void> answer;
    OneShotHttpPeer peer("{\"Code\":0}", false, answer.get_future().share());
    auto loop = std::make_shared<RunLoop>(std::make_shared<VirtualClock>());
    auto client = std::make_unique<HttpClient>(*loop);
    bool completed = false;
    client->send({"POST", peer.url(), {}, "a=1"}, [&](Result<HttpResponse>) { completed = true; });
    // The request has reached the peer, so the exchange is under way when the loop goes.
    ASSERT_TRUE(loop->runUntil([&] { return !peer.request().empty(); }));
    loop.reset();
    answer.set_value();
    // The worker hands the reply to the closed handle before the client goes.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    // Waits in real time, as the worker does not follow the virtual clock. The 30 s bound makes a
    // lost reply fail the check below instead of hanging the test.
    while (client->exchangesEnded() == 0 && std::chrono::steady_clock::now() < until)
        std::this_thread::yield();
    EXPECT_EQ(client->exchangesEnded(), 1u);
    client.reset();
    EXPECT_FALSE(completed);
}

// Without a limit of its own, a request takes replies of up to 16 MiB.
TEST(HttpClient, RepliesPastTheDefaultLimitFail) {
    // 16777216 bytes is exactly the limit and must pass; one byte more must fail.
    for (const size_t size : {kDefaultMaxBodyBytes, kDefaultMaxBodyBytes + 1}) {
        RunLoop loop(std::make_shared<VirtualClock>());
        OneShotHttpPeer peer(std::string(size, 'x'));
        HttpClient client(loop);
        std::optional<Result<HttpResponse>> got;
        client.send({"POST", peer.url(), {}, "a=1"},
                    [&](Result<HttpResponse> r) { got = std::move(r); });
        ASSERT_TRUE(loop.runUntil([&] { return got.has_value(); }));
        if (size <= kDefaultMaxBodyBytes) {
            ASSERT_TRUE(got->isOk());
            EXPECT_EQ(got->value().body.size(), size);
        } else {
            ASSERT_TRUE(got->isError());
            EXPECT_EQ(got->error().code(), HttpClient::kErrorTooLarge);
        }
    }
}

TEST(HttpClient, TimeOutRunsOnTheLoopClock) {
    auto clock = std::make_shared<VirtualClock>();
    RunLoop loop(clock);
    OneShotHttpPeer peer("", true);
    HttpClient client(loop);
    std::optional<Result<HttpResponse>> got;
    HttpRequest request;
    request.method = "POST";
    request.url = peer.url();
    request.body = "x=1";
    client.send(request, [&](Result<HttpResponse> r) { got = std::move(r); });
    // Makes sure that the time-out meets an exchange already waiting for its reply, not one still
    // connecting.
    ASSERT_TRUE(loop.runUntil([&] { return !peer.request().empty(); }));
    // The default time-out is 15 s, so there is no result at 14 s and one more second brings it.
    loop.advance(std::chrono::seconds(14));
    EXPECT_FALSE(got.has_value());
    loop.advance(std::chrono::seconds(1));
    // The timer calls finish() itself, so the result is there without waiting for the worker.
    ASSERT_TRUE(got.has_value());
    ASSERT_TRUE(got->isError());
    EXPECT_EQ(got->error().code(), HttpClient::kErrorTimedOut);
}

TEST(HttpClient, NoServerIsATransportError) {
    RunLoop loop(std::make_shared<VirtualClock>());
    HttpClient client(loop);
    uint16_t port;
    {
        // Binding to port 0 and closing again yields a port on which normally nobody listens, so
        // the connection is refused.
        asio::io_context io;
        asio::ip::tcp::acceptor a(io, {asio::ip::make_address("127.0.0.1"), 0});
        port = a.local_endpoint().port();
    }
    std::optional<Result<HttpResponse>> got;
    client.send({"POST", "http://127.0.0.1:" + std::to_string(port) + "/req.aspx", {}, "a=1"},
                [&](Result<HttpResponse> r) { got = std::move(r); });
    ASSERT_TRUE(loop.runUntil([&] { return got.has_value(); }));
    ASSERT_TRUE(got->isError());
    EXPECT_EQ(got->error().code(), HttpClient::kErrorNoConnection);
}

TEST(HttpClient, DestroyedClientDropsItsExchanges) {
    RunLoop loop(std::make_shared<VirtualClock>());
    OneShotHttpPeer peer("", true);
    bool called = false;
    {
        HttpClient client(loop);
        client.send({"GET", peer.url(), {}, ""}, [&](Result<HttpResponse>) { called = true; });
    }
    // Goes past the 15 s default, so a timer left behind by the destroyed client would have fired
    // by now.
    loop.advance(std::chrono::seconds(20));
    EXPECT_FALSE(called);
}

}  // namespace
}  // namespace platform
