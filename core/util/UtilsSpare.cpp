/*
 * Implements independent free functions that check, encode, shorten and store small pieces of
 * data. convertToInt and cutString work on whole characters through the UTF-8 helpers codePoints
 * and dropLastCharacter, while URLencode works on single bytes. Whatever depends on the time takes
 * it from nowSeconds. The list functions share no memory, only the file that getPlistPath names:
 * initPlist must have copied it, or saveMyLikeList written it, before getMyLikeList can return a
 * list.
 */
#include "core/util/UtilsSpare.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "BuildSettings.h"
#include "platform/foundation/Base64.h"
#include "platform/foundation/Crypto.h"
#include "platform/foundation/Files.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/PropertyList.h"
#include "platform/foundation/RunLoop.h"
#include "platform/render/Font.h"
#include "platform/render/GraphicsContext.h"
#include "platform/render/Surface.h"
#include "platform/render/TextMeasure.h"

namespace fs = std::filesystem;

namespace Utils {

namespace {

constexpr const char* kLikeFile = "MYLike.plist";

// The main run loop's clock is asked, not the system's, so a clock set on a test loop moves
// calcOverTime and resultClientId too. The cast drops the fraction of a second.
int64_t nowSeconds() {
    return static_cast<int64_t>(platform::RunLoop::main().clock().unixTime());
}

// The length in bytes of the UTF-8 sequence that starts with this byte (1 for a
// stray continuation byte, so a walk always moves on).
size_t sequenceLength(unsigned char lead) {
    if (lead >= 0xF0) return 4;
    if (lead >= 0xE0) return 3;
    if (lead >= 0xC0) return 2;
    return 1;
}

// The code points of a UTF-8 text (bytes that are not UTF-8 count as themselves).
std::vector<uint32_t> codePoints(const std::string& text) {
    std::vector<uint32_t> out;
    for (size_t i = 0; i < text.size();) {
        const auto lead = static_cast<unsigned char>(text[i]);
        size_t n = sequenceLength(lead);
        // A sequence cut off by the end of the text is taken byte by byte, which keeps text[i + k]
        // below within bounds.
        if (i + n > text.size()) n = 1;
        // The mask keeps the payload bits of the lead byte: 0x1F, 0x0F or 0x07 for two, three or
        // four bytes. For 中 (E4 B8 AD) the lead gives 4, then 0x38 and 0x2D are shifted in, which
        // makes 0x4E2D.
        uint32_t cp = n == 1 ? lead : (lead & (0x7F >> n));
        for (size_t k = 1; k < n; ++k)
            cp = (cp << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
        out.push_back(cp);
        i += n;
    }
    return out;
}

// The UTF-8 text without its last character.
std::string dropLastCharacter(const std::string& text) {
    size_t end = text.size();
    while (end > 0) {
        --end;
        // Bytes of the form 10xxxxxx continue a character, so the walk stops at the byte that
        // begins the last one. In "a中", four bytes long, end goes 3, 2, 1 and "a" is left.
        if ((static_cast<unsigned char>(text[end]) & 0xC0) != 0x80) break;
    }
    return text.substr(0, end);
}

std::string resourcesDirectory() {
    // Read on each call, so a change of the variable counts at once. A variable that is set but
    // empty still wins over the built-in folder.
    if (const char* env = std::getenv("FL_RESOURCES_DIR")) return env;
    return FL_RESOURCES_DEFAULT;
}

// The hardware address of the first wireless interface, "" when there is none.
std::string wifiHardwareAddress() {
    std::error_code ec;
    // With the error code, a missing /sys/class/net gives an empty walk instead of an exception.
    for (const auto& entry : fs::directory_iterator("/sys/class/net", ec)) {
        if (!fs::exists(entry.path() / "wireless", ec)) continue;
        std::ifstream in(entry.path() / "address");
        std::string address;
        // An interface whose address cannot be read or is empty is passed over for the next one.
        if (std::getline(in, address) && !address.empty()) {
            for (char& c : address)
                c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
            return address;
        }
    }
    return {};
}

}  // namespace

bool checkImageExist(const std::string&, const std::string&) {
    return false;
}

std::string parseTextLink(const std::string& text) {
    return text;
}

bool isPureInt(const std::string& text) {
    size_t i = 0;
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    // Marks where the digits must start, so that a sign alone fails: for "+" both i and digits are
    // 1. For " 42" digits is 1 and i ends at 3, the size. The value's range is not checked.
    const size_t digits = i;
    while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) ++i;
    return i > digits && i == text.size();
}

bool isRunningOniPad() {
    static const bool tablet = false;  // the platform here is a phone
    return tablet;
}

int convertToInt(const std::string& text) {
    int nonZero = 0;
    for (uint32_t cp : codePoints(text)) {
        // The UTF-16 code units of the character, two bytes each.
        uint32_t units[2] = {cp, 0};
        int count = 1;
        if (cp > 0xFFFF) {
            const uint32_t v = cp - 0x10000;
            units[0] = 0xD800 | (v >> 10);
            units[1] = 0xDC00 | (v & 0x3FF);
            count = 2;
        }
        for (int k = 0; k < count; ++k) {
            // Each half of the unit counts by itself. "a中" is 0x0061 and 0x4E2D, so 1 + 2 = 3
            // bytes and a result of (3 + 1) / 2 = 2.
            if (units[k] & 0xFF) ++nonZero;
            if ((units[k] >> 8) & 0xFF) ++nonZero;
        }
    }
    return (nonZero + 1) / 2;
}

std::string encryptId(int64_t id) {
    // The id's eight bytes, big-endian, each mixed with a byte of a fixed key.
    static constexpr uint8_t kKey[8] = {0x5A, 0xC3, 0x17, 0x9E, 0x42, 0xB8, 0x6D, 0x21};
    platform::Bytes bytes(8);
    const auto v = static_cast<uint64_t>(id);
    // The shift runs from 56 for k = 0 down to 0 for k = 7, on an unsigned copy so that negative
    // ids shift in zeros.
    for (int k = 0; k < 8; ++k) bytes[k] = static_cast<uint8_t>(v >> (56 - 8 * k)) ^ kKey[k];
    // Base64 may contain "+", "/" and "=", which have a meaning in a URL, hence the second
    // encoding.
    return URLencode(platform::Base64::encode(bytes));
}

std::string URLencode(const std::string& text, int) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size());
    for (char ch : text) {
        // The character functions need a value from 0 to 255, and kHex an index from 0 to 15; a
        // plain char may be negative for bytes above 0x7F.
        const auto c = static_cast<unsigned char>(ch);
        if (std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~') {
            out.push_back(ch);
        } else {
            out.push_back('%');
            out.push_back(kHex[c >> 4]);
            out.push_back(kHex[c & 0xF]);
        }
    }
    return out;
}

