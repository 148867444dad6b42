// Registration of every request and packet handler of the stand-in. To add a family: write
// handlers/<Family>Handlers.cpp with a register function, declare it here and call it from
// registerAllHandlers() in Handlers.cpp.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "service/HandlerTable.h"
#include "service/State.h"

namespace service {

class Service;

void registerAllHandlers(HandlerTable& table);

void registerStartupHandlers(HandlerTable& table);  // 90385, 10014
void registerLinkHandlers(HandlerTable& table);     // identify 10001 on the main link
// The identity a main-link connection announced (10001); "" before one or once it closed.
std::string connectionIdentity(Service& svc, ConnectionId connection);
void registerRoomLinkHandlers(HandlerTable& table);   // room messages 10005 on the main link
void registerFollowHandlers(HandlerTable& table);     // 150060
void registerRoomHandlers(HandlerTable& table);       // 32234, 50534, 51521, 50517, 50526, 111002
void registerQuoteKindHandlers(HandlerTable& table);  // 150624
void registerMarketHandlers(HandlerTable& table);     // 10034/10035/10002/10036, 50544
void registerAppHandlers(HandlerTable& table);      // 11013, 190322, 170701, 111003, 110058, 110049
void registerAnalystHandlers(HandlerTable& table);  // 150075, 150095, 190390
void registerAnalystRoomHandlers(HandlerTable& table);  // 131190, 50523, 50521, 50515
void registerForecastHandlers(HandlerTable& table);     // 190360, 190362, 131123, 60095-60097
void registerMessageHandlers(HandlerTable& table);      // 10013, 10041, 10012, 10018, 50086
void registerGroupHandlers(HandlerTable& table);  // 10040, 140410, 140412, 140415, 140416, 140418

// A chat or system message body (10009-10013, 10041): the sender and target ids and the
// message JSON text, each behind its count.
std::string chatMessageBody(const std::string& sender, const std::string& target,
                            const std::string& json);
// Sends a packet to every main-link connection of the user, or keeps it for the user's next
// 10012 when there is none; returns the connections written to. Locks the state.
std::size_t deliverToUser(Service& svc, const std::string& user, int type, const std::string& body);
void registerNewsFlashListHandlers(HandlerTable& table);  // 160601
void registerRoomChatHandlers(HandlerTable& table);       // 110205

// True when a main-link connection that announced `identity` has entered the room (10005).
// Lock the state around it.
bool identityInRoom(Service& svc, const std::string& identity, long long room);
// A room's kept chat: adds one record (its JSON text) as the newest, and the history
// {"chart_records": [...]} newest first. Lock the state around them.
void keepRoomChat(State& state, long long room, const std::string& recordJson);
std::string roomChatHistory(State& state, long long room);
// 32239, 32240, 132246 (room red packets), 32218, 32241, 32250 (gifts to a room's analysts)
void registerRoomPacketHandlers(HandlerTable& table);
// Makes a red packet in the room (opening in diffSeconds, the shares in yuan) and pushes it
// as 10039 to every main-link client; returns how many got it. Locks the state.
std::size_t pushRoomRedPacket(Service& svc, const std::string& room, int diffSeconds,
                              const std::vector<double>& shares);

// 110008, 110007, 110020, 110024, 110026, 110061, 110046, 110047, 110048, 10009
void registerAccountHandlers(HandlerTable& table);
// 32242, 32243: the recharge order, DES-encrypted under the build's order key and carrying
// the private half of a throw-away RSA key made once per process.
void registerRechargeHandlers(HandlerTable& table);
// 32244, 32249, 32251, 32252, 32253, 32245, 32247: balances, props, bills, red packets,
// withdrawal
void registerWalletHandlers(HandlerTable& table);

// A payment service's notice that an order was paid (the form fields of its notify, see
// platform/foundation/PayNotice.h; Alipay's "out_trade_no", "total_fee", "trade_status", or
// the messaging app's "prepay_id", "result_code"): true when it is signed and names an order
// this stand-in issued and still knows (Alipay: for the same amount); the order's user is then
// credited, once however often the notice comes. Locks the state.
bool takePayNotice(Service& svc, const std::map<std::string, std::string>& fields, bool alipay);
// Adds a payment to a user's wallet: the available and total balances and a "LOAD" bill with
// the text (lock state.mutex() while running).
void creditWallet(State& state, const std::string& user, long long cents, const std::string& descp);
// The SMS code every verification message carries (lock state.mutex() while running).
void setSmsCode(State& state, const std::string& code);
// The public half of the recharge orders' RSA key, as a PEM block.
std::string rechargePublicKeyPem();
void registerNewsCalendarHandlers(HandlerTable& table);  // 160602
void registerNewsScoopHandlers(HandlerTable& table);     // 160604, 160605
void registerCallRobotHandlers(HandlerTable& table);     // 90365
// What a user may see of the call robot's calls, by data("roommarket") "callAccess": 0 for the
// calls themselves (an id of its "entitled"), else the status of the notice that stands in for
// them: 2 (ask the institution) for an id of its "throughAgency", 1 (charge) for everyone else,
// guests and unknown ids included. entitleToCalls adds an id to "entitled". Lock
// state.mutex() around both.
int callNoticeFor(State& state, const std::string& user);
void entitleToCalls(State& state, const std::string& user);
void registerFollowedRoomHandlers(HandlerTable& table);  // 50519
void registerMarketListHandlers(HandlerTable& table);    // 50511
void registerBannerHandlers(HandlerTable& table);        // 190710
void registerOrganRoomHandlers(HandlerTable& table);     // 111001
void registerCollectHandlers(HandlerTable& table);       // 32232, 32233

// Market bodies for tests to push (Service::push, or /control/push with "bodyHex"):
// the live bar 10032, the chart command 20005 and the time-sharing point 10037.
std::string liveBarBody(const std::string& cycle, const std::string& json);
std::string chartCommandBody(int32_t room, int32_t sequence, const std::string& json,
                             const std::string& note = "");
std::string timeSharingPushBody(double last, double average, double volume, int32_t quoteTime);
// Answers every connection's quote subscriptions (its last list request and its last
// single-instrument request) again with the price walk's next step, and its latest request of
// type 1 also with the time-sharing point (10037) of that request's last code; forgets closed
// connections. Returns the packets sent. Any thread.
std::size_t pushQuoteRound(Service& svc);
// Pushes the next news-flash item (10015) to every main-link client; returns how many got it.
std::size_t pushNewsFlash(Service& svc);
// "text", "binary" or "auto": the form of the quote lists (lock state.mutex() while running).
void setQuoteBodyForm(State& state, const std::string& form);

// The live room's pushes (handlers/RoomMarketHandlers.cpp): the next pushed call (10038) to
// every main-link client, each as its identity's access to the calls allows (callNoticeFor),
// and the next analyst chart command (20005) for a room. Each returns how many connections got
// it. Any thread.
std::size_t pushCallPiece(Service& svc);
std::size_t pushRoomChartCommand(Service& svc, int32_t room);
// The play time (20004) of every room on air ("Status" 103) to the room's members, counted from
// the room's "LiveTime" when the stand-in started (handlers/RoomLinkHandlers.cpp). Returns how
// many connections got one. Any thread.
std::size_t pushPlayTimes(Service& svc);
// Seconds as the play time's text, "HH:MM:SS" (more digits of hours when it takes them).
std::string playTimeText(long long seconds);

}  // namespace service
