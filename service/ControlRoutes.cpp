/*
 * Lets tests steer and inspect a running Service over HTTP: send packets, close or silence links,
 * fix replies and read back what was received. POST routes run through post(), which parses the
 * body, calls the handler and answers 400 if the handler set an error. GET routes write their
 * responses themselves. Handlers work on the Service directly and keep no state of their own.
 */
#include "service/ControlRoutes.h"

#include <httplib.h>

#include "service/Hex.h"
#include "service/Service.h"
#include "service/handlers/Handlers.h"

namespace service {
namespace {

using Handler = std::function<JsonDoc(const JsonDoc& body, std::string& error)>;

void sendJson(httplib::Response& res, int status, const Json& value) {
    res.status = status;
    res.set_content(toJson(value), "application/json; charset=utf-8");
}

// Only fills the response; the caller must return afterwards, or a later sendJson() would
// overwrite it.
void fail(httplib::Response& res, const std::string& error) {
    JsonDoc doc;
    doc.SetObject();
    doc.AddMember("error", text(error, doc.GetAllocator()), doc.GetAllocator());
    sendJson(res, 400, doc);
}

// A POST route whose body is a JSON object (an empty body reads as {}).
void post(httplib::Server& server, const char* path, Handler handler) {
    // The handler is captured by value, because the parameter is gone by the time a request
    // arrives.
    server.Post(path, [handler](const httplib::Request& req, httplib::Response& res) {
        JsonDoc body;
        if (req.body.empty()) {
            body.SetObject();
        } else if (!parseJson(req.body, body) || !body.IsObject()) {
            fail(res, "body is not a JSON object");
            return;
        }
        std::string error;
        JsonDoc reply = handler(body, error);
        // The error string alone decides: once a handler sets it, the document it returned is
        // dropped.
        if (!error.empty()) {
            fail(res, error);
            return;
        }
        sendJson(res, 200, reply);
    });
}

// A new rapidjson document is null, and AddMember needs an object.
JsonDoc object() {
    JsonDoc doc;
    doc.SetObject();
    return doc;
}

JsonDoc count(const char* key, std::size_t n) {
    JsonDoc doc = object();
    // The key is copied into the document's allocator, so it need not outlive the call.
    doc.AddMember(Json(key, doc.GetAllocator()), Json(static_cast<uint64_t>(n)),
                  doc.GetAllocator());
    return doc;
}

// On false, error is set and link may have no value, so the handler must return without using it.
bool readLink(const Json& body, Link& link, std::string& error) {
    if (!parseLinkName(textOf(member(body, "link")), link)) {
        error = "\"link\" must be \"main\" or \"second\"";
        return false;
    }
    return true;
}

// An explicit null counts as left out. A given 0 is kept: {"count":0} gives 0 and not the
// fallback.
long long intOr(const Json& body, const char* key, long long fallback) {
    const Json& v = member(body, key);
    return v.IsNull() ? fallback : intOf(v);
}

// Every field but "link" has a default. Numbers are cut to the width of the packet's field: a
// "count" of 300 becomes 300 - 256 = 44.
JsonDoc push(Service& svc, const JsonDoc& body, std::string& error) {
    Link link;
    if (!readLink(body, link, error)) return object();
    OutPacket packet;
    packet.type = static_cast<int>(intOr(body, "type", 0));
    packet.sessionId = static_cast<std::uint32_t>(intOr(body, "session", 1));
    packet.command = static_cast<std::uint8_t>(intOr(body, "command", kDataCommand));
    packet.packageCount = static_cast<std::uint8_t>(intOr(body, "count", 1));
    packet.packageOrder = static_cast<std::uint8_t>(intOr(body, "order", 0));
    packet.flag = static_cast<std::uint8_t>(intOr(body, "flag", 0));
    // "bodyHex" wins over "body" when both are given, and can carry bytes that JSON text cannot.
    if (const Json& hex = member(body, "bodyHex"); !hex.IsNull()) {
        if (!fromHex(textOf(hex), packet.body)) {
            error = "\"bodyHex\" is not hex";
            return object();
        }
    } else {
        packet.body = textOf(member(body, "body"));
    }
    // A string "identity" selects the receivers by user, and "connection" is then not read.
    if (const Json& identity = member(body, "identity"); identity.IsString()) {
        return count("sent", svc.pushToIdentity(link, textOf(identity), packet));
    }
    return count("sent", svc.push(link, packet, intOr(body, "connection", 0)));
}

// Sends the decoded bytes as they are, without the packet fields that push() fills in.
JsonDoc raw(Service& svc, const JsonDoc& body, std::string& error) {
    Link link;
    if (!readLink(body, link, error)) return object();
    std::string bytes;
    if (!fromHex(textOf(member(body, "hex")), bytes)) {
        error = "\"hex\" is not hex";
        return object();
    }
    return count("sent", svc.pushRaw(link, bytes, intOr(body, "connection", 0)));
}

// The keys are independent, so one request can switch several things. A value of the wrong type is
// passed over without an error: {"main":1} changes nothing.
JsonDoc silence(Service& svc, const JsonDoc& body, std::string&) {
    if (const Json& v = member(body, "http"); v.IsBool()) svc.setHttpSilent(v.GetBool());
    if (const Json& code = member(body, "code"); !code.IsNull()) {
        const Json& v = member(body, "silent");
        // Leaving out "silent" means true: {"code":"150060"} silences that code, and adding
        // "silent":false ends it.
        svc.setCodeSilent(textOf(code), v.IsBool() ? v.GetBool() : true);
    }
    if (const Json& v = member(body, "main"); v.IsBool())
        svc.setLinkSilent(Link::kMain, v.GetBool());
    if (const Json& v = member(body, "second"); v.IsBool()) {
        svc.setLinkSilent(Link::kSecond, v.GetBool());
    }
    return object();
}

JsonDoc cannedReply(Service& svc, const JsonDoc& body, std::string& error) {
    const std::string code = textOf(member(body, "code"));
    if (code.empty()) {
        error = "\"code\" is missing";
        return object();
    }
    // Only a JSON true removes the reply; "body" and "status" are then not read.
    if (member(body, "remove").IsTrue()) {
        svc.clearCannedReply(code);
    } else {
        svc.setCannedReply(code, textOf(member(body, "body")),
                           static_cast<int>(intOr(body, "status", 200)));
    }
    return object();
}

// Counterpart of readLink() for GET routes. It writes the 400 itself, as there is no post() around
// them to do so.
bool queryLink(const httplib::Request& req, httplib::Response& res, Link& link) {
    if (parseLinkName(req.get_param_value("link"), link)) return true;
    fail(res, "query \"link\" must be \"main\" or \"second\"");
    return false;
}

void received(Service& svc, const httplib::Request& req, httplib::Response& res) {
    Link link;
    if (!queryLink(req, res, link)) return;
    JsonDoc doc = object();
    // All rows use the document's allocator, because their values must live until sendJson() has
    // written them.
    auto& a = doc.GetAllocator();
    Json list(rapidjson::kArrayType);
    for (const auto& r : svc.recorder().packets(link)) {
        const InPacket& p = r.packet;
        Json row(rapidjson::kObjectType);
        row.AddMember("connection", static_cast<uint64_t>(r.connection), a);
        row.AddMember("command", p.command, a);
        row.AddMember("session", p.sessionId, a);
        row.AddMember("count", p.packageCount, a);
        row.AddMember("order", p.packageOrder, a);
        row.AddMember("type", p.type, a);
        row.AddMember("body", text(p.body, a), a);
        // The hex form shows the exact bytes, also where the body is not readable text.
        row.AddMember("bodyHex", text(toHex(p.body), a), a);
        row.AddMember("problem", text(p.problem, a), a);
        // PushBack moves the row and leaves it null, so each pass needs a new one.
        list.PushBack(row, a);
    }
    doc.AddMember("packets", list, a);
    sendJson(res, 200, doc);
}

// Takes no "link", since the recorder keeps requests in one list and not per link.
void requests(Service& svc, httplib::Response& res) {
    JsonDoc doc = object();
    auto& a = doc.GetAllocator();
    Json list(rapidjson::kArrayType);
    for (const auto& r : svc.recorder().requests()) {
        Json row(rapidjson::kObjectType);
        row.AddMember("code", text(r.code, a), a);
        row.AddMember("json", text(r.json, a), a);
        list.PushBack(row, a);
    }
    doc.AddMember("requests", list, a);
    sendJson(res, 200, doc);
}

void connections(Service& svc, const httplib::Request& req, httplib::Response& res) {
    Link link;
    if (!queryLink(req, res, link)) return;
    JsonDoc doc = object();
    auto& a = doc.GetAllocator();
    Json list(rapidjson::kArrayType);
    // The id listed here identifies a single connection, the kind of value the POST routes read as
    // "connection".
    for (const auto& c : svc.recorder().connections(link)) {
        Json row(rapidjson::kObjectType);
        row.AddMember("id", static_cast<uint64_t>(c.id), a);
        row.AddMember("identity", text(c.identity, a), a);
        row.AddMember("open", c.open, a);
        list.PushBack(row, a);
    }
    doc.AddMember("connections", list, a);
    sendJson(res, 200, doc);
}

}  // namespace

// The routes hold svc by reference, so it must live as long as the server can still handle
// requests.
void addControlRoutes(httplib::Server& server, Service& svc) {
    post(server, "/control/push",
         [&svc](const JsonDoc& b, std::string& e) { return push(svc, b, e); });
    post(server, "/control/raw",
         [&svc](const JsonDoc& b, std::string& e) { return raw(svc, b, e); });
    post(server, "/control/close", [&svc](const JsonDoc& b, std::string& e) {
        Link link;
        if (!readLink(b, link, e)) return object();
        // As with push, a missing "connection" is passed on as 0.
        return count("closed", svc.closeLink(link, intOr(b, "connection", 0)));
    });
    post(server, "/control/silence",
         [&svc](const JsonDoc& b, std::string& e) { return silence(svc, b, e); });
    post(server, "/control/reply",
         [&svc](const JsonDoc& b, std::string& e) { return cannedReply(svc, b, e); });
    post(server, "/control/message", [&svc](const JsonDoc& b, std::string& e) {
        const std::string user = textOf(member(b, "identity"));
        // Checked together, so an empty identity and a "message" that is not an object give the
        // same error.
        if (user.empty() || !member(b, "message").IsObject()) {
            e = "\"identity\" and a \"message\" object are needed";
            return object();
        }
        const int type = int(intOr(b, "type", 10010));
        // A missing or null "sender" becomes "0".
        const std::string sender = member(b, "sender").IsNull() ? "0" : textOf(member(b, "sender"));
        // The message object is turned back into text here, because chatMessageBody() takes it as
        // a string.
        const std::string body = chatMessageBody(sender, user, toJson(member(b, "message")));
        return count("sent", deliverToUser(svc, user, type, body));
    });
    // {"code": "123456"}: the SMS code of every verification message from now on.
    post(server, "/control/sms", [&svc](const JsonDoc& b, std::string& e) {
        const std::string code = textOf(member(b, "code"));
        if (code.empty()) {
            e = "\"code\" is missing";
            return object();
        }
        // Held until the handler returns, because other server threads may use the same state
        // meanwhile.
        std::lock_guard lock(svc.state().mutex());
        setSmsCode(svc.state(), code);
        return object();
    });
    // Clears the recorder alone; silenced links, fixed replies and the SMS code stay as set.
    post(server, "/control/clear", [&svc](const JsonDoc&, std::string&) {
        svc.recorder().clear();
        return object();
    });
    // Lets a test client that knows only the HTTP address find the other servers' ports.
    server.Get("/control/ports", [&svc](const httplib::Request&, httplib::Response& res) {
        JsonDoc doc = object();
        auto& a = doc.GetAllocator();
        const auto p = svc.ports();
        doc.AddMember("http", p.http, a);
        doc.AddMember("main", p.main, a);
        doc.AddMember("second", p.second, a);
        doc.AddMember("audio", p.audio, a);
        sendJson(res, 200, doc);
    });
    server.Get("/control/received", [&svc](const httplib::Request& req, httplib::Response& res) {
        received(svc, req, res);
    });
    server.Get("/control/requests",
               [&svc](const httplib::Request&, httplib::Response& res) { requests(svc, res); });
    server.Get("/control/connections", [&svc](const httplib::Request& req, httplib::Response& res) {
        connections(svc, req, res);
    });
}

}  // namespace service
