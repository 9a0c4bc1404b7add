// The registry store file is outside input: an administrator edits it, or copies in an export
// from a Windows PC. Whatever it holds, reading must not crash or read out of bounds, and every
// key the readers ask for is found or not, the same way under any spelling of its case.
#include "platform/regfile/RegFile.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

namespace {

using platform::RegFile;

void require(bool condition)
{
    if (!condition)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const RegFile file = RegFile::parse(bytes);

    // What the readers ask for; the root is always there.
    require(file.findKey("") != nullptr);
    const RegFile::Values* zav = file.findKey("SOFTWARE\\Zav");
    require(zav == file.findKey("software\\zAV"));
    if (zav != nullptr)
        for (const auto& [name, value] : *zav)
            require(name == RegFile::foldCase(name));
    for (const std::string_view path : {"SOFTWARE", "SOFTWARE\\", "\\SOFTWARE", "SOFTWARE\\\\Zav",
                                        "SOFTWARE\\WOW6432Node\\Zav", "SYSTEM\\CurrentControlSet"})
        file.findKey(path);
    return 0;
}
