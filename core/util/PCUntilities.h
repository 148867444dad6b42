// PCUntilities: file names and folders, and small text and time helpers.
// The voice recorder names its files with GetFileName() and the voice player
// looks in getDocumentFolder(); the K-line model takes today's date from
// GetFileName(). Stateless; main thread (time from the main run loop's clock).
#pragma once

#include <optional>
#include <string>

#include "platform/foundation/Value.h"
#include "platform/render/Image.h"

class PCUntilities {
  public:
    // The current local time as yyyyMMddHHmmss (14 digits).
    static std::string GetFileName();
    // The documents folder (logged as "doc .. <folder>"); none when there is none.
    static std::optional<std::string> getDocumentFolder();

    // A modal alert with the title, the message and the one button "确定"; no delegate. Built
    // with the views (core/ui/PCUntilitiesAlert.cpp): a caller links core_ui.
    static void alertWithMessage(const std::string& message, const std::string& title);
    // The same titled "提示".
    static void alertWithMessage(const std::string& message);

    // Trimmed; "http://<text>" without a scheme; the text for http or https
    // (any case); none for an empty text or another scheme.
    static std::optional<std::string> smartURLForString(const std::optional<std::string>& text);
    // The part behind the last "/" (the whole text when there is none; "" for none).
    static std::string getBaseNameByURl(const std::optional<std::string>& text);
    // A new random UUID, upper-case, 36 characters.
    static std::string getUUID();
    static bool isExsitFile(const std::string& path);
    static std::string getCoverFolder();  // <documents>/Covers
    static std::string getVideoFolder();  // <documents>/Videos
    // <video or cover folder>/<alias>_<name> (video folder when type is not 0).
    static std::string getFilePathLocal(const std::string& name, const std::string& alias,
                                        int type);
    // http://<file server>:7999/qoruBook/<alias>/<name> (the host is the build setting
    // FL_FILE_SERVER_HOST); alias and name are escaped, so each stays one path segment.
    static std::string getFilePathRemote(const std::string& name, const std::string& alias);
    static std::string getXMLPath();        // <documents>/qoru.xml
    static std::string getBackupXMLPath();  // <documents>/qoru.xml.tmp
    static std::string findDocumentPaths();
    // Writes atomically; false when there is no data or the write fails.
    static bool saveData(const std::optional<platform::Bytes>& data, const std::string& path);
    // MD5 of the text's bytes up to the first zero byte, 32 lower-case hex digits.
    static std::string md5(const std::string& text);
    static std::string systemVersion();
    // Copies a profile dictionary into the settings store ("Token" into the
    // credential store as "USER_TOKEN"), then sets "anaIsIntoLogin" to "".
    static void saveUserMessage(const platform::Dict& profile);
    // Whole seconds since 1970 of a time, cut to 32 bits, as "%ld".
    static std::string timeSim(double unixTime);
    // Seconds-since-1970 text as yyyy-MM-dd / yyyy-MM-dd HH:mm in local time.
    static std::string timeView(const std::string& seconds);
    static std::string timeViewHours(const std::string& seconds);
    // Non-zero bytes of the text's UTF-16 form: ASCII counts 1, most CJK 2.
    static int convertToInt(const std::string& text);
    // Time-ago text: "刚刚", "%d分钟前", "今天 %02d:%02d", "昨天 %02d:%02d",
    // "%d-%d %02d:%02d" or "%d-%d-%d" (local time).
    static std::string calcCreateTime(const std::string& seconds);
    // The picture in a Base64 text; none when the text or the picture does not decode.
    static platform::ImagePtr string2Image(const std::string& base64);
    // Without white space and line breaks at both ends.
    static std::string trimString(const std::string& text);
};
