#include "FullDisk.h"

#include "PrivateNetwork.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/mount.h>
#include <unistd.h>

namespace testing_support {

TinyFileSystem::TinyFileSystem(const std::filesystem::path& folder, std::size_t bytes) : folder_(folder)
{
    if (failure_ = enterPrivateMounts(); !failure_.empty())
        return;
    const std::string options = "size=" + std::to_string(bytes) + ",mode=0777";
    if (::mount("tmpfs", folder.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options.c_str()) != 0)
        failure_ = std::string("cannot mount a tmpfs: ") + std::strerror(errno);
}

TinyFileSystem::~TinyFileSystem()
{
    if (failure_.empty())
        ::umount2(folder_.c_str(), MNT_DETACH);
}

bool fillUp(const std::filesystem::path& folder)
{
    const int fd = ::open((folder / "filler").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    const std::string block(4096, 'f');
    bool full = false;
    for (int i = 0; i < (1 << 20) && !full; ++i)
        full = ::write(fd, block.data(), block.size()) < 0 && errno == ENOSPC;
    ::close(fd);
    return full;
}

} // namespace testing_support
