// A terminal takes the control sequences of colour and of a line drawn over; its width comes from
// its window size (TIOCGWINSZ). A file or a pipe has neither.
#include "platform/ConsoleStream.h"

#include <sys/ioctl.h>
#include <unistd.h>

namespace platform {

namespace {

std::size_t columnsOf(int descriptor)
{
    winsize size{};
    if (::ioctl(descriptor, TIOCGWINSZ, &size) == 0 && size.ws_col > 0)
        return size.ws_col;
    return 0;
}

ConsoleStream streamOf(int descriptor)
{
    ConsoleStream stream;
    if (::isatty(descriptor) != 1)
        return stream;
    stream.isConsole = true;
    stream.takesSequences = true;
    stream.columns = columnsOf(descriptor);
    return stream;
}

} // namespace

ConsoleStream prepareStandardOutput()
{
    return streamOf(STDOUT_FILENO);
}

ConsoleStream prepareStandardError()
{
    return streamOf(STDERR_FILENO);
}

} // namespace platform
