/*
 * Keeps the handlers in two maps and builds the common reply object. Registering a key again
 * replaces its earlier handler, and a lookup without a match gives nullptr. A found pointer leads
 * into the map and stays valid while other entries are added.
 */
#include "service/HandlerTable.h"

namespace service {

void HandlerTable::addRequest(std::string code, RequestHandler handler) {
    requests_[std::move(code)] = std::move(handler);
}

void HandlerTable::addPacket(Link link, int type, PacketHandler handler) {
    packets_[{link, type}] = std::move(handler);
}

const RequestHandler* HandlerTable::findRequest(const std::string& code) const {
    auto it = requests_.find(code);
    return it == requests_.end() ? nullptr : &it->second;
}

const PacketHandler* HandlerTable::findPacket(Link link, int type) const {
    auto it = packets_.find({link, type});
    return it == packets_.end() ? nullptr : &it->second;
}

JsonDoc replyObject(int code, std::string_view des) {
    JsonDoc doc;
    doc.SetObject();
    // Members are allocated from the document's own allocator, so they live as long as the
    // document.
    auto& a = doc.GetAllocator();
    doc.AddMember("Code", code, a);
    doc.AddMember("Des", text(des, a), a);
    doc.AddMember("Data", Json(rapidjson::kArrayType), a);
    return doc;
}

HttpReply jsonReply(const Json& value) {
    return HttpReply{200, toJson(value)};
}

HttpReply errorReply(int code, std::string_view des) {
    return jsonReply(replyObject(code, des));
}

}  // namespace service
