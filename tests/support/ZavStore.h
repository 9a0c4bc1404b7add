// Registry store files for the diagnostic tests: the key SOFTWARE\Zav with the value lines a test
// gives, as a .reg export. REGEDIT4 form, so that hex(1) data is 8-bit bytes as written.
#pragma once

#include "TempDir.h"

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace testing_support {

// `valueLines` as they stand in the file, such as "\"ListenOnAddress\"=\"ANY_LOCAL\"".
inline void writeZavStore(const std::filesystem::path& file, const std::vector<std::string>& valueLines)
{
    std::string text = "REGEDIT4\r\n\r\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\Zav]\r\n";
    for (const std::string& line : valueLines)
        text += line + "\r\n";
    writeFile(file, text + "\r\n");
}

// A store that holds other keys but not SOFTWARE\Zav.
inline void writeStoreWithoutZavKey(const std::filesystem::path& file)
{
    writeFile(file,
              "REGEDIT4\r\n\r\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\Other]\r\n\"ListenOnAddress\"=\"ANY_LOCAL\"\r\n\r\n");
}

// A whole store file as Windows exports it: UTF-16LE with a byte order mark, from ASCII text.
inline std::string utf16Store(std::string_view ascii)
{
    std::string out = "\xFF\xFE";
    for (char c : ascii) {
        out.push_back(c);
        out.push_back('\0');
    }
    return out;
}

} // namespace testing_support
