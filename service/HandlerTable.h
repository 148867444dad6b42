// The stand-in's dispatch tables: HTTP request code -> handler, and (link, packet type) ->
// handler. Handlers live in service/handlers/, one file per request family, and register
// themselves in registerAllHandlers() (handlers/Handlers.cpp). Handlers run with the
// state's mutex held: HTTP handlers on the HTTP server's threads, packet handlers on the
// links' I/O thread.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <utility>

#include "service/JsonUtil.h"
#include "service/Recorder.h"

namespace service {

class Service;

// One HTTP request: the form fields "CMDId" and "JSon".
struct HttpCall {
    std::string code;
    std::string paramsText;  // "JSon" as posted
    JsonDoc params;          // parsed "JSon"; an empty object when absent

    // A parameter as text (numbers become decimal text); "" when absent.
    [[nodiscard]] std::string text(const char* key) const { return textOf(member(params, key)); }
    [[nodiscard]] long long integer(const char* key) const { return intOf(member(params, key)); }
};

struct HttpReply {
    int status = 200;
    std::string body;
    std::string contentType = "application/json; charset=utf-8";
};

// One packet received from a client.
struct LinkCall {
    Link link;
    ConnectionId connection;
    const InPacket& packet;
};

using RequestHandler = std::function<HttpReply(const HttpCall&, Service&)>;
using PacketHandler = std::function<void(const LinkCall&, Service&)>;

class HandlerTable {
  public:
    void addRequest(std::string code, RequestHandler handler);
    void addPacket(Link link, int type, PacketHandler handler);

    [[nodiscard]] const RequestHandler* findRequest(const std::string& code) const;
    [[nodiscard]] const PacketHandler* findPacket(Link link, int type) const;

  private:
    std::map<std::string, RequestHandler> requests_;
    std::map<std::pair<Link, int>, PacketHandler> packets_;
};

// Reply helpers. The service's replies are objects {"Code", "Des", "Data"}.
// A reply object {"Code": code, "Des": des, "Data": []}; add records to "Data".
[[nodiscard]] JsonDoc replyObject(int code = 0, std::string_view des = "成功");
[[nodiscard]] HttpReply jsonReply(const Json& value);
// {"Code": code, "Des": des, "Data": []} at once.
[[nodiscard]] HttpReply errorReply(int code, std::string_view des);

}  // namespace service
