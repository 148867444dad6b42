/*
 * Drives the reorder queue, the shaper and the two statistics on a test clock, so waits and
 * windows are checked to the millisecond without sleeping. The fixtures supply the clock, and for
 * the queue also helpers that push bare sequence numbers and pop them back as a list.
 */
#include <gtest/gtest.h>

#include <vector>

#include "liveaudio/rtp/ProReorder.h"
#include "liveaudio/rtp/ProShaper.h"
#include "liveaudio/rtp/ProStatBitRate.h"
#include "liveaudio/rtp/ProStatLossRate.h"
#include "liveaudio/transport/ProClock.h"

namespace {

class VirtualClock : public ::testing::Test {
  protected:
    void Advance(uint64_t ms) { clock.Advance(ms); }
    // Must not start at 0, which the shaper and the statistics take as the mark for not started
    // yet.
    CProTestClock clock{1'000'000'000};
};

IRtpPacket* Seq(uint16_t s) {
    IRtpPacket* p = CreateRtpPacketBySize(1);
    p->SetSequence(s);
    return p;
}

class ReorderTest : public VirtualClock {
  protected:
    ~ReorderTest() override {
        // Gives back the references from creation; the queue still holds its own and is destroyed
        // after this body.
        for (IRtpPacket* p : made) p->Release();
    }
    void Push(uint16_t s) {
        IRtpPacket* p = Seq(s);
        made.push_back(p);
        r.PushBack(p);
    }
    // Pops everything that is due; -1 marks the end.
    std::vector<int> PopAll() {
        std::vector<int> out;
        while (IRtpPacket* p = r.PopFront()) {
            out.push_back(p->GetSequence());
            p->Release();
        }
        return out;
    }
    CProReorder r{&clock};
    std::vector<IRtpPacket*> made;
};

}  // namespace

TEST_F(ReorderTest, WaitsForGapThenSkips) {
    Push(1);
    Push(2);
    Push(4);
    EXPECT_EQ(PopAll(), (std::vector<int>{1, 2}));
    Advance(500);
    Push(3);
    EXPECT_EQ(PopAll(), (std::vector<int>{3, 4}));

    Push(6);  // 5 never comes
    EXPECT_TRUE(PopAll().empty());
    // The wait is 1000 ms, so 999 still holds packet 6 back and one more millisecond frees it.
    Advance(999);
    EXPECT_TRUE(PopAll().empty());
    Advance(1);
    EXPECT_EQ(PopAll(), (std::vector<int>{6}));
    Push(5);  // late now
    EXPECT_TRUE(PopAll().empty());
    EXPECT_EQ(r.GetHeldCount(), 0u);
}

TEST_F(ReorderTest, DepthReleasesGap) {
    Push(10);
    EXPECT_EQ(PopAll(), (std::vector<int>{10}));
    // Four held packets are one short of the default depth of 5.
    for (uint16_t s : {12, 13, 14, 15}) Push(s);
    EXPECT_TRUE(PopAll().empty());
    Push(16);  // five held: the gap is skipped
    EXPECT_EQ(PopAll(), (std::vector<int>{12, 13, 14, 15, 16}));
    Push(16);  // repeat
    EXPECT_TRUE(PopAll().empty());
}

TEST_F(ReorderTest, AcrossWrap) {
    r.SetDepth(2);
    Push(65534);
    Push(65535);
    EXPECT_EQ(PopAll(), (std::vector<int>{65534, 65535}));
    Push(0);
    Push(1);
    EXPECT_EQ(PopAll(), (std::vector<int>{0, 1}));
    // Key 65538 is expected by now; 65535 is placed before the wrap, at key 65535, and dropped.
    Push(65535);  // behind, late
    EXPECT_TRUE(PopAll().empty());
}

TEST_F(ReorderTest, RestartsOnJumpOrSilence) {
    Push(100);
    Push(102);
    EXPECT_EQ(PopAll(), (std::vector<int>{100}));
    // 101 is expected, so the distance is 20001, beyond the limit of 15000.
    Push(20102);  // unrelated: the held 102 is released
    EXPECT_EQ(r.GetHeldCount(), 1u);
    EXPECT_EQ(PopAll(), (std::vector<int>{20102}));
    Advance(11000);
    // Without the restart, 20104 would wait for the missing 20103.
    Push(20104);  // fits, but after 11 s of silence restarts
    EXPECT_EQ(PopAll(), (std::vector<int>{20104}));
}

TEST_F(ReorderTest, DepthOneNeverWaits) {
    r.SetDepth(1);
    Push(1);
    Push(3);
    EXPECT_EQ(PopAll(), (std::vector<int>{1, 3}));
    Push(2);
    EXPECT_TRUE(PopAll().empty());
}

TEST_F(VirtualClock, ShaperFigures) {
    CProShaper s(&clock);
    EXPECT_FLOAT_EQ(s.CalcGreenBits(), 384);
    Advance(500);
    EXPECT_FLOAT_EQ(s.CalcGreenBits(), 192384);
    // 192384 + 460800 would exceed one second's worth, so the bucket is capped.
    Advance(1200);
    EXPECT_FLOAT_EQ(s.CalcGreenBits(), 384000);
    s.FlushGreenBits(500000);  // debt of 116000
    EXPECT_FLOAT_EQ(s.CalcGreenBits(), 0);
    Advance(302);  // 115968 refilled
    EXPECT_FLOAT_EQ(s.CalcGreenBits(), 0);
    // After 302 ms the debt is still 32 bits; one more millisecond adds 384.
    Advance(1);
    EXPECT_GT(s.CalcGreenBits(), 0);
    s.SetMaxBitRate(-5);
    EXPECT_FLOAT_EQ(s.GetMaxBitRate(), 384000);
}

TEST_F(VirtualClock, BitRateFirstPushAveragedOverHalfSpan) {
    CProStatBitRate b(&clock);
    b.PushData(1000);
    EXPECT_FLOAT_EQ(b.GetBitRate(), 400);
    Advance(2500);  // window reaches 5 s: halves, keeps the rate
    b.Update();
    // The same 1000 are now spread over 5 s.
    EXPECT_FLOAT_EQ(b.GetBitRate(), 200);
    b.Reset();
    EXPECT_FLOAT_EQ(b.GetBitRate(), 0);
}

TEST_F(VirtualClock, LossRateTwoOfSix) {
    CProStatLossRate l(&clock);
    // The jump from 2 to 5 books 3 and 4 as lost, which makes 2 of 6 expected.
    for (uint16_t s : {0, 1, 2, 5}) l.PushData(s);
    EXPECT_FLOAT_EQ(l.GetLossCount(), 2);
    EXPECT_FLOAT_EQ(l.GetLossRate(), 2.0f / 6.0f);
    l.PushData(4);  // late: nothing counted
    EXPECT_FLOAT_EQ(l.GetLossCount(), 2);
    Advance(11000);
    l.PushData(6);  // after a long silence: one loss
    EXPECT_FLOAT_EQ(l.GetLossCount(), 3);
    l.Reset();
    EXPECT_FLOAT_EQ(l.GetLossCount(), 0);
    EXPECT_FLOAT_EQ(l.GetLossRate(), 0);
}
