/*
 * Drives the app's main TCP link and checks the bytes it sends, the notifications it posts and the
 * message rows it stores. The first group talks to a local peer: a test connects, takes what the
 * peer received, feeds packets back and advances the test clock, so heartbeats and retry waits
 * need no real delay. The second group hands packets straight to the dispatcher without a socket.
 * Both use the shared link and the standard user defaults, so ids and ports are set before the
 * step that reads them. Socket and decoder work ends on the loop, so tests wait for a condition
 * before asserting.
 */
#include "core/net/CommonObject.h"

#include <gtest/gtest.h>

#include <fstream>

#include "core/net/MainLinkTest_test.h"
#include "core/net/UtilsPacket.h"
#include "core/store/wines_model.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/TestLoop.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/render/Image.h"

namespace {

using namespace mainlinktest;

// The period is pinned from both sides: nothing is pending 14 s after the first heartbeat, and one
// more second brings exactly one packet of 15 bytes. With no "UserId" set, the link identifies
// itself by "TempUserId".
TEST_F(MainLinkTest, ConnectSendsIdentifyThenHeartbeatThenEvery15Seconds) {
    platform::UserDefaults::standardUserDefaults().setObject(platform::Value("g77"), "TempUserId");
    connect();
    EXPECT_EQ(peer.take(), concat(identify("g77"), Utils::packageHeartSessionId(1)));
    testLoop.advance(std::chrono::seconds(14));
    EXPECT_EQ(peer.pending(), 0u);
    testLoop.advance(std::chrono::seconds(1));
    ASSERT_TRUE(peer.waitFor(15));
    EXPECT_EQ(peer.take(), Utils::packageHeartSessionId(1));

    // The server's answer to identify restarts the period with one heartbeat at once.
    testLoop.advance(std::chrono::seconds(10));
    deliver(serverPacket(10001, ""), [&] { return peer.pending() >= 15; });
    EXPECT_EQ(peer.take(), Utils::packageHeartSessionId(1));
    // Ten seconds of the old period had already passed, so without a restart a heartbeat would
    // turn up 5 s into these 14.
    testLoop.advance(std::chrono::seconds(14));
    EXPECT_EQ(peer.pending(), 0u);
}

// Calling initTcp on an open link is how a changed user id reaches the server: the same connection
// carries a new identify, with no second heartbeat and no second accept.
TEST_F(MainLinkTest, InitTcpWhileConnectedSendsOnlyIdentify) {
    connect();
    EXPECT_EQ(peer.take(), concat(identify(""), Utils::packageHeartSessionId(1)));
    // The size with an empty id, which other tests use when they wait for 23 + 15 bytes: identify
    // and then one heartbeat.
    EXPECT_EQ(identify("").size(), 23u);
    auto& d = platform::UserDefaults::standardUserDefaults();
    d.setObject(platform::Value("g1"), "TempUserId");
    // Both ids are now set, and the identify that follows carries this one, so "UserId" takes
    // precedence over "TempUserId".
    d.setObject(platform::Value("u42"), "UserId");
    link->initTcp();
    ASSERT_TRUE(peer.waitFor(identify("u42").size()));
    EXPECT_EQ(peer.take(), identify("u42"));
    EXPECT_EQ(peer.accepted(), 1);
}

// Packets posted before the connection is up are held and sent in posting order, but behind
// identify and the heartbeat, so the server knows who is speaking before it reads a request. After
// a deliberate close a posted packet is logged and dropped, not kept for the next connection.
TEST_F(MainLinkTest, PacketsPostedDuringConnectFollowIdentifyAndClosedLinkDropsThem) {
    platform::LogCapture log;
    const Bytes enter = Utils::packageWithBody(platform::toBytes("enter"), 10005, 1);
    // A subscription posted while connecting goes once, though it is also what a reconnect
    // would restore.
    const Bytes quote = Utils::packageWithBody(Bytes{0, 0, 0, 1, 0, 1, 'A'}, 10035, 0);
    link->initTcp();
    link->initTcp();  // still connecting: the connect identifies once
    link->postData(enter);
    link->postData(quote);
    Bytes expected =
        concat(concat(concat(identify(""), Utils::packageHeartSessionId(1)), enter), quote);
    // The byte-for-byte comparison also catches extras: a second identify from the repeated
    // initTcp, or the quote sent once from the queue and again by the restore, would make the data
    // longer than expected.
    ASSERT_TRUE(peer.waitFor(expected.size()));
    EXPECT_EQ(peer.take(), expected);

    link->diconnectSocket();
    EXPECT_FALSE(CommonObject::connected());
    link->postData(enter);
    EXPECT_TRUE(log.contains("main link closed"));
    // No heartbeat after closing.
    testLoop.advance(std::chrono::seconds(30));
    EXPECT_EQ(peer.pending(), 0u);
}

TEST_F(MainLinkTest, PeerCloseMarksTheLinkClosedAndNothingIsResent) {
    connect();
    peer.take();
    peer.close();
    // The close is noticed only when the loop reads it, so the test waits for the link's own state
    // before it calls initTcp. Called earlier, initTcp would find an open link and send just an
    // identify on it.
    ASSERT_TRUE(testLoop.loop().runUntil([] { return !CommonObject::connected(); }));
    link->initTcp();
    ASSERT_TRUE(peer.waitFor(23 + 15));
    // No user id is set and no packet was posted, so the second connection starts with the same 38
    // bytes as the first.
    EXPECT_EQ(peer.take(), concat(identify(""), Utils::packageHeartSessionId(1)));
    EXPECT_EQ(peer.accepted(), 2);
}

// TCP keeps no packet borders, so the link has to cut packets out of a running buffer. Two packets
// that arrive together must both be posted, in order, and a packet that arrives in pieces must
// wait until its last byte is there.
TEST_F(MainLinkTest, TwoPacketsInOneReadAndOneOverThreeReads) {
    Observed observed({"KlineDraw", "KLINECHANGE"});
    connect();
    deliver(concat(serverPacket(10002, "a"), serverPacket(20005, "b")),
            [&] { return observed.seen.size() == 2; });
    EXPECT_EQ(observed.names(), (std::vector<std::string>{"KlineDraw", "KLINECHANGE"}));
    EXPECT_EQ(observed.seen[0].second.data(), platform::toBytes("a"));

    const Bytes split = serverPacket(10002, "0123456789");
    // Each piece is delivered only after the one before it is in the buffer, so that they cannot
    // merge into one read. At 5 and at 20 bytes the packet is still incomplete, hence the count
    // stays at the two earlier notifications.
    deliver(Bytes(split.begin(), split.begin() + 5), [] { return buffered() == 5; });
    deliver(Bytes(split.begin() + 5, split.begin() + 20), [] { return buffered() == 20; });
    EXPECT_EQ(observed.seen.size(), 2u);
    deliver(Bytes(split.begin() + 20, split.end()), [&] { return observed.seen.size() == 3; });
    ASSERT_EQ(observed.seen.size(), 3u);
    EXPECT_EQ(observed.seen[2].second.data(), platform::toBytes("0123456789"));
}

TEST_F(MainLinkTest, OversizedPacketClosesTheLink) {
    connect();
    // Changing byte 9 makes the packet declare a size over the limit. No such body is ever sent,
    // so the link must close on what the header says and not wait for the rest or reserve room for
    // it.
    Bytes huge = serverPacket(10002, "");
    huge[9] = 0x02;
    deliver(huge, [] { return !CommonObject::connected(); });
}

TEST_F(MainLinkTest, MarkReadPacket) {
    connect();
    peer.take();
    // A mark-read packet needs both ids. These two calls lack one each and must send nothing; a
    // packet from either would stand in front of the expected one and fail the comparison below.
    link->sendReadedNewsRoomid("", "5");
    link->sendReadedNewsRoomid("9", "");
    link->sendReadedNewsRoomid("9", "5");
    const std::string body = "{\"roomId\":\"9\",\"userId\":\"5\"}";
    const Bytes expected = Utils::packageWithBody(platform::toBytes(body), 10018, 1);
    ASSERT_TRUE(peer.waitFor(expected.size()));
    EXPECT_EQ(peer.take(), expected);
    // The packet type sits in bytes 19 and 20 with the high byte first: 10018 is 0x2722, so 0x27
    // comes before 0x22.
    EXPECT_EQ(expected[19], 0x27);
    EXPECT_EQ(expected[20], 0x22);
}

// Messages read in one turn are stored in one go, announced after the store, and, to a service
// that said it keeps messages until then, acknowledged with the count of this connection's
// message packets now stored; one delivered again (its acknowledgement lost) is not stored or
// announced twice, but counts as stored.
TEST_F(MainLinkTest, ReceivedMessagesAreStoredPerTurnAndAcknowledged) {
    platform::UserDefaults::standardUserDefaults().setObject(platform::Value("500"), "UserId");
    Observed observed({"RecvMessage", "ShowMessage"});
    connect();
    peer.take();
    // keepsMessagesWord goes first because the link acknowledges only to a service that has
    // announced this. Each message posts two notifications, so three messages make six.
    deliver(concat(keepsMessagesWord(),
                   concat(concat(chatPacket("a", 1), chatPacket("b", 2)), chatPacket("c", 3))),
            [&] { return observed.seen.size() == 6; });
    EXPECT_EQ(observed.names(),
              (std::vector<std::string>{"RecvMessage", "ShowMessage", "RecvMessage", "ShowMessage",
                                        "RecvMessage", "ShowMessage"}));
    // The answer to identify restarts the heartbeat (one at once); then the acknowledgement.
    const Bytes expected = concat(Utils::packageHeartSessionId(1), acknowledgement("500", 3));
    ASSERT_TRUE(peer.waitFor(expected.size()));
    EXPECT_EQ(peer.take(), expected);
    EXPECT_EQ(wines_model::shareObject()->getPrivateOnePerson("88", std::string("500")).size(), 3u);

    // "c" is a repeat and "d" is new. The count goes from 3 to 5 because both packets are now
    // stored, while the table grows from three rows to four and only "d" posts its two
    // notifications, making eight. If the repeat were left out of the count, the total would fall
    // behind what the server sent.
    deliver(concat(chatPacket("c", 3), chatPacket("d", 4)),
            [&] { return observed.seen.size() == 8; });
    ASSERT_TRUE(peer.waitFor(acknowledgement("500", 5).size()));
    EXPECT_EQ(peer.take(), acknowledgement("500", 5));
    const auto rows = wines_model::shareObject()->getPrivateOnePerson("88", std::string("500"));
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[3]->content, "d");
    ASSERT_EQ(observed.seen.size(), 8u);
    EXPECT_EQ(observed.seen[6].second.object<PrivateData>()->content, "d");
}

