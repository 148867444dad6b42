// LiveMessagePackage: the envelope of a live-room packet (type 10005, session id 1 on the
// main link) with its chat records. The room screen builds one for every chat message it
// sends and reads one from every "GROUNTALK"/"GROUNTALK_HISTORY" push. Main thread.
//
// Envelope keys: "MsgId", "SendCommand", "SendKind" (1 control or state push, 2 chat),
// "RoomNumber", "Domain" (the room service's domain, a build setting) and "Json" (the
// command's data as text: one chat record, or {"chart_records": [...]} for history).
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/Value.h"
#include "room/LiveMessageBody.h"

class LiveMessagePackage {
  public:
    LiveMessagePackage();  // numbers 0, Domain the build setting, no records

    static std::shared_ptr<LiveMessagePackage> init() {
        return std::make_shared<LiveMessagePackage>();
    }
    // A received envelope: SendCommand, SendKind and RoomNumber (JSON numbers only) and the
    // records of its "Json" text. History ("chart_records") is taken last to first, each
    // record marked "0" when it is the user's own and "1" otherwise; a single record is
    // dropped when its sender is 0 or the user (the server's echo of one's own message, which
    // goes to `echoes` instead).
    // `ownId` is the current identity read as a 32-bit integer.
    static std::shared_ptr<LiveMessagePackage> initWithJson(const platform::Dict& json,
                                                            int32_t ownId);
    // The same with the stored identity ("UserId", else "TempUserId").
    static std::shared_ptr<LiveMessagePackage> initWithJson(const platform::Dict& json);

    void appendMessageWithBody(const std::shared_ptr<LiveMessageBody>& body);
    // The envelope as pretty-printed UTF-8 JSON: "MsgId", "SendCommand", "SendKind",
    // "RoomNumber" as numbers, "Domain", and "Json" (the first record's compact text, only
    // when there is a record). None (logged) when it cannot be written.
    [[nodiscard]] std::optional<platform::Bytes> toRequestJsonData() const;

    int32_t MsgId = 0;
    int32_t SendCommand = 0;
    int32_t SendKind = 0;
    int32_t RoomNumber = 0;
    std::string Domain;
    int32_t Code = 0;
    std::string Msg;
    std::string Data;
    std::vector<std::shared_ptr<LiveMessageBody>> messages;
    // A single record of the user's own, left out of `messages`: the server's echo of a
    // message the chat showed when it sent it (marked "0").
    std::vector<std::shared_ptr<LiveMessageBody>> echoes;
};
