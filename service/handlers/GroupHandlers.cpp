// Chat groups: the group-management packet 10040 on the main link and the group requests.
// Groups live in data("groups"): [{"Id", "GroupName", "GroupIcon", "CreaterId",
// "CreatorNickName", "Members": [ids], "Invited": [ids]}] (10041 relays to "Members").
//   10040  {"Type", "GroupId", "FromId", "Nick", "Info"}: the sender gets its own result (the
//          same keys, "FromId" its own id, "Info" "1" done or "0" refused) and the users the
//          operation concerns get a notice ("FromId" the acting user):
//          1 create (Info: invited ids) -> notice 1 to each invited user; the group gets an
//            id counting up from data("counters") "firstGroupId" (7001 when absent)
//          2 invite (owner; Info: ids)   -> notice 2 to each newly invited user
//          3 remove (owner; Info: id)    -> notice 3 with "Info" "2" to the removed member
//          4 dissolve (owner)            -> notice 4 to every other member
//          5 accept (invited user)       -> notice 5 to the owner
//          6 reject (invited user)       -> notice 6 to the owner
//          7 quit (member, not owner)    -> notice 7 to the owner
//          A packet whose "FromId" is not its connection's identity is dropped.
//   140418 {"UserId"} -> the groups the user is a member of
//   140412 {"GroupId"} -> the members: {"userId", "nickName", "headImg"}
//   140415 {"GroupId", "GroupName", "UserId"} -> renames; "Data": [the group]
//   140416 {"GroupId", "GroupIcon" (Base64), "UserId"} -> a new icon address;
//          "Data": [{"GroupIcon"}]
//          both only for the group's owner ("UserId" its "CreaterId"; Code 1 otherwise)
//   140410 {"OwnerId", "KeyQuery"} -> users whose nickname or account holds the query (not the
//          asker): {"userId", "nickName", "headImg", "location"}, at most 20
#include <algorithm>
#include <ctime>
#include <set>
#include <sstream>

#include "service/Pictures.h"
#include "service/Service.h"
#include "service/handlers/Handlers.h"