// A link lost while wanted comes back by itself and restores what the server knew: identity,
// the room entered, the quote subscriptions (the newest of each kind), the kept-message fetch.
// A room left is not entered again.
TEST_F(MainLinkTest, LostLinkComesBackAndRestoresItsState) {
    platform::UserDefaults::standardUserDefaults().setObject(platform::Value("500"), "UserId");
    connect();
    // In these room packets command "3" enters room 50001 and command "5" leaves it. The link has
    // to read the posted body to know which of the two it should remember.
    auto room = [](const char* command) {
        return Utils::packageWithBody(
            platform::toBytes(std::string("{\"SendKind\":\"1\",\"SendCommand\":\"") + command +
                              "\",\"RoomNumber\":\"50001\"}"),
            10005, 1);
    };
    // The fourth byte is the kind of subscription. A later packet of the same kind replaces the
    // earlier one, so quotes(1, "C") takes the place of quotes(1, "A") while kind 2 is kept beside
    // it.
    auto quotes = [](int type, const char* codes) {
        Bytes body = {0, 0, 0, uint8_t(type)};
        const Bytes text = Utils::shortStringToBytes(codes);
        body.insert(body.end(), text.begin(), text.end());
        return Utils::packageWithBody(body, 10035, 0);
    };
    const Bytes fetch = Utils::packageWithBody(Utils::longStringToBytes("500"), 10012, 1);
    const Bytes pushSwitch = Utils::packageWithBody(Bytes{1, 0, 0, 0, 0}, 10034, 0);
    for (const Bytes& packet :
         {room("3"), quotes(1, "A"), quotes(2, "B"), quotes(1, "C"), pushSwitch, fetch})
        link->postData(packet);
    ASSERT_TRUE(peer.waitFor(23 + 15));
    peer.take();

    Observed states({CommonObject::kLinkStateNotification});
    peer.close();
    // The loss itself gives one state notification, and the later return to Connected gives the
    // second.
    ASSERT_TRUE(testLoop.loop().runUntil(
        [] { return CommonObject::linkState() == CommonObject::LinkState::Reconnecting; }));
    EXPECT_EQ(states.seen.size(), 1u);
    testLoop.advance(CommonObject::kFirstRetry);
    Bytes expected = concat(identify("500"), Utils::packageHeartSessionId(1));
    // The restored packets follow the order of their latest posting: kind 1 was renewed after kind
    // 2, so "B" comes before "C", and "A" is gone. Identify and the heartbeat still lead, as on a
    // first connection.
    for (const Bytes& packet : {room("3"), quotes(2, "B"), quotes(1, "C"), pushSwitch, fetch})
        expected = concat(expected, packet);
    ASSERT_TRUE(peer.waitFor(expected.size()));
    EXPECT_EQ(peer.take(), expected);
    EXPECT_EQ(peer.accepted(), 2);
    EXPECT_EQ(CommonObject::linkState(), CommonObject::LinkState::Connected);
    EXPECT_EQ(states.seen.size(), 2u);

    // Leaving the room cancels the remembered enter packet. After the next loss neither "3" nor
    // "5" is sent, while the quotes, the switch and the fetch are restored a second time, so a
    // restore does not use them up.
    link->postData(room("5"));
    ASSERT_TRUE(peer.waitFor(room("5").size()));
    peer.take();
    peer.close();
    ASSERT_TRUE(testLoop.loop().runUntil([] { return !CommonObject::connected(); }));
    testLoop.advance(CommonObject::kFirstRetry);
    expected = concat(identify("500"), Utils::packageHeartSessionId(1));
    for (const Bytes& packet : {quotes(2, "B"), quotes(1, "C"), pushSwitch, fetch})
        expected = concat(expected, packet);
    ASSERT_TRUE(peer.waitFor(expected.size()));
    EXPECT_EQ(peer.take(), expected);
}

