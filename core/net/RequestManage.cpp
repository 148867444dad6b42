/*
 * Sends HTTP requests through one client per main run loop and turns the replies into JSON values
 * for the callers' callbacks. send() posts a command code and its parameters as a form to the
 * shared endpoint, or to a url given in its options, and requestWithParams() maps its single reply
 * onto finish, failed and complete blocks. requestWithURL() goes its own way to an arbitrary
 * address, building a query, a form or a multipart body from the parameters. The endpoint is
 * process-wide state and is read when a request is built.
 */
#include "core/net/RequestManage.h"

#include <cctype>

#include "BuildSettings.h"
#include "core/util/Utils.h"
#include "platform/foundation/Json.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/RunLoop.h"
#include "platform/net/HttpClient.h"

namespace {

constexpr auto kTimeout = std::chrono::seconds(15);

struct Shared {
    std::string endpoint = FL_ENDPOINT_URL;
};

// A function-local static is built on first use, so the endpoint is ready even for a caller that
// runs during static initialisation.
Shared& shared() {
    static Shared s;
    return s;
}

// The client of the current main loop: it ends with the loop (a test's new loop gets a new
// one, and no reply of an old loop's exchange reaches anything).
const char clientKey = 0;

// The client is looked up by the address of clientKey; the value of that char plays no part.
platform::HttpClient& client() {
    platform::RunLoop& loop = platform::RunLoop::main();
    return loop.attachment<platform::HttpClient>(
        &clientKey, [&loop] { return std::make_shared<platform::HttpClient>(loop); });
}

}  // namespace

// With parameters that cannot be written, `reply` runs before send() returns; otherwise it runs
// from the client's callback. Callers must be ready for both orders.
void RequestManage::send(const std::string& code, const platform::Dict& params, Reply reply,
                         SendOptions options) {
    // Null parameters are written as an empty JSON object, so the JSon field is present in every
    // request.
    auto json = platform::Json::write(params ? platform::Value(params)
                                             : platform::Value(platform::Dictionary::make()));
    if (json.isError()) {
        // Only a parameter set holding bytes or an object ends here.
        platform::logf("request %s: parameters cannot be written as JSON", code.c_str());
        if (reply)
            reply(platform::Status::Error(kErrorParameters,
                                          "the parameters cannot be written as JSON"));
        return;
    }
    platform::HttpRequest request;
    request.method = "POST";
    request.url = options.url.empty() ? endpointURL() : std::move(options.url);
    request.timeout = kTimeout;
    request.headers = {{"Content-Type", "application/x-www-form-urlencoded; charset=utf-8"}};
    request.body = platform::HttpClient::formEncode({{"JSon", json.value()}, {"CMDId", code}});
    // The callback outlives this call, so it owns copies of the code and the two handlers and
    // refers to nothing on this stack.
    client().send(std::move(request), [code, reply = std::move(reply),
                                       replyText = std::move(options.replyText)](
                                          platform::Result<platform::HttpResponse> result) {
        if (result.isError()) {
            platform::logf("request %s failed: %s", code.c_str(), result.error().message().c_str());
            if (reply) reply(result.error());
            return;
        }
        std::string body = std::move(result.value().body);
        // The raw text is handed over before parsing, so this handler also sees replies that turn
        // out not to be JSON. It has to come before the parse, which takes the body's storage.
        if (replyText) replyText(body);
        // Read in the body's own storage: a large reply is not held twice.
        const size_t bodySize = body.size();
        auto parsed = platform::Json::parseTaking(std::move(body));
        // A bare value such as 5 or "ok" is valid JSON but is refused here, so `reply` only ever
        // succeeds with an object or an array. The HTTP status is not tested; it only goes into
        // the log line.
        if (parsed.isError() || !(parsed.value().isDict() || parsed.value().isList())) {
            platform::logf(
                "request %s: the reply is not a JSON object or array (HTTP %ld, %zu bytes)%s%s",
                code.c_str(), result.value().status, bodySize, parsed.isError() ? ": " : "",
                parsed.isError() ? parsed.error().message().c_str() : "");
            if (reply)
                reply(platform::Status::Error(kErrorNotJson,
                                              "the reply is not a JSON object or array"));
            return;
        }
        if (reply) reply(parsed.moveValue());
    });
}

// An adapter over send(). Unwritable parameters and a reply that is not JSON run neither the
// finish nor the failed block: for these the caller hears only the complete block.
void RequestManage::requestWithParams(const platform::Dict& params, const std::string& url,
                                      const std::string& methods, FinishBlock finishBlock,
                                      FailedBlock failedBlock, CompleteBlock completeBlock) {
    send(methods, params,
         [finishBlock = std::move(finishBlock), failedBlock = std::move(failedBlock),
          completeBlock = std::move(completeBlock)](platform::Result<platform::Value> reply) {
             // Whichever way the reply goes, the complete block runs last.
             struct Completion {
                 // The destructor runs when the callback's scope ends, after whichever branch was
                 // taken, so the branches need no call of their own. The reference is good because
                 // the block belongs to the enclosing lambda.
                 const CompleteBlock& block;
                 ~Completion() {
                     if (block) block();
                 }
             } completion{completeBlock};
             if (reply.isOk()) {
                 if (finishBlock) finishBlock(reply.value());
             } else if (reply.error().code() != kErrorNotJson &&
                        reply.error().code() != kErrorParameters && failedBlock) {
                 // Only a transport error reaches the failed block.
                 failedBlock(reply.error());
             }
         },
         {url, nullptr});
}

