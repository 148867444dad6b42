/*
 * Converts one chat record between its JSON dictionary and the fields held in memory, with the
 * voice as Base64 text in JSON and raw bytes in the object. Reading starts from an empty record
 * and fills it key by key. Writing covers fewer keys than reading, so a record written and read
 * back loses recordid, roomNo and accountTo.
 */
#include "room/LiveMessageBody.h"

#include "core/net/JsonHelper.h"
#include "platform/foundation/Base64.h"
#include "platform/foundation/Json.h"

using namespace platform;

std::shared_ptr<LiveMessageBody> LiveMessageBody::initWithJson(const Dict& json) {
    auto body = init();
    if (!json) return body;
    auto helper = JsonHelper::initWithJosn(json);
    body->recordid = helper->GetInt("recordid");
    body->accountFrom = helper->GetInt("accountFrom");
    body->chartTime = helper->GetLongLong("chartTime");
    body->chatMsg = helper->GetString("chatMsg").value_or("");
    body->pattern = helper->GetInt("pattern");
    body->imgUrl = helper->GetString("imgUrl").value_or("");
    body->imgThumUrl = helper->GetString("imgThumUrl").value_or("");
    if (auto sound = helper->GetString("soundUrl"); sound && !sound->empty()) {
        if (auto bytes = Base64::decode(*sound)) body->voiceData = std::move(*bytes);
    }
    body->voiceLong = helper->GetInt("soundLong");
    body->nickName = helper->GetString("nickName").value_or("");
    body->roomNo = helper->GetInt("roomNo");
    body->accountTo = helper->GetInt("accountTo");
    return body;
}

std::string LiveMessageBody::toRequestJsonString() const {
    // The keys must stay distinct, and their order here is the order in the text, which the tests
    // compare byte for byte.
    auto record = Dictionary::makeWithDistinctKeys({
        {"accountFrom", Value(accountFrom)},
        {"chatMsg", Value(chatMsg)},
        {"pattern", Value(pattern)},
        {"imgUrl", Value(imgUrl)},
        {"imgThumUrl", Value(imgThumUrl)},
        {"soundLong", Value(voiceLong)},
        {"soundUrl", Value(voiceData.empty() ? std::string() : Base64::encode(voiceData))},
        {"nickName", Value(nickName)},
        {"chartTime", Value(chartTime)},
    });
    auto text = Json::write(Value(record));
    // A failed write gives an empty string, with no log.
    return text ? text.value() : std::string();
}
