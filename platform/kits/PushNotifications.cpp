/*
 * Turns a hexadecimal token file and dropped JSON files into calls on the shared Application.
 * Registration reads the token and posts its delivery. The inbox timer only looks for entries and
 * posts checkInbox(), which reads, removes and parses the files in name order and passes JSON
 * objects to deliver(). That method first brings the application into the state in which the
 * payload should arrive.
 */
#include "platform/kits/PushNotifications.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/foundation/Json.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/RunLoop.h"

namespace platform {
namespace {

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

// White space is skipped and the digits are read in pairs: "0a ff" gives the bytes 10 and 255. An
// odd number of digits, an empty line or any other character gives no token, never a partial one.
std::optional<Bytes> PushNotifications::configuredToken() {
    std::ifstream in(Paths::join(Paths::dataDir(), "push-token"));
    if (!in) return std::nullopt;
    std::string line;
    std::getline(in, line);
    std::string digits;
    for (char c : line)
        if (!std::isspace(static_cast<unsigned char>(c))) digits.push_back(c);
    if (digits.empty() || digits.size() % 2 != 0) return std::nullopt;
    Bytes token;
    for (size_t i = 0; i < digits.size(); i += 2) {
        int hi = hexDigit(digits[i]), lo = hexDigit(digits[i + 1]);
        if (hi < 0 || lo < 0) return std::nullopt;
        token.push_back(static_cast<uint8_t>(hi * 16 + lo));
    }
    return token;
}

// Five bytes 1 to 5 give "<01020304 05>", and an empty token gives "<>". configuredToken() does
// not accept this form because of the angle brackets.
std::string PushNotifications::tokenDescription(const Bytes& token) {
    static const char* kHex = "0123456789abcdef";
    std::string out = "<";
    for (size_t i = 0; i < token.size(); ++i) {
        if (i > 0 && i % 4 == 0) out.push_back(' ');
        out.push_back(kHex[token[i] >> 4]);
        out.push_back(kHex[token[i] & 15]);
    }
    out.push_back('>');
    return out;
}

void PushNotifications::registerForRemoteNotifications() {
    Application::shared().registerForRemoteNotifications();
    auto token = configuredToken();
    if (!token) {
        log("push: no device token configured");
        return;
    }
    RunLoop::main().post([t = *token] { Application::shared().deliverDeviceToken(t); });
}

void PushNotifications::deliver(const Dict& payload, Application::State state) {
    Application& app = Application::shared();
    switch (state) {
        case Application::State::Background:
            app.enterBackground();
            app.deliverRemoteNotification(payload);
            break;
        case Application::State::Inactive:
            // Activating first means resignActive() has an active application to act on, whatever
            // state came before.
            app.becomeActive();
            app.resignActive();
            app.deliverRemoteNotification(payload);
            app.becomeActive();
            break;
        default:
            app.becomeActive();
            app.deliverRemoteNotification(payload);
            break;
    }
}

int PushNotifications::checkInbox() {
    namespace fs = std::filesystem;
    const fs::path dir = fs::path(Paths::dataDir()) / "push-inbox";
    std::error_code ec;
    if (!fs::is_directory(dir, ec)) return 0;
    std::vector<fs::path> files;
    for (const auto& e : fs::directory_iterator(dir, ec))
        if (e.path().extension() == ".json") files.push_back(e.path());
    // Directory order is unspecified, so sorting makes delivery repeatable. Names compare as text:
    // "10.json" comes before "2.json".
    std::sort(files.begin(), files.end());
    int delivered = 0;
    for (const auto& f : files) {
        std::ifstream in(f);
        std::stringstream text;
        text << in.rdbuf();
        in.close();
        // Removed before parsing, so that a malformed file is not reported again at the next check
        // and a payload is already off the disk when the application reacts to it.
        fs::remove(f, ec);
        auto parsed = Json::parse(text.str());
        if (!parsed || !parsed.value().isDict()) {
            log("push: ignoring " + f.filename().string() + " (not a JSON object)");
            continue;
        }
        deliver(parsed.value().asDict(), Application::State::Inactive);
        ++delivered;
    }
    return delivered;
}

std::shared_ptr<Timer> PushNotifications::watchInbox() {
    // The look itself is quiet (an idle window is not repainted for it); a payload found is
    // delivered from a posted call, which the window sees.
    auto timer = Timer::scheduledTimer(std::chrono::seconds(1), true, [] {
        namespace fs = std::filesystem;
        std::error_code ec;
        // A missing folder only sets ec. An entry of another kind still posts a check, which then
        // delivers nothing.
        fs::directory_iterator it(fs::path(Paths::dataDir()) / "push-inbox", ec);
        if (!ec && it != fs::directory_iterator())
            RunLoop::main().post([] { checkInbox(); });
    });
    timer->setQuiet(true);
    return timer;
}

}  // namespace platform
