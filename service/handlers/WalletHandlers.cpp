// The wallet requests. The props on sale are data("wallets")["Shop"]; each user's wallet is
// data("wallets")["Wallets"][id] with the balances in yuan, the owned props ({"id", "count"}),
// the bills, the received red packets and "Verified" (whether withdrawals are allowed; a
// missing wallet is an empty one, verified). Buying takes the price from the available and
// the total balance, adds the pieces and writes a "SALES" bill; a withdrawal moves the amount
// from the available to the frozen balance. Amounts are reckoned in cents.
//   32244 balances          {"userId"}                       Code 0, Data {total,avail,frozen}
//   32249 owned props       {"InvestorId", "orgId"}          Code 1, Data [{id,name,thumb,count}]
//   32251 props on sale     {"InvestorId", "orgId"}          Code 1, Data
//   [{id,name,descp,price,thumb}] 32252 buy               {"InvestorId","orgId","PropId","Count"}
//   1 bought, 2001 short, -1 refused 32253 bills             {"userId"}                       Code
//   1, Data [{descp,createTime,...}] 32245 red packets       {"userId"}                       Code
//   0, Data {redPagList,TotalAmount,TotalNumber} 32247 withdrawal
//   {"name","account","amount","type","mobile",...}  0 accepted, -2 unverified
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <string>

#include "service/Service.h"
#include "service/handlers/Handlers.h"