std::string RequestManage::endpointURL() {
    return shared().endpoint;
}

// Requests already sent keep the address they were built with; the new one applies from the next
// send() that has no url of its own.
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
    platform::RunLoop::main().attach(&clientKey, nullptr);
}

// Looks the client up without creating it, so asking for the count on a loop that has sent nothing
// gives 0 and leaves the loop unchanged.
size_t RequestManage::requestsInFlight() {
    auto c = platform::RunLoop::main().attached(&clientKey);
    return c ? static_cast<platform::HttpClient*>(c.get())->inFlight() : 0;
}

// ---- requests to any address ----

namespace {

std::string upper(std::string text) {
    // The cast to unsigned char is needed because std::toupper is undefined for negative values,
    // which bytes above 127 can be where char is signed.
    for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

// A value as a form or query text: texts as they are, other values as described.
std::string plainText(const platform::Value& v) {
    return v.isString() ? v.string() : v.description();
}

// Borrows the form encoder for a single text: encoding it as a key with an empty value gives the
// escaped text followed by "=", which is then cut off.
std::string queryEscaped(const std::string& text) {
    std::string pair = platform::HttpClient::formEncode({{text, ""}});
    pair.pop_back();  // the "=" of the empty value
    return pair;
}

// A multipart form: plain values as fields, Data values as attached file parts.
std::string multipartBody(const platform::Dictionary& params, const std::string& boundary) {
    std::string body;
    for (const auto& [key, value] : params) {
        // Each part opens with "--" and the boundary; the last line adds two more dashes, which
        // marks the end of the form.
        body += "--" + boundary + "\r\n";
        if (value.isData()) {
            body += "Content-Disposition: form-data; name=\"" + key + "\"; filename=\"file\"\r\n";
            body += "Content-Type: application/octet-stream\r\n\r\n";
            body += platform::toString(value.data());
        } else {
            body += "Content-Disposition: form-data; name=\"" + key + "\"\r\n\r\n";
            body += plainText(value);
        }
        body += "\r\n";
    }
    body += "--" + boundary + "--\r\n";
    return body;
}

}  // namespace

// The finish block gets JSON objects only: an array, which send() would accept, is logged here and
// runs neither block, as does a reply that cannot be parsed. A failed exchange goes to the failed
// block.
void RequestManage::requestWithURL(const std::string& url, const platform::Dict& params,
                                   const std::string& httpMethod, FinishBlock finishBlock,
                                   FailedBlock failedBlock) {
    const std::string method = upper(httpMethod);
    platform::HttpRequest request;
    request.url = url;
    // GET and POST in any case travel as the standard method names.
    request.method = method == "GET" || method == "POST" ? method : httpMethod;
    request.timeout = kTimeout;
    // Pairs are joined with "&" throughout, so `url` must already contain its "?". One ending in
    // "?a=1" with b = 2 becomes "?a=1&b=2".
    if (method == "GET" && params) {
        // Escaped, so that a value cannot add parameters or cut the address.
        for (const auto& [key, value] : *params)
            request.url += "&" + queryEscaped(key) + "=" + queryEscaped(plainText(value));
    } else if (method == "POST" && params) {
        // A single Data value turns the whole request into a multipart form, where bytes travel
        // unescaped; without one, the plain url-encoded form is enough.
        bool hasData = false;
        for (const auto& entry : *params) hasData = hasData || entry.second.isData();
        if (hasData) {
            // The header and the body must carry the same boundary, since the receiver splits the
            // parts by the one named in the header.
            const std::string boundary = "----finlive-form-boundary-7d4a1c";
            request.headers = {{"Content-Type", "multipart/form-data; boundary=" + boundary}};
            request.body = multipartBody(*params, boundary);
        } else {
            std::vector<std::pair<std::string, std::string>> fields;
            for (const auto& [key, value] : *params) fields.emplace_back(key, plainText(value));
            request.headers = {
                {"Content-Type", "application/x-www-form-urlencoded; charset=utf-8"}};
            request.body = platform::HttpClient::formEncode(fields);
        }
    }
    client().send(std::move(request), [finishBlock = std::move(finishBlock),
                                       failedBlock = std::move(failedBlock)](
                                          platform::Result<platform::HttpResponse> result) {
        if (result.isError()) {
            if (failedBlock) failedBlock(result.error());
            return;
        }
        auto parsed = platform::Json::parse(result.value().body);
        if (parsed.isError() || !parsed.value().isDict()) {
            platform::logf("request to an address: the reply is not a JSON object (HTTP %ld)",
                           result.value().status);
            return;
        }
        if (finishBlock) finishBlock(parsed.value());
    });
}
