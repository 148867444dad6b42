/*
 * Decides whether a text is a web address or a local name, derives the file name for either, and
 * fetches an address with libcurl. fetch() collects the body in a Sink on its own stack, which
 * appendBody() fills while curl_easy_perform() blocks. globalInit() has to run before the first
 * fetch.
 */
#include "core/voice/VoiceDownload.h"

#include <curl/curl.h>

#include <algorithm>
#include <cctype>

#include "platform/foundation/Crypto.h"

namespace {

constexpr long kTimeoutSeconds = 60;
constexpr long kMaxRedirects = 5;

struct Sink {
    platform::Bytes body;
    bool tooLarge = false;
};

// libcurl calls this for each piece received; returning anything but n makes the transfer fail.
size_t appendBody(char* data, size_t size, size_t count, void* user) {
    auto* sink = static_cast<Sink*>(user);
    size_t n = size * count;
    if (sink->body.size() + n > VoiceDownload::kMaxBytes) {
        sink->tooLarge = true;
        return 0;  // ends the transfer
    }
    sink->body.insert(sink->body.end(), data, data + n);
    return n;
}

// Only text is lowered, so prefix must be given in lower case.
bool startsWithNoCase(const std::string& text, const std::string& prefix) {
    if (text.size() < prefix.size()) return false;
    return std::equal(prefix.begin(), prefix.end(), text.begin(), [](char a, char b) {
        return std::tolower(static_cast<unsigned char>(a)) == b;
    });
}

}  // namespace

bool VoiceDownload::isRemoteAddress(const std::string& text) {
    return startsWithNoCase(text, "http://") || startsWithNoCase(text, "https://");
}

std::string VoiceDownload::localFileName(const std::string& address) {
    return platform::Crypto::sha1Hex(address) + ".amr";
}

std::string VoiceDownload::fileNameOfPath(const std::string& path) {
    // "a/b:c.amr" becomes "b:c.amr" here and "c.amr" after the cut at the colon.
    std::string name = path.substr(path.rfind('/') == std::string::npos ? 0 : path.rfind('/') + 1);
    size_t colon = name.rfind(':');
    if (colon != std::string::npos) name = name.substr(colon + 1);
    if (name == "." || name == "..") return "";
    return name;
}

void VoiceDownload::globalInit() {
    // A static local is initialised once, so repeated calls do nothing.
    static const bool done = [] {
        curl_global_init(CURL_GLOBAL_DEFAULT);
        return true;
    }();
    (void)done;
}

platform::Result<platform::Bytes> VoiceDownload::fetch(const std::string& address) {
    if (!isRemoteAddress(address)) return platform::Status::Error("not an http address");
    CURL* easy = curl_easy_init();
    if (easy == nullptr) return platform::Status::Error("no HTTP client");
    Sink sink;
    curl_easy_setopt(easy, CURLOPT_URL, address.c_str());
    // Keeps libcurl from using signals for timeouts, which do not suit a process with several
    // threads.
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(easy, CURLOPT_MAXREDIRS, kMaxRedirects);
    curl_easy_setopt(easy, CURLOPT_TIMEOUT, kTimeoutSeconds);
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &appendBody);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, &sink);
    CURLcode rc = curl_easy_perform(easy);
    long status = 0;
    curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
    curl_easy_cleanup(easy);
    // Checked before rc, because stopping an oversized body also makes rc an error, with a less
    // telling text.
    if (sink.tooLarge) return platform::Status::Error("voice file too large");
    if (rc != CURLE_OK) return platform::Status::Error(curl_easy_strerror(rc));
    if (status < 200 || status > 299)
        return platform::Status::Error("HTTP status " + std::to_string(status));
    return std::move(sink.body);
}
