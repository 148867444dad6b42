#include "platform/net/TcpClient.h"

#include <gtest/gtest.h>
#include <sys/ioctl.h>

#include <asio/ip/tcp.hpp>
#include <asio/read.hpp>
#include <asio/write.hpp>

#include "platform/foundation/RunLoopAsio.h"

namespace platform {
namespace {

// Reads go to received and not to events, because TCP may deliver the same bytes in one piece or
// several and the expected event list must not depend on that.
struct Recorder : TcpClientDelegate {
    std::vector<std::string> events;
    std::string received;
    void onSocketDidConnect(TcpClient& c, const std::string& host, uint16_t) override {
        events.push_back("connect " + host);
        // A read has to be asked for each time; without this first request and the one after each
        // read, no bytes would reach received.
        c.readData();
    }
    void onSocketDidRead(TcpClient& c, std::span<const uint8_t> bytes) override {
        received.append(bytes.begin(), bytes.end());
        c.readData();
    }
    void onSocketDidWrite(TcpClient&, long tag) override {
        events.push_back("write " + std::to_string(tag));
    }
    void onSocketWillDisconnect(TcpClient&, const Status&) override { events.push_back("will"); }
    void onSocketDidDisconnect(TcpClient&) override { events.push_back("closed"); }
};

class TcpClientTest : public ::testing::Test {
  protected:
    // Declared before the acceptor, which uses its io_context: members are destroyed in reverse
    // order, so the acceptor goes first.
    std::shared_ptr<RunLoop> loop = std::make_shared<RunLoop>(std::make_shared<VirtualClock>());
    // Port 0 lets the system choose a free port, which port() reads back.
    asio::ip::tcp::acceptor acceptor{ioContext(*loop), {asio::ip::make_address("127.0.0.1"), 0}};
    uint16_t port() const { return acceptor.local_endpoint().port(); }
};

TEST_F(TcpClientTest, ConnectWriteReadAndPeerClose) {
    auto recorder = std::make_shared<Recorder>();
    auto client = TcpClient::create(recorder, *loop);
    asio::ip::tcp::socket peer(ioContext(*loop));
    bool accepted = false;
    acceptor.async_accept(peer, [&](const asio::error_code& e) { accepted = !e; });
    ASSERT_TRUE(client->connectToHost("127.0.0.1", port()).isOk());
    EXPECT_EQ(client->state(), TcpClient::State::Connecting);
    // Refused while still connecting; tag 9 must therefore be missing from the event list compared
    // at the end.
    EXPECT_FALSE(client->writeData(toBytes("early"), 9).isOk());
    ASSERT_TRUE(loop->runUntil([&] { return accepted && client->isConnected(); }));
    EXPECT_FALSE(client->connectToHost("127.0.0.1", port()).isOk());

    ASSERT_TRUE(client->writeData(toBytes("ab"), 1).isOk());
    ASSERT_TRUE(client->writeData(toBytes("cd"), 2).isOk());
    std::string got(4, 0);
    bool read = false;
    // Asynchronous, because a blocking read here would stop the loop that has to send the client's
    // bytes.
    asio::async_read(peer, asio::buffer(got),
                     [&](const asio::error_code& e, size_t) { read = !e; });
    // Three events are the connect and both writes. The peer can have all four bytes before the
    // write callbacks have run, so read alone is not enough.
    ASSERT_TRUE(loop->runUntil([&] { return read && recorder->events.size() >= 3; }));
    EXPECT_EQ(got, "abcd");

    asio::write(peer, asio::buffer(std::string("hello")));
    ASSERT_TRUE(loop->runUntil([&] { return recorder->received == "hello"; }));
    peer.close();
    ASSERT_TRUE(loop->runUntil([&] { return client->state() == TcpClient::State::Closed; }));
    // Gives callbacks still waiting on the loop their turn, so a late or extra one would show in
    // the comparison.
    loop->runUntilIdle();
    EXPECT_EQ(recorder->events, (std::vector<std::string>{"connect 127.0.0.1", "write 1", "write 2",
                                                          "will", "closed"}));
}

TEST_F(TcpClientTest, RefusedConnectReportsAndOwnDisconnectIsSilent) {
    // Taken before the acceptor closes, as a closed one has no local endpoint. Afterwards nothing
    // listens on this port and a connect to it is refused.
    const uint16_t closedPort = port();
    acceptor.close();
    auto recorder = std::make_shared<Recorder>();
    auto client = TcpClient::create(recorder, *loop);
    // Starting succeeds even though the peer will refuse; the failure arrives later through the
    // delegate, with no connect event before it.
    ASSERT_TRUE(client->connectToHost("127.0.0.1", closedPort).isOk());
    ASSERT_TRUE(loop->runUntil([&] { return client->state() == TcpClient::State::Closed; }));
    EXPECT_EQ(recorder->events, (std::vector<std::string>{"will", "closed"}));

    recorder->events.clear();
    ASSERT_TRUE(client->connectToHost("127.0.0.1", closedPort).isOk());
    // Closes while the connect is still under way; running the loop afterwards gives its outdated
    // handler the chance to report, which it must not do.
    client->disconnect();
    loop->runUntilIdle();
    EXPECT_TRUE(recorder->events.empty());
    EXPECT_FALSE(client->connectToHost("", 1).isOk());
    EXPECT_FALSE(client->connectToHost("127.0.0.1", 0).isOk());
}

// The acknowledged count follows the peer's host, not the local socket: a peer that does not
// read acknowledges only what its small receive buffer holds; reading, it acknowledges all;
// after it resets, the count keeps what it had acknowledged before.
TEST_F(TcpClientTest, AcknowledgedIsWhatThePeersHostHas) {
    asio::ip::tcp::acceptor small(ioContext(*loop));
    small.open(asio::ip::tcp::v4());
    // Set before listening, so that the accepted socket inherits the small buffer.
    small.set_option(asio::socket_base::receive_buffer_size(4096));
    small.bind({asio::ip::make_address("127.0.0.1"), 0});
    small.listen();
    auto recorder = std::make_shared<Recorder>();
    auto client = TcpClient::create(recorder, *loop);
    asio::ip::tcp::socket peer(ioContext(*loop));
    bool accepted = false;
    small.async_accept(peer, [&](const asio::error_code& e) { accepted = !e; });
    ASSERT_TRUE(client->connectToHost("127.0.0.1", small.local_endpoint().port()).isOk());
    ASSERT_TRUE(loop->runUntil([&] { return accepted && client->isConnected(); }));
    EXPECT_EQ(client->bytesAcknowledged(), 0u);

    const Bytes chunk(64 * 1024, 'x');
    // 16 chunks of 65,536 bytes make 1,048,576, far more than the peer's buffer holds, so most of
    // it stays unacknowledged until the peer reads.
    for (int i = 0; i < 16; ++i) ASSERT_TRUE(client->writeData(chunk, i + 1).isOk());
    EXPECT_EQ(client->bytesQueued(), 16 * chunk.size());
    auto unread = [&peer] {
        int n = 0;
        // FIONREAD gives the bytes received by the system but not yet read by the program.
        EXPECT_EQ(::ioctl(peer.native_handle(), FIONREAD, &n), 0);
        return uint64_t(n);
    };
    // Nothing read: what the peer's host acknowledged is what waits in its receive buffer.
    ASSERT_TRUE(loop->runUntil([&] { return client->bytesAcknowledged() > 0; }));
    loop->runUntilIdle();
    // Taken before unread(): bytes arriving between the two calls can only raise the unread count,
    // so the comparison still holds.
    const uint64_t acknowledged = client->bytesAcknowledged();
    EXPECT_LE(acknowledged, unread());
    EXPECT_LT(acknowledged, 64u * 1024);

    // Read, it acknowledges every byte.
    std::vector<uint8_t> sink(client->bytesQueued());
    bool read = false;
    // Completes only when sink is full, that is after all 1,048,576 bytes.
    asio::async_read(peer, asio::buffer(sink),
                     [&](const asio::error_code& e, size_t) { read = !e; });
    ASSERT_TRUE(loop->runUntil(
        [&] { return read && client->bytesAcknowledged() == client->bytesQueued(); }));

    // More, unread, then a reset: the count keeps what the peer's host had before it.
    for (int i = 0; i < 16; ++i) ASSERT_TRUE(client->writeData(chunk).isOk());
    // Makes sure part of the second batch has reached the peer before the reset.
    ASSERT_TRUE(loop->runUntil([&] { return unread() > 0; }));
    const uint64_t before = client->bytesAcknowledged();
    // With a linger time of zero, close() sends a reset instead of an orderly end of stream.
    peer.set_option(asio::socket_base::linger(true, 0));
    // Upper limit for the final count: the first batch, read completely, plus what now waits
    // unread. It must be measured while the socket is still open.
    const uint64_t held = sink.size() + unread();
    peer.close();
    ASSERT_TRUE(loop->runUntil([&] { return client->state() == TcpClient::State::Closed; }));
    const uint64_t after = client->bytesAcknowledged();
    EXPECT_GE(after, before);
    EXPECT_LE(after, held);
    // 2,097,152 bytes were queued in all, and the peer never read the second half.
    EXPECT_LT(after, client->bytesQueued());
    // Once closed, asking again returns the kept value.
    EXPECT_EQ(client->bytesAcknowledged(), after);
}

}  // namespace
}  // namespace platform