// While the service stays away the attempts come after 0.5, 1, 2, then every 4 s; a link
// closed on purpose (the app in the background) does not come back by itself.
TEST_F(MainLinkTest, ReconnectBacksOffAndAClosedLinkStaysClosed) {
    uint16_t deadPort = 0;
    {
        // The peer lives just long enough to be given a port. Once it is destroyed nothing listens
        // there, so connecting to that port fails.
        linktest::Peer gone(testLoop.loop());
        deadPort = gone.port();
    }
    platform::UserDefaults::standardUserDefaults().setObject(
        platform::Value(std::to_string(deadPort)), "TCP_KLINE_PORT");
    platform::LogCapture log;
    link->initTcp();
    std::vector<std::string> waits;
    while (waits.size() < 6) {
        // A pending timer on a link that is not connected means that the failed attempt has been
        // handled and the next wait has begun. Advancing the clock before that would not count
        // towards the wait.
        ASSERT_TRUE(testLoop.loop().runUntil(
            [&] { return !CommonObject::connected() && testLoop.loop().pendingTimerCount() > 0; }));
        // The clock moves half a second per pass, so a 4000 ms wait takes eight passes. The log is
        // read again from its start each time, which is why the list is cleared first; otherwise
        // earlier waits would be counted twice.
        testLoop.advance(CommonObject::kFirstRetry);
        waits.clear();
        for (const auto& line : log.lines()) {
            const auto at = line.find("reconnecting in ");
            // "reconnecting in " is 16 characters long, so what remains is the wait itself, such
            // as "500 ms".
            if (at != std::string::npos) waits.push_back(line.substr(at + 16));
        }
    }
    EXPECT_EQ(std::vector(waits.begin(), waits.begin() + 6),
              (std::vector<std::string>{"500 ms", "1000 ms", "2000 ms", "4000 ms", "4000 ms",
                                        "4000 ms"}));
    EXPECT_EQ(CommonObject::linkState(), CommonObject::LinkState::Reconnecting);

    // Back in the foreground the link connects at once to the service that is there.
    platform::UserDefaults::standardUserDefaults().setObject(
        platform::Value(std::to_string(peer.port())), "TCP_KLINE_PORT");
    // An explicit connect does not sit out the 4 s wait that is still running. The peer's one
    // accept, unchanged after another 60 s, shows that neither the old retry timer nor the
    // deliberate close leads to a further attempt.
    connect();
    link->diconnectSocket();
    EXPECT_EQ(CommonObject::linkState(), CommonObject::LinkState::Closed);
    testLoop.advance(std::chrono::seconds(60));
    EXPECT_EQ(peer.accepted(), 1);
}

