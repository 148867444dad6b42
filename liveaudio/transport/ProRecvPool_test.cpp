#include "liveaudio/transport/ProRecvPool.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

// Writes n bytes valued from `value` upward through the idle region.
void Put(CProRecvPool& ring, size_t n, uint8_t value) {
    size_t idle = 0;
    uint8_t* at = ring.ContinuousIdleBuf(idle);
    ASSERT_GE(idle, n);
    for (size_t i = 0; i < n; ++i) {
        at[i] = static_cast<uint8_t>(value + i);
    }
    ring.Fill(n);
}

}  // namespace

TEST(ProRecvPool, PeekAndFlushAcrossTheWrap) {
    CProRecvPool ring;
    ASSERT_TRUE(ring.Create(100));
    Put(ring, 100, 0);  // full
    size_t idle = 1;
    EXPECT_EQ(ring.ContinuousIdleBuf(idle), nullptr);
    EXPECT_EQ(idle, 0u);
    ring.Flush(20);  // read position at 20, write position back at the start
    EXPECT_EQ(ring.PeekDataSize(), 80u);
    EXPECT_EQ(ring.GetFreeSize(), 20u);

    std::vector<uint8_t> out(90, 0xEE);
    ring.PeekData(out.data(), 90);  // more than held: nothing copied
    EXPECT_EQ(out[0], 0xEE);

    Put(ring, 10, 200);  // wraps: bytes 20..99 then 200..209
    out.assign(90, 0);
    ring.PeekData(out.data(), 90);
    EXPECT_EQ(out[0], 20);
    EXPECT_EQ(out[79], 99);
    EXPECT_EQ(out[80], 200);
    EXPECT_EQ(out[89], 209);
    EXPECT_EQ(ring.PeekDataSize(), 90u);  // peek does not consume
}

TEST(ProRecvPool, FlushOfEverythingResetsTheRing) {
    CProRecvPool ring;
    ASSERT_TRUE(ring.Create(100));
    Put(ring, 100, 0);
    ring.Flush(20);
    ring.Flush(80);  // 80 bytes from offset 20 to the end: now empty
    EXPECT_EQ(ring.PeekDataSize(), 0u);
    EXPECT_EQ(ring.GetFreeSize(), 100u);
    size_t idle = 0;
    ring.ContinuousIdleBuf(idle);
    EXPECT_EQ(idle, 100u);  // write position back at the start
}

TEST(ProRecvPool, RefusalsLeaveTheRingUnchanged) {
    CProRecvPool ring;
    EXPECT_FALSE(ring.Create(0));
    ASSERT_TRUE(ring.Create(16));
    ring.Fill(17);  // more than the idle region
    EXPECT_EQ(ring.PeekDataSize(), 0u);
    Put(ring, 4, 1);
    ring.Flush(5);  // more than held
    EXPECT_EQ(ring.PeekDataSize(), 4u);
    ring.Flush(0);
    EXPECT_EQ(ring.PeekDataSize(), 4u);
}

TEST(ProSendPool, BlockSentInPartsCompletesOnce) {
    CProSendPool pool;
    std::vector<uint8_t> block(200, 7);
    ASSERT_TRUE(pool.Fill(block.data(), block.size()));
    ASSERT_TRUE(pool.Fill(block.data(), 10));
    size_t left = 0;
    ASSERT_NE(pool.PreSend(left), nullptr);
    EXPECT_EQ(left, 200u);
    pool.Flush(150);  // the socket took 150
    EXPECT_FALSE(pool.IsFrontSent());
    pool.PreSend(left);
    EXPECT_EQ(left, 50u);
    pool.Flush(51);  // past the block: ignored
    pool.PreSend(left);
    EXPECT_EQ(left, 50u);
    pool.Flush(50);
    EXPECT_TRUE(pool.IsFrontSent());
    pool.PopFront();
    pool.PreSend(left);
    EXPECT_EQ(left, 10u);
}
