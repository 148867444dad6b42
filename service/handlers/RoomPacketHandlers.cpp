// The live room's red packets and gifts, in data("roompackets"): "Analysts" (room number ->
// the analysts one can give to; a room not listed has its own analyst from data("rooms")),
// "Packets" (each {"id", "room", "password", "opensAt" (seconds since 1970), "shares" (the
// amounts still to win, in yuan, first out first), "ranking" (who won what)}) and "nextId".
// Gifts spend the wallets of data("wallets") (see WalletHandlers.cpp).
//   32239  a room's packet   {"roomId"}                          1 + Data
//   [{id,password,diffSeconds}],
//                                                                 0 when the room has none
//   32240  snatch            {"roomId","roomName","userId","userName","sendId","password"}
//                            1 + Data [amount]; -1 not open yet; -2 snatched already; -3 all
//                            gone; -4 no such packet, wrong password, or no main-link
//                            connection identified as "userId" in the packet's room
//   132246 ranking           {"sendId"}                          0 + Data [{user_name, money}]
//   32218  room's analysts   {"OwnerId","PageIndex","PageSize","RoomId"}
//                                                                 0 + Data
//                                                                 [{invitedid,nickname,headimg}]
//   32241  red packet to an analyst {"userId","roomId","analystId","orgId","money"}
//                            1 sent; 1002 no wallet; 2002 balance short; 2003 below 1 yuan;
//                            -1 refused (not an analyst of the room, not a number)
//   32250  prop gift         {"InvestorId","PropId","orgId","RoomId","ReceiveId"}
//                            1 given; 2001 prop not owned; -1 not an analyst of the room
// pushRoomRedPacket() makes a packet and pushes it (10039: its JSON) to every main-link client.
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "service/PacketWriter.h"
#include "service/Service.h"
#include "service/handlers/Handlers.h"

