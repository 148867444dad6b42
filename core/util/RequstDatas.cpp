#include "core/util/RequstDatas.h"

#include "platform/foundation/RunLoop.h"

namespace {

// One client for the helpers of the current main loop (a test's new loop gets a new one).
platform::HttpClient& client() {
    static std::unique_ptr<platform::HttpClient> c;
    static platform::RunLoop* loop = nullptr;
    platform::RunLoop& main = platform::RunLoop::main();
    if (!c || loop != &main) {
        c.reset();
        c = std::make_unique<platform::HttpClient>(main);
        loop = &main;
    }
    return *c;
}

}  // namespace

void RequstDatas::requestDataWithUrl(const std::string& url) {
    platform::HttpRequest request;
    request.url = url;
    // The request keeps its object alive until the answer is handed over.
    auto self = shared_from_this();
    client().send(std::move(request), [self](platform::Result<platform::HttpResponse> result) {
        if (!self->receiveData) return;
        if (result)
            self->receiveData(result.value().body);
        else
            self->receiveData(std::nullopt);
    });
}
