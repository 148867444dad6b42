/*
 * Checks the socket layer on the loopback interface and through the resolver: address text to
 * number and back, opening and binding, the non-blocking switch and the folding of error codes.
 * The tests share no fixture or state, so each can run alone.
 */
#include "liveaudio/transport/ProSocket.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <string>

TEST(ProSocket, AddressConversion) {
    struct Case {
        const char* text;
        uint32_t expected;
    };
    // inet_addr gives network byte order, as ProGetIpByName does, so the numbers compare without
    // conversion. Names under .invalid are reserved and never resolve.
    const Case cases[] = {
        {"LOCALHOST", inet_addr("127.0.0.1")},
        {"localhost", inet_addr("127.0.0.1")},
        {"10.1.2.3", inet_addr("10.1.2.3")},
        {"", PRO_NO_ADDRESS},
        {nullptr, PRO_NO_ADDRESS},
        // An unknown name fails: it is looked up, not read off the hosts file's first line.
        {"no-such-host.invalid", PRO_NO_ADDRESS},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ProGetIpByName(c.text), c.expected) << (c.text ? c.text : "(null)");
    }
}

TEST(ProSocket, IpToTextWritesFirstByteFirst) {
    char text[16];
    EXPECT_STREQ(ProIpToText(inet_addr("192.168.7.254"), text), "192.168.7.254");
}

TEST(ProSocket, OpenRefusesPortZeroAndCloseIgnoresMinusOne) {
    EXPECT_EQ(ProOpenTcpSockId(nullptr, 0), -1);
    EXPECT_EQ(ProOpenUdpSockId("", 0), -1);
    ProCloseSockId(-1);
}

TEST(ProSocket, OpenBindsToTheGivenAddress) {
    // Find a free port, then bind a TCP and a UDP socket to it.
    const int probe = ProSocket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    // Port 0 lets the system choose a free port; ProGetSockName then writes the chosen one into
    // addr.
    ProMakeAddr(addr, inet_addr("127.0.0.1"), 0);
    ASSERT_EQ(ProBind(probe, &addr, false), 0);
    ASSERT_EQ(ProGetSockName(probe, &addr), 0);
    const uint16_t port = ProNtoh16(addr.sin_port);
    ProCloseSockId(probe);

    const int tcp = ProOpenTcpSockId("127.0.0.1", port);
    ASSERT_NE(tcp, -1);
    sockaddr_in bound{};
    ASSERT_EQ(ProGetSockName(tcp, &bound), 0);
    EXPECT_EQ(ProNtoh16(bound.sin_port), port);
    // TCP and UDP ports are separate, so the same number can be bound while tcp is still open.
    const int udp = ProOpenUdpSockId(nullptr, port);
    EXPECT_NE(udp, -1);
    ProCloseSockId(tcp);
    ProCloseSockId(udp);
}

TEST(ProSocket, NonBlockingAcceptsOnlyFionbio) {
    const int s = ProSocket(AF_INET, SOCK_DGRAM, 0);
    EXPECT_EQ(ProSetNonBlocking(s, FIONREAD, true), -1);
    EXPECT_EQ(ProSetNonBlocking(s, FIONBIO, true), 0);
    char byte;
    // Nothing was sent to this socket, so a blocking read would hang here.
    EXPECT_EQ(ProRecv(s, &byte, 1), -1);
    EXPECT_EQ(ProGetSocketError(), EWOULDBLOCK);
    ProCloseSockId(s);
}

TEST(ProSocket, ErrorFoldsInProgressIntoWouldBlock) {
    errno = EINPROGRESS;
    EXPECT_EQ(ProGetSocketError(), EWOULDBLOCK);
    errno = ECONNREFUSED;
    EXPECT_EQ(ProGetSocketError(), ECONNREFUSED);
}