namespace service {
namespace {

// Answers wallet requests from JSON kept in the state, and lets other code credit a wallet.
// Handlers check the call's fields, then fetch the wallet with walletOf, which creates it on first
// use, so even a read can add one. Balances are stored in yuan but turned into whole cents for
// each comparison and sum. Buying and withdrawing finish their checks before the first write, so a
// refusal leaves the balances as they were. Values put in a reply are copied with the reply's
// allocator, and values kept in the state use the state's.
long long walletCents(const Json& value) {
    // Rounding matters because 0.29 * 100 is slightly under 29 in binary, and cutting it off would
    // lose a cent.
    if (value.IsNumber()) return std::llround(value.GetDouble() * 100);
    // Only the leading number of a string counts, and a string without one gives 0.
    if (value.IsString()) return std::llround(std::strtod(value.GetString(), nullptr) * 100);
    return 0;
}

Json walletYuan(long long cents) {
    // Whole yuan are stored as integers, so 7000 cents reads back as 70 and 8050 as 80.5.
    if (cents % 100 == 0) return Json(static_cast<int64_t>(cents / 100));
    return Json(static_cast<double>(cents) / 100.0);
}

// Returns a reference into the state's JSON tree. Adding another user's wallet can move the
// members of "Wallets", so don't hold this reference across a call for a different id.
Json& walletOf(State& state, const std::string& id) {
    auto& a = state.allocator();
    Json& wallets = state.data("wallets");
    if (!wallets.IsObject()) wallets.SetObject();
    if (!wallets.HasMember("Wallets"))
        wallets.AddMember("Wallets", Json(rapidjson::kObjectType), a);
    Json& all = wallets["Wallets"];
    if (!all.HasMember(id.c_str())) {
        Json fresh(rapidjson::kObjectType);
        fresh.AddMember("totalBalance", Json(0), a);
        fresh.AddMember("availBalance", Json(0), a);
        fresh.AddMember("frozenBalance", Json(0), a);
        fresh.AddMember("Props", Json(rapidjson::kArrayType), a);
        fresh.AddMember("Bills", Json(rapidjson::kArrayType), a);
        fresh.AddMember("Verified", Json(true), a);
        all.AddMember(text(id, a), fresh, a);
    }
    // Looked up again because AddMember moves the contents out of fresh and leaves it null.
    return all[id.c_str()];
}

// Returns the first prop with this id, or null if there is no match or no shop list. The pointer
// leads into the state's own array and lasts only while that array is unchanged.
const Json* shopProp(State& state, long long id) {
    const Json& shop = member(state.data("wallets"), "Shop");
    if (!shop.IsArray()) return nullptr;
    for (const auto& prop : shop.GetArray())
        if (intOf(member(prop, "id")) == id) return &prop;
    return nullptr;
}

// The value is moved into the object, not copied, so its memory must come from the same allocator
// as the object. The HasMember test is needed because AddMember doesn't look for duplicates and
// would append a second member with the same name.
void setWalletMember(Json& object, const char* key, Json value, JsonAlloc& a) {
    if (object.HasMember(key))
        object[key] = value;
    else
        object.AddMember(Json(key, a), value, a);
}

// A missing member or one of another type is replaced by an empty array, so the caller can push at
// once. The reference can go stale when a member is added to the wallet.
Json& walletArray(Json& wallet, const char* key, JsonAlloc& a) {
    if (!wallet.HasMember(key) || !wallet[key].IsArray())
        setWalletMember(wallet, key, Json(rapidjson::kArrayType), a);
    return wallet[key];
}

HttpReply balances(const HttpCall& call, Service& svc) {
    const std::string id = call.text("userId");
    // Checked before walletOf, which would otherwise create a wallet under the empty id.
    if (id.empty()) return jsonReply(replyObject(-1, "参数错误"));
    Json& wallet = walletOf(svc.state(), id);
    auto reply = replyObject(0);
    auto& ra = reply.GetAllocator();
    Json data(rapidjson::kObjectType);
    for (const char* key : {"totalBalance", "availBalance", "frozenBalance"})
        data.AddMember(Json(key, ra), Json(member(wallet, key), ra), ra);
    reply["Data"] = data;
    return jsonReply(reply);
}

HttpReply ownedProps(const HttpCall& call, Service& svc) {
    const std::string id = call.text("InvestorId");
    if (id.empty()) return jsonReply(replyObject(-1, "参数错误"));
    State& state = svc.state();
    Json& wallet = walletOf(state, id);
    auto reply = replyObject(1);
    auto& ra = reply.GetAllocator();
    Json list(rapidjson::kArrayType);
    const Json& props = member(wallet, "Props");
    if (props.IsArray()) {
        for (const auto& owned : props.GetArray()) {
            const Json* prop = shopProp(state, intOf(member(owned, "id")));
            // Name and thumb come from the shop, so an owned prop no longer on sale is left out.
            // So is one whose count has dropped to 0, though its row stays in the wallet.
            if (!prop || intOf(member(owned, "count")) <= 0) continue;
            Json entry(rapidjson::kObjectType);
            entry.AddMember("id", Json(member(*prop, "id"), ra), ra);
            entry.AddMember("name", Json(member(*prop, "name"), ra), ra);
            entry.AddMember("thumb", Json(member(*prop, "thumb"), ra), ra);
            entry.AddMember("count", Json(member(owned, "count"), ra), ra);
            list.PushBack(entry, ra);
        }
    }
    reply["Data"] = list;
    return jsonReply(reply);
}

HttpReply propsOnSale(const HttpCall&, Service& svc) {
    auto reply = replyObject(1);
    auto& ra = reply.GetAllocator();
    const Json& shop = member(svc.state().data("wallets"), "Shop");
    reply["Data"] = shop.IsArray() ? Json(shop, ra) : Json(rapidjson::kArrayType);
    return jsonReply(reply);
}

HttpReply buyProp(const HttpCall& call, Service& svc) {
    const std::string id = call.text("InvestorId");
    const long long count = call.integer("Count");
    State& state = svc.state();
    const Json* prop = shopProp(state, call.integer("PropId"));
    // An unknown prop or a count below 1 is refused before walletOf runs, so such a call creates
    // no wallet.
    if (id.empty() || count < 1 || !prop) return jsonReply(replyObject(-1, "购买失败"));
    auto& a = state.allocator();
    // This may add "Wallets" beside "Shop", but prop stays valid: the shop's elements lie in their
    // own block, which doesn't move with the member.
    Json& wallet = walletOf(state, id);
    // The unit price is rounded to cents before multiplying: 0.5 yuan is 50 cents, and three
    // pieces cost 150.
    const long long cost = walletCents(member(*prop, "price")) * count;
    const long long avail = walletCents(member(wallet, "availBalance"));
    // A cost equal to the balance passes and leaves 0.
    if (cost > avail) return jsonReply(replyObject(2001, "账户余额不足"));
    setWalletMember(wallet, "availBalance", walletYuan(avail - cost), a);
    setWalletMember(wallet, "totalBalance",
                    walletYuan(walletCents(member(wallet, "totalBalance")) - cost), a);
    Json& props = walletArray(wallet, "Props", a);
    bool found = false;
    // A prop already owned has its count raised instead of getting a second row: 2 owned and 3
    // bought make 5.
    for (auto& owned : props.GetArray()) {
        if (intOf(member(owned, "id")) != intOf(member(*prop, "id"))) continue;
        setWalletMember(owned, "count",
                        Json(static_cast<int64_t>(intOf(member(owned, "count")) + count)), a);
        found = true;
    }
    if (!found) {
        Json owned(rapidjson::kObjectType);
        owned.AddMember("id", Json(member(*prop, "id"), a), a);
        owned.AddMember("count", Json(static_cast<int64_t>(count)), a);
        props.PushBack(owned, a);
    }
    Json bill(rapidjson::kObjectType);
    bill.AddMember("descp", text("购买道具" + textOf(member(*prop, "name")), a), a);
    bill.AddMember("createTime", text("2026-12-17 12:00:00", a), a);
    bill.AddMember("actHistoryType", text("SALES", a), a);
    bill.AddMember("trxAmount", walletYuan(cost), a);
    // "Bills" is fetched only once props is finished with, since adding this member can move the
    // wallet's others and leave that reference stale.
    walletArray(wallet, "Bills", a).PushBack(bill, a);
    return jsonReply(replyObject(1, "购买成功"));
}

HttpReply bills(const HttpCall& call, Service& svc) {
    const std::string id = call.text("userId");
    if (id.empty()) return jsonReply(replyObject(-1, "参数错误"));
    Json& wallet = walletOf(svc.state(), id);
    auto reply = replyObject(1);
    auto& ra = reply.GetAllocator();
    const Json& list = member(wallet, "Bills");
    reply["Data"] = list.IsArray() ? Json(list, ra) : Json(rapidjson::kArrayType);
    return jsonReply(reply);
}

HttpReply redPackets(const HttpCall& call, Service& svc) {
    const std::string id = call.text("userId");
    if (id.empty()) return jsonReply(replyObject(-1, "参数错误"));
    Json& wallet = walletOf(svc.state(), id);
    auto reply = replyObject(0);
    auto& ra = reply.GetAllocator();
    const Json& packets = member(wallet, "RedPackets");
    Json data(rapidjson::kObjectType);
    // A new wallet has no "RedPackets" member, so it gets the empty list and zero totals, which
    // are not stored.
    if (packets.IsObject()) {
        data.CopyFrom(packets, ra);
    } else {
        data.AddMember("redPagList", Json(rapidjson::kArrayType), ra);
        data.AddMember("TotalAmount", Json(0), ra);
        data.AddMember("TotalNumber", Json(0), ra);
    }
    reply["Data"] = data;
    return jsonReply(reply);
}

HttpReply withdrawal(const HttpCall& call, Service& svc) {
    const std::string id = call.text("account");
    const long long type = call.integer("type");
    // Type 2 needs a bank card, 1 an Alipay account and 0 a WeChat account. Other types also land
    // on the last key here but are refused by the range check below.
    const char* accountKey = type == 2 ? "bankcard" : type == 1 ? "alipayaccount" : "wxaccount";
    const std::string amountText = call.text("amount");
    char* end = nullptr;
    const double amount = std::strtod(amountText.c_str(), &end);
    // The whole amount must be a number: "9" stops at the terminator, while "5x" stops at the x
    // and is refused. Writing !(amount > 0) also refuses NaN, which amount <= 0 would let through.
    if (id.empty() || call.text("name").empty() || call.text("mobile").empty() ||
        call.text(accountKey).empty() || (type == 2 && call.text("banktype").empty()) ||
        amountText.empty() || *end != '\0' || !(amount > 0) || type < 0 || type > 2)
        return jsonReply(replyObject(-1, "请填写完整的提现信息"));
    State& state = svc.state();
    auto& a = state.allocator();
    Json& wallet = walletOf(state, id);
    // Only a stored true passes, so a wallet that lacks the member counts as unverified, while one
    // just made by walletOf passes.
    if (!member(wallet, "Verified").IsTrue()) return jsonReply(replyObject(-2, "请先完成提现认证"));
    const long long cents = std::llround(amount * 100);
    const long long avail = walletCents(member(wallet, "availBalance"));
    if (cents > avail) return jsonReply(replyObject(-1, "可用资金不足"));
    // The total stays the same because the money only changes place: withdrawing 9 from 79 leaves
    // 70 available and adds 9 to the frozen balance. No bill is written.
    setWalletMember(wallet, "availBalance", walletYuan(avail - cents), a);
    setWalletMember(wallet, "frozenBalance",
                    walletYuan(walletCents(member(wallet, "frozenBalance")) + cents), a);
    return jsonReply(replyObject(0, "申请成功"));
}

}  // namespace

// Adds to both balances and writes a "LOAD" bill: 5000 cents on 80.5 yuan makes 130.5. Nothing
// here recognises a repeated payment, so the caller must call it once per payment.
void creditWallet(State& state, const std::string& user, long long cents,
                  const std::string& descp) {
    auto& a = state.allocator();
    Json& wallet = walletOf(state, user);
    setWalletMember(wallet, "availBalance",
                    walletYuan(walletCents(member(wallet, "availBalance")) + cents), a);
    setWalletMember(wallet, "totalBalance",
                    walletYuan(walletCents(member(wallet, "totalBalance")) + cents), a);
    // Shifting the clock and then formatting it as UTC gives the same result whatever the
    // machine's time zone: 20:00 UTC becomes 04:00 the next day.
    const std::time_t now = std::time(nullptr) + 8 * 3600;  // Asia/Shanghai, no summer time
    std::tm t{};
    gmtime_r(&now, &t);
    char when[32];
    std::strftime(when, sizeof when, "%Y-%m-%d %H:%M:%S", &t);
    Json bill(rapidjson::kObjectType);
    bill.AddMember("descp", text(descp, a), a);
    bill.AddMember("createTime", text(when, a), a);
    bill.AddMember("actHistoryType", text("LOAD", a), a);
    bill.AddMember("trxAmount", walletYuan(cents), a);
    walletArray(wallet, "Bills", a).PushBack(bill, a);
}

void registerWalletHandlers(HandlerTable& table) {
    table.addRequest("32244", balances);
    table.addRequest("32249", ownedProps);
    table.addRequest("32251", propsOnSale);
    table.addRequest("32252", buyProp);
    table.addRequest("32253", bills);
    table.addRequest("32245", redPackets);
    table.addRequest("32247", withdrawal);
}

}  // namespace service
