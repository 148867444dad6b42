// LiveMessageBody: one chat record of a live room, as the room server carries it inside the
// "Json" text of a room packet (type 10005). The room's chat list, chat panel and bubble
// cells hold these; LiveMessagePackage reads and writes them. Main thread.
//
// Record keys (JSON types as read and written):
//   "recordid" number   "accountFrom" number   "chartTime" number (seconds since 1970)
//   "chatMsg" string    "pattern" number (1 text, 2 voice, 3 picture)
//   "imgUrl" string     "imgThumUrl" string    "soundUrl" string (Base64 of an AMR file)
//   "soundLong" number  "nickName" string      "roomNo" number   "accountTo" number
// Numbers are taken only from JSON numbers and texts only from JSON strings: anything else
// leaves the field at 0 or empty.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/foundation/Value.h"

class LiveMessageBody {
  public:
    LiveMessageBody() = default;  // every number 0, every text and the voice empty

    static std::shared_ptr<LiveMessageBody> init() { return std::make_shared<LiveMessageBody>(); }
    // A record read from a dictionary (none gives an empty record). "soundUrl" is decoded
    // unless it is missing, null or empty; text that is not Base64 leaves no voice.
    static std::shared_ptr<LiveMessageBody> initWithJson(const platform::Dict& json);

    // The record as sent: compact JSON with exactly "accountFrom", "chatMsg", "pattern",
    // "imgUrl", "imgThumUrl", "soundLong", "soundUrl", "nickName", "chartTime".
    [[nodiscard]] std::string toRequestJsonString() const;

    int32_t recordid = 0;
    int32_t accountFrom = 0;
    int64_t chartTime = 0;
    std::string chatMsg;
    int32_t pattern = 0;
    std::string imgUrl;
    std::string imgThumUrl;
    platform::Bytes voiceData;
    int32_t voiceLong = 0;
    std::string nickName;
    int32_t sendFrom = 0;
    int32_t roomNo = 0;
    int32_t accountTo = 0;
    bool isSend = false;
    // "0": the user's own message (drawn on the right); "1": someone else's.
    std::string status;
};
