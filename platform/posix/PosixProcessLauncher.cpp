#include "platform/posix/PosixProcessLauncher.h"

#include "platform/CancelSignal.h"
#include "platform/RunProgress.h"
#include "platform/posix/Descriptor.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace platform {
namespace {

using Clock = std::chrono::steady_clock;

// How often the wait looks at the child when the kernel offers no pidfd.
constexpr std::chrono::milliseconds kPollingStep{5};

class SpawnSettings {
public:
    explicit SpawnSettings(const std::string& workingDirectory)
    {
        posix_spawn_file_actions_init(&actions_);
        posix_spawn_file_actions_addopen(&actions_, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&actions_, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
        if (!workingDirectory.empty())
            posix_spawn_file_actions_addchdir_np(&actions_, workingDirectory.c_str());

        posix_spawnattr_init(&attributes_);
        // Its own process group, so that killing the group also ends whatever it started; default
        // signal handling and an empty mask, whatever this program ignores or blocks itself.
        posix_spawnattr_setpgroup(&attributes_, 0);
        sigset_t signals;
        sigemptyset(&signals);
        posix_spawnattr_setsigmask(&attributes_, &signals);
        sigfillset(&signals);
        sigdelset(&signals, SIGKILL);
        sigdelset(&signals, SIGSTOP);
        posix_spawnattr_setsigdefault(&attributes_, &signals);
        posix_spawnattr_setflags(
            &attributes_, static_cast<short>(POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF));
    }
    ~SpawnSettings()
    {
        posix_spawnattr_destroy(&attributes_);
        posix_spawn_file_actions_destroy(&actions_);
    }
    SpawnSettings(const SpawnSettings&) = delete;
    SpawnSettings& operator=(const SpawnSettings&) = delete;

    const posix_spawn_file_actions_t* actions() const { return &actions_; }
    const posix_spawnattr_t* attributes() const { return &attributes_; }

private:
    posix_spawn_file_actions_t actions_;
    posix_spawnattr_t attributes_;
};

ProcessOutcome outcomeOf(int status)
{
    if (WIFEXITED(status))
        return {ProcessEnd::Exited, WEXITSTATUS(status)};
    return {ProcessEnd::EndedAbnormally, -1};
}

enum class ChildState {
    Running,
    Ended,
    Lost
};

// Collects the child if it has ended. Lost: it cannot be waited for (someone else reaped it).
ChildState collect(pid_t child, int options, ProcessOutcome& outcome)
{
    for (;;) {
        int status = 0;
        const pid_t done = ::waitpid(child, &status, options);
        if (done == child) {
            outcome = outcomeOf(status);
            return ChildState::Ended;
        }
        if (done == 0)
            return ChildState::Running;
        if (errno != EINTR) {
            outcome = {ProcessEnd::EndedAbnormally, -1};
            return ChildState::Lost;
        }
    }
}

// Kills the whole process group while its leader is still unreaped (a zombie at worst), so the
// group id cannot have been handed to anyone else yet, then reaps the leader.
ProcessOutcome stop(pid_t child, ProcessEnd why)
{
    ProcessOutcome outcome;
    if (collect(child, WNOHANG, outcome) != ChildState::Running)
        return outcome; // it ended on its own just in time
    ::kill(-child, SIGKILL);
    ::kill(child, SIGKILL); // in case it left its group: the wait below must never block
    collect(child, 0, outcome);
    return {why, -1};
}

int pidfdOf(pid_t child)
{
#ifdef SYS_pidfd_open
    // Always close-on-exec. Fails on kernels before 5.3 or when out of descriptors.
    return static_cast<int>(::syscall(SYS_pidfd_open, child, 0));
#else
    (void)child;
    return -1;
#endif
}

int millisecondsUntil(Clock::time_point deadline, std::chrono::milliseconds cap)
{
    const auto now = Clock::now();
    if (now >= deadline)
        return 0;
    // Round up, so that the wait does not wake a fraction of a millisecond early and spin.
    auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - now);
    if (cap.count() > 0 && left > cap)
        left = cap;
    return static_cast<int>(std::min<std::chrono::milliseconds::rep>(left.count(), 1 << 30));
}

ProcessOutcome waitFor(pid_t child, Clock::time_point deadline, const CancelSignal& cancel, bool usePidfd)
{
    const Descriptor pidfdHolder(usePidfd ? pidfdOf(child) : -1);
    const int pidfd = pidfdHolder.get();
    const std::chrono::milliseconds step = pidfd >= 0 ? std::chrono::milliseconds(0) : kPollingStep;
    ProcessOutcome outcome;
    for (;;) {
        pollfd watched[2] = {{static_cast<int>(cancel.waitHandle().native()), POLLIN, 0}, {pidfd, POLLIN, 0}};
        const int ready = ::poll(watched, pidfd >= 0 ? 2 : 1, millisecondsUntil(deadline, step));
        if (ready < 0 && errno != EINTR) {
            outcome = stop(child, ProcessEnd::TimedOut); // cannot wait any longer: end it now
            break;
        }
        if ((pidfd < 0 || (ready > 0 && watched[1].revents != 0)) &&
            collect(child, WNOHANG, outcome) != ChildState::Running)
            break;
        if (ready > 0 && watched[0].revents != 0) {
            outcome = stop(child, ProcessEnd::Cancelled);
            break;
        }
        if (Clock::now() >= deadline) {
            outcome = stop(child, ProcessEnd::TimedOut);
            break;
        }
    }
    return outcome;
}

} // namespace

ProcessOutcome PosixProcessLauncher::run(const ProcessRequest& request, const CancelSignal& cancel)
{
    if (cancel.isRaised())
        return {ProcessEnd::Cancelled, -1};
    const auto deadline = Clock::now() + request.timeLimit;

    std::vector<char*> argv;
    for (const std::string& argument : request.arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);

    const SpawnSettings settings(request.workingDirectory);
    pid_t child = -1;
    // glibc reports a failed exec or chdir of the child here, as an error of the spawn itself.
    if (::posix_spawn(&child, request.program.c_str(), settings.actions(), settings.attributes(), argv.data(),
                      environ) != 0)
        return {ProcessEnd::NotStarted, -1};
    const ReportedWait reported(request.progress != nullptr ? *request.progress : noProgress(), WaitKind::Helper,
                                request.timeLimit);
    return waitFor(child, deadline, cancel, wait_ == Wait::Pidfd);
}

} // namespace platform
