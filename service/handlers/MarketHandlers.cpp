// The market packets and the trading-time request, from data("quotes"):
//   10034 push switch, 10035 quote request -> a quote list (10035 or 10034) in the body form
//         data("quotes")["bodyForm"] chooses ("text" or "binary"; "auto": binary for a type-1
//         request of a single code, the quote detail page's, text for every other); every list
//         is one step of a deterministic price walk. A code the data lacks is quoted too, under
//         its own name. A connection's last list request and last single-instrument request
//         are its subscriptions:
//         pushQuoteRound() answers it again with the walk's next step. The connection's latest
//         quote request of type 1 also gets the time-sharing minute (10037) of its last code
//         (the detail page's one code, the room's own instrument after the ticker's nine).
//   10002 K-line request {"knum","ktime","kcode","ktype"} -> the bars ending at "ktime" (the
//         newest, data("quotes")["newestBar"], when 0); a fresh request is followed by a live
//         bar (10032) for the newest bar, carrying that bar's start time.
//   10036 time-sharing request {"code"} -> {"data": [points]}; 50544 -> the trading-time record.
//         An instrument's trading day so far: 120 minutes of a walk, then one minute for each
//         round that pushed its point (10037) since, up to the record's "Roots" minutes (then
//         the last one moves). Each minute's "average" is the mean close of the day up to it,
//         in the reply and in the push alike.
//   20005 chart commands are pushed by tests: chartCommandBody() and Service::push (or
//         /control/push with "bodyHex").
#include <algorithm>
#include <cmath>
#include <ctime>
#include <map>
#include <sstream>

#include "service/Service.h"
#include "service/handlers/Handlers.h"

