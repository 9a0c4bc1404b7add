#include "platform/regfile/RegFile.h"

#include "common/Text.h"
#include "platform/RegistryCodes.h"
#include "platform/regfile/Utf16.h"

#include <algorithm>
#include <charconv>
#include <optional>

namespace platform {
namespace {

constexpr std::string_view kVersion5Header = "Windows Registry Editor Version 5.00";
constexpr std::string_view kVersion4Header = "REGEDIT4";
constexpr std::string_view kOurRoot = "HKEY_LOCAL_MACHINE";
constexpr std::string_view kSoftware = "software";
constexpr std::string_view kWow6432Node = "wow6432node";

using common::isBlank;

// Entries are trimmed of spaces and tabs only.
std::string_view trimStart(std::string_view text)
{
    return common::trimStart(text, isBlank);
}

std::string_view trim(std::string_view text)
{
    return common::trim(text, isBlank);
}

// One to eight hex digits and nothing else.
std::optional<std::uint32_t> parseHexNumber(std::string_view digits)
{
    if (digits.size() > 8)
        return std::nullopt;
    return common::wholeNumber<std::uint32_t>(digits, 16);
}

// One or two hex digits at the start of text, as the bytes of a hex list are written; gives how
// many were read (none: 0).
std::size_t readHexByte(std::string_view text, std::uint8_t& byte)
{
    const char* begin = text.data();
    const auto [stop, error] = std::from_chars(begin, begin + std::min<std::size_t>(text.size(), 2), byte, 16);
    return error == std::errc() ? static_cast<std::size_t>(stop - begin) : 0;
}

// A quoted string starting at text[pos]; `pos` ends past the closing quote. Only \\ and \" are
// escapes: any other backslash stands for itself, as people write paths by hand.
bool parseQuoted(std::string_view text, std::size_t& pos, std::string& out)
{
    if (pos >= text.size() || text[pos] != '"')
        return false;
    for (++pos; pos < text.size(); ++pos) {
        const char c = text[pos];
        if (c == '\\' && pos + 1 < text.size() && (text[pos + 1] == '\\' || text[pos + 1] == '"')) {
            out.push_back(text[++pos]);
        } else if (c == '"') {
            ++pos;
            return true;
        } else {
            out.push_back(c);
        }
    }
    return false;
}

bool isStringType(std::uint32_t type)
{
    return type == kRegSz || type == kRegExpandSz || type == kRegMultiSz;
}

} // namespace

bool RegFile::NameLess::operator()(std::string_view a, std::string_view b) const
{
    return common::lessIgnoringCase(a, b);
}

RegFile::RegFile() : keys_(1)
{}

RegFile RegFile::parse(std::string_view bytes)
{
    RegFile file;
    file.splitLines(bytes);
    file.readEntries();
    // The lines point into the bytes parsed, which the caller keeps only for this call.
    file.lines_ = {};
    file.text_ = {};
    return file;
}

void RegFile::splitLines(std::string_view bytes)
{
    utf16_ = bytes.starts_with("\xFF\xFE");
    std::string_view text = bytes;
    if (utf16_) {
        // Whole code units after the BOM; an odd last byte is no character. Converted at once, as
        // line ends are code units of their own and no other character turns into one.
        text_ = utf16leToUtf8(bytes.substr(2, (bytes.size() - 2) / 2 * 2));
        text = text_;
    } else if (bytes.starts_with("\xEF\xBB\xBF")) {
        text.remove_prefix(3);
    }
    // Lines end at a line feed, and a carriage return before it belongs to the line end.
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t feed = text.find('\n', start);
        if (feed == std::string_view::npos) {
            lines_.push_back(text.substr(start));
            break;
        }
        const bool crlf = feed > start && text[feed - 1] == '\r';
        lines_.push_back(text.substr(start, feed - (crlf ? 1 : 0) - start));
        start = feed + 1;
    }
}