namespace service {
namespace {

constexpr int kGroupManage = 10040;

Json* findGroup(State& state, long long id) {
    Json& groups = state.data("groups");
    if (!groups.IsArray()) return nullptr;
    for (auto& g : groups.GetArray())
        if (intOf(member(g, "Id")) == id) return &g;
    return nullptr;
}

// The ids of a list member ("Members", "Invited"); the member is created when missing.
Json& idList(Json& group, const char* key, JsonAlloc& alloc) {
    if (!group.HasMember(key))
        group.AddMember(Json(key, alloc), Json(rapidjson::kArrayType), alloc);
    return group[key];
}

bool listHas(const Json& group, const char* key, long long id) {
    const Json& list = member(group, key);
    if (!list.IsArray()) return false;
    for (const auto& v : list.GetArray())
        if (intOf(v) == id) return true;
    return false;
}

bool listRemove(Json& group, const char* key, long long id, JsonAlloc& alloc) {
    Json& list = idList(group, key, alloc);
    for (auto it = list.Begin(); it != list.End(); ++it) {
        if (intOf(*it) == id) {
            list.Erase(it);
            return true;
        }
    }
    return false;
}

// The positive ids of a comma-separated text (or of a single number).
std::vector<long long> idsOf(const Json& info) {
    std::vector<long long> out;
    if (info.IsNumber()) {
        if (intOf(info) > 0) out.push_back(intOf(info));
        return out;
    }
    std::stringstream in(textOf(info));
    std::string part;
    while (std::getline(in, part, ',')) {
        JsonDoc n;
        n.SetString(part.c_str(), n.GetAllocator());
        const long long id = intOf(n);
        if (id > 0 && std::find(out.begin(), out.end(), id) == out.end()) out.push_back(id);
    }
    return out;
}

struct GroupPacket {
    int type;
    long long group;
    std::string name;
    std::string icon;
    long long from;
    std::string nick;
    std::string info;
};

std::string bodyOf(const GroupPacket& p) {
    JsonDoc doc(rapidjson::kObjectType);
    auto& a = doc.GetAllocator();
    doc.AddMember("Type", p.type, a);
    doc.AddMember("GroupId", Json(static_cast<int64_t>(p.group)), a);
    doc.AddMember("GroupName", text(p.name, a), a);
    doc.AddMember("GroupImage", text(p.icon, a), a);
    doc.AddMember("FromId", Json(static_cast<int64_t>(p.from)), a);
    doc.AddMember("Nick", text(p.nick, a), a);
    doc.AddMember("Info", text(p.info, a), a);
    doc.AddMember("Time", Json(static_cast<int64_t>(std::time(nullptr))), a);
    return toJson(doc);
}

void send(Service& svc, long long user, const GroupPacket& p) {
    (void)deliverToUser(svc, std::to_string(user), kGroupManage, bodyOf(p));
}

std::string identityOf(const LinkCall& call, Service& svc) {
    for (const auto& c : svc.recorder().openConnections(Link::kMain))
        if (c.id == call.connection) return c.identity;
    return {};
}

Json& createGroup(State& state, long long owner, const std::string& nick) {
    Json& groups = state.data("groups");
    auto& a = state.allocator();
    if (!groups.IsArray()) groups.SetArray();
    const long long first = intOf(member(state.data("counters"), "firstGroupId"));
    long long id = first > 0 ? first : 7001;
    while (findGroup(state, id)) ++id;
    Json g(rapidjson::kObjectType);
    g.AddMember("Id", Json(static_cast<int64_t>(id)), a);
    g.AddMember("GroupName", text(nick + "的群组", a), a);
    g.AddMember("GroupIcon", text("", a), a);
    g.AddMember("CreaterId", Json(static_cast<int64_t>(owner)), a);
    g.AddMember("CreatorNickName", text(nick, a), a);
    Json members(rapidjson::kArrayType);
    members.PushBack(Json(static_cast<int64_t>(owner)), a);
    g.AddMember("Members", members, a);
    g.AddMember("Invited", Json(rapidjson::kArrayType), a);
    groups.PushBack(g, a);
    return groups[groups.Size() - 1];
}

void groupManage(const LinkCall& call, Service& svc) {
    JsonDoc json;
    if (!parseJson(call.packet.body, json) || !json.IsObject()) return;
    const long long from = intOf(member(json, "FromId"));
    if (from == 0 || identityOf(call, svc) != std::to_string(from)) return;
    State& state = svc.state();
    auto& a = state.allocator();
    GroupPacket own{.type = int(intOf(member(json, "Type"))),
                    .group = intOf(member(json, "GroupId")),
                    .from = from,
                    .nick = textOf(member(json, "Nick")),
                    .info = "0"};
    std::vector<std::pair<long long, GroupPacket>> notices;
    Json* g = own.type == 1 ? nullptr : findGroup(state, own.group);
    const bool owner = g && intOf(member(*g, "CreaterId")) == from;
    auto notice = [&](long long to, const std::string& info) {
        GroupPacket n = own;
        n.info = info;
        notices.emplace_back(to, n);
    };
    const Json& info = member(json, "Info");
    switch (own.type) {
        case 1: {
            std::vector<long long> ids = idsOf(info);
            std::erase(ids, from);
            if (ids.empty()) break;
            g = &createGroup(state, from, own.nick);
            own.group = intOf(member(*g, "Id"));
            for (long long id : ids) idList(*g, "Invited", a).PushBack(Json(int64_t(id)), a);
            for (long long id : ids) notice(id, "");
            own.info = "1";
            break;
        }
        case 2:
            if (!owner) break;
            for (long long id : idsOf(info)) {
                if (listHas(*g, "Members", id) || listHas(*g, "Invited", id)) continue;
                idList(*g, "Invited", a).PushBack(Json(int64_t(id)), a);
                notice(id, "");
            }
            own.info = "1";
            break;
        case 3: {
            const long long who = intOf(info);
            if (!owner || who == from || !listRemove(*g, "Members", who, a)) break;
            notice(who, "2");
            own.info = "1";
            break;
        }
        case 4:
            if (!owner) break;
            for (const auto& m : idList(*g, "Members", a).GetArray())
                if (intOf(m) != from) notice(intOf(m), "");
            own.info = "1";
            break;
        case 5:
        case 6:
            if (!g || !listRemove(*g, "Invited", from, a)) break;
            if (own.type == 5) idList(*g, "Members", a).PushBack(Json(int64_t(from)), a);
            notice(intOf(member(*g, "CreaterId")), "");
            own.info = "1";
            break;
        case 7:
            if (!g || owner || !listRemove(*g, "Members", from, a)) break;
            notice(intOf(member(*g, "CreaterId")), "");
            own.info = "1";
            break;
        default:
            break;
    }
    if (g) {
        own.name = textOf(member(*g, "GroupName"));
        own.icon = textOf(member(*g, "GroupIcon"));
        for (auto& [to, n] : notices) {
            n.group = own.group;
            n.name = own.name;
            n.icon = own.icon;
        }
    }
    if (own.type == 4 && own.info == "1") {
        Json& groups = state.data("groups");
        for (auto it = groups.Begin(); it != groups.End(); ++it)
            if (intOf(member(*it, "Id")) == own.group) {
                groups.Erase(it);
                break;
            }
    }
    send(svc, from, own);
    for (const auto& [to, n] : notices) send(svc, to, n);
}

void addGroupEntry(Json& data, const Json& g, JsonAlloc& a) {
    Json e(rapidjson::kObjectType);
    e.AddMember("Id", Json(static_cast<int64_t>(intOf(member(g, "Id")))), a);
    e.AddMember("GroupName", text(textOf(member(g, "GroupName")), a), a);
    e.AddMember("GroupIcon", text(textOf(member(g, "GroupIcon")), a), a);
    e.AddMember("CreaterId", Json(static_cast<int64_t>(intOf(member(g, "CreaterId")))), a);
    e.AddMember("CreatorNickName", text(textOf(member(g, "CreatorNickName")), a), a);
    const Json& members = member(g, "Members");
    e.AddMember("MembersCount", members.IsArray() ? int(members.Size()) : 0, a);
    e.AddMember("Capacity", 500, a);
    e.AddMember("Status", 0, a);
    data.PushBack(e, a);
}

HttpReply userGroups(const HttpCall& call, Service& svc) {
    const long long user = call.integer("UserId");
    if (user == 0) return errorReply(1, "参数错误");
    JsonDoc reply = replyObject();
    const Json& groups = svc.state().data("groups");
    if (groups.IsArray())
        for (const auto& g : groups.GetArray())
            if (listHas(g, "Members", user)) addGroupEntry(reply["Data"], g, reply.GetAllocator());
    return jsonReply(reply);
}

// The user record of data("users"), or null.
const Json* userRecord(State& state, long long id) {
    const Json& users = state.data("users");
    if (!users.IsArray()) return nullptr;
    for (const auto& u : users.GetArray())
        if (intOf(member(u, "UserId")) == id) return &u;
    return nullptr;
}

void addUserEntry(Json& data, State& state, long long id, JsonAlloc& a) {
    const Json* u = userRecord(state, id);
    Json e(rapidjson::kObjectType);
    e.AddMember("userId", text(std::to_string(id), a), a);
    e.AddMember("nickName",
                text(u ? textOf(member(*u, "NickName")) : "用户" + std::to_string(id), a), a);
    e.AddMember("headImg", text(u ? textOf(member(*u, "HeadImg")) : "", a), a);
    e.AddMember("location", text(u ? textOf(member(*u, "Area")) : "", a), a);
    data.PushBack(e, a);
}

HttpReply groupMembers(const HttpCall& call, Service& svc) {
    const Json* g = findGroup(svc.state(), call.integer("GroupId"));
    if (!g || !member(*g, "Members").IsArray()) return errorReply(1, "群组不存在");
    JsonDoc reply = replyObject();
    for (const auto& m : member(*g, "Members").GetArray())
        addUserEntry(reply["Data"], svc.state(), intOf(m), reply.GetAllocator());
    return jsonReply(reply);
}

// The group, when the request names its owner as "UserId"; null otherwise.
Json* ownedGroup(const HttpCall& call, Service& svc) {
    Json* g = findGroup(svc.state(), call.integer("GroupId"));
    const long long user = call.integer("UserId");
    if (!g || user == 0 || intOf(member(*g, "CreaterId")) != user) return nullptr;
    return g;
}

HttpReply renameGroup(const HttpCall& call, Service& svc) {
    Json* g = ownedGroup(call, svc);
    const std::string name = call.text("GroupName");
    if (!g || name.empty()) return errorReply(1, "修改失败");
    (*g)["GroupName"] = text(name, svc.state().allocator());
    JsonDoc reply = replyObject();
    addGroupEntry(reply["Data"], *g, reply.GetAllocator());
    return jsonReply(reply);
}

HttpReply groupIcon(const HttpCall& call, Service& svc) {
    Json* g = ownedGroup(call, svc);
    if (!g || call.text("GroupIcon").empty()) return errorReply(1, "修改失败");
    // The stand-in draws a new picture per change instead of keeping the upload.
    auto& a = svc.state().allocator();
    const long long version = intOf(member(*g, "IconVersion")) + 1;
    if (g->HasMember("IconVersion")) {
        (*g)["IconVersion"].SetInt64(version);
    } else {
        g->AddMember("IconVersion", Json(static_cast<int64_t>(version)), a);
    }
    const std::string id =
        "g" + std::to_string(intOf(member(*g, "Id"))) + "_" + std::to_string(version);
    std::string base = svc.endpoint();
    base = base.substr(0, base.rfind('/'));
    const std::string address = base + picturePath("cover", id);
    (*g)["GroupIcon"] = text(address, a);
    JsonDoc reply = replyObject();
    Json e(rapidjson::kObjectType);
    e.AddMember("GroupIcon", text(address, reply.GetAllocator()), reply.GetAllocator());
    reply["Data"].PushBack(e, reply.GetAllocator());
    return jsonReply(reply);
}

HttpReply searchUsers(const HttpCall& call, Service& svc) {
    const std::string query = call.text("KeyQuery");
    const long long owner = call.integer("OwnerId");
    JsonDoc reply = replyObject();
    const Json& users = svc.state().data("users");
    if (query.empty() || !users.IsArray()) return jsonReply(reply);
    for (const auto& u : users.GetArray()) {
        const long long id = intOf(member(u, "UserId"));
        if (id == owner || reply["Data"].Size() >= 20) continue;
        if (textOf(member(u, "NickName")).find(query) == std::string::npos &&
            textOf(member(u, "UserName")).find(query) == std::string::npos)
            continue;
        addUserEntry(reply["Data"], svc.state(), id, reply.GetAllocator());
    }
    return jsonReply(reply);
}

}  // namespace

void registerGroupHandlers(HandlerTable& table) {
    table.addPacket(Link::kMain, kGroupManage, groupManage);
    table.addRequest("140418", userGroups);
    table.addRequest("140412", groupMembers);
    table.addRequest("140415", renameGroup);
    table.addRequest("140416", groupIcon);
    table.addRequest("140410", searchUsers);
}

}  // namespace service
