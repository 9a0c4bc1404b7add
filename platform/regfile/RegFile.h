// The registry store's file: the `.reg` export format of Windows, so that a file exported from a
// Windows PC works as it is. Reading gives the keys and values of HKEY_LOCAL_MACHINE that the file
// describes, as if it were imported into an empty registry in order. Pure: bytes in, keys out, no
// file access. We only read stores: other tools write them.
//
// The format: a header line, "Windows Registry Editor Version 5.00" (text in UTF-16LE with a BOM,
// or 8-bit) or "REGEDIT4"; sections "[HKEY_LOCAL_MACHINE\path]" (with "[-...]" deleting a key and
// the keys below it); values `"name"=...` or `@=...` (the unnamed value) as "text" (REG_SZ, with
// \\ and \" escaped), dword:hhhhhhhh, hex:bytes (REG_BINARY), hex(N):bytes (type N), or - (deleted).
// Hex bytes continue on the next line after a trailing backslash. In Version 5.00 files the bytes
// of string types (hex(1), hex(2), hex(7)) are UTF-16LE; in REGEDIT4 files they are 8-bit.
// Strings reach the caller as 8-bit bytes (UTF-8), as the "A" calls of Windows give them.
//
// A line that cannot be parsed is skipped. Reading costs time and memory in proportion to the
// file's size, whatever its shape: each key holds its own name only, never its parents' paths, so
// a key thousands of levels deep costs no more than its section line.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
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

    // Never fails: what cannot be parsed is skipped. Empty bytes are an empty registry.
    static RegFile parse(std::string_view bytes);

    // The values of the key at `path`, or none when the file does not hold it. A key above a held
    // key is there too, without values. A key held only under SOFTWARE\WOW6432Node\X (an export
    // from 64-bit Windows) is found as SOFTWARE\X. The empty path is the root, always there.
    const Values* findKey(std::string_view path) const;

    // How key paths and value names compare: ASCII letters without regard to case, as on Windows.
    static std::string foldCase(std::string_view text);

    // Key paths that a section line can hold: no empty key name, no line break.
    static bool isValidKeyPath(std::string_view path);

private:
    // Compares names as the registry does, folding ASCII letters on the fly.
    struct NameLess {
        using is_transparent = void;
        bool operator()(std::string_view a, std::string_view b) const;
    };
    // One key: its sub-keys by name, as indexes into keys_, and its values (none until one is set).
    // Keys live side by side in one vector and name each other by index, so that no key holds a
    // path and no teardown recurses through the depth of the tree.
    struct Key {
        std::map<std::string, std::size_t, NameLess> children;
        std::unique_ptr<Values> values;
    };
    static constexpr std::size_t kRoot = 0;
    static constexpr std::size_t kNone = static_cast<std::size_t>(-1);

    RegFile();
    void splitLines(std::string_view bytes);
    void readEntries();
    std::size_t readValue(std::size_t first, std::size_t key);
    std::size_t readSection(std::string_view line);
    std::size_t walk(std::size_t from, std::string_view path) const;
    std::size_t ensureKey(std::string_view path);
    void deleteKey(std::string_view path);

    bool utf16_ = false;                  // the file is UTF-16LE with a BOM
    bool wideStrings_ = false;            // hex string data is UTF-16LE (Version 5.00)
    std::string text_;                    // a UTF-16 file's text as UTF-8; empty for an 8-bit file
    std::vector<std::string_view> lines_; // without their line ends; into text_ or the bytes parsed
    std::vector<Key> keys_;               // keys_[kRoot] is HKEY_LOCAL_MACHINE; deleted keys stay, unreachable
};

} // namespace platform
