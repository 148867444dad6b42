// VoiceDownload: where the voice service keeps voice files, and the one blocking HTTP GET
// that fetches a voice address. A fetched file is named by the SHA-1 of its address, so
// no address can choose (or overwrite) a file of the Documents folder. The naming
// helpers run on the main thread; fetch() runs on the voice service's download thread.
#pragma once

#include <string>

#include "platform/foundation/Result.h"
#include "platform/foundation/Value.h"

class VoiceDownload {
  public:
    // The largest voice file fetched (a minute of voice is about 96 KB).
    static constexpr size_t kMaxBytes = 16u << 20;

    // Whether the text is an http or https address (scheme in any case).
    static bool isRemoteAddress(const std::string& text);
    // The local copy of an address: the SHA-1 of the address, 40 hex digits, + ".amr".
    static std::string localFileName(const std::string& address);
    // The file name of a local path or name: the last "/"-separated component, cut again
    // after its last ":"; "" when that is no file name ("", "." or "..").
    static std::string fileNameOfPath(const std::string& path);

    // One blocking GET of an http or https address (redirects followed within those
    // schemes): the body of a 2xx answer. Fails on a transport error, another status,
    // or a body over kMaxBytes. Any thread.
    [[nodiscard]] static platform::Result<platform::Bytes> fetch(const std::string& address);
    // Makes libcurl ready; called on the main thread before the first download thread.
    static void globalInit();
};
