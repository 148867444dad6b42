// Room chat envelopes and records: what is sent, byte for byte, and what is read.
#include "room/LiveMessagePackage.h"

#include <gtest/gtest.h>

#include "BuildSettings.h"
#include "platform/foundation/Json.h"
#include "platform/foundation/TestLoop.h"
#include "platform/foundation/UserDefaults.h"

using namespace platform;

namespace {

// The text must be valid JSON, since the parse result is used without a check.
Dict dictOf(const std::string& json) {
    return Json::parse(json).value().asDict();
}

// An envelope whose "Json" is the given text.
Dict envelope(const std::string& inner, int kind = 2, int command = 7) {
    // The room number is fixed, so tests that read an envelope back can expect 50001. The inner
    // text goes in unparsed, which lets a test pass broken JSON.
    return Dictionary::make({{"SendKind", Value(kind)},
                             {"SendCommand", Value(command)},
                             {"RoomNumber", Value(50001)},
                             {"Json", Value(inner)}});
}

TEST(LiveMessageBody, TextRecordIsSentWithAllNineKeys) {
    LiveMessageBody body;
    body.accountFrom = 1001;
    body.pattern = 1;
    body.chatMsg = "你好";
    body.nickName = "老王";
    body.chartTime = 1700000000;
    body.recordid = 9;  // never written
    // Set to a nonzero value so that a "roomNo" key slipping into the output would break the exact
    // comparison below.
    body.roomNo = 50001;
    // The two raw strings join into one line of compact JSON. The comparison covers key order,
    // empty texts written as "" and Chinese characters left unescaped.
    EXPECT_EQ(body.toRequestJsonString(),
              R"({"accountFrom":1001,"chatMsg":"你好","pattern":1,"imgUrl":"","imgThumUrl":"",)"
              R"("soundLong":0,"soundUrl":"","nickName":"老王","chartTime":1700000000})");
}

// Takes a voice record through writing and reading. The seven bytes make two full groups of three
// and one byte over, so the Base64 text is twelve characters ending in "==", which covers padding
// as well.
TEST(LiveMessageBody, VoiceIsWrittenAsBase64AndReadBack) {
    LiveMessageBody body;
    body.pattern = 2;
    body.chatMsg = " ";
    body.voiceData = {'#', '!', 'A', 'M', 'R', '\n', 0x3c};
    body.voiceLong = 3;
    auto json = body.toRequestJsonString();
    EXPECT_NE(json.find(R"("soundUrl":"IyFBTVIKPA==")"), std::string::npos) << json;
    auto back = LiveMessageBody::initWithJson(dictOf(json));
    EXPECT_EQ(back->voiceData, body.voiceData);
    EXPECT_EQ(back->voiceLong, 3);
    EXPECT_EQ(back->pattern, 2);
}

// A value of the wrong JSON type is ignored rather than converted: "pattern":"1" reads as 0, and
// "chatMsg":7 reads as empty. The rows also cover null, text that is not Base64, and an empty
// "soundUrl".
TEST(LiveMessageBody, ReadsOnlyMatchingJsonTypes) {
    struct Case {
        const char* json;
        int32_t pattern;
        int32_t from;
        std::string msg;
        // The expected number of decoded bytes, not characters: "AAE=" is four characters but
        // gives 2.
        size_t voice;
    } cases[] = {
        {R"({"pattern":"1","accountFrom":5,"chatMsg":"a"})", 0, 5, "a", 0},
        {R"({"pattern":3,"accountFrom":"5","chatMsg":7})", 3, 0, "", 0},
        {R"({"pattern":null,"chatMsg":null,"soundUrl":null})", 0, 0, "", 0},
        {R"({"soundUrl":"not base64!"})", 0, 0, "", 0},
        {R"({"soundUrl":""})", 0, 0, "", 0},
        {R"({"soundUrl":"AAE="})", 0, 0, "", 2},
    };
    for (const auto& c : cases) {
        auto body = LiveMessageBody::initWithJson(dictOf(c.json));
        EXPECT_EQ(body->pattern, c.pattern) << c.json;
        EXPECT_EQ(body->accountFrom, c.from) << c.json;
        EXPECT_EQ(body->chatMsg, c.msg) << c.json;
        EXPECT_EQ(body->voiceData.size(), c.voice) << c.json;
        // The record reader leaves the status empty; it is the package reader that knows the
        // user's id and marks the record.
        EXPECT_EQ(body->status, "") << c.json;
    }
}

// Pins the layout of a sent envelope: two-space indent, " : " between key and value, and keys in
// the order they are listed in the writer. The record appears as an escaped string, not a nested
// object, because the envelope carries it as text.
TEST(LiveMessagePackage, ChatEnvelopeIsPrettyJsonWithDomainAndRecord) {
    auto package = LiveMessagePackage::init();
    package->SendKind = 2;
    package->SendCommand = 7;
    package->RoomNumber = 50001;
    auto body = LiveMessageBody::init();
    body->accountFrom = 1001;
    body->pattern = 1;
    body->chatMsg = "hi";
    body->nickName = "n";
    body->chartTime = 1700000000;
    package->appendMessageWithBody(body);
    auto data = package->toRequestJsonData();
    // Stops the test here when there is no data, since the lines below dereference the optional.
    ASSERT_TRUE(data);
    // The domain is joined in by literal concatenation, so FL_ROOM_DOMAIN has to be a string
    // literal.
    const std::string expected =
        "{\n"
        "  \"MsgId\" : 0,\n"
        "  \"SendCommand\" : 7,\n"
        "  \"SendKind\" : 2,\n"
        "  \"RoomNumber\" : 50001,\n"
        "  \"Domain\" : \"" FL_ROOM_DOMAIN
        "\",\n"
        "  \"Json\" : \"{\\\"accountFrom\\\":1001,\\\"chatMsg\\\":\\\"hi\\\",\\\"pattern\\\":1,"
        "\\\"imgUrl\\\":\\\"\\\",\\\"imgThumUrl\\\":\\\"\\\",\\\"soundLong\\\":0,"
        "\\\"soundUrl\\\":\\\"\\\",\\\"nickName\\\":\\\"n\\\",\\\"chartTime\\\":1700000000}\"\n"
        "}";
    EXPECT_EQ(std::string(data->begin(), data->end()), expected);
}

TEST(LiveMessagePackage, EnvelopeWithoutRecordHasNoJsonKey) {
    auto data = LiveMessagePackage::init()->toRequestJsonData();
    ASSERT_TRUE(data);
    auto back = Json::parse(*data).value().asDict();
    EXPECT_FALSE(back->hasKey("Json"));
    EXPECT_EQ(back->stringForKey("Domain"), FL_ROOM_DOMAIN);
}

// Each row gives one inner text with the number of records expected in the chat list and among the
// echoes. The same own sender 1001 goes to the echoes as a single record but stays in the list
// when it comes inside "chart_records".
TEST(LiveMessagePackage, OwnEchoAndSenderZeroAreDropped) {
    // The own echo is kept apart (the chat tells by it that the service has the message).
    struct Case {
        const char* record;
        size_t count;
        size_t echoes;
    } cases[] = {
        {R"({"accountFrom":1001,"chatMsg":"mine"})", 0, 1},
        {R"({"accountFrom":0,"chatMsg":"nobody"})", 0, 0},
        {R"({"chatMsg":"no sender"})", 0, 0},
        {R"({"accountFrom":2002,"chatMsg":"theirs"})", 1, 0},
        {R"({"chart_records":[],"accountFrom":2002})", 1, 0},
        {R"({"chart_records":[]})", 0, 0},
        {R"({"chart_records":[{"accountFrom":1001}]})", 1, 0},
    };
    for (const auto& c : cases) {
        auto package = LiveMessagePackage::initWithJson(envelope(c.record), 1001);
        // These must be fatal checks, as the code below indexes the lists by the expected counts.
        ASSERT_EQ(package->messages.size(), c.count) << c.record;
        ASSERT_EQ(package->echoes.size(), c.echoes) << c.record;
        // Leaves out the last row, whose own history record is marked "0", not "1".
        if (c.count && package->messages[0]->accountFrom != 1001) {
            EXPECT_EQ(package->messages[0]->status, "1");
        }
        if (c.echoes) {
            EXPECT_EQ(package->echoes[0]->status, "0");
            EXPECT_EQ(package->echoes[0]->chatMsg, "mine");
        }
    }
}

// The list holds A, B, null, 7 and C. Walking it from the end gives C, B, A, with the two elements
// that are not objects skipped. The own record B keeps its place and is marked "0". Kind 1 and
// command 12 differ from the helper's defaults, so the checks at the end show that they were read
// from the envelope.
TEST(LiveMessagePackage, HistoryIsReversedAndKeepsOwnRecords) {
    auto package = LiveMessagePackage::initWithJson(
        envelope(R"({"chart_records":[{"accountFrom":1,"chatMsg":"A"},)"
                 R"({"accountFrom":1001,"chatMsg":"B"},null,7,)"
                 R"({"accountFrom":3,"chatMsg":"C"}]})",
                 1, 12),
        1001);
    ASSERT_EQ(package->messages.size(), 3u);
    EXPECT_EQ(package->messages[0]->chatMsg, "C");
    EXPECT_EQ(package->messages[1]->chatMsg, "B");
    EXPECT_EQ(package->messages[1]->status, "0");
    EXPECT_EQ(package->messages[2]->chatMsg, "A");
    EXPECT_EQ(package->messages[2]->status, "1");
    EXPECT_EQ(package->SendCommand, 12);
    EXPECT_EQ(package->SendKind, 1);
    EXPECT_EQ(package->RoomNumber, 50001);
}

// The four texts stop the reader at different points: the empty one before parsing, "not json" in
// the parser, and the array and the quoted string after parsing, because neither is an object.
TEST(LiveMessagePackage, BrokenOrMissingJsonGivesNoRecords) {
    for (const char* inner : {"", "not json", "[1,2]", "\"text\""}) {
        auto package = LiveMessagePackage::initWithJson(envelope(inner), 1001);
        EXPECT_TRUE(package->messages.empty()) << inner;
    }
    // With no dictionary at all the package is still made, and its domain comes from the
    // constructor.
    auto none = LiveMessagePackage::initWithJson(nullptr, 1001);
    EXPECT_TRUE(none->messages.empty());
    EXPECT_EQ(none->Domain, FL_ROOM_DOMAIN);
    // Numbers as text are not read.
    auto texts = LiveMessagePackage::initWithJson(
        Dictionary::make({{"SendKind", Value("2")}, {"RoomNumber", Value("50001")}}), 1001);
    EXPECT_EQ(texts->SendKind, 0);
    EXPECT_EQ(texts->RoomNumber, 0);
}

// Reads one history twice under different stored identities. The ids are stored as text but
// matched against numeric senders. As history is reversed, messages[0] is sender 1001 and
// messages[1] is sender 900001, so the guest 900001 owns the second one.
TEST(LiveMessagePackage, OwnIdComesFromUserIdElseGuest) {
    TestLoop loop;
    TestDataDir dir;
    auto& defaults = UserDefaults::standardUserDefaults();
    defaults.setObject(Value("900001"), "TempUserId");
    const auto history =
        envelope(R"({"chart_records":[{"accountFrom":900001},{"accountFrom":1001}]})");
    auto guest = LiveMessagePackage::initWithJson(history);
    ASSERT_EQ(guest->messages.size(), 2u);
    EXPECT_EQ(guest->messages[0]->status, "1");
    EXPECT_EQ(guest->messages[1]->status, "0");
    // "TempUserId" is still stored at this point, so the swapped marks below show that "UserId"
    // takes precedence over it.
    defaults.setObject(Value("1001"), "UserId");
    auto user = LiveMessagePackage::initWithJson(history);
    EXPECT_EQ(user->messages[0]->status, "0");
    EXPECT_EQ(user->messages[1]->status, "1");
}

}  // namespace
