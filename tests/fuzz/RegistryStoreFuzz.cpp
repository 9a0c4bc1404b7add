// The registry store file is outside input: an administrator edits it, or copies in an export
// from a Windows PC. Whatever it holds, reading must not crash or read out of bounds, the file
// must come back byte for byte, and a write must read back and change no other value.
#include "platform/RegFile.h"
#include "platform/RegistryCodes.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

namespace {

using platform::RegFile;

constexpr std::string_view kEventKey = "SYSTEM\\CurrentControlSet\\Services\\EventLog\\Application\\sondrik";

void require(bool condition)
{
    if (!condition)
        std::abort();
}

// Every key and value of `before` is in `after` unchanged, except the one value written.
void requireOthersKept(const RegFile& before, const RegFile& after, std::string_view keyId, std::string_view name)
{
    for (const std::string& id : before.keyIds()) {
        const RegFile::Values* old = before.values(id);
        const RegFile::Values* now = after.values(id);
        require(old != nullptr && now != nullptr);
        for (const auto& [valueName, value] : *old) {
            if (id == keyId && valueName == RegFile::foldCase(name))
                continue;
            const auto kept = now->find(valueName);
            require(kept != now->end() && kept->second == value);
        }
    }
}

void writeAndCheck(const RegFile& before, std::string_view path, std::string_view name, std::uint32_t type,
                   const std::vector<std::uint8_t>& data)
{
    RegFile file = before;
    std::string keyId;
    require(file.createKey(path, keyId) != RegFile::Edit::InvalidName);
    require(file.setValue(keyId, name, type, data) != RegFile::Edit::KeyMissing);

    // What a later process reads from the written bytes.
    RegFile reread = RegFile::parse(file.bytes());
    const auto found = reread.findKey(path);
    require(found.has_value() && *found == keyId);
    const RegFile::Values* values = reread.values(*found);
    require(values != nullptr);
    const auto value = values->find(RegFile::foldCase(name));
    require(value != values->end() && value->second.type == type && value->second.data == data);
    requireOthersKept(before, reread, keyId, name);

    // The same write again changes nothing.
    std::string again;
    require(reread.createKey(path, again) == RegFile::Edit::Unchanged);
    require(reread.setValue(again, name, type, data) == RegFile::Edit::Unchanged);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const RegFile file = RegFile::parse(bytes);
    require(file.bytes() == bytes);

    // What the readers ask for.
    for (const std::string_view path : {"SOFTWARE\\Zav", "software\\zav", "SOFTWARE", ""})
        if (const auto id = file.findKey(path))
            require(file.values(*id) != nullptr);

    // One write per input, chosen by its last byte: what the event log writes, or a value made of
    // the input itself.
    const std::vector<std::uint8_t> head(data, data + (size < 64 ? size : 64));
    const std::string program = "/usr/bin/sondrik";
    std::vector<std::uint8_t> path(program.begin(), program.end());
    path.push_back(0);
    switch (size == 0 ? 0 : data[size - 1] % 5) {
    case 0:
        writeAndCheck(file, kEventKey, "EventMessageFile", platform::kRegExpandSz, path);
        break;
    case 1:
        writeAndCheck(file, kEventKey, "TypesSupported", platform::kRegDword, {23, 0, 0, 0});
        break;
    case 2:
        writeAndCheck(file, "SOFTWARE\\Zav", "ListenToAddress", platform::kRegSz, head);
        break;
    case 3:
        writeAndCheck(file, "SOFTWARE\\Zav", "Binary", platform::kRegBinary, head);
        break;
    default:
        writeAndCheck(file, "software\\ZAV\\New", "", platform::kRegMultiSz, head);
        break;
    }
    return 0;
}