std::string calcOverTime(const std::string& seconds) {
    const int64_t left = platform::Value(seconds).integerValue() - nowSeconds();
    char text[32];
    // The largest unit is tried first and the division drops the rest: 90000 seconds left give 1天.
    // A moment already past leaves a negative number and falls through to "-1".
    if (left >= 86400) {
        std::snprintf(text, sizeof text, "%d天", static_cast<int>(left / 86400));
    } else if (left >= 3600) {
        std::snprintf(text, sizeof text, "%d小时", static_cast<int>(left / 3600));
    } else if (left >= 60) {
        std::snprintf(text, sizeof text, "%d分", static_cast<int>(left / 60));
    } else {
        return "-1";
    }
    return text;
}

void downLoadImageWithUrl(const std::string&, const std::string&, const std::shared_ptr<void>&,
                          const std::function<void()>&, const std::function<void()>&) {}

std::string likeDeviceId() {
    return likeDeviceIdOf(wifiHardwareAddress());
}

// The digest depends on the letter case of the address; likeDeviceId passes it in upper case.
std::string likeDeviceIdOf(const std::string& hardwareAddress) {
    return platform::Crypto::md5Hex(hardwareAddress);
}

platform::ImagePtr croppingImageWithSize(const platform::ImagePtr& image,
                                         platform::Size targetSize) {
    // A null picture comes back as null, and an empty target leaves the picture uncropped. The
    // check on the picture's own size below keeps the divisions from dividing by zero.
    if (!image || targetSize.width <= 0 || targetSize.height <= 0) return image;
    const platform::Size size = image->size();
    if (size.width <= 0 || size.height <= 0) return image;
    // The larger ratio makes both sides reach the target. A 200 x 100 picture for 100 x 100 gets
    // factor 1 and is drawn at x = -50, so 50 points fall off at the left and at the right.
    const double factor = std::max(targetSize.width / size.width, targetSize.height / size.height);
    const double w = size.width * factor;
    const double h = size.height * factor;
    platform::Surface surface = platform::Surface::forPoints(targetSize, image->scale());
    {
        // The inner block ends the context's life before the surface is turned into a picture.
        auto g = surface.context();
        g->drawImage(*image, {(targetSize.width - w) / 2, (targetSize.height - h) / 2, w, h});
    }
    return platform::Image::fromSurface(surface);
}

std::string cutString(const std::string& text, double width) {
    const platform::Font font = platform::Font::system(14);
    auto widthOf = [&](const std::string& t) { return platform::TextMeasure::size(t, font).width; };
    if (widthOf(text) <= width) return text;
    // The width is measured again with ".." after each character dropped. The loop also ends on an
    // empty text, so the result is ".." when nothing else fits, however small the width.
    std::string cut = text;
    while (!cut.empty() && widthOf(cut + "..") > width) cut = dropLastCharacter(cut);
    return cut + "..";
}

bool parseUserName(const std::string& text) {
    if (isPureInt(text)) return false;
    // The empty text is no integer and is accepted here; testing it first keeps text[0] from being
    // read.
    return text.empty() || (text[0] != '-' && text[0] != '_');
}

std::string resultWXES_signatureClientid(const std::string& clientId) {
    return platform::Crypto::md5Hex(clientId + FL_WXES_SIGNATURE_SECRET);
}

std::string resultClientId() {
    return std::to_string(nowSeconds());
}

std::string getPlistPath() {
    return platform::Paths::join(platform::Paths::documents(), kLikeFile);
}

bool isPlistFileExists() {
    return platform::Files::exists(getPlistPath());
}

void initPlist() {
    // An existing file is left alone, so a list already stored survives later calls.
    if (isPlistFileExists()) return;
    auto bytes = platform::Files::readFile(platform::Paths::join(resourcesDirectory(), kLikeFile));
    if (bytes.isError()) {
        platform::log("MYLike.plist is not among the resources");
        return;
    }
    platform::Files::createDirectories(platform::Paths::documents());
    if (platform::Files::writeAtomically(getPlistPath(), bytes.value()).isError()) {
        platform::log("MYLike.plist could not be copied");
    }
}

platform::List getMyLikeList() {
    auto read = platform::PropertyList::readFile(getPlistPath());
    // Callers must test the result for null before using it.
    if (read.isError()) return nullptr;
    return read.value().asList();
}

void saveMyLikeList(const platform::List&) {
    platform::Files::createDirectories(platform::Paths::documents());
    if (platform::PropertyList::writeFile(platform::Value(platform::Array::make()), getPlistPath())
            .isError()) {
        platform::log("MYLike.plist could not be written");
    }
}

}  // namespace Utils
