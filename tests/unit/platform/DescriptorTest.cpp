// The one holder of descriptors, and the system's errors as the program prints them.
#include "platform/posix/Descriptor.h"
#include "platform/SystemError.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>
#include <utility>

namespace {

using platform::Descriptor;

bool isOpen(int fd)
{
    return ::fcntl(fd, F_GETFD) != -1;
}

// A descriptor of our own to hand over, open until its holder closes it.
int freshDescriptor()
{
    const int fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    EXPECT_GE(fd, 0);
    return fd;
}

TEST(Descriptor, IsClosedOnceByItsLastHolder)
{
    const int fd = freshDescriptor();
    int reused = -1;
    {
        Descriptor first(fd);
        {
            const Descriptor second = std::move(first);
            EXPECT_FALSE(first.valid());
            EXPECT_EQ(second.get(), fd);
        }
        EXPECT_FALSE(isOpen(fd)) << "the holder it was moved to closes it";
        // The system hands out the lowest free number next, most likely the same one.
        reused = freshDescriptor();
    }
    EXPECT_TRUE(isOpen(reused)) << "the holder it was moved from closes nothing";
    ::close(reused);
}

TEST(Descriptor, AssigningClosesWhatTheTargetHeld)
{
    const int kept = freshDescriptor();
    const int replaced = freshDescriptor();
    Descriptor source(kept);
    Descriptor target(replaced);
    target = std::move(source);
    EXPECT_FALSE(isOpen(replaced));
    EXPECT_EQ(target.get(), kept);
    EXPECT_TRUE(isOpen(kept));
}

TEST(Descriptor, ResetCloseAndReleaseHandOverOrCloseWhatIsHeld)
{
    const int a = freshDescriptor();
    const int b = freshDescriptor();
    Descriptor held(a);
    held.reset(b);
    EXPECT_FALSE(isOpen(a));
    EXPECT_TRUE(isOpen(b));
    EXPECT_TRUE(held.close());
    EXPECT_FALSE(isOpen(b));
    EXPECT_FALSE(held.valid());
    EXPECT_TRUE(held.close()) << "closing none is no failure";

    const int c = freshDescriptor();
    {
        Descriptor handedOver(c);
        EXPECT_EQ(handedOver.release(), c);
    }
    EXPECT_TRUE(isOpen(c)) << "a released descriptor is the caller's";
    ::close(c);
}

struct ErrorCase {
    int code;
    const char* text; // as the program prints it
    bool wouldBlock, interrupted, addressInUse, accessDenied;
};

TEST(SystemError, SaysWhatKindOfFailureAndGivesTheSystemsText)
{
    const ErrorCase cases[] = {
        {EAGAIN, "Resource temporarily unavailable", true, false, false, false},
        {EINTR, "Interrupted system call", false, true, false, false},
        {EADDRINUSE, "Address already in use", false, false, true, false},
        {EACCES, "Permission denied", false, false, false, true},
        {EADDRNOTAVAIL, "Cannot assign requested address", false, false, false, false},
        {EMFILE, "Too many open files", false, false, false, false},
    };
    for (const ErrorCase& c : cases) {
        const platform::SystemError error(c.code);
        SCOPED_TRACE(c.text);
        EXPECT_TRUE(error);
        EXPECT_EQ(error.message(), c.text);
        EXPECT_EQ(error.wouldBlock(), c.wouldBlock);
        EXPECT_EQ(error.interrupted(), c.interrupted);
        EXPECT_EQ(error.addressInUse(), c.addressInUse);
        EXPECT_EQ(error.accessDenied(), c.accessDenied);
    }
    EXPECT_FALSE(platform::SystemError()) << "no code is no failure";
    errno = ENOENT;
    EXPECT_EQ(platform::SystemError::last(), platform::SystemError(ENOENT));
}

} // namespace
