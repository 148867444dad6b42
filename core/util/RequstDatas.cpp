#include "core/util/RequstDatas.h"

#include "platform/foundation/RunLoop.h"

namespace {

// One client for the helpers of the current main loop; it ends with the loop.
platform::HttpClient& client() {
    static const char key = 0;
    platform::RunLoop& main = platform::RunLoop::main();
    return main.attachment<platform::HttpClient>(
        &key, [&main] { return std::make_shared<platform::HttpClient>(main); });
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
