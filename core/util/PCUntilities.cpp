/*
 * Builds file names, folder paths and server addresses, turns times into text, trims and checks
 * strings, and stores a user profile. The functions hold no state of their own: the current time
 * comes from the main run loop's clock, the folders from the platform's documents path, and the
 * profile goes to the settings and credential stores. Times given as decimal text pass through one
 * shared reading before they are formatted. Paths are put together as plain strings, and no folder
 * is created on the way.
 */
#include "core/util/PCUntilities.h"

#include <cctype>
#include <cstdio>

#include "BuildSettings.h"
#include "core/util/CivilTime.h"
#include "core/util/Utils.h"
#include "platform/foundation/Base64.h"
#include "platform/foundation/CredentialStore.h"
#include "platform/foundation/Crypto.h"
#include "platform/foundation/Dates.h"
#include "platform/foundation/Files.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/UserDefaults.h"

namespace {

// Reads the run loop's clock and not the system time, so a test that sets that clock also controls
// GetFileName and calcCreateTime.
double now() {
    return platform::RunLoop::main().clock().unixTime();
}

double secondsOf(const std::string& text) {
    return static_cast<double>(platform::Value(text).integerValue());
}

// The cast matters for UTF-8 text: where char is signed, bytes from 0x80 up are negative, and
// std::isspace is undefined for negative values other than EOF.
bool isSpace(char c) {
    return std::isspace(static_cast<unsigned char>(c)) != 0;
}

std::string lower(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

}  // namespace

std::string PCUntilities::GetFileName() {
    return platform::Dates::format(now(), "yyyyMMddHHmmss");
}

std::optional<std::string> PCUntilities::getDocumentFolder() {
    std::string folder = platform::Paths::documents();
    if (folder.empty()) return std::nullopt;
    platform::log("doc .. " + folder);
    return folder;
}

std::string PCUntilities::getFilePathRemote(const std::string& name, const std::string& alias) {
    // A name or alias holding "/" or ".." must not reach another folder of the server.
    auto segment = [](const std::string& text) {
        static constexpr char kHex[] = "0123456789ABCDEF";
        std::string out;
        for (char ch : text) {
            const auto c = static_cast<unsigned char>(ch);
            // A dot stays unless the whole text is "." or "..": "../x" becomes "..%2Fx", while
            // ".." becomes "%2E%2E".
            if (std::isalnum(c) || c == '-' || c == '_' || c == '~' ||
                (c == '.' && text != "." && text != "..")) {
                out.push_back(ch);
            } else {
                // Because c is unsigned, both halves index kHex within 0 to 15; a space, 0x20,
                // gives "%20".
                out += {'%', kHex[c >> 4], kHex[c & 0xF]};
            }
        }
        return out;
    };
    return std::string("http://") + FL_FILE_SERVER_HOST + ":7999/qoruBook/" + segment(alias) + "/" +
           segment(name);
}

platform::ImagePtr PCUntilities::string2Image(const std::string& base64) {
    auto bytes = platform::Base64::decode(base64);
    // Text that does not decode and text that decodes to nothing both end here, so fromData gets
    // at least one byte.
    if (!bytes || bytes->empty()) return nullptr;
    return platform::Image::fromData(*bytes);
}

std::optional<std::string> PCUntilities::smartURLForString(const std::optional<std::string>& text) {
    if (!text) return std::nullopt;
    std::string trimmed = trimString(*text);
    if (trimmed.empty()) return std::nullopt;
    size_t at = trimmed.find("://");
    if (at == std::string::npos) return "http://" + trimmed;
    std::string scheme = lower(trimmed.substr(0, at));
    if (scheme == "http" || scheme == "https") return trimmed;
    return std::nullopt;
}

std::string PCUntilities::getBaseNameByURl(const std::optional<std::string>& text) {
    if (!text || text->empty()) return std::string();
    size_t at = text->rfind('/');
    // A text ending in "/" gives "": at + 1 then equals the size, which substr accepts.
    return at == std::string::npos ? *text : text->substr(at + 1);
}

std::string PCUntilities::getUUID() {
    platform::Bytes b = platform::Crypto::randomBytes(16);
    // The upper four bits are fixed and the lower four stay random: 0xFF becomes 0x4F, so the 13th
    // hex digit is always 4.
    b[6] = static_cast<uint8_t>((b[6] & 0x0F) | 0x40);  // version 4
    // Only the top two bits are fixed, to binary 10: 0xFF becomes 0xBF, and the 17th hex digit is
    // 8, 9, A or B.
    b[8] = static_cast<uint8_t>((b[8] & 0x3F) | 0x80);  // variant
    std::string out;
    char buf[3];
    for (size_t i = 0; i < b.size(); ++i) {
        // Dashes before these bytes split the 32 digits into groups of 8, 4, 4, 4 and 12, which
        // makes 36 characters in all.
        if (i == 4 || i == 6 || i == 8 || i == 10) out += '-';
        std::snprintf(buf, sizeof buf, "%02X", b[i]);
        out += buf;
    }
    return out;
}

bool PCUntilities::isExsitFile(const std::string& path) {
    return platform::Files::exists(path);
}

std::string PCUntilities::getCoverFolder() {
    return platform::Paths::documents() + "/Covers";
}

std::string PCUntilities::getVideoFolder() {
    return platform::Paths::documents() + "/Videos";
}

std::string PCUntilities::getFilePathLocal(const std::string& name, const std::string& alias,
                                           int type) {
    return (type != 0 ? getVideoFolder() : getCoverFolder()) + "/" + alias + "_" + name;
}

std::string PCUntilities::getXMLPath() {
    return platform::Paths::documents() + "/qoru.xml";
}

std::string PCUntilities::getBackupXMLPath() {
    return platform::Paths::documents() + "/qoru.xml.tmp";
}

std::string PCUntilities::findDocumentPaths() {
    return platform::Paths::documents();
}

bool PCUntilities::saveData(const std::optional<platform::Bytes>& data, const std::string& path) {
    // Missing data leaves a file already at the path untouched; an empty Bytes counts as data and
    // is still written.
    if (!data) return false;
    return platform::Files::writeAtomically(path, *data).isOk();
}

std::string PCUntilities::md5(const std::string& text) {
    // Building the view from c_str() is what ends the input at the first zero byte; passing the
    // string itself would hash its full length.
    return platform::Crypto::md5Hex(std::string_view(text.c_str()));
}

std::string PCUntilities::systemVersion() {
    return Utils::systemVersion();
}

void PCUntilities::saveUserMessage(const platform::Dict& profile) {
    if (!profile) return;
    auto& defaults = platform::UserDefaults::standardUserDefaults();
    // A profile without a token leaves the credential stored earlier as it is.
    if (profile->hasKey("Token")) {
        platform::CredentialStore::shared().set("USER_TOKEN",
                                                profile->objectForKey("Token").description());
    }
    // Each pair is the profile's key and the settings key it is stored under; code that reads a
    // setting depends on the second name.
    const std::pair<const char*, const char*> texts[] = {
        {"UId", "USER_ID"},        {"UserName", "USER_NAME"},
        {"Email", "Email"},        {"NickName", "USER_NICKNAME"},
        {"Area", "Area"},          {"Interest", "Interest"},
        {"HeadImg", "HEAD_IMAGE"}, {"BrithDay", "BrithDay"}};
    for (const auto& [from, to] : texts) defaults.setObject(profile->objectForKey(from), to);
    // These numbers are stored as decimal text, and a key the profile lacks is stored as "0".
    for (const char* key : {"NotifySoundOn", "NotifyShakeOn", "UserSex"}) {
        defaults.setObject(std::to_string(profile->intForKey(key)), key);
    }
    defaults.synchronize();
    defaults.setObject("", "anaIsIntoLogin");
}

std::string PCUntilities::timeSim(double unixTime) {
    // The step through int64_t is needed because converting a double beyond the int32_t range
    // straight to int32_t is undefined.
    return std::to_string(static_cast<long>(static_cast<int32_t>(static_cast<int64_t>(unixTime))));
}

std::string PCUntilities::timeView(const std::string& seconds) {
    return platform::Dates::format(secondsOf(seconds), "yyyy-MM-dd");
}

std::string PCUntilities::timeViewHours(const std::string& seconds) {
    return platform::Dates::format(secondsOf(seconds), "yyyy-MM-dd HH:mm");
}

int PCUntilities::convertToInt(const std::string& text) {
    int count = 0;
    // Walk the UTF-8 text as code points and count the non-zero bytes of
    // each UTF-16 unit.
    for (size_t i = 0; i < text.size();) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        // The lead byte gives the length of the sequence, and the masks on the next line strip its
        // length bits.
        size_t n = c < 0x80 ? 1 : (c & 0xE0) == 0xC0 ? 2 : (c & 0xF0) == 0xE0 ? 3 : 4;
        uint32_t cp = n == 1 ? c : n == 2 ? (c & 0x1F) : n == 3 ? (c & 0x0F) : (c & 0x07);
        // The second bound stops at the end of the text when the last sequence is cut short.
        for (size_t k = 1; k < n && i + k < text.size(); ++k) {
            cp = (cp << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
        }
        i += n;
        auto units = [&](uint32_t u) { count += ((u & 0xFF) != 0) + ((u >> 8) != 0); };
        // Code points above U+FFFF count as two surrogates: U+1F600 becomes D83D DE00, whose last
        // byte is zero, so it adds 3.
        if (cp >= 0x10000) {
            cp -= 0x10000;
            units(0xD800 + (cp >> 10));
            units(0xDC00 + (cp & 0x3FF));
        } else {
            units(cp);
        }
    }
    return count;
}

std::string PCUntilities::calcCreateTime(const std::string& seconds) {
    const double t = secondsOf(seconds);
    const platform::DateComponents tc = platform::Dates::components(t);
    const platform::DateComponents nc = platform::Dates::components(now());
    const CalendarDiff d =
        calendarDifference(CivilTime{tc.year, tc.month, tc.day, tc.hour, tc.minute, tc.second},
                           CivilTime{nc.year, nc.month, nc.day, nc.hour, nc.minute, nc.second});
    // The day of the month decides when today's is larger: 23:00 on the 9th seen at 12:00 on the
    // 10th gives 1, although less than 24 hours have passed.
    const int64_t days = nc.day > tc.day ? nc.day - tc.day : d.days;
    char buf[64];
    // The branches run from the shortest span to the longest, and later ones rely on earlier ones
    // having returned or matched. At 12:00 on 10 June, 11:59:30 stops here, 11:55 gives 5 minutes,
    // and 08:05 gives today's clock time.
    if (d.years == 0 && d.months == 0 && d.hours == 0 && days == 0 && d.minutes <= 0 &&
        d.seconds <= 59) {
        return "刚刚";
    }
    if (d.years == 0 && d.months == 0 && days == 0 && d.hours <= 0) {
        std::snprintf(buf, sizeof buf, "%d分钟前", static_cast<int>(d.minutes));
    } else if (d.years == 0 && d.months == 0 && days <= 0) {
        std::snprintf(buf, sizeof buf, "今天 %02d:%02d", tc.hour, tc.minute);
    } else if (d.years == 0 && d.months == 0 && days == 1) {
        std::snprintf(buf, sizeof buf, "昨天 %02d:%02d", tc.hour, tc.minute);
    } else if (d.months == 0 && d.years <= 1 && days >= 2) {
        std::snprintf(buf, sizeof buf, "%d-%d %02d:%02d", tc.month, tc.day, tc.hour, tc.minute);
    } else {
        std::snprintf(buf, sizeof buf, "%d-%d-%d", tc.year, tc.month, tc.day);
    }
    return buf;
}

std::string PCUntilities::trimString(const std::string& text) {
    // b and e bound a half-open range; for text of white space only they meet, and the result is
    // empty.
    size_t b = 0, e = text.size();
    while (b < e && isSpace(text[b])) ++b;
    while (e > b && isSpace(text[e - 1])) --e;
    return text.substr(b, e - b);
}
