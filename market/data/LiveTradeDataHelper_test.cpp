/*
 * Checks the quote codec in both directions. Packets built by the helper are compared byte by
 * byte, and hand-built text and binary bodies are parsed and read back through `kinds` and the
 * look-up. The parsers append to `kinds` and never empty it, so a test clears the list wherever an
 * earlier parse left records in it.
 */
#include "market/data/LiveTradeDataHelper.h"

#include <gtest/gtest.h>

#include <charconv>

#include "core/net/UtilsPacket.h"
#include "market/data/MarketTestBodies.h"

using namespace market_test;

namespace {

// The packet must be at least a client header long, otherwise the iterator range is invalid.
std::vector<uint8_t> bodyOf(const std::vector<uint8_t>& packet) {
    return {packet.begin() + Utils::kClientHeaderLength, packet.end()};
}

// The prefix counts bytes, not characters. The parser takes only its low 16 bits, so the text must
// stay below 65536 bytes.
std::vector<uint8_t> textBody(const std::string& text) {
    std::vector<uint8_t> b;
    put32(b, uint32_t(text.size()));
    putText(b, text);
    return b;
}

// Appends one record without the leading record count, which the caller writes first. The eleven
// floats rise by one in wire order, so a `last` of 4 ends with a `total` of 14.
void binaryRecord(std::vector<uint8_t>& b, int32_t mt, const std::string& kind,
                  const std::string& name, float last) {
    put32(b, uint32_t(mt));
    put16(b, uint16_t(kind.size()));
    putText(b, kind);
    put16(b, uint16_t(name.size()));
    putText(b, name);
    put64(b, 1418610600);
    for (int i = 0; i < 11; ++i) putF(b, last + float(i));
}

// Exactly sixteen fields and no closing ";", so tests can append a separator or a bad byte.
const char* kRecord =
    "1,2,PMAU,现货黄金,1418610600,250.5,251,249,250,249.5,250.4,250.6,250.2,1000,2000,3000";

class LiveTradeDataHelperTest : public ::testing::Test {
  protected:
    // A fresh object instead of the shared one keeps records and the request string from leaking
    // between tests.
    void SetUp() override { h = std::make_shared<LiveTradeDataHelper>(); }
    std::shared_ptr<LiveTradeDataHelper> h;
};

TEST_F(LiveTradeDataHelperTest, SharedObjectAndPackets) {
    EXPECT_EQ(LiveTradeDataHelper::CreatLiveTradeDataHelper(),
              LiveTradeDataHelper::CreatLiveTradeDataHelper());
    h->clearKinds();
    h->setFocus(true);
    auto push = h->requestPackage();
    EXPECT_EQ(bodyOf(push), (std::vector<uint8_t>{1, 0, 0, 0, 0}));
    EXPECT_EQ(push[5 + 3], 0);  // session id 0
    // Bytes 19 and 20 carry the type, high byte first: 10034 is 0x27, 0x32.
    EXPECT_EQ((push[19] << 8) | push[20], 10034);
    h->setRequestString("PMAU");
    auto req = h->requestPackageWithType(1);
    EXPECT_EQ(bodyOf(req), (std::vector<uint8_t>{0, 0, 0, 1, 0, 4, 'P', 'M', 'A', 'U'}));
    EXPECT_EQ((req[19] << 8) | req[20], 10035);
    h->setRequestString(std::nullopt);
    // Without a request string the length prefix is left out too, so only the four type bytes
    // remain.
    EXPECT_EQ(bodyOf(h->requestPackageWithType(2)), (std::vector<uint8_t>{0, 0, 0, 2}));
}

TEST_F(LiveTradeDataHelperTest, TextForm) {
    EXPECT_FALSE(h->parsePackageWithData({}));
    // The closing ";" puts the read position at the end of the text, which stops the loop before
    // an empty third record.
    ASSERT_TRUE(h->parsePackageWithData(textBody(std::string(kRecord) + ";" + kRecord + ";")));
    ASSERT_EQ(h->kinds->count(), 2u);
    auto r = h->kinds->objectAtIndex(0).dictValue();
    EXPECT_EQ(r->objectForKey("markettype").integerValue(), 10002);
    EXPECT_EQ(r->objectForKey("marketId").string(), "1");
    EXPECT_EQ(r->objectForKey("tradeId").string(), "2");
    EXPECT_EQ(r->objectForKey("kindname").string(), "现货黄金");
    EXPECT_EQ(r->objectForKey("time").integerValue(), 1418610600);
    EXPECT_FLOAT_EQ(r->objectForKey("last").floatValue(), 250.5f);
    EXPECT_FLOAT_EQ(r->objectForKey("total").floatValue(), 3000);
    // Records of 2 to 15 fields are skipped; bad UTF-8 yields nothing; a count past the end too.
    h->clearKinds();
    ASSERT_TRUE(h->parsePackageWithData(textBody("1,2,PMAU;1;")));
    EXPECT_EQ(h->kinds->count(), 0u);
    // The whole text is validated before it is split, so one bad byte at the end also discards the
    // complete record before it.
    ASSERT_TRUE(h->parsePackageWithData(textBody(std::string(kRecord) + "\xff")));
    EXPECT_EQ(h->kinds->count(), 0u);
    auto cut = textBody(kRecord);
    // The prefix still states the full length, now one byte more than the body holds.
    cut.resize(cut.size() - 1);
    ASSERT_TRUE(h->parsePackageWithData(cut));
    EXPECT_EQ(h->kinds->count(), 0u);
}

// The market type is market id x 10000 + trade id; a record whose type leaves 64 bits is skipped.
TEST_F(LiveTradeDataHelperTest, TextMarketTypeOutOfRangeIsSkipped) {
    // 922337203685477 x 10000 + 5807 is exactly INT64_MAX. One more overflows in the addition,
    // while 922337203685478 already overflows in the multiplication. Since -1 marks a skipped
    // record, ids that really give -1, such as "0,-1", cannot be listed here.
    const struct {
        const char* ids;
        int64_t marketType;  // -1: skipped
    } cases[] = {
        {"1,2", 10002},
        {"-1,2", -9998},
        {"922337203685477,5807", INT64_MAX},
        {"922337203685477,5808", -1},
        {"922337203685478,0", -1},
        {"-922337203685477,-5808", INT64_MIN},
        {"-922337203685477,-5809", -1},
        {"9223372036854775807,1", -1},
    };
    for (const auto& c : cases) {
        h->clearKinds();
        ASSERT_TRUE(h->parsePackageWithData(
            textBody(std::string(c.ids) + ",PMAU,N,1,1,1,1,1,1,1,1,1,1,1,1")));
        if (c.marketType == -1) {
            EXPECT_EQ(h->kinds->count(), 0u) << c.ids;
            continue;
        }
        ASSERT_EQ(h->kinds->count(), 1u) << c.ids;
        EXPECT_EQ(h->kinds->objectAtIndex(0).dictValue()->objectForKey("markettype").integerValue(),
                  c.marketType)
            << c.ids;
    }
}

TEST_F(LiveTradeDataHelperTest, TextNumbersReadAsTheGeneralReaderDoes) {
    // "250.5" takes the short path as 2505 / 10. "16777215.5" and "0.3333333333" have too many
    // digits for it, and "1e3", "+2.5" and "12.5x" leave it at a character it does not take.
    const char* numbers[] = {"250.5", "0.1",   "-3.25",      "1000",      "16777215.5",  "7.",
                             "1e3",   "+2.5",  "123456.789", "0.0000001", "99999.99",    "",
                             "abc",   "12.5x", "4.05",       "-0",        "0.3333333333"};
    for (const char* n : numbers) {
        h->clearKinds();
        std::string rec = "1,2,K,N,5";
        // For the empty text the record ends in commas; the empty last field still counts, so the
        // record has its sixteen fields.
        for (int i = 0; i < 11; ++i) rec += std::string(",") + n;
        ASSERT_TRUE(h->parsePackageWithData(textBody(rec)));
        ASSERT_EQ(h->kinds->count(), 1u);
        float expected = 0;
        std::string t = n;
        // std::from_chars rejects a leading "+", which the parser strips itself.
        if (!t.empty() && t[0] == '+') t.erase(0, 1);
        std::from_chars(t.data(), t.data() + t.size(), expected);
        // Compared exactly, not within a tolerance, because the short path must round just as
        // std::from_chars does.
        EXPECT_EQ(h->kinds->objectAtIndex(0).dictValue()->objectForKey("last").floatValue(),
                  expected)
            << n;
    }
}

TEST_F(LiveTradeDataHelperTest, BinaryForm) {
    std::vector<uint8_t> b;
    put32(b, 1);
    binaryRecord(b, 10002, "PMAU", "现货黄金", 250);
    binaryRecord(b, 10003, "PMAG", "现货白银", 4);
    ASSERT_TRUE(h->parseDataPackageWithData(b));  // count 1, two records: both read
    ASSERT_EQ(h->kinds->count(), 2u);
    auto r = h->fetchCurrentData("PMAG");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->objectForKey("markettype").integerValue(), 10003);
    EXPECT_EQ(r->objectForKey("kindname").string(), "现货白银");
    EXPECT_FLOAT_EQ(r->objectForKey("last").floatValue(), 4);
    EXPECT_FLOAT_EQ(r->objectForKey("total").floatValue(), 14);
    EXPECT_EQ(r->objectForKey("time").integerValue(), 1418610600);
    EXPECT_FALSE(h->fetchCurrentData("XAU"));
    EXPECT_EQ(h->kindsWithMarketType(7), h->kinds);

