// RequestManage: every HTTP request of the system goes through here. A request is
// a form post to the one endpoint with the fields "JSon" (the parameters as compact
// JSON) and "CMDId" (the decimal request code), a 15 s time-out, and the parsed JSON
// reply handed back on the main run loop. Under the blocks of requestWithParams is one
// exchange, send(), whose outcome is a Result: the reply, or why there is none. Called
// by every subsystem on the main thread; the exchange itself runs on the HTTP client's
// worker thread.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/foundation/Result.h"
#include "platform/foundation/Value.h"

namespace platform {
class HttpClient;
}

class RequestManage {
  public:
    // Receives the reply when it is a JSON object or array (mutable containers).
    using FinishBlock = std::function<void(const platform::Value& reply)>;
    // Receives the transport error (no connection, time-out, cancelled); the
    // Status code is one of platform::HttpClient's kError... values.
    using FailedBlock = std::function<void(const platform::Status& error)>;

    // Runs once the request has ended, whatever the outcome, after the finish or failed
    // block: where a loading indicator is hidden.
    using CompleteBlock = std::function<void()>;

    // The outcome of send(): the reply when it is a JSON object or array (mutable
    // containers), else the failure: a transport error (one of platform::HttpClient's
    // kError... codes), kErrorNotJson or kErrorParameters.
    using Reply = std::function<void(platform::Result<platform::Value> reply)>;
    // A reply that came but is not a JSON object or array.
    static constexpr int kErrorNotJson = 100;
    // Parameters that JSON cannot carry (bytes); nothing was sent.
    static constexpr int kErrorParameters = 101;
    // Turns the reply's text before it is parsed (a request whose replies carry what JSON
    // does not allow, such as raw line breaks inside texts).
    using ReplyText = std::function<void(std::string& body)>;
    struct SendOptions {
        std::string url;  // empty: endpointURL()
        ReplyText replyText;
    };

    // The exchange under requestWithParams: posts the parameters with the request code and
    // hands the outcome to `reply` once, on the main run loop.
    static void send(const std::string& code, const platform::Dict& params, Reply reply,
                     SendOptions options = {});

    // Starts the request and returns at once. `methods` carries the request code.
    // A reply that is not a JSON object or array reaches neither block (only the
    // complete block). The reply's text is parsed as it came.
    static void requestWithParams(const platform::Dict& params, const std::string& url,
                                  const std::string& methods, FinishBlock finishBlock,
                                  FailedBlock failedBlock, CompleteBlock completeBlock = nullptr);

    // A request of its own to any address. "GET" (any case): each parameter is added to
    // the address as "&key=value", key and value percent-escaped; "POST" (any case):
    // each parameter is a form field, a Data value an attached file part (the form is
    // then multipart) and any other value a plain one. GET and POST go out in upper
    // case; other methods go as given, without the parameters. 15 s time-out. Only a
    // JSON object reply reaches finishBlock; the transport error reaches failedBlock.
    static void requestWithURL(const std::string& url, const platform::Dict& params,
                               const std::string& httpMethod, FinishBlock finishBlock,
                               FailedBlock failedBlock);

    // The request endpoint: the build setting FL_ENDPOINT_URL unless the app was
    // given another one (--endpoint) at start.
    static std::string endpointURL();
    static void setEndpointURL(std::string url);

    // A shared instance (nothing needs it: the operations are class operations).
    static std::shared_ptr<RequestManage> shareRequestManage();
    // True when the network can be reached without establishing a connection first.
    bool netWorkCheck() const;

    // Tests: drops the HTTP client and its exchanges now (it goes with the run loop anyway).
    static void resetForTesting();
    // The number of requests whose reply has not arrived yet.
    static size_t requestsInFlight();
};
