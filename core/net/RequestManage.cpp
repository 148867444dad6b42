#include "core/net/RequestManage.h"

#include "BuildSettings.h"
#include "core/util/Utils.h"
#include "platform/foundation/Json.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/RunLoop.h"
#include "platform/net/HttpClient.h"

namespace {

constexpr auto kTimeout = std::chrono::seconds(15);
// The payment-order replies carry raw line feeds inside texts; they travel as this.
constexpr const char* kLineFeedMarker = "!@#$%^&*";

struct Shared {
    std::string endpoint = FL_ENDPOINT_URL;
    std::unique_ptr<platform::HttpClient> client;
    platform::RunLoop* loop = nullptr;
};

Shared& shared() {
    static Shared s;
    return s;
}

// The client of the current main loop (a test's new loop gets a new client).
platform::HttpClient& client() {
    Shared& s = shared();
    platform::RunLoop& loop = platform::RunLoop::main();
    if (!s.client || s.loop != &loop) {
        s.client.reset();
        s.client = std::make_unique<platform::HttpClient>(loop);
        s.loop = &loop;
    }
    return *s.client;
}

std::string replaceAll(std::string text, std::string_view from, std::string_view to) {
    size_t at = 0;
    while ((at = text.find(from, at)) != std::string::npos) {
        text.replace(at, from.size(), to);
        at += to.size();
    }
    return text;
}

}  // namespace

void RequestManage::requestWithParams(const platform::Dict& params, const std::string& url,
                                      const std::string& methods, FinishBlock finishBlock,
                                      FailedBlock failedBlock) {
    auto json = platform::Json::write(params ? platform::Value(params)
                                             : platform::Value(platform::Dictionary::make()));
    if (json.isError()) {
        // Only a parameter set holding bytes or an object ends here.
        platform::logf("request %s: parameters cannot be written as JSON", methods.c_str());
        return;
    }
    platform::HttpRequest request;
    request.method = "POST";
    request.url = url;
    request.timeout = kTimeout;
    request.headers = {{"Content-Type", "application/x-www-form-urlencoded; charset=utf-8"}};
    request.body = platform::HttpClient::formEncode({{"JSon", json.value()}, {"CMDId", methods}});
    client().send(std::move(request), [methods, finishBlock = std::move(finishBlock),
                                       failedBlock = std::move(failedBlock)](
                                          platform::Result<platform::HttpResponse> result) {
        if (result.isError()) {
            platform::logf("request %s failed: %s", methods.c_str(),
                           result.error().message().c_str());
            if (failedBlock) failedBlock(result.error());
            return;
        }
        std::string body = std::move(result.value().body);
        if (methods == "32242" || methods == "32243")
            body = replaceAll(std::move(body), "\n", kLineFeedMarker);
        auto parsed = platform::Json::parse(body);
        if (parsed.isError() || !(parsed.value().isDict() || parsed.value().isList())) {
            platform::logf(
                "request %s: the reply is not a JSON object or array (HTTP %ld, %zu bytes)",
                methods.c_str(), result.value().status, body.size());
            return;
        }
        if (finishBlock) finishBlock(parsed.value());
    });
}

std::string RequestManage::endpointURL() {
    return shared().endpoint;
}

void RequestManage::setEndpointURL(std::string url) {
    shared().endpoint = std::move(url);
}

std::shared_ptr<RequestManage> RequestManage::shareRequestManage() {
    static std::shared_ptr<RequestManage> instance = std::make_shared<RequestManage>();
    return instance;
}

bool RequestManage::netWorkCheck() const {
    return Utils::netWorkAvailable();
}

void RequestManage::resetForTesting() {
    shared().client.reset();
    shared().loop = nullptr;
}

size_t RequestManage::requestsInFlight() {
    return shared().client ? shared().client->inFlight() : 0;
}