void RegFile::readEntries()
{
    std::size_t i = 0;
    bool version5 = false;
    bool headed = false;
    if (!lines_.empty()) {
        const std::string_view header = common::trimEnd(lines_[0], isBlank);
        version5 = header == kVersion5Header;
        headed = version5 || header == kVersion4Header;
    }
    if (headed)
        i = 1;
    // A file without a header is read all the same, as the kind that its encoding suggests.
    wideStrings_ = version5 || (!headed && utf16_);

    std::size_t current = kNone; // the key that values go to
    while (i < lines_.size()) {
        const std::string_view line = trim(lines_[i]);
        if (line.empty() || line.front() == ';') {
            ++i;
            continue;
        }
        if (line.front() == '[') {
            current = readSection(line);
            ++i;
            continue;
        }
        i += readValue(i, current);
    }
}

// The key that the values below the section line go to, or kNone.
std::size_t RegFile::readSection(std::string_view line)
{
    if (line.size() < 2 || line.back() != ']')
        return kNone;
    std::string_view inner = line.substr(1, line.size() - 2);
    const bool deleting = inner.starts_with('-');
    if (deleting)
        inner.remove_prefix(1);
    const std::size_t slash = inner.find('\\');
    const std::string_view root = inner.substr(0, slash);
    if (!common::equalsIgnoringCase(root, kOurRoot))
        return kNone; // another root's keys (or no root at all): not ours, their values are skipped
    const std::string_view path = slash == std::string_view::npos ? std::string_view() : inner.substr(slash + 1);
    if ((slash != std::string_view::npos && path.empty()) || !isValidKeyPath(path))
        return kNone;
    if (deleting) {
        deleteKey(path);
        return kNone;
    }
    return ensureKey(path);
}

// Reads the value entry at line `first` into `key` (kNone: read, and skipped); gives the number of
// lines the entry took.
std::size_t RegFile::readValue(std::size_t first, std::size_t key)
{
    const std::string_view text = lines_[first];
    std::size_t pos = 0;
    while (pos < text.size() && isBlank(text[pos]))
        ++pos;
    std::string name;
    if (pos < text.size() && text[pos] == '@') {
        ++pos;
    } else if (!parseQuoted(text, pos, name)) {
        return 1;
    }
    while (pos < text.size() && isBlank(text[pos]))
        ++pos;
    if (pos >= text.size() || text[pos] != '=')
        return 1;
    ++pos;
    const std::string_view data = trim(text.substr(pos));

    std::size_t lines = 1;
    RegValue value;
    bool deleting = false;
    if (data.starts_with('"')) {
        std::size_t end = 0;
        std::string content;
        if (!parseQuoted(data, end, content) || end != data.size())
            return 1;
        value.type = kRegSz;
        value.data.assign(content.begin(), content.end());
        value.data.push_back(0);
    } else if (data == "-") {
        deleting = true;
    } else if (common::startsWithIgnoringCase(data, "dword:")) {
        const auto number = parseHexNumber(data.substr(6));
        if (!number)
            return 1;
        value.type = kRegDword;
        for (int shift = 0; shift < 32; shift += 8)
            value.data.push_back(static_cast<std::uint8_t>(*number >> shift));
    } else if (common::startsWithIgnoringCase(data, "hex")) {
        std::string_view rest = data.substr(3);
        value.type = kRegBinary;
        if (rest.starts_with('(')) {
            const std::size_t close = rest.find(')');
            if (close == std::string_view::npos)
                return 1;
            const auto type = parseHexNumber(rest.substr(1, close - 1));
            if (!type)
                return 1;
            value.type = *type;
            rest.remove_prefix(close + 1);
        }
        if (!rest.starts_with(':'))
            return 1;
        rest.remove_prefix(1);

        // Comma-separated bytes of one or two hex digits; a trailing backslash continues the list on
        // the next line. A continuation line that is no list ends the entry there, and is read anew.
        std::string bytes;
        std::size_t line = first;
        for (;;) {
            rest = trimStart(rest);
            if (rest.empty())
                break;
            if (rest.front() == '\\') {
                if (!trimStart(rest.substr(1)).empty())
                    return line - first + 1;
                if (line + 1 >= lines_.size())
                    return line - first + 1;
                rest = lines_[++line];
                continue;
            }
            std::uint8_t byte = 0;
            const std::size_t digits = readHexByte(rest, byte);
            if (digits == 0)
                return line == first ? 1 : line - first;
            rest.remove_prefix(digits);
            bytes.push_back(static_cast<char>(byte));
            rest = trimStart(rest);
            if (rest.starts_with(','))
                rest.remove_prefix(1);
            else if (!rest.empty() && rest.front() != '\\')
                return line == first ? 1 : line - first;
        }
        lines = line - first + 1;
        if (wideStrings_ && isStringType(value.type))
            bytes = utf16leToUtf8(bytes);
        value.data.assign(bytes.begin(), bytes.end());
    } else {
        return 1;
    }

    if (key == kNone)
        return lines; // a value outside any key of ours: read, and skipped
    std::unique_ptr<Values>& values = keys_[key].values;
    if (deleting) {
        if (values)
            values->erase(common::toLower(name));
        return lines;
    }
    if (!values)
        values = std::make_unique<Values>();
    (*values)[common::toLower(name)] = std::move(value);
    return lines;
}

