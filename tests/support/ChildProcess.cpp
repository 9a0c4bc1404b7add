#include "ChildProcess.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <sys/wait.h>
#include <unistd.h>

namespace testing_support {

void expectPassesInChild(const std::function<void()>& body, std::source_location where)
{
    std::fflush(nullptr); // or the child would print the parent's buffered output again
    const pid_t child = ::fork();
    if (child < 0) {
        ADD_FAILURE_AT(where.file_name(), static_cast<int>(where.line())) << "fork failed";
        return;
    }
    if (child == 0) {
        body();
        std::fflush(nullptr);
        // _exit: no exit handlers of the parent's copy (the leak check, gtest's own) run twice.
        ::_exit(::testing::Test::HasFailure() ? 1 : 0);
    }
    int status = 0;
    if (::waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        ADD_FAILURE_AT(where.file_name(), static_cast<int>(where.line()))
            << "the part run in a child process failed (its failures are printed above)";
}

} // namespace testing_support