namespace service {
namespace {

// A null value that stays alive for the whole run, so a const reference can bind to it when there
// is no packet or wallet to read from. It is not an array, so the IsArray() tests after it skip
// their loops.
const Json kPacketNothing;

// Uses the system clock rather than a steady one because "opensAt" is stored as seconds since 1970
// and has to be comparable with it.
long long packetNow() {
    return std::chrono::duration_cast<std::chrono::seconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// Puts in the "Packets" array and the "Analysts" object when they are absent, so callers can index
// both with [] without testing first. An existing member is left as it is, whatever its type.
Json& packetData(State& state) {
    Json& data = state.data("roompackets");
    if (!data.IsObject()) data.SetObject();
    auto& a = state.allocator();
    if (!data.HasMember("Packets")) data.AddMember("Packets", Json(rapidjson::kArrayType), a);
    if (!data.HasMember("Analysts")) data.AddMember("Analysts", Json(rapidjson::kObjectType), a);
    return data;
}

// Scans from the oldest packet and returns a pointer into the "Packets" array itself. Adding a
// packet can move the array's elements, so the pointer must not be kept across a pushRoomRedPacket
// call.
Json* packetById(State& state, long long id) {
    for (auto& packet : packetData(state)["Packets"].GetArray())
        if (intOf(member(packet, "id")) == id) return &packet;
    return nullptr;
}

// Money is compared and subtracted in whole cents to keep binary fractions out of it. Rounding
// matters: 0.29 * 100 comes out just under 29 as a double, and cutting it off would lose a cent. A
// text that does not start with a number counts as 0, as does a value of another type.
long long packetCents(const Json& value) {
    if (value.IsNumber()) return std::llround(value.GetDouble() * 100);
    if (value.IsString()) return std::llround(std::strtod(value.GetString(), nullptr) * 100);
    return 0;
}

// The way back from packetCents: whole yuan become an integer and the rest a fraction, so 500
// cents are written as 5 and 550 as 5.5.
Json packetYuan(long long cents) {
    if (cents % 100 == 0) return Json(static_cast<int64_t>(cents / 100));
    return Json(static_cast<double>(cents) / 100.0);
}

// AddMember alone would append a second member under the same key, so an existing one is
// overwritten instead. The value is moved in, and a new key is copied with the allocator, which
// must be the one that owns the object.
void packetSet(Json& object, const char* key, Json value, JsonAlloc& a) {
    if (object.HasMember(key))
        object[key] = value;
    else
        object.AddMember(Json(key, a), value, a);
}

// The analysts of a room: the listed ones, else the room's own analyst.
Json roomAnalysts(State& state, const std::string& room, JsonAlloc& a) {
    Json list(rapidjson::kArrayType);
    const Json& listed = member(packetData(state)["Analysts"], room.c_str());
    // A room listed with an empty array is treated like one that is not listed and falls back to
    // data("rooms").
    if (listed.IsArray() && !listed.Empty()) {
        // The copy is made with the caller's allocator, so the caller can move entries into a
        // reply or drop them without touching the kept state.
        list.CopyFrom(listed, a);
        return list;
    }
    const Json& rooms = state.data("rooms");
    if (!rooms.IsArray()) return list;
    for (const auto& row : rooms.GetArray()) {
        // The loop does not stop at the first match: a room number found in several rows gives one
        // entry for each of them.
        if (textOf(member(row, "LiveSoundRoomId")) != room) continue;
        Json entry(rapidjson::kObjectType);
        entry.AddMember("invitedid", Json(member(row, "AnalystId"), a), a);
        entry.AddMember("nickname", Json(member(row, "AnalystNickName"), a), a);
        entry.AddMember("headimg", Json(member(row, "AnalystHeadImg"), a), a);
        list.PushBack(entry, a);
    }
    return list;
}

// Goes through roomAnalysts so that a gift is accepted for exactly the analysts that request 32218
// lists. The scratch document owns the memory of the list and is therefore declared before it, to
// be destroyed after it.
bool isRoomAnalyst(State& state, const std::string& room, long long analyst) {
    JsonDoc scratch;
    const Json list = roomAnalysts(state, room, scratch.GetAllocator());
    for (const auto& entry : list.GetArray())
        if (intOf(member(entry, "invitedid")) == analyst) return true;
    return false;
}

// The part of a packet that clients see; the shares still to win and the ranking stay out of it.
// "diffSeconds" is the wait until opening, never below 0: with "opensAt" 1000 it is 60 at time 940
// and 0 at time 1010.
Json packetRecord(const Json& packet, JsonAlloc& a) {
    Json record(rapidjson::kObjectType);
    record.AddMember("id", Json(member(packet, "id"), a), a);
    record.AddMember("password", Json(member(packet, "password"), a), a);
    const long long left = intOf(member(packet, "opensAt")) - packetNow();
    record.AddMember("diffSeconds", Json(static_cast<int64_t>(left > 0 ? left : 0)), a);
    record.AddMember("roomId", Json(member(packet, "room"), a), a);
    return record;
}

HttpReply roomPacket(const HttpCall& call, Service& svc) {
    State& state = svc.state();
    const std::string room = call.text("roomId");
    const Json* latest = nullptr;
    // No break here: new packets are appended, so the last match is the room's newest. Whether it
    // is open or has shares left is not looked at; snatchPacket answers that.
    for (const auto& packet : packetData(state)["Packets"].GetArray())
        if (textOf(member(packet, "room")) == room) latest = &packet;
    if (!latest) return errorReply(0, "暂无红包");
    auto reply = replyObject(1);
    auto& ra = reply.GetAllocator();
    reply["Data"].PushBack(packetRecord(*latest, ra), ra);
    return jsonReply(reply);
}

// The order of the checks decides the answer: an invalid packet or user comes first, then the
// opening time, then an earlier win, then empty shares. A user who has won thus still gets -2 once
// everything is gone. No share is taken before all the checks have passed.
HttpReply snatchPacket(const HttpCall& call, Service& svc) {
    State& state = svc.state();
    auto& a = state.allocator();
    Json* packet = packetById(state, call.integer("sendId"));
    const std::string user = call.text("userId");
    if (!packet || user.empty() || call.text("password") != textOf(member(*packet, "password")))
        return errorReply(-4, "红包无效");
    // The user named snatches only while in the packet's room on the main link (with the
    // identity it announced there), so one client cannot collect shares under other names.
    if (!identityInRoom(svc, user, intOf(member(*packet, "room"))))
        return errorReply(-4, "红包无效");
    // A packet is open from the very second of "opensAt", which is also when packetRecord's
    // "diffSeconds" reaches 0.
    if (intOf(member(*packet, "opensAt")) > packetNow()) return errorReply(-1, "未到开始时间");
    // Must come before the references to "ranking" and "shares" are taken, because adding a member
    // can move the packet's other members in memory.
    if (!(*packet).HasMember("ranking"))
        packet->AddMember("ranking", Json(rapidjson::kArrayType), a);
    Json& ranking = (*packet)["ranking"];
    for (const auto& row : ranking.GetArray())
        if (textOf(member(row, "userId")) == user) return errorReply(-2, "您已经抢过红包了");
    Json& shares = (*packet)["shares"];
    if (!shares.IsArray() || shares.Empty()) return errorReply(-3, "手慢了，红包派完了");
    // The amount is read before the erase, which shifts the following shares down into this place.
    const long long cents = packetCents(shares[0]);
    shares.Erase(shares.Begin());
    // The row stays in the state and so uses the state's allocator, while the reply below uses its
    // own. "userId" is kept for the -2 check of later snatches.
    Json row(rapidjson::kObjectType);
    row.AddMember("user_name", text(call.text("userName"), a), a);
    row.AddMember("money", packetYuan(cents), a);
    row.AddMember("userId", text(user, a), a);
    ranking.PushBack(row, a);
    auto reply = replyObject(1, "抢到红包");
    auto& ra = reply.GetAllocator();
    reply["Data"].PushBack(Json(static_cast<double>(cents) / 100.0), ra);
    return jsonReply(reply);
}

// An unknown packet is no error here: it gets the same code 0 with no rows as a packet nobody has
// won from yet.
HttpReply packetRanking(const HttpCall& call, Service& svc) {
    const Json* packet = packetById(svc.state(), call.integer("sendId"));
    auto reply = replyObject(0);
    auto& ra = reply.GetAllocator();
    const Json& ranking = packet ? member(*packet, "ranking") : kPacketNothing;
    if (ranking.IsArray())
        for (const auto& row : ranking.GetArray()) {
            // Rows are rebuilt with two fields rather than copied whole, which keeps the stored
            // "userId" out of the answer.
            Json entry(rapidjson::kObjectType);
            entry.AddMember("user_name", Json(member(row, "user_name"), ra), ra);
            entry.AddMember("money", Json(member(row, "money"), ra), ra);
            reply["Data"].PushBack(entry, ra);
        }
    return jsonReply(reply);
}

HttpReply analystsOfRoom(const HttpCall& call, Service& svc) {
    auto reply = replyObject(0);
    auto& ra = reply.GetAllocator();
    Json all = roomAnalysts(svc.state(), call.text("RoomId"), ra);
    // Pages count from 1 and lower numbers mean the first page. Page 2 of size 10 covers entries
    // 10 to 19. A size of 0 or less gives an empty page, unlike the room directory, which falls
    // back to 30.
    const long long index = std::max(1LL, call.integer("PageIndex"));
    const long long size = std::max(0LL, call.integer("PageSize"));
    for (long long i = (index - 1) * size; i < (long long)all.Size() && i < index * size; ++i)
        reply["Data"].PushBack(Json(all[rapidjson::SizeType(i)], ra), ra);
    return jsonReply(reply);
}

// Looks up only and does not create a wallet; null covers an empty user id as well as a missing
// one. The pointer leads into the state, so changes made through it are kept.
Json* existingWallet(State& state, const std::string& user) {
    Json& wallets = state.data("wallets");
    if (!wallets.IsObject() || !wallets.HasMember("Wallets")) return nullptr;
    Json& all = wallets["Wallets"];
    if (user.empty() || !all.HasMember(user.c_str())) return nullptr;
    return &all[user.c_str()];
}

// Nothing in the wallet changes until every check has passed, so a refused gift leaves the
// balances and bills as they were.
HttpReply redPacketToAnalyst(const HttpCall& call, Service& svc) {
    State& state = svc.state();
    auto& a = state.allocator();
    const std::string money = call.text("money");
    char* end = nullptr;
    const double amount = std::strtod(money.c_str(), &end);
    // The whole text must be a number: "12abc" stops at the "a" and is refused. An empty text ends
    // at its terminator too and needs its own test, and isfinite is there because strtod also
    // accepts "inf" and "nan".
    if (money.empty() || *end != '\0' || !std::isfinite(amount) ||
        !isRoomAnalyst(state, call.text("roomId"), call.integer("analystId")))
        return errorReply(-1, "系统错误");
    Json* wallet = existingWallet(state, call.text("userId"));
    if (!wallet) return errorReply(1002, "未创建账户");
    const long long cents = std::llround(amount * 100);
    // The minimum is tested on the rounded cents, so 0.999 counts as 100 cents and passes.
    // Negative amounts end here as well.
    if (cents < 100) return errorReply(2003, "打赏金额太少");
    const long long avail = packetCents(member(*wallet, "availBalance"));
    if (cents > avail) return errorReply(2002, "打赏余额不足");
    // Both balances drop by the same cents. With 10.5 available, a gift of 3 leaves 1050 - 300 =
    // 750 cents, stored as 7.5.
    packetSet(*wallet, "availBalance", packetYuan(avail - cents), a);
    packetSet(*wallet, "totalBalance",
              packetYuan(packetCents(member(*wallet, "totalBalance")) - cents), a);
    // Gives the append below an array to work on; a "Bills" member of another type is replaced.
    if (!wallet->HasMember("Bills") || !(*wallet)["Bills"].IsArray())
        packetSet(*wallet, "Bills", Json(rapidjson::kArrayType), a);
    Json bill(rapidjson::kObjectType);
    bill.AddMember("descp", text("红包打赏", a), a);
    bill.AddMember("createTime", text("2026-12-17 12:00:00", a), a);
    bill.AddMember("actHistoryType", text("SALES", a), a);
    bill.AddMember("trxAmount", packetYuan(cents), a);
    (*wallet)["Bills"].PushBack(bill, a);
    return errorReply(1, "打赏成功");
}

// The receiver is checked before the wallet, so a wrong analyst gives -1 even when the prop is not
// owned either. A missing wallet and a missing prop both end in 2001.
HttpReply propGift(const HttpCall& call, Service& svc) {
    State& state = svc.state();
    auto& a = state.allocator();
    if (!isRoomAnalyst(state, call.text("RoomId"), call.integer("ReceiveId")))
        return errorReply(-1, "分析师不存在");
    Json* wallet = existingWallet(state, call.text("InvestorId"));
    const Json& props = wallet ? member(*wallet, "Props") : kPacketNothing;
    // The const reference serves only for this test; it also proves that the wallet exists, so the
    // loop may reach the same array again through the pointer to change it.
    if (props.IsArray())
        for (auto& owned : (*wallet)["Props"].GetArray()) {
            const long long count = intOf(member(owned, "count"));
            // An entry used up to 0 stays in the list and is passed over, so a later entry with
            // the same id can still be spent.
            if (intOf(member(owned, "id")) != call.integer("PropId") || count <= 0) continue;
            packetSet(owned, "count", Json(static_cast<int64_t>(count - 1)), a);
            return errorReply(1, "赠送成功");
        }
    return errorReply(2001, "道具数量不足");
}

}  // namespace

// Makes and stores the packet under the lock, then sends its record after this block has released
// it. The result is what push returns. The mutex is recursive, so a caller already holding it may
// call this.
std::size_t pushRoomRedPacket(Service& svc, const std::string& room, int diffSeconds,
                              const std::vector<double>& shares) {
    std::string json;
    {
        State& state = svc.state();
        std::lock_guard<std::recursive_mutex> lock(state.mutex());
        auto& a = state.allocator();
        Json& data = packetData(state);
        // Numbers start at 7100 unless the stored "nextId" is higher. The first packet of an empty
        // state gets 7100 and leaves 7101 for the next.
        const long long id = std::max(7100LL, intOf(member(data, "nextId")));
        packetSet(data, "nextId", Json(static_cast<int64_t>(id + 1)), a);
        Json packet(rapidjson::kObjectType);
        packet.AddMember("id", Json(static_cast<int64_t>(id)), a);
        packet.AddMember("room", text(room, a), a);
        // A password of the packet's own, deterministic for the stand-in's runs.
        packet.AddMember("password", text("p" + std::to_string(id * 7919 % 1000003), a), a);
        // With a wait of 0 or less the packet can be snatched at once.
        packet.AddMember("opensAt", Json(static_cast<int64_t>(packetNow() + diffSeconds)), a);
        Json list(rapidjson::kArrayType);
        // Each share is rounded to whole cents here, the same unit in which snatchPacket reads it
        // back.
        for (double share : shares) list.PushBack(packetYuan(std::llround(share * 100)), a);
        packet.AddMember("shares", list, a);
        packet.AddMember("ranking", Json(rapidjson::kArrayType), a);
        JsonDoc scratch;
        Json record = packetRecord(packet, scratch.GetAllocator());
        // packetRecord reads the clock again and may find a second gone, and it cuts negative
        // waits to 0. Overwriting the field announces exactly the wait that was asked for.
        packetSet(record, "diffSeconds", Json(diffSeconds), scratch.GetAllocator());
        json = toJson(record);
        // PushBack moves the packet and leaves the local value null, so the record has to be built
        // before this.
        data["Packets"].PushBack(packet, a);
    }
    // The push goes to the whole link, not only to the room's members; clients tell the room by
    // "roomId" in the record.
    return svc.push(Link::kMain, OutPacket{.type = 10039, .body = json});
}

void registerRoomPacketHandlers(HandlerTable& table) {
    // The first three belong together: the "id" and "password" from 32239, or from the pushed
    // record, go into 32240 as "sendId" and "password", and the same "sendId" asks 132246 for the
    // winners.
    table.addRequest("32239", roomPacket);
    table.addRequest("32240", snatchPacket);
    table.addRequest("132246", packetRanking);
    table.addRequest("32218", analystsOfRoom);
    table.addRequest("32241", redPacketToAnalyst);
    table.addRequest("32250", propGift);
}

}  // namespace service
