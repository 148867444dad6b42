// The operations of Utils that no screen calls: text checks and encodings, an id
// scrambler, a time-left text, the device's like id, picture cropping, a text cut
// to a width, the signature of a client id, and the helpers of the "MYLike.plist"
// file in the documents folder (the two that need the view system, a view drawn
// into a picture and the screen size class, are in core/ui/UtilsSpareViews.h).
// Stateless apart from the tablet answer, which is kept after the first call.
// Main thread.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/Value.h"
#include "platform/render/Geometry.h"
#include "platform/render/Image.h"

namespace Utils {

// The picture lookup these two need is not part of this program: the first
// answers false, the second gives the text back without link markup.
bool checkImageExist(const std::string& name, const std::string& type);
std::string parseTextLink(const std::string& text);

// True when the whole text (after leading white space) is one integer, with an
// optional sign.
bool isPureInt(const std::string& text);
// True on a tablet; asked once and kept. This program runs as a phone.
bool isRunningOniPad();
// Half the number of non-zero bytes of the text's UTF-16 form, rounded up: an
// ASCII character counts one half, most Chinese characters one.
int convertToInt(const std::string& text);
// A numeric id scrambled into a URL-encoded Base64 text.
std::string encryptId(int64_t id);
// Percent-escapes every byte of the text except letters, digits and "-._~"
// (the reserved characters of an address included). Texts are UTF-8 here; the
// encoding is NSUTF8StringEncoding's number, 4, and any other is read as UTF-8.
constexpr int kUTF8StringEncoding = 4;
std::string URLencode(const std::string& text, int stringEncoding = kUTF8StringEncoding);
// The time left until a moment (text of seconds since 1970): "%d天", "%d小时"
// or "%d分" in the largest whole unit; "-1" when it is less than a minute away.
std::string calcOverTime(const std::string& seconds);
// Does nothing.
void downLoadImageWithUrl(const std::string& url, const std::string& path,
                          const std::shared_ptr<void>& target,
                          const std::function<void()>& finishedAction,
                          const std::function<void()>& failedAction);
// MD5 hexadecimal text of the Wi-Fi interface's hardware address
// ("AA:BB:CC:DD:EE:FF"); of the empty text when there is no Wi-Fi interface.
std::string likeDeviceId();
std::string likeDeviceIdOf(const std::string& hardwareAddress);
// The picture scaled to fill the target size and cropped to its centre.
platform::ImagePtr croppingImageWithSize(const platform::ImagePtr& image,
                                         platform::Size targetSize);
// The text as it is when it fits the width in the 14-point system font;
// otherwise shortened one character at a time until it plus ".." fits, with "..".
std::string cutString(const std::string& text, double width);
// False when the text is an integer or begins with "-" or "_".
bool parseUserName(const std::string& text);
// MD5 hexadecimal text of the client id followed by the signature secret (the
// build setting FL_WXES_SIGNATURE_SECRET). Neither the secret nor the result is
// logged.
std::string resultWXES_signatureClientid(const std::string& clientId);
// Seconds since 1970 as decimal text.
std::string resultClientId();

// "MYLike.plist" in the documents folder.
std::string getPlistPath();
bool isPlistFileExists();
// Copies "MYLike.plist" from the application's resources when the documents
// folder has none ($FL_RESOURCES_DIR, else the source tree's resources folder).
void initPlist();
// The file's list; none when it is missing or holds no list.
platform::List getMyLikeList();
// Writes an empty list, whatever it is given.
void saveMyLikeList(const platform::List& list);

}  // namespace Utils
