/*
 * Reads and writes the room envelope, whose "Json" value is itself JSON held as text, so reading
 * parses twice: the numbers come from the outer dictionary, the records from the inner document.
 * Reading returns a package even when a step fails, holding whatever was filled up to then.
 * History and single records share the record reader but are marked and filtered here, by
 * comparing the sender with the user's id.
 */
#include "room/LiveMessagePackage.h"

#include "BuildSettings.h"
#include "core/net/JsonHelper.h"
#include "platform/foundation/Json.h"
#include "platform/foundation/Log.h"
#include "room/RoomIdentity.h"

using namespace platform;

LiveMessagePackage::LiveMessagePackage() : Domain(FL_ROOM_DOMAIN) {
    // Only capacity is set aside; the list starts empty and can grow past 100.
    messages.reserve(100);
}

std::shared_ptr<LiveMessagePackage> LiveMessagePackage::initWithJson(const Dict& json) {
    return initWithJson(json, RoomIdentity::ownId());
}

std::shared_ptr<LiveMessagePackage> LiveMessagePackage::initWithJson(const Dict& json,
                                                                     int32_t ownId) {
    auto package = init();
    if (!json) return package;
    auto envelope = JsonHelper::initWithJosn(json);
    package->SendCommand = envelope->GetInt("SendCommand");
    package->SendKind = envelope->GetInt("SendKind");
    package->RoomNumber = envelope->GetInt("RoomNumber");
    auto text = envelope->GetString("Json");
    if (!text || text->empty()) return package;

    auto parsed = Json::parse(*text);
    if (!parsed) {
        log("room message: Json is not JSON: " + parsed.error().message());
        return package;
    }
    Dict object = parsed.value().asDict();
    if (!object) return package;

    const Value& history = object->objectForKey("chart_records");
    // An empty list falls through to the single-record path, so
    // {"chart_records":[],"accountFrom":2002} still gives one record.
    if (history.isList() && history.count() > 0) {
        List records = history.asList();
        // The index is unsigned, so it is tested before it is lowered: three records are visited
        // as 2, 1, 0, and the loop ends without using a wrapped index.
        for (size_t i = records->count(); i-- > 0;) {
            // An element that is not an object has no record to show.
            Dict element = records->objectAtIndex(i).asDict();
            if (!element) continue;
            auto body = LiveMessageBody::initWithJson(element);
            body->status = body->accountFrom == ownId ? "0" : "1";
            package->appendMessageWithBody(body);
        }
        return package;
    }
    auto body = LiveMessageBody::initWithJson(object);
    // A missing or non-numeric "accountFrom" also reads as 0, so such a record is dropped here.
    if (body->accountFrom == 0) return package;
    if (body->accountFrom == ownId) {
        body->status = "0";
        package->echoes.push_back(body);
        return package;
    }
    body->status = "1";
    package->appendMessageWithBody(body);
    return package;
}

void LiveMessagePackage::appendMessageWithBody(const std::shared_ptr<LiveMessageBody>& body) {
    if (body) messages.push_back(body);
}

std::optional<Bytes> LiveMessagePackage::toRequestJsonData() const {
    std::vector<Dictionary::Entry> entries = {
        {"MsgId", Value(MsgId)},       {"SendCommand", Value(SendCommand)},
        {"SendKind", Value(SendKind)}, {"RoomNumber", Value(RoomNumber)},
        {"Domain", Value(Domain)},
    };
    // Further records in the list are not written.
    if (!messages.empty())
        entries.emplace_back("Json", Value(messages.front()->toRequestJsonString()));
    auto text = Json::writePretty(Value(Dictionary::makeWithDistinctKeys(std::move(entries))));
    if (!text) {
        log("room message: cannot write the envelope: " + text.error().message());
        return std::nullopt;
    }
    return Bytes(text.value().begin(), text.value().end());
}