// ---- dispatch (no socket needed) ----

class DispatchTest : public ::testing::Test {
  protected:
    platform::TestLoop testLoop;
    platform::TestDataDir dataDir;
    std::shared_ptr<CommonObject> link = CommonObject::sharedInstance();
    // The message store is reset along with the link, because a message counts as a repeat when it
    // is already stored, and a repeat posts no notification.
    void TearDown() override {
        CommonObject::resetForTesting();
        wines_model::resetForTesting();
    }
    // Dispatches one packet and waits for what it posts: stored messages are announced after
    // the turn's store, pictures after their decode.
    void dispatch(int type, const std::string& body) {
        DataPackage p;
        p.m_type = type;
        p.m_body = platform::toBytes(body);
        p.m_BodyLength = int32_t(body.size());
        link->dispatchPackage(p);
        ASSERT_TRUE(testLoop.loop().runUntil([&] { return link->picturesPending() == 0; }));
        testLoop.loop().runUntilIdle();
    }
};

TEST_F(DispatchTest, EveryTypeReachesItsNotification) {
    struct Case {
        int type;
        std::string body;
        std::vector<std::string> names;
    };
    const std::string json = "{\"a\":1}";
    // A 30001 body is eight bytes, a long string, a four-byte count and the picture. A count of 0
    // still posts, but a count of 9 with nothing behind it does not. A 30002 body is eight bytes
    // and JSON in a short or a long string; liveType 1 hides, while liveType 2 or a string cut off
    // after six bytes does nothing. The zero bytes are given with an explicit length because a
    // plain literal would end at the first one.
    const std::vector<Case> cases = {
        {10002, "k", {"KlineDraw"}},
        {10015, shortStr("x") + longStr(json), {"QiuckNewsPush"}},
        {10029, json, {"ForecastPush"}},
        {10032, "n", {"KLINE_NOWDATA"}},
        {10034, "q", {"QUOTELISTSDATA"}},
        {10035, "q", {"QUOTELISTSDATA"}},
        {10036, json, {"RecvFsdata"}},
        {10036, "", {"EmptyFsdata"}},
        {10037, json, {"RecvPushFsdata"}},
        {10038, json, {"RecvCallPiece"}},
        {10039, json, {"RecvRedPacket"}},
        {10040, json, {}},
        {20004, "t", {"VIEWPLAYTIME", "VIEWPLAYTIMEPAGE"}},
        {20005, "c", {"KLINECHANGE"}},
        {30001, std::string(8, '\0') + longStr("") + std::string("\0\0\0\0", 4), {"RecvPicture"}},
        {30002, std::string(8, '\0') + shortStr("{\"liveType\":1}"), {"HidePicture"}},
        {30002, std::string(8, '\0') + shortStr("{\"liveType\":2}"), {}},
        {30002, std::string(8, '\0') + longStr("{\"liveType\":1}"), {"HidePicture"}},
        {30002, std::string(8, '\0') + longStr("{\"liveType\":2}"), {}},
        {30002, std::string(8, '\0') + shortStr("{\"liveType\":1}").substr(0, 6), {}},
        {30001, std::string(8, '\0') + longStr("") + std::string("\0\0\0\x09", 4), {}},
        {10014, json, {}},
        {10016, json, {}},
        {10024, json, {}},
        {20002, json, {}},
        {12345, json, {}},
        {0, "", {}},
    };
    for (const Case& c : cases) {
        // A fresh observer per case keeps notifications of one type out of the next. It listens to
        // kAllNames, so a type with an empty list must post none of those names.
        Observed observed(kAllNames);
        dispatch(c.type, c.body);
        EXPECT_EQ(observed.names(), c.names) << c.type;
    }
}

