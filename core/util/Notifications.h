// Notifications: the names of the notifications the system's objects post to each other on
// the process-wide notification centre, each with what it carries, and readers of those
// payloads. Every poster and observer names a notification through these constants. Posted
// and observed on the main thread.
#pragma once

#include <cstdint>

#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/Value.h"

namespace platform {
class Image;
}

namespace Notifications {

// ---- Pushed by the links (CommonObject, TcpObject, VoiceObject) ----
// The packet body (packetBody()).
inline constexpr char KlineDraw[] = "KlineDraw";            // 10002: K-line reply
inline constexpr char KLINE_NOWDATA[] = "KLINE_NOWDATA";    // 10032: the live bar
inline constexpr char KLINECHANGE[] = "KLINECHANGE";        // 20005: a chart command
inline constexpr char QUOTELISTSDATA[] = "QUOTELISTSDATA";  // 10034, 10035: quote records
inline constexpr char VIEWPLAYTIME[] = "VIEWPLAYTIME";      // 20004: the play time
inline constexpr char VIEWPLAYTIMEPAGE[] = "VIEWPLAYTIMEPAGE";
inline constexpr char ShowMessage[] = "ShowMessage";  // a chat message packet's body, once stored
// The stored chat message: a PrivateData record (n.object.object<PrivateData>()).
inline constexpr char RecvMessage[] = "RecvMessage";
// The parsed JSON of the body (dictionary()); nothing when it was not JSON.
inline constexpr char QiuckNewsPush[] = "QiuckNewsPush";    // 10015
inline constexpr char ForecastPush[] = "ForecastPush";      // 10029
inline constexpr char RecvFsdata[] = "RecvFsdata";          // 10036
inline constexpr char RecvPushFsdata[] = "RecvPushFsdata";  // 10037
// 10036 with an empty body: a time-sharing request answered with no points, for which
// "RecvFsdata" is not posted. Nothing.
inline constexpr char EmptyFsdata[] = "EmptyFsdata";
inline constexpr char RecvCallPiece[] = "RecvCallPiece";  // 10038
inline constexpr char RecvRedPacket[] = "RecvRedPacket";  // 10039
// Room messages (10005, by SendKind and SendCommand): the message's dictionary (dictionary()).
inline constexpr char ZANCOUNTNOT[] = "ZANCOUNTNOT";
inline constexpr char INITPLAYNOW[] = "INITPLAYNOW";
inline constexpr char PLAYCOLOSE[] = "PLAYCOLOSE";
inline constexpr char GROUNTALK_HISTORY[] = "GROUNTALK_HISTORY";
inline constexpr char entryroom[] = "entryroom";
inline constexpr char GROUNTALK[] = "GROUNTALK";
inline constexpr char RecvVideoData[] = "RecvVideoData";  // nothing
// 30001: the decoded picture (picture()); nothing when it could not be decoded.
inline constexpr char RecvPicture[] = "RecvPicture";
inline constexpr char HidePicture[] = "HidePicture";  // 30002: nothing
// The main link lost or back (CommonObject::linkState()): nothing.
inline constexpr char MainLinkStateChanged[] = "MainLinkStateChanged";

// ---- Between pages ----
// Whether the tab bar hides (hidesTabBar()): true when a page that wants it hidden appears.
inline constexpr char HidenTabbar[] = "HidenTabbar";
// A group-management result: a GroupInfo record (n.object.object<GroupInfo>()).
inline constexpr char ResultSuccess[] = "ResultSuccess";
// The application object (the Sina share succeeded).
inline constexpr char shareSinaSuccess[] = "shareSinaSuccess";
// The rest carry nothing.
inline constexpr char ExitVedioRoom[] = "ExitVedioRoom";  // leave the live room
inline constexpr char CLOSEPAGE[] = "CLOSEPAGE";          // the login page closes
inline constexpr char LoginSuccess[] = "LoginSuccess";
inline constexpr char TOUCH_NUM[] = "TOUCH_NUM";
inline constexpr char STOPSPEAK[] = "STOPSPEAK";          // stop reading news flashes aloud
inline constexpr char getUserHost[] = "getUserHost";      // run the start-up chain again
inline constexpr char finishLoading[] = "finishLoading";  // the start-up chain is done
inline constexpr char reloadPersonAlbum[] = "reloadPersonAlbum";
inline constexpr char RECORDSTOP[] = "RECORDSTOP";    // a voice recording stopped
inline constexpr char voice_over_[] = "voice_over_";  // a voice finished playing
inline constexpr char voiceOver_[] = "voiceOver_";

// ---- Payload readers ----
// The packet body; empty when the notification carries none.
[[nodiscard]] const platform::Bytes& packetBody(const platform::Notification& n);
// The dictionary; null when the notification carries none.
[[nodiscard]] platform::Dict dictionary(const platform::Notification& n);
// The picture of RecvPicture; null when it carries none.
[[nodiscard]] std::shared_ptr<const platform::Image> picture(const platform::Notification& n);
// HidenTabbar: true to hide the tab bar.
[[nodiscard]] bool hidesTabBar(const platform::Notification& n);

}  // namespace Notifications