namespace service {
namespace {

const Json& instruments(State& state) {
    return member(state.data("quotes"), "instruments");
}

const Json* findInstrument(State& state, const std::string& kind) {
    const Json& list = instruments(state);
    if (!list.IsArray()) return nullptr;
    for (const auto& i : list.GetArray())
        if (textOf(member(i, "kind")) == kind) return &i;
    return nullptr;
}

double basePrice(const Json* instrument) {
    if (!instrument) return 100.0;
    const Json& p = member(*instrument, "price");
    return p.IsNumber() ? p.GetDouble() : 100.0;
}

// The walk: a smooth deterministic wave around the base price.
double walk(double base, double k) {
    return base * (1 + 0.04 * std::sin(k * 0.05) + 0.015 * std::sin(k * 0.31 + 1));
}

long long nextStep(State& state) {
    Json& quotes = state.data("quotes");
    if (!quotes.IsObject()) quotes.SetObject();
    long long step = intOf(member(quotes, "step"));
    if (quotes.HasMember("step"))
        quotes["step"].SetInt64(step + 1);
    else
        quotes.AddMember("step", Json(int64_t(step + 1)), state.allocator());
    return step;
}

// ---- quote lists ----

struct Quote {
    std::string kind, kindname;
    long long marketId = 0, tradeId = 0;
    float last = 0, max = 0, min = 0, open = 0, close = 0, buy = 0, sell = 0, average = 0;
    float volume = 0, turnover = 0, total = 0;
};

Quote quoteOf(const Json& i, long long step) {
    Quote q;
    q.kind = textOf(member(i, "kind"));
    q.kindname = textOf(member(i, "kindname"));
    q.marketId = intOf(member(i, "marketId"));
    q.tradeId = intOf(member(i, "tradeId"));
    const double base = basePrice(&i);
    q.close = float(base);
    q.open = float(walk(base, 0));
    // Each instrument walks at its own phase, so some rise while others fall.
    q.last = float(walk(base, double(step + q.marketId * 37 + q.tradeId * 23)));
    q.max = std::max(q.last, q.open) * 1.002f;
    q.min = std::min(q.last, q.open) * 0.998f;
    q.buy = q.last * 0.9995f;
    q.sell = q.last * 1.0005f;
    q.average = (q.open + q.last) / 2;
    q.volume = float(1000 + step * 7);
    q.turnover = q.volume * q.average;
    q.total = q.volume * 3;
    return q;
}

std::string quoteListBody(const std::vector<Quote>& quotes, bool binary, long long time) {
    BodyWriter w;
    if (binary) {
        w.int32(int32_t(quotes.size()));
        for (const Quote& q : quotes) {
            w.int32(int32_t(q.marketId * 10000 + q.tradeId));
            w.shortString(q.kind);
            w.shortString(q.kindname);
            w.int64(time);
            for (float f : {q.last, q.max, q.min, q.open, q.close, q.buy, q.sell, q.average,
                            q.volume, q.turnover, q.total})
                w.float32(f);
        }
        return w.bytes();
    }
    std::ostringstream text;
    text.precision(6);
    text << std::fixed;
    for (const Quote& q : quotes) {
        text << q.marketId << ',' << q.tradeId << ',' << q.kind << ',' << q.kindname << ',' << time;
        for (float f : {q.last, q.max, q.min, q.open, q.close, q.buy, q.sell, q.average, q.volume,
                        q.turnover, q.total})
            text << ',' << f;
        text << ';';
    }
    w.longString(text.str());
    return w.bytes();
}

bool binaryForm(State& state) {
    return textOf(member(state.data("quotes"), "bodyForm")) == "binary";
}

bool binaryFor(State& state, int32_t type, const std::string& request) {
    const std::string form = textOf(member(state.data("quotes"), "bodyForm"));
    if (form == "binary" || form == "text") return form == "binary";
    return type == 1 && !request.empty() && request.find(',') == std::string::npos;
}

int32_t readInt32(const std::string& b, std::size_t at) {
    if (at + 4 > b.size()) return 0;
    const auto* p = reinterpret_cast<const unsigned char*>(b.data()) + at;
    return int32_t((uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3]);
}

std::string readShortString(const std::string& b, std::size_t at) {
    if (at + 2 > b.size()) return {};
    const auto* p = reinterpret_cast<const unsigned char*>(b.data()) + at;
    return b.substr(at + 2, (std::size_t(p[0]) << 8) | p[1]);
}

std::vector<std::string> split(const std::string& s, char sep) {
    std::vector<std::string> out;
    std::string part;
    std::istringstream in(s);
    while (std::getline(in, part, sep)) out.push_back(part);
    return out;
}

Quote unknownQuote(const std::string& code, long long step) {
    Quote q;
    q.kind = code;
    q.kindname = code;
    q.close = 100;
    q.open = float(walk(100, 0));
    q.last = float(walk(100, double(step)));
    q.max = std::max(q.last, q.open) * 1.002f;
    q.min = std::min(q.last, q.open) * 0.998f;
    q.buy = q.last * 0.9995f;
    q.sell = q.last * 1.0005f;
    q.average = (q.open + q.last) / 2;
    return q;
}

std::vector<Quote> quotesFor(State& state, int32_t type, const std::string& request,
                             long long step) {
    std::vector<Quote> quotes;
    if (type == 1) {
        for (const std::string& code : split(request, ',')) {
            if (code.empty()) continue;
            const Json* i = findInstrument(state, code);
            quotes.push_back(i ? quoteOf(*i, step) : unknownQuote(code, step));
        }
    } else if (type == 2) {
        const auto parts = split(request, ',');
        const long long category = parts.size() > 0 ? std::atoll(parts[0].c_str()) : 0;
        const long long first = parts.size() > 1 ? std::atoll(parts[1].c_str()) : 0;
        const long long rows = parts.size() > 2 ? std::atoll(parts[2].c_str()) : 0;
        long long index = 0;
        if (instruments(state).IsArray()) {
            for (const auto& i : instruments(state).GetArray()) {
                if (intOf(member(i, "category")) / 100 != category &&
                    intOf(member(i, "category")) != category)
                    continue;
                if (index >= first && index < first + rows) quotes.push_back(quoteOf(i, step));
                ++index;
            }
        }
    }
    return quotes;
}

// The subscriptions: "<connection id>:t" (a list, text form) or ":b" (the detail page's one
// instrument, binary form) -> {"type", "request", "order"} ("order" counts the requests, so the
// connection's latest has the highest).
Json& subscriptions(State& state) {
    Json& quotes = state.data("quotes");
    if (!quotes.IsObject()) quotes.SetObject();
    if (!quotes.HasMember("subscriptions"))
        quotes.AddMember("subscriptions", Json(rapidjson::kObjectType), state.allocator());
    return quotes["subscriptions"];
}

void quoteRequest(const LinkCall& call, Service& svc) {
    State& state = svc.state();
    const std::string& body = call.packet.body;
    const int32_t type = readInt32(body, 0);
    const std::string request = readShortString(body, 4);
    const long long step = nextStep(state);
    const std::vector<Quote> quotes = quotesFor(state, type, request, step);
    Json& subs = subscriptions(state);
    // A connection keeps one list subscription and one single-instrument subscription.
    const bool binary = binaryFor(state, type, request);
    const std::string id = std::to_string(call.connection) + (binary ? ":b" : ":t");
    if (subs.HasMember(id.c_str())) subs.RemoveMember(id.c_str());
    Json sub(rapidjson::kObjectType);
    sub.AddMember("type", Json(type), state.allocator());
    sub.AddMember("request", text(request, state.allocator()), state.allocator());
    sub.AddMember("order", Json(int64_t(step)), state.allocator());
    subs.AddMember(text(id, state.allocator()), sub, state.allocator());
    svc.reply(call, OutPacket{.type = 10035,
                              .body = quoteListBody(quotes, binary, 1418610600 + step),
                              .sessionId = 0});
}

void pushSwitch(const LinkCall& call, Service& svc) {
    State& state = svc.state();
    if (call.packet.body.empty() || call.packet.body[0] == 0) return;
    const long long step = nextStep(state);
    std::vector<Quote> quotes;
    if (instruments(state).IsArray())
        for (const auto& i : instruments(state).GetArray()) quotes.push_back(quoteOf(i, step));
    svc.reply(call, OutPacket{.type = 10034,
                              .body = quoteListBody(quotes, binaryForm(state), 1418610600 + step),
                              .sessionId = 0});
}

// ---- K-line bars ----

int cycleMinutes(long long cycle) {
    switch (cycle) {
        case 1:
            return 1;
        case 2:
            return 5;
        case 3:
            return 15;
        case 4:
            return 30;
        case 5:
            return 60;
        case 7:
            return 240;
        default:
            return 1440;
    }
}

// YYYYMMDDHHMM <-> minutes since 1970 (the clock of the bar times; no zone involved).
long long toMinutes(long long t) {
    std::tm tm{};
    tm.tm_year = int(t / 100000000) - 1900;
    tm.tm_mon = int(t / 1000000 % 100) - 1;
    tm.tm_mday = int(t / 10000 % 100);
    tm.tm_hour = int(t / 100 % 100);
    tm.tm_min = int(t % 100);
    return (long long)timegm(&tm) / 60;
}

long long fromMinutes(long long minutes) {
    const std::time_t s = std::time_t(minutes * 60);
    std::tm tm{};
    gmtime_r(&s, &tm);
    return ((((tm.tm_year + 1900LL) * 100 + tm.tm_mon + 1) * 100 + tm.tm_mday) * 100 + tm.tm_hour) *
               100 +
           tm.tm_min;
}

struct BarValues {
    float high, low, open, last;
};

BarValues barAt(double base, long long k) {
    const float open = float(walk(base, double(k - 1)));
    const float last = float(walk(base, double(k)));
    return {std::max(open, last) * 1.003f, std::min(open, last) * 0.997f, open, last};
}

void klineRequest(const LinkCall& call, Service& svc) {
    State& state = svc.state();
    JsonDoc req;
    if (!parseJson(call.packet.body, req) || !req.IsObject()) return;
    const std::string code = textOf(member(req, "kcode"));
    const long long cycle = intOf(member(req, "ktype"));
    const long long knum = std::clamp(intOf(member(req, "knum")), 0LL, 2000LL);
    const long long ktime = intOf(member(req, "ktime"));
    const Json& quotes = state.data("quotes");
    const long long newestBar = intOf(member(quotes, "newestBar"));
    const long long history = std::max(1LL, intOf(member(quotes, "historyBars")));
    const int step = cycleMinutes(cycle);
    const long long newestK = toMinutes(newestBar) / step;
    const long long oldestK = newestK - history + 1;
    const long long endK = ktime == 0 ? newestK : toMinutes(ktime) / step;
    const long long startK = std::max(oldestK, endK - knum + 1);
    const double base = basePrice(findInstrument(state, code));

    BodyWriter w;
    w.raw(std::string(1, '\0'));
    w.shortString(code);
    w.raw(std::string(1, '\0'));
    const long long count = std::max(0LL, endK - startK + 1);
    w.int32(int32_t(count));
    for (long long k = startK; k <= endK; ++k) {
        const BarValues v = barAt(base, k);
        w.float32(v.high).float32(v.low).float32(v.open).float32(v.last);
        w.int64(fromMinutes(k * step));
    }
    svc.reply(call, OutPacket{.type = 10002, .body = w.bytes()});
    if (ktime != 0 || count == 0) return;
    // The live bar of the newest bar: its start time, seconds since 1970 in Shanghai time.
    const BarValues v = barAt(base, newestK);
    const long long seconds = newestK * step * 60 - 8 * 3600;
    std::ostringstream json;
    json << R"({"Code":")" << code << R"(","High":)" << v.high * 1.001f << R"(,"Low":)" << v.low
         << R"(,"Open":)" << v.open << R"(,"Last":)" << v.last * 1.001f << R"(,"LastClose":)"
         << v.open << R"(,"QuoteTime":)" << seconds << "}";
    svc.reply(call,
              OutPacket{.type = 10032, .body = liveBarBody(std::to_string(cycle), json.str())});
}

// ---- time-sharing ----

constexpr int kWalkMinutes = 120;            // the minutes of a day before any push
constexpr long long kDayStart = 1418607000;  // the quoteTime of its first minute

// The minutes pushed since (data("quotes")["liveMinutes"][code]), oldest first: {"step",
// "open", "close", "high", "low", "volume", "quoteTime"}.
Json& liveMinutes(State& state, const std::string& code) {
    Json& quotes = state.data("quotes");
    if (!quotes.IsObject()) quotes.SetObject();
    if (!quotes.HasMember("liveMinutes"))
        quotes.AddMember("liveMinutes", Json(rapidjson::kObjectType), state.allocator());
    Json& all = quotes["liveMinutes"];
    if (!all.HasMember(code.c_str()))
        all.AddMember(text(code, state.allocator()), Json(rapidjson::kArrayType),
                      state.allocator());
    return all[code.c_str()];
}

double numberOf(const Json& v) {
    return v.IsNumber() ? v.GetDouble() : 0;
}

double walkClose(double base, int i) {
    return walk(base, i * 0.7);
}

void writePoint(std::ostringstream& out, double open, double close, double high, double low,
                long long time, double average, double volume, long long total) {
    out << R"({"open":)" << open << R"(,"close":)" << close << R"(,"high":)" << high << R"(,"low":)"
        << low << R"(,"quoteTime":)" << time << R"(,"average":)" << average << R"(,"volume":)"
        << volume << R"(,"total":)" << total << '}';
}

std::string timeSharingPoints(State& state, const std::string& code) {
    const double base = basePrice(findInstrument(state, code));
    std::ostringstream out;
    out << R"({"data":[)";
    double sum = 0;
    for (int i = 0; i < kWalkMinutes; ++i) {
        const double last = walkClose(base, i), open = walk(base, i * 0.7 - 0.7);
        sum += last;
        if (i) out << ',';
        writePoint(out, open, last, std::max(open, last), std::min(open, last), kDayStart + i * 60,
                   sum / (i + 1), 100 + (i * 37) % 400, 1000 * (i + 1));
    }
    const Json& live = liveMinutes(state, code);
    for (rapidjson::SizeType j = 0; j < live.Size(); ++j) {
        const Json& m = live[j];
        const double close = numberOf(member(m, "close"));
        sum += close;
        const int n = kWalkMinutes + int(j) + 1;
        out << ',';
        writePoint(out, numberOf(member(m, "open")), close, numberOf(member(m, "high")),
                   numberOf(member(m, "low")), intOf(member(m, "quoteTime")), sum / n,
                   numberOf(member(m, "volume")), 1000LL * n);
    }
    out << "]}";
    return out.str();
}

void timeSharingRequest(const LinkCall& call, Service& svc) {
    JsonDoc req;
    if (!parseJson(call.packet.body, req) || !req.IsObject()) return;
    const std::string code = textOf(member(req, "code"));
    if (code.empty()) {
        svc.reply(call, OutPacket{.type = 10036, .body = R"({"data":[]})"});
        return;
    }
    svc.reply(call, OutPacket{.type = 10036, .body = timeSharingPoints(svc.state(), code)});
}

// This round's minute of the instrument (a round pushing it to several connections adds one),
// as the push's JSON: a new minute while the day has room for it, else its last minute
// moved; its average is the mean close of the day's minutes up to it.
std::string pushedMinute(State& state, const Quote& q, long long step) {
    Json& live = liveMinutes(state, q.kind);
    auto& a = state.allocator();
    // A day of no more minutes than the walk's still gets one of its own.
    const long long minutes = std::max(
        intOf(member(member(state.data("quotes"), "tradingTime"), "Roots")), kWalkMinutes + 1LL);
    const bool again = !live.Empty() && intOf(member(live[live.Size() - 1], "step")) == step;
    if (!again) {
        const long long index = kWalkMinutes + live.Size();
        if (index < minutes) {
            Json m(rapidjson::kObjectType);
            m.AddMember("quoteTime", Json(int64_t(kDayStart + index * 60)), a);
            live.PushBack(m, a);
        }
        Json& m = live[live.Size() - 1];
        auto set = [&](const char* key, Json value) {
            if (m.HasMember(key))
                m[key] = value;
            else
                m.AddMember(Json(key, a), value, a);
        };
        set("step", Json(int64_t(step)));
        set("open", Json(double(q.open)));
        set("close", Json(double(q.last)));
        set("high", Json(double(q.max)));
        set("low", Json(double(q.min)));
        set("volume", Json(double(100 + step % 300)));
    }
    const double base = basePrice(findInstrument(state, q.kind));
    double sum = 0;
    for (int i = 0; i < kWalkMinutes; ++i) sum += walkClose(base, i);
    for (const auto& m : live.GetArray()) sum += numberOf(member(m, "close"));
    const Json& m = live[live.Size() - 1];
    std::ostringstream json;
    json << R"({"high":)" << numberOf(member(m, "high")) << R"(,"open":)"
         << numberOf(member(m, "open")) << R"(,"last":)" << numberOf(member(m, "close"))
         << R"(,"low":)" << numberOf(member(m, "low")) << R"(,"volume":)"
         << numberOf(member(m, "volume")) << R"(,"quoteTime":)" << intOf(member(m, "quoteTime"))
         << R"(,"average":)" << sum / double(kWalkMinutes + live.Size()) << '}';
    return json.str();
}

HttpReply tradingTime(const HttpCall& call, Service& svc) {
    State& state = svc.state();
    JsonDoc reply = replyObject();
    auto& a = reply.GetAllocator();
    const Json& record = member(state.data("quotes"), "tradingTime");
    if (!call.text("Coding").empty() && record.IsObject())
        reply["Data"].PushBack(Json(record, a), a);
    return jsonReply(reply);
}

}  // namespace

std::string liveBarBody(const std::string& cycle, const std::string& json) {
    BodyWriter w;
    w.shortString(cycle).int16(0).shortString(json);
    return w.bytes();
}

std::string chartCommandBody(int32_t room, int32_t sequence, const std::string& json,
                             const std::string& note) {
    BodyWriter w;
    w.int32(0).int32(room).longString(note).int32(sequence).longString(json);
    return w.bytes();
}

std::string timeSharingPushBody(double last, double average, double volume, int32_t quoteTime) {
    std::ostringstream out;
    out << R"({"high":)" << last << R"(,"open":)" << last << R"(,"last":)" << last << R"(,"low":)"
        << last << R"(,"volume":)" << volume << R"(,"quoteTime":)" << quoteTime << R"(,"average":)"
        << average << '}';
    return out.str();
}

void setQuoteBodyForm(State& state, const std::string& form) {
    Json& quotes = state.data("quotes");
    if (!quotes.IsObject()) quotes.SetObject();
    if (quotes.HasMember("bodyForm"))
        quotes["bodyForm"] = text(form, state.allocator());
    else
        quotes.AddMember("bodyForm", text(form, state.allocator()), state.allocator());
}

std::size_t pushQuoteRound(Service& svc) {
    std::vector<std::pair<std::string, OutPacket>> out;
    {
        State& state = svc.state();
        std::lock_guard<std::recursive_mutex> lock(state.mutex());
        const long long step = nextStep(state);
        // Each connection's latest request: the subscription its time-sharing minutes follow.
        std::map<std::string, long long> latest;
        for (auto& m : subscriptions(state).GetObject()) {
            const std::string id = m.name.GetString();
            const std::string connection = id.substr(0, id.find(':'));
            const long long order = intOf(member(m.value, "order"));
            auto [at, added] = latest.emplace(connection, order);
            if (!added) at->second = std::max(at->second, order);
        }
        for (auto& m : subscriptions(state).GetObject()) {
            const std::string id = m.name.GetString();
            const int32_t type = int32_t(intOf(member(m.value, "type")));
            const std::string request = textOf(member(m.value, "request"));
            const std::vector<Quote> quotes = quotesFor(state, type, request, step);
            const bool binary = binaryFor(state, type, request);
            out.push_back({id, OutPacket{.type = 10035,
                                         .body = quoteListBody(quotes, binary, 1418610600 + step),
                                         .sessionId = 0}});
            const bool isLatest =
                latest[id.substr(0, id.find(':'))] == intOf(member(m.value, "order"));
            if (isLatest && type == 1 && !quotes.empty())
                out.push_back({id, OutPacket{.type = 10037,
                                             .body = pushedMinute(state, quotes.back(), step)}});
        }
    }
    std::size_t sent = 0;
    std::vector<std::string> gone;
    for (auto& [id, packet] : out) {
        const std::size_t n = svc.push(Link::kMain, packet, std::strtoull(id.c_str(), nullptr, 10));
        sent += n;
        if (n == 0) gone.push_back(id);
    }
    State& state = svc.state();
    std::lock_guard<std::recursive_mutex> lock(state.mutex());
    for (const std::string& id : gone) subscriptions(state).RemoveMember(id.c_str());
    return sent;
}

void registerMarketHandlers(HandlerTable& table) {
    table.addPacket(Link::kMain, 10034, pushSwitch);
    table.addPacket(Link::kMain, 10035, quoteRequest);
    table.addPacket(Link::kMain, 10002, klineRequest);
    table.addPacket(Link::kMain, 10036, timeSharingRequest);
    table.addRequest("50544", tradingTime);
}

}  // namespace service
