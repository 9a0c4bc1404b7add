// The registry store's file: the `.reg` export format of Windows, so that a file exported from a
// Windows PC works as it is. Reading gives the keys and values of HKEY_LOCAL_MACHINE that the file
// describes, as if it were imported into an empty registry in order; editing changes only the lines
// it must and keeps every other byte. Pure: bytes in, bytes out, no file access.
//
// The format: a header line, "Windows Registry Editor Version 5.00" (text in UTF-16LE with a BOM,
// or 8-bit) or "REGEDIT4"; sections "[HKEY_LOCAL_MACHINE\path]" (with "[-...]" deleting a key and
// the keys below it); values `"name"=...` or `@=...` (the unnamed value) as "text" (REG_SZ, with
// \\ and \" escaped), dword:hhhhhhhh, hex:bytes (REG_BINARY), hex(N):bytes (type N), or - (deleted).
// Hex bytes continue on the next line after a trailing backslash. In Version 5.00 files the bytes
// of string types (hex(1), hex(2), hex(7)) are UTF-16LE; in REGEDIT4 files they are 8-bit.
// Strings reach the caller as 8-bit bytes (UTF-8), as the "A" calls of Windows give them.
//
// A line that cannot be parsed is skipped, and kept as it is when the file is written.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

struct RegValue {
    std::uint32_t type = 0;
    std::vector<std::uint8_t> data;
    bool operator==(const RegValue&) const = default;
};

class RegFile {
public:
    // Value names, folded to lower case, with their values.
    using Values = std::map<std::string, RegValue, std::less<>>;
    enum class Edit { Unchanged, Changed, KeyMissing, InvalidName };

    // Never fails: what cannot be parsed is skipped. Empty bytes are an empty registry.
    static RegFile parse(std::string_view bytes);

    // The key's identity (its stored path, folded to lower case), or none when the file does not
    // hold it. A key held only under SOFTWARE\WOW6432Node\X (an export from 64-bit Windows) is
    // found as SOFTWARE\X. The empty path is the root, which is always there.
    std::optional<std::string> findKey(std::string_view path) const;
    // The values of a key found with findKey; none when it is not there.
    const Values* values(std::string_view keyId) const;
    // Every key the file holds, by identity.
    std::vector<std::string> keyIds() const;

    // Creates the key and the missing keys of its path; `keyId` receives its identity.
    Edit createKey(std::string_view path, std::string& keyId);
    // Stores the value under a key found with findKey or made with createKey; Unchanged when it
    // holds that type and data already.
    Edit setValue(std::string_view keyId, std::string_view name, std::uint32_t type,
                  std::span<const std::uint8_t> data);

    // The file's bytes: exactly the bytes parsed, with the edits made since.
    std::string bytes() const;

    // How key paths and value names compare: ASCII letters without regard to case, as on Windows.
    static std::string foldCase(std::string_view text);

    // Key paths and value names that a line of the file can hold.
    static bool isValidKeyPath(std::string_view path);
    static bool isValidValueName(std::string_view name);

private:
    struct Line {
        std::string raw;  // as in the file, line end included
        std::string text; // 8-bit, without the line end
    };
    struct ValueLines { // the lines that set a value, and its name as written there
        std::size_t first = 0;
        std::size_t count = 0;
        std::string name;
    };
    struct StoredKey {
        std::string path;            // as first written, for new section lines
        Values values;
        std::map<std::string, ValueLines, std::less<>> valueLines;
        std::size_t lastSectionLine = npos; // where new values of this key go after
    };
    static constexpr std::size_t npos = static_cast<std::size_t>(-1);

    RegFile() = default;
    void splitLines(std::string_view bytes);
    void readEntries();
    struct ReadResult {
        std::size_t lines = 1; // the lines the entry took
        bool parsed = false;
    };
    ReadResult readValue(std::size_t first, const std::string* current);
    void readSection(std::string_view line, std::string& current, bool& inKey);
    void ensureHeader();
    void insertAfter(std::size_t line, const std::vector<std::string>& texts);
    void ensureKey(std::string_view path);
    void deleteKey(std::string_view path);

    std::string encodeLine(std::string_view text) const;
    void replaceLines(std::size_t first, std::size_t count, const std::vector<std::string>& texts);
    void appendSection(std::string_view path, const std::vector<std::string>& texts);
    std::vector<std::string> renderValue(std::string_view name, const RegValue& value) const;
    void reparse();

    bool utf16_ = false;       // the file is UTF-16LE with a BOM
    bool wideStrings_ = false; // hex string data is UTF-16LE (Version 5.00)
    std::string newline_ = "\n"; // the line end of the file, for lines we add
    std::vector<Line> lines_;
    std::string trailer_;      // an odd last byte of a UTF-16 file
    std::map<std::string, StoredKey, std::less<>> keys_;
};

} // namespace platform
