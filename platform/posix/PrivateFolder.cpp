#include "platform/PrivateFolder.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>
#include <vector>

namespace platform {

PrivateFolder::PrivateFolder(std::string_view prefix)
{
    const char* base = std::getenv("TMPDIR");
    std::string pattern = base != nullptr && base[0] == '/' ? base : "/tmp";
    pattern.append("/").append(prefix).append("XXXXXX");
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    // mkdtemp picks a name nobody holds and creates the folder with mode 0700.
    if (::mkdtemp(name.data()) != nullptr)
        path_ = name.data();
}

PrivateFolder::~PrivateFolder()
{
    if (path_.empty())
        return;
    // remove_all removes symbolic links themselves and never follows them out of the folder.
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

} // namespace platform
