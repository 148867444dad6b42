// HttpClient: HTTP exchanges with libcurl, off the main thread.
// send() returns at once; a worker thread runs the exchange and the completion is
// posted back to the client's run loop. The time-out runs on the loop's clock, so a
// test with a virtual clock moves it without waiting. Used by RequestManage. Create,
// send, cancel and destroy on the loop's thread. Destroying drops the exchanges in flight
// without a completion; a client that outlives its loop delivers nothing more (the worker
// posts through the loop's handle). A client that should end with its loop is attached
// to it (RunLoop::attachment).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/foundation/Clock.h"
#include "platform/foundation/Result.h"
#include "platform/foundation/RunLoop.h"

namespace platform {

// The longest reply body a request takes unless it says otherwise, as on the links.
inline constexpr size_t kDefaultMaxBodyBytes = 16 * 1024 * 1024;

struct HttpRequest {
    std::string method = "GET";
    std::string url;
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;
    Duration timeout = std::chrono::seconds(15);
    // A longer body ends the exchange with kErrorTooLarge (0: no limit).
    size_t maxBodyBytes = kDefaultMaxBodyBytes;
    // Follows up to 5 redirections to http and https addresses.
    bool followRedirects = false;
};

struct HttpResponse {
    long status = 0;
    std::string body;
};

class HttpClient {
  public:
    // Status codes of a failed exchange (Status::code()).
    static constexpr int kErrorNoConnection = 1;
    static constexpr int kErrorTimedOut = 2;
    static constexpr int kErrorCancelled = 3;
    static constexpr int kErrorOther = 4;
    static constexpr int kErrorTooLarge = 5;

    using Completion = std::function<void(Result<HttpResponse>)>;

    explicit HttpClient(RunLoop& loop = RunLoop::main());
    ~HttpClient();
    HttpClient(const HttpClient&) = delete;
    HttpClient& operator=(const HttpClient&) = delete;

    // Starts the exchange; the completion runs once on the loop, with the response
    // (whatever its HTTP status) or the transport error. Returns the exchange's id.
    uint64_t send(HttpRequest request, Completion completion);
    // Ends an exchange; its completion runs with kErrorCancelled.
    void cancel(uint64_t id);
    // Exchanges started and not completed yet.
    size_t inFlight() const;
    // Exchanges whose result the worker has handed to the loop (any thread).
    uint64_t exchangesEnded() const;

    // "a=1&b=2" with every name and value percent-encoded (form encoding).
    static std::string formEncode(const std::vector<std::pair<std::string, std::string>>& fields);

    struct Shared;

  private:
    void finish(uint64_t id, Result<HttpResponse> result);

    RunLoop& loop_;
    std::shared_ptr<Shared> shared_;
    struct Exchange;
    std::vector<std::unique_ptr<Exchange>> exchanges_;
};

}  // namespace platform
