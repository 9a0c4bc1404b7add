// The list's line for one socket, as every system writes it: 20 columns in their order, tabs
// between them, a line feed at the end; what a system does not know stays an empty column.
#include "PortList.h"

#include <gtest/gtest.h>

namespace {

portlist::Socket linuxSocket()
{
    portlist::Socket socket;
    socket.protocol = "UDP";
    socket.ipVersion = 4;
    socket.localAddress = "0.0.0.0";
    socket.localPort = 3865;
    socket.remoteAddress = "0.0.0.0";
    socket.remotePort = 0;
    socket.state = "UNCONN";
    socket.inode = 48213;
    socket.uid = 1000;
    socket.userName = "zav";
    socket.receiveQueue = 512;
    socket.sendQueue = 0;
    socket.pid = 4242;
    socket.fd = 7;
    return socket;
}

portlist::ProcessDetails hub()
{
    return {"zavhubd", "/usr/sbin/zavhubd", "Merrow", "/usr/sbin/zavhubd --port 3865", "zav-hub.service", 1};
}

TEST(LineFormat, WritesEveryColumnInItsPlace)
{
    const portlist::ProcessDetails process = hub();
    EXPECT_EQ(portlist::formatLine(linuxSocket(), &process),
              "zavhubd\t4242\tUDP\t3865\t0.0.0.0\t0.0.0.0\t0\tUNCONN\tIPv4\t48213\t1000\tzav\t/usr/sbin/zavhubd\t"
              "/usr/sbin/zavhubd --port 3865\t1\t7\t512\t0\tMerrow\tzav-hub.service\n");
}

TEST(LineFormat, LeavesTheProcessColumnsEmptyWithoutAProcess)
{
    portlist::Socket socket = linuxSocket();
    socket.pid = 0;
    socket.fd.reset();
    EXPECT_EQ(portlist::formatLine(socket, nullptr),
              "\t\tUDP\t3865\t0.0.0.0\t0.0.0.0\t0\tUNCONN\tIPv4\t48213\t1000\tzav\t\t\t\t\t512\t0\t\t\n");
}

// Windows' tables tell no inode, owner, queue or descriptor, and no peer or state for UDP.
TEST(LineFormat, LeavesWhatTheSystemDoesNotTellEmpty)
{
    portlist::Socket socket;
    socket.protocol = "UDP";
    socket.ipVersion = 6;
    socket.localAddress = "::";
    socket.localPort = 3865;
    socket.pid = 1234;
    const portlist::ProcessDetails process{"zavhub.exe", "C:\\Zav\\zavhub.exe", "Zav Hub", "", "", 640};
    EXPECT_EQ(portlist::formatLine(socket, &process),
              "zavhub.exe\t1234\tUDP\t3865\t::\t\t\t\tIPv6\t\t\t\tC:\\Zav\\zavhub.exe\t\t640\t\t\t\tZav Hub\t\n");
}

} // namespace
