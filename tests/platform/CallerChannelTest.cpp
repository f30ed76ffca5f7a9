/*
 * Tests the datagram channel that carries calls about a caller window, named by a handle, to a
 * listener on a Unix socket under the environment's run folder. Each call arrives as a short text,
 * and the listener receives them in the order they were sent. When a handle has no listener, or
 * its socket file is read by nobody, SendToCaller returns false and the other calls return without
 * error.
 */
#include "platform/CallerChannel.h"

#include "platform/Paths.h"
#include "support/TempTree.h"

#include <gtest/gtest.h>

#include <cstring>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace shosei {
namespace {

using test::TempTree;

} // namespace

TEST(CallerChannel, TheCallerReceivesEachTextInOrder) {
    TempTree tree;
    tree.UseAsEnvironment();
    const int64_t handle = 0x2A0F3C;
    TCallerListener caller(handle);
    ASSERT_TRUE(caller.Ok());
    // The socket name carries the handle in decimal: 0x2A0F3C is 2756412.
    EXPECT_EQ(CallerSocketPath(handle), tree.Sub("run/caller-2756412.sock"));

    DisableCallerWindow(handle);
    EnableCallerWindow(handle);
    BringCallerToFront(handle);
    PostCallerMessage(handle, 1024, 5, 0);
    for (const char* expected : {"disable", "enable", "foreground", "post 1024 5 0"})
        EXPECT_EQ(caller.Receive(2000), std::optional<std::string>(expected));
    // With nothing queued, a short timeout gives nullopt instead of waiting on.
    EXPECT_EQ(caller.Receive(50), std::nullopt);
}

TEST(CallerChannel, AHandleWithoutAListeningSocketIsIgnored) {
    TempTree tree;
    tree.UseAsEnvironment();
    EXPECT_FALSE(SendToCaller(4711, "disable"));
    DisableCallerWindow(4711);
    PostCallerMessage(4711, 1024, 5, 0);

    { TCallerListener gone(4711); }
    EXPECT_FALSE(FileExists(CallerSocketPath(4711))) << "the listener removes its socket";
    EXPECT_FALSE(SendToCaller(4711, "enable"));

    // A socket file left behind by a caller that died.
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    const std::string stale = CallerSocketPath(4712);
    std::strncpy(addr.sun_path, stale.c_str(), sizeof addr.sun_path - 1);
    int fd = ::socket(AF_UNIX, SOCK_DGRAM, 0);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    ::close(fd);
    EXPECT_FALSE(SendToCaller(4712, "foreground"));
    BringCallerToFront(4712);
}

} // namespace shosei