// The key at `path` below `from`, or kNone. An empty path is `from` itself.
std::size_t RegFile::walk(std::size_t from, std::string_view path) const
{
    std::size_t key = from;
    while (!path.empty() && key != kNone) {
        const std::size_t cut = path.find('\\');
        const std::string_view name = path.substr(0, cut);
        const auto child = keys_[key].children.find(name);
        key = child == keys_[key].children.end() ? kNone : child->second;
        if (cut == std::string_view::npos)
            break;
        path.remove_prefix(cut + 1);
        if (path.empty())
            return kNone; // a trailing backslash names no key
    }
    return key;
}

// The key at a valid path, made with the missing keys above it.
std::size_t RegFile::ensureKey(std::string_view path)
{
    std::size_t key = kRoot;
    while (!path.empty()) {
        const std::size_t cut = path.find('\\');
        const std::string_view name = path.substr(0, cut);
        const auto child = keys_[key].children.find(name);
        if (child != keys_[key].children.end()) {
            key = child->second;
        } else {
            const std::size_t made = keys_.size();
            keys_[key].children.emplace(common::toLower(name), made);
            keys_.emplace_back(); // after the emplace into keys_[key]: this may move every key
            key = made;
        }
        if (cut == std::string_view::npos)
            break;
        path.remove_prefix(cut + 1);
    }
    return key;
}

void RegFile::deleteKey(std::string_view path)
{
    if (path.empty()) {
        keys_.clear();
        keys_.emplace_back();
        return;
    }
    // Unhooked from its parent, the key and the keys below it can no longer be found.
    const std::size_t cut = path.rfind('\\');
    const std::size_t parent = cut == std::string_view::npos ? kRoot : walk(kRoot, path.substr(0, cut));
    if (parent == kNone)
        return;
    const auto child = keys_[parent].children.find(cut == std::string_view::npos ? path : path.substr(cut + 1));
    if (child != keys_[parent].children.end())
        keys_[parent].children.erase(child);
}

const RegFile::Values* RegFile::findKey(std::string_view path) const
{
    static const Values kNoValues;
    std::size_t key = walk(kRoot, path);
    if (key == kNone) {
        // SOFTWARE\X, held only as SOFTWARE\WOW6432Node\X.
        const std::size_t cut = path.find('\\');
        const std::string_view first = path.substr(0, cut);
        const std::string_view rest = cut == std::string_view::npos ? std::string_view() : path.substr(cut + 1);
        if (!rest.empty() && common::equalsIgnoringCase(first, kSoftware) &&
            !common::equalsIgnoringCase(rest, kWow6432Node) &&
            !common::startsWithIgnoringCase(rest, std::string(kWow6432Node) + "\\"))
            key = walk(walk(walk(kRoot, first), kWow6432Node), rest);
    }
    if (key == kNone)
        return nullptr;
    return keys_[key].values ? keys_[key].values.get() : &kNoValues;
}

std::string RegFile::foldCase(std::string_view text)
{
    return common::toLower(text);
}

bool RegFile::isValidKeyPath(std::string_view path)
{
    if (path.empty())
        return true;
    if (path.find_first_of(std::string_view("\r\n\0", 3)) != std::string_view::npos)
        return false;
    // No empty key name: no leading, trailing or doubled backslash.
    return path.front() != '\\' && path.back() != '\\' && path.find("\\\\") == std::string_view::npos;
}

} // namespace platform
