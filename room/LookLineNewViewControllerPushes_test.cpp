// The room's state pushes as the stand-in sends them on the main link: likes and statistics,
// listeners, the broadcast's state, the play time, pictures and forecasts, and the analyst
// profile a start in an audio room loads.
#include "core/net/RequestManage.h"
#include "core/net/TcpObject.h"
#include "room/RoomTestSupport_test.h"
#include "service/PacketWriter.h"
#include "service/handlers/Handlers.h"

using namespace platform;

namespace {

// Puts the most significant byte first: bigEndian(8, 2) gives the bytes 00 08. Bits above the
// given width are dropped.
std::string bigEndian(uint64_t v, int bytes) {
    std::string out;
    for (int i = bytes - 1; i >= 0; --i) out.push_back(char((v >> (8 * i)) & 0xff));
    return out;
}

// Adds senders for the main link's packets to the room fixture. They return only after the link
// has posted the packet, so a test can check the room straight after a call.
class RoomPushTest : public RoomRequestsTest {
  protected:
    void TearDown() override {
        // The statistics test opens the second link on a shared instance, which would otherwise
        // carry over into the next test.
        TcpObject::resetForTesting();
        RoomRequestsTest::TearDown();
    }
    // A kind-1 room command with its pair text, to every main-link client.
    void command(int number, std::string json, long long roomNumber = 50001) {
        // The pair text goes as a JSON text inside the envelope.
        for (size_t at = json.find('\''); at != std::string::npos; at = json.find('\'', at + 2))
            json.replace(at, 1, "\\\"");
        // By now each single quote has become an escaped double quote, so {'count':'15'} sits in
        // the envelope as the string "{\"count\":\"15\"}".
        const std::string body = R"({"MsgId":0,"SendKind":1,"SendCommand":)" +
                                 std::to_string(number) + R"(,"RoomNumber":)" +
                                 std::to_string(roomNumber) + R"(,"Json":")" + json + R"("})";
        // The name has to match the command number, because send waits for exactly that
        // notification. Numbers other than 17 and 18 wait for the broadcast state's name.
        send(10005, body,
             number == 17   ? "ZANCOUNTNOT"
             : number == 18 ? "INITPLAYNOW"
                            : "PLAYCOLOSE");
    }
    // Sends a packet and turns the loop until the link has posted it as `name`.
    void send(int type, const std::string& body, const std::string& name) {
        int seen = 0;
        auto owner = std::make_shared<int>(0);
        NotificationCenter::defaultCenter().addObserver(owner, name,
                                                        [&](const Notification&) { ++seen; });
        // Pushed only after the observer is in place, so the notification cannot slip past the
        // counter.
        svc.push(service::Link::kMain, {.type = type, .body = body});
        // An EXPECT, not an ASSERT: after a timeout the observer, which refers to the local
        // counter, must still be removed below.
        EXPECT_TRUE(loop().runUntil([&] { return seen > 0; })) << name;
        NotificationCenter::defaultCenter().removeObserver(owner);
        ui().settle();
    }
    // The body is a two-byte text length, the text and an eight-byte room number. "00:12:30"
    // therefore makes 2 + 8 + 8 = 18 bytes.
    static std::string playTime(const std::string& text, uint64_t room) {
        return bigEndian(text.size(), 2) + text + bigEndian(room, 8);
    }
    std::string count() { return room->bars().bottom()->listenPersonCount->text(); }
};

TEST_F(RoomPushTest, StatisticsLikesAndListeners) {
    open(row(0));
    // Waits for the count that entering the room brings, so that a late answer cannot overwrite
    // the 30 pushed next.
    ASSERT_TRUE(loop().runUntil([&] { return count() == "357"; }));
    command(18, "{'praises':'12','lineuses':'30','shares':'4'}");
    ASSERT_TRUE(loop().runUntil([&] { return count() == "30"; }));
    EXPECT_EQ(room->bars().bottom()->zanLabel->text(), "12");
    EXPECT_EQ(room->bars().bottom()->shareButton->titleForState(ControlStateNormal), " 4");
    command(17, "{'count':'15'}");
    ASSERT_TRUE(loop().runUntil([&] { return room->bars().bottom()->zanLabel->text() == "15"; }));
    // Another room's statistics change nothing.
    command(18, "{'praises':'99','lineuses':'99','shares':'9'}", 50002);
    // This push for the open room follows the foreign one on the same link. Once 16 shows, the
    // statistics for 50002 have already been through, and the count of 30 proves they were
    // ignored.
    command(17, "{'count':'16'}");
    ASSERT_TRUE(loop().runUntil([&] { return room->bars().bottom()->zanLabel->text() == "16"; }));
    EXPECT_EQ(count(), "30");

    // Listeners come and go; the second link carries them.
    defaults().setObject(Value("127.0.0.1"), "TCP_MESSAGE_HOST");
    defaults().setObject(Value(std::to_string(svc.ports().second)), "TCP_MESSAGE_PORT");
    TcpObject::sharedInstance()->initOtherTcp();
    ASSERT_TRUE(loop().runUntil([&] {
        // Both ends must agree that the link is up, since a push before that could find no client
        // to receive it.
        return TcpObject::connected() &&
               !svc.recorder().openConnections(service::Link::kSecond).empty();
    }));
    // Does what send does, but over the second link, with command 9 and the status as pair text.
    auto listener = [&](int status) {
        int seen = 0;
        auto owner = std::make_shared<int>(0);
        NotificationCenter::defaultCenter().addObserver(owner, "INITPLAYNOW",
                                                        [&](const Notification&) { ++seen; });
        svc.push(
            service::Link::kSecond,
            {.type = 10005,
             .body =
                 R"({"MsgId":0,"SendKind":1,"SendCommand":9,"RoomNumber":50001,"Json":"{\"status\":)" +
                 std::to_string(status) + R"(}"})"});
        EXPECT_TRUE(loop().runUntil([&] { return seen > 0; }));
        NotificationCenter::defaultCenter().removeObserver(owner);
    };
    // Status 101 adds one listener and 102 takes one away, so the count goes from 30 to 31 and
    // back.
    listener(101);
    EXPECT_EQ(count(), "31");
    listener(102);
    EXPECT_EQ(count(), "30");
    // With the count already at zero, a further departure must leave it there and not show -1.
    room->bars().bottom()->listenPersonCount->setText("0");
    listener(102);
    EXPECT_EQ(count(), "0");
}

TEST_F(RoomPushTest, TheStandInPushesThePlayTimeOfARoomOnAir) {
    // Room 50001 is on air ("Status" 103) and has been for "LiveTime" 86400 s.
    open(row(0));
    // Pushes again on each turn, so the test does not depend on one particular push reaching the
    // room. The wait ends when the label leaves its initial zeros.
    ASSERT_TRUE(loop().runUntil([&] {
        (void)service::pushPlayTimes(svc);
        loop().runUntilIdle();
        return room->bars().bottom()->playNowTime->text() != "00:00:00";
    }));
    const std::string shown = room->bars().bottom()->playNowTime->text();
    // Comparing as text works because both sides are eight characters with two-digit fields; the
    // size check below confirms that. 86400 s is exactly 24 hours.
    EXPECT_GE(shown, "24:00:00");
    EXPECT_EQ(shown.size(), 8u);
    // Hours do not wrap at a day: 90061 s is 25 h, 1 min and 1 s. In the next check 360000 s needs
    // three hour digits.
    EXPECT_EQ(service::playTimeText(86400 + 3600 + 61), "25:01:01");
    EXPECT_EQ(service::playTimeText(360000), "100:00:00");
}

TEST_F(RoomPushTest, NoPlayTimeForARoomThatIsNotOnAir) {
    // Room 50004 has not started ("Status" 101).
    open(row(0), "50004");
    // The result counts the pushes made, so zero means that the open room got none.
    EXPECT_EQ(service::pushPlayTimes(svc), 0u);
}

TEST_F(RoomPushTest, PlayTimeOfThisRoomOnly) {
    open(row(0));
    send(20004, playTime("00:12:30", 50001), "VIEWPLAYTIME");
    ASSERT_TRUE(
        loop().runUntil([&] { return room->bars().bottom()->playNowTime->text() == "00:12:30"; }));
    // The same low half of another room number, another room, a short body: no change.
    send(20004, playTime("09:09:09", 50001 + (uint64_t(1) << 32)), "VIEWPLAYTIME");
    send(20004, playTime("08:08:08", 50002), "VIEWPLAYTIME");
    // The whole body has 18 bytes, so this one lacks the last byte of the room number. The link
    // still posts it, which leaves the refusal to the room.
    send(20004, playTime("07:07:07", 50001).substr(0, 17), "VIEWPLAYTIME");
    send(20004, playTime("07:07:07", 50002), "VIEWPLAYTIME");
    EXPECT_EQ(room->bars().bottom()->playNowTime->text(), "00:12:30");

    const std::string whole = playTime("1:00", 50001);
    EXPECT_TRUE(LookLineNewViewController::readPlayTime(Bytes(whole.begin(), whole.end())));
    // The whole body has 2 + 4 + 8 = 14 bytes. The cuts leave nothing, half of the length field,
    // and all but the last byte of the room number.
    for (size_t cut : {size_t(0), size_t(1), whole.size() - 1}) {
        EXPECT_FALSE(LookLineNewViewController::readPlayTime(
            Bytes(whole.begin(), whole.begin() + long(cut))))
            << cut;
    }
}

TEST_F(RoomPushTest, BroadcastStartsInAudioAndEnds) {
    open(row(1));  // a video room
    // Mode 0 starts audio even though the row is a video room's, so the push decides and the video
    // carrier must be hidden.
    command(11, "{'active':'2','mode':'0','operatorId':'2002'}");
    ASSERT_TRUE(loop().runUntil([&] { return room->stage().liveAudio() != nullptr; }));
    EXPECT_TRUE(room->stage().carrier()->isHidden());
    EXPECT_FALSE(room->bars().bottom()->playNowTime->isHidden());
    EXPECT_FALSE(room->bars().bottom()->soundButton->isHidden());
    EXPECT_EQ(room->dicts()->intForKey("mode"), 0);
    EXPECT_EQ(room->anayId, "2002");
    // The new presenter's profile and calls.
    ASSERT_TRUE(loop().runUntil([&] {
        // The id shows that the profile has arrived; no requests in flight means that the
        // forecasts, asked for separately, are in too.
        return room->dicts()->stringForKey("AnalystId") == "2002" &&
               RequestManage::requestsInFlight() == 0;
    }));
    const std::string name = room->dicts()->stringForKey("AnalystNickName");
    EXPECT_NE(name, "金牛老李");
    auto label =
        std::dynamic_pointer_cast<Label>(room->leftBar().bigHeadImage()->viewWithTag(1125));
    EXPECT_EQ(label->text(), name);
    ASSERT_GT(room->leftBar().foreCastData()->count(), 0u);
    // The owner of the first call shows that the list was loaded for the new presenter and not
    // kept from the previous one.
    EXPECT_EQ(room->leftBar().foreCastData()->objectAtIndex(0).asDict()->intForKey("OwnerId"),
              2002);

    // No operatorId is needed here, as only a start reads it.
    command(11, "{'active':'12','mode':'0'}");
    ASSERT_TRUE(loop().runUntil([&] { return room->stage().liveAudio() == nullptr; }));
    EXPECT_TRUE(ui().exists("直播已经结束"));
    // The alert is shown for 1.5 s, so moving the clock on by 2 s takes it past its end.
    ui().advance(2);
    EXPECT_FALSE(ui().exists("直播已经结束"));
}

TEST_F(RoomPushTest, PictureThenHideAfterAChartChange) {
    open(row(0));
    auto png = svc.pictures().png("cover", "30001");
    ASSERT_TRUE(png);
    const std::string text = "{}";
    // The body is an eight-byte number, then the JSON text and the PNG, each behind a four-byte
    // length.
    send(30001,
         bigEndian(7, 8) + bigEndian(text.size(), 4) + text + bigEndian(png->size(), 4) + *png,
         "RecvPicture");
    ASSERT_TRUE(loop().runUntil([&] {
        return !room->stage().pictureLayer()->isHidden() && room->stage().pictureLayer()->image();
    }));
    EXPECT_EQ(room->bars().top()->categoryLabel->text(), "直播");
    // Set by hand to stand for a chart change made while the picture was up; hiding the picture
    // then has a kind and a period to put in the label.
    room->market().kindType = "黄金";
    room->market().zhouqiType = "日线";
    const std::string hide = R"({"liveType":1})";
    // The text's 14 bytes are announced by a two-byte length here and by a four-byte one in the
    // second hide below.
    send(30002, bigEndian(7, 8) + bigEndian(hide.size(), 2) + hide, "HidePicture");
    ASSERT_TRUE(loop().runUntil([&] { return room->stage().pictureLayer()->isHidden(); }));
    EXPECT_EQ(room->bars().top()->categoryLabel->text(), "品种:黄金 日线");
    // The JSON may come as a long string too; a picture body shorter than its count is dropped.
    send(30001,
         bigEndian(7, 8) + bigEndian(text.size(), 4) + text + bigEndian(png->size(), 4) + *png,
         "RecvPicture");
    // Makes sure the picture is up again; otherwise the next hide would pass without doing
    // anything.
    ASSERT_FALSE(room->stage().pictureLayer()->isHidden());
    send(30002, bigEndian(7, 8) + bigEndian(hide.size(), 4) + hide, "HidePicture");
    EXPECT_TRUE(room->stage().pictureLayer()->isHidden());
    // Pushed directly because a dropped picture gives send no notification to wait for. The length
    // promises the whole PNG, but only 10 bytes follow.
    svc.push(service::Link::kMain, {.type = 30001,
                                    .body = bigEndian(7, 8) + bigEndian(text.size(), 4) + text +
                                            bigEndian(png->size(), 4) + png->substr(0, 10)});
    // Serves as a marker: it comes after the short picture on the same link, so once it is posted
    // the picture has been dealt with.
    send(10029, R"({"Id":1})", "ForecastPush");
    EXPECT_TRUE(room->stage().pictureLayer()->isHidden());
}

TEST_F(RoomPushTest, ForecastPushGoesFirst) {
    open(row(0));
    room->actionLeftBar(*room->leftBarButton(1361));
    // Lets the requests under way finish first, so that a late reply cannot replace the list after
    // the pushed call has gone in.
    ASSERT_TRUE(loop().runUntil([&] { return RequestManage::requestsInFlight() == 0; }));
    ui().settle();
    send(10029, R"({"Id":99,"Title":"新喊单","Contents":"a<br>b","AddTime":1765900000})",
         "ForecastPush");
    ASSERT_TRUE(loop().runUntil([&] {
        return room->leftBar().foreCastData()->count() > 0 &&
               room->leftBar().foreCastData()->objectAtIndex(0).asDict()->stringForKey("Title") ==
                   "新喊单";
    }));
    // The list is on screen, so the new call is seen at once and the mark stays hidden.
    EXPECT_TRUE(room->leftBar().forecastNew()->isHidden());
    EXPECT_TRUE(ui().within(room->leftBar().foreCastTable()).exists("新喊单"));
    // With the calls list away the mark lights; a text that is no object changes nothing.
    room->actionLeftBar(*room->leftBarButton(1361));
    // Taken before both pushes: the bare string must add no row and the object one, which makes
    // rows + 1.
    const size_t rows = room->leftBar().foreCastData()->count();
    send(10029, R"("just text")", "ForecastPush");
    send(10029, R"({"Id":100,"Title":"再一条"})", "ForecastPush");
    ASSERT_TRUE(
        loop().runUntil([&] { return room->leftBar().foreCastData()->count() == rows + 1; }));
    EXPECT_FALSE(room->leftBar().forecastNew()->isHidden());
}

}  // namespace