    // A record cut short is not added; count 0 reads nothing; no bytes is false.
    h->clearKinds();
    auto cut = b;
    // Only the second record loses a byte, so the first is still added.
    cut.resize(cut.size() - 1);
    ASSERT_TRUE(h->parseDataPackageWithData(cut));
    EXPECT_EQ(h->kinds->count(), 1u);
    h->clearKinds();
    // Clears the low byte of the record count, turning 1 into 0, though both records still follow.
    b[3] = 0;
    ASSERT_TRUE(h->parseDataPackageWithData(b));
    EXPECT_EQ(h->kinds->count(), 0u);
    EXPECT_FALSE(h->parseDataPackageWithBuff(nullptr, 0));
    // Bad UTF-8 gives an empty kind for that record only.
    std::vector<uint8_t> bad;
    put32(bad, 1);
    // The kind's length still moves the reader on, so the fields after the bad bytes are read
    // normally.
    binaryRecord(bad, 1, "\xff\xfe", "ok", 1);
    ASSERT_TRUE(h->parseDataPackageWithData(bad));
    EXPECT_EQ(h->kinds->objectAtIndex(0).dictValue()->objectForKey("kind").string(), "");
    EXPECT_EQ(h->kinds->objectAtIndex(0).dictValue()->objectForKey("kindname").string(), "ok");
    // The first of two records with one code wins.
    h->clearKinds();
    std::vector<uint8_t> two;
    put32(two, 2);
    binaryRecord(two, 1, "PMAU", "a", 1);
    binaryRecord(two, 1, "PMAU", "b", 2);
    ASSERT_TRUE(h->parseDataPackageWithData(two));
    EXPECT_EQ(h->fetchCurrentData("PMAU")->objectForKey("kindname").string(), "a");
}

}  // namespace
