// One row of the message table: a private, group or system message, or a
// pending group-management notice. Built by wines_model per query and by the
// main link for each received message; read by the messages screens.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

// Every text field is optional: a field with no value is stored as NULL and
// reads back with no value (never as a text such as "(null)").
struct PrivateData {
    std::optional<std::string> userid;        // the other party (sender, peer or group)
    std::optional<std::string> content;       // text, or Base64 AMR data of a received voice
    std::optional<std::string> issend;        // "1" received, "0" sent by the user
    std::optional<std::string> soundName;     // voice address or local AMR path
    std::optional<std::string> createTime;    // milliseconds since 1970, decimal
    std::optional<std::string> soundTime;     // voice length in seconds
    std::optional<std::string> userHeadUrl;   // head picture of the other party
    std::optional<std::string> userNickName;  // nickname of the other party
    std::optional<std::string> isvoice;       // "1" text, "2" voice
    std::optional<std::string> isStatus;      // stored in "sendstatus", never read back
    std::optional<std::string> roomId;        // conversation id
    int32_t ownerId = 0;                      // member who caused a group notice
    std::optional<std::string> ownerName;
    std::optional<std::string> ownerHeadUrl;
    int32_t type = 0;   // 0 private, 8 group, 1..7 pending group notice
    int32_t rowId = 0;  // the row's "id" when read from the database
};

using PrivateDataPtr = std::shared_ptr<PrivateData>;