TEST_F(DispatchTest, JsonPushesCarryTheParsedObject) {
    Observed observed({"ForecastPush", "QiuckNewsPush"});
    dispatch(10029, "{\"Id\":7}");
    // Text that cannot be parsed still posts its notification, with no value in it, so observers
    // of "ForecastPush" must cope with an empty one.
    dispatch(10029, "not json");
    dispatch(10015, shortStr("t") + longStr("{\"News\":\"n\"}"));
    ASSERT_EQ(observed.seen.size(), 3u);
    EXPECT_EQ(observed.seen[0].second["Id"].intValue(), 7);
    EXPECT_TRUE(observed.seen[1].second.isNone());
    EXPECT_EQ(observed.seen[2].second["News"].string(), "n");
}

TEST_F(DispatchTest, PictureIsDecodedAndPosted) {
    std::ifstream file(std::string(FL_SOURCE_DIR) + "/resources/images/btn_back_normal@2x.png",
                       std::ios::binary);
    const std::string png((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    // A file that failed to open would read as empty, and a count of 0 also posts "RecvPicture",
    // so the fault would surface only later and be harder to place.
    ASSERT_FALSE(png.empty());
    const uint32_t n = uint32_t(png.size());
    // The count is written with the high byte first: a file of 300 bytes gives 0, 0, 1, 44.
    const std::string count{char(n >> 24), char(n >> 16), char(n >> 8), char(n)};
    Observed observed({"RecvPicture"});
    dispatch(30001, std::string(8, '\0') + longStr("xy") + count + png);
    // A count that runs past the body: nothing is posted.
    dispatch(30001, std::string(8, '\0') + longStr("xy") + count + png.substr(0, 10));
    ASSERT_EQ(observed.seen.size(), 1u);
    EXPECT_TRUE(observed.seen[0].second.object<platform::Image>());
}

// A picture is decoded off the loop; a hide that follows it comes after it.
TEST_F(DispatchTest, HideFollowsThePictureBeingDecoded) {
    std::ifstream file(std::string(FL_SOURCE_DIR) + "/resources/images/btn_back_normal@2x.png",
                       std::ios::binary);
    const std::string png((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    const uint32_t n = uint32_t(png.size());
    const std::string count{char(n >> 24), char(n >> 16), char(n >> 8), char(n)};
    Observed observed({"RecvPicture", "HidePicture"});
    DataPackage picture;
    picture.m_type = 30001;
    picture.m_body = platform::toBytes(std::string(8, '\0') + longStr("") + count + png);
    DataPackage hide;
    hide.m_type = 30002;
    hide.m_body = platform::toBytes(std::string(8, '\0') + shortStr("{\"liveType\":1}"));
    // Both packets go in without the dispatch helper, which would wait for the picture to finish
    // and so remove the overlap under test. If the hide were posted at once it would overtake the
    // decode, and the picture would then appear after it and stay on show.
    link->dispatchPackage(picture);
    link->dispatchPackage(hide);
    ASSERT_TRUE(testLoop.loop().runUntil([&] { return observed.seen.size() == 2; }));
    EXPECT_EQ(observed.names(), (std::vector<std::string>{"RecvPicture", "HidePicture"}));
}

// The body of a 30001 that carries a picture.
std::string pictureBody(const std::vector<uint8_t>& png) {
    const uint32_t n = uint32_t(png.size());
    std::string body = std::string(8, '\0') + longStr("");
    body += std::string{char(n >> 24), char(n >> 16), char(n >> 8), char(n)};
    body.append(png.begin(), png.end());
    return body;
}

// A picture bigger than the screen turned to landscape (1136 x 640 pixels here) arrives made
// smaller, in its proportions; one that declares more pixels than allowed posts no picture.
TEST_F(DispatchTest, BigPicturesArriveFittedAndOversizedOnesNot) {
    const platform::Size fit = CommonObject::pictureFit();
    ASSERT_EQ(fit, (platform::Size{1136, 640}));
    Observed observed({"RecvPicture"});
    // The smaller of the two ratios decides. For 3000 x 1000 that is 1136 / 3000, giving 1136 x
    // 379 after rounding; for 600 x 2000 it is 640 / 2000 = 0.32, giving 192 x 640. 800 x 600
    // already fits and is not enlarged.
    const platform::Size shapes[] = {{3000, 1000}, {1500, 1500}, {600, 2000}, {800, 600}};
    for (const platform::Size& shape : shapes)
        dispatch(
            30001,
            pictureBody(platform::Image::withColor(platform::Color::red(), shape)->encodePng()));
    // 4097 x 4097 is 16,785,409 pixels. The notification is still posted, which makes the fifth
    // one, but it carries no image.
    dispatch(
        30001,
        pictureBody(platform::Image::withColor(platform::Color::red(), {4097, 4097})->encodePng()));
    ASSERT_EQ(observed.seen.size(), 5u);
    const struct {
        int width, height;
    } expected[] = {{1136, 379}, {640, 640}, {192, 640}, {800, 600}};
    for (size_t i = 0; i < 4; ++i) {
        auto picture = observed.seen[i].second.object<platform::Image>();
        ASSERT_TRUE(picture) << i;
        EXPECT_EQ(picture->pixelWidth(), expected[i].width) << i;
        EXPECT_EQ(picture->pixelHeight(), expected[i].height) << i;
    }
    EXPECT_FALSE(observed.seen[4].second.object<platform::Image>());
}

// The first pixel of the picture a 30001 body carries.
uint32_t bodiesFirstPixel(const std::string& body) {
    const std::vector<uint8_t> png(body.begin() + 16, body.end());
    auto picture = platform::Image::fromData(png);
    return picture ? picture->firstPixel() : 0;
}

// Pictures pushed faster than they are decoded: only the newest of those waiting is decoded when
// the worker comes to it (so at most the one on show and the one being decoded are held), and
// the last one pushed is the one shown, after the hide pushed before it.
TEST_F(DispatchTest, OnlyTheNewestWaitingPictureIsDecoded) {
    Observed observed({"RecvPicture", "HidePicture"});
    std::vector<std::string> bodies;
    // Steps of 30 in red, from 0 to 210, give each picture its own colour, so the one shown last
    // can be told from the others.
    for (int i = 0; i < 8; ++i)
        bodies.push_back(
            pictureBody(platform::Image::withColor(platform::Color::rgb(i * 30, 0, 0), {1400, 1400})
                            ->encodePng()));
    auto send = [&](int type, const std::string& body) {
        DataPackage p;
        p.m_type = type;
        p.m_body = platform::toBytes(body);
        p.m_BodyLength = int32_t(body.size());
        link->dispatchPackage(p);
    };
    // The loop stops one short: seven pictures, then the hide, then the eighth. They are sent
    // without waiting between them, so that they pile up behind the decoder.
    for (size_t i = 0; i + 1 < bodies.size(); ++i) send(30001, bodies[i]);
    send(30002, std::string(8, '\0') + shortStr("{\"liveType\":1}"));
    send(30001, bodies.back());
    ASSERT_TRUE(testLoop.loop().runUntil([&] { return link->picturesPending() == 0; }));
    testLoop.loop().runUntilIdle();
    // At most the first (its decode may have begun before the others came) and the newest
    // before the hide are shown before it; then the hide and the last picture.
    const auto names = observed.names();
    // How many pictures get through depends on how fast the decoder thread is, so the count is a
    // range: at most two pictures, the hide and the last picture. The lower bound of 2 must hold
    // before names.size() - 2 is used as an index, since the size is unsigned.
    ASSERT_GE(names.size(), 2u);
    EXPECT_LE(names.size(), 4u);
    EXPECT_EQ(names[names.size() - 2], "HidePicture");
    EXPECT_EQ(names.back(), "RecvPicture");
    auto last = observed.seen.back().second.object<platform::Image>();
    ASSERT_TRUE(last);
    // 1400 x 1400 is limited by the height of 640, so the picture arrives as 640 x 640.
    EXPECT_EQ(last->pixelWidth(), 640);
    EXPECT_EQ(last->firstPixel(), bodiesFirstPixel(bodies.back()));
}

// Kind and command together choose the notification, and the fields come both as numbers and as
// strings. Six packets lead to just three posts; the empty body and the array must do no harm on
// the way.
TEST_F(DispatchTest, RoomMessagesOnTheMainLink) {
    Observed observed(kAllNames);
    dispatch(10005, "{\"SendKind\":1,\"SendCommand\":9}");
    dispatch(10005, "{\"SendKind\":3,\"SendCommand\":12}");
    dispatch(10005, "{\"SendKind\":\"1\",\"SendCommand\":\"10\"}");
    dispatch(10005, "");
    dispatch(10005, "[1,2]");
    dispatch(10005, "{\"SendKind\":2,\"SendCommand\":7,\"Content\":\"hi\"}");
    ASSERT_EQ(observed.names(),
              (std::vector<std::string>{"GROUNTALK_HISTORY", "RecvVideoData", "GROUNTALK"}));
    EXPECT_TRUE(observed.seen[1].second.isNone());
    EXPECT_EQ(observed.seen[2].second["Content"].string(), "hi");
}

TEST_F(DispatchTest, ChatMessageIsStoredWithItsLineBreaks) {
    platform::UserDefaults::standardUserDefaults().setObject(platform::Value("500"), "UserId");
    Observed observed({"RecvMessage", "ShowMessage"});
    // Line breaks stand unescaped inside this JSON string, which strict JSON does not allow, yet
    // they must reach the stored row unchanged.
    const std::string message =
        "{\"AddTime\":1700000000123,\"Content\":\"line1\nline2\r\",\"Pattern\":\"1\",\"RoomId\":"
        "\"88\","
        "\"SoundLong\":\"0\",\"SoundUrl\":\"\",\"UsersHeadImg\":\"h.png\",\"UsersId\":\"31\","
        "\"UsersName\":\"Li\",\"status\":\"1\",\"catogry\":5}";
    dispatch(10009, shortStr("31") + shortStr("500") + longStr(message));
    ASSERT_EQ(observed.names(), (std::vector<std::string>{"RecvMessage", "ShowMessage"}));
    auto row = observed.seen[0].second.object<PrivateData>();
    ASSERT_TRUE(row);
    EXPECT_EQ(row->content, "line1\nline2\r");
    EXPECT_EQ(row->createTime, "1700000000123");
    EXPECT_EQ(row->roomId, "88");
    EXPECT_EQ(row->userid, "31");
    EXPECT_EQ(row->issend, "1");
    EXPECT_EQ(row->type, 8);
    auto stored = wines_model::shareObject()->getPrivateOnePerson("88", std::string("500"));
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0]->content, "line1\nline2\r");

    // No message in the body: nothing stored, "ShowMessage" still posted.
    observed.seen.clear();
    // "ShowMessage" is therefore no proof that a row was added; "RecvMessage" is what carries one.
    dispatch(10011, shortStr("31") + shortStr("500") + longStr(""));
    EXPECT_EQ(observed.names(), (std::vector<std::string>{"ShowMessage"}));
}

TEST_F(DispatchTest, SystemMessageContentAndTime) {
    Observed observed({"RecvMessage"});
    int second = 0;
    auto system = [&](const std::string& content) {
        std::string escaped;
        // The content becomes a string inside another JSON text, so its quotes need a backslash:
        // {"msg":"hello"} is sent as {\"msg\":\"hello\"}.
        for (char c : content) {
            if (c == '"') escaped += '\\';
            escaped += c;
        }
        // Each its own message (a second one like the first would be stored once).
        dispatch(10010, shortStr("0") + shortStr("1") +
                            longStr("{\"AddTime\":" + std::to_string(1700000000 + second++) +
                                    ",\"Content\":\"" + escaped + "\",\"RoomId\":3}"));
    };
    // Three shapes of content: a whole JSON object, a fragment without its opening brace, and
    // plain text. The first two are reduced to the msg value, the third is kept as it is.
    system("{\"msg\":\"hello\"}");
    system("msg:\"hello\"}");
    system("plain");
    ASSERT_EQ(observed.seen.size(), 3u);
    EXPECT_EQ(observed.seen[0].second.object<PrivateData>()->content, "hello");
    EXPECT_EQ(observed.seen[1].second.object<PrivateData>()->content, "hello");
    EXPECT_EQ(observed.seen[2].second.object<PrivateData>()->content, "plain");
    // Here a ten-digit time in seconds becomes milliseconds: 1700000000 is stored as
    // "1700000000000". The chat test's 13-digit time is left unchanged.
    EXPECT_EQ(observed.seen[0].second.object<PrivateData>()->createTime, "1700000000000");
    EXPECT_EQ(observed.seen[0].second.object<PrivateData>()->type, 0);
}

TEST_F(DispatchTest, FollowedAnalystList) {
    link->initArray();
    // Entries may be dictionaries with a "UId" or bare numbers, and both read back as plain ids.
    // The second save replaces the list, since appending would give four entries.
    link->saveMyLikeArray(
        platform::Array::make({platform::Value(platform::Dictionary::make({{"UId", 12}})),
                               platform::Value(platform::Dictionary::make({{"UId", 34}}))}));
    EXPECT_EQ(*link->getMyLikeArrayWihtUser(), (platform::Array{12, 34}));
    link->saveMyLikeArray(platform::Array::make({12, 34}));
    EXPECT_EQ(*link->getMyLikeArrayWihtUser(), (platform::Array{12, 34}));
    link->deleteLikeArray();
    // After the delete the getter still returns an array, an empty one, so it can be used without
    // a null check.
    EXPECT_EQ(link->getMyLikeArrayWihtUser()->count(), 0u);
}

}  // namespace
