#include "platform/RegFile.h"

#include "platform/RegistryCodes.h"
#include "platform/Utf16.h"

#include <cstdio>

namespace platform {
namespace {

constexpr std::string_view kVersion5Header = "Windows Registry Editor Version 5.00";
constexpr std::string_view kVersion4Header = "REGEDIT4";
constexpr std::string_view kOurRoot = "HKEY_LOCAL_MACHINE";
constexpr std::string_view kSoftware = "software\\";
constexpr std::string_view kWow6432Node = "wow6432node";
// Hex data is wrapped as the registry editor wraps it, so that a long value stays readable.
constexpr std::size_t kHexLineWidth = 77;

char lowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

std::string fold(std::string_view text)
{
    std::string out(text);
    for (char& c : out)
        c = lowerAscii(c);
    return out;
}

bool equalsNoCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (lowerAscii(a[i]) != lowerAscii(b[i]))
            return false;
    return true;
}

bool startsWithNoCase(std::string_view text, std::string_view prefix)
{
    return text.size() >= prefix.size() && equalsNoCase(text.substr(0, prefix.size()), prefix);
}

bool isBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view trimLeft(std::string_view text)
{
    while (!text.empty() && isBlank(text.front()))
        text.remove_prefix(1);
    return text;
}

std::string_view trimRight(std::string_view text)
{
    while (!text.empty() && isBlank(text.back()))
        text.remove_suffix(1);
    return text;
}

int hexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// One to eight hex digits and nothing else.
std::optional<std::uint32_t> parseHexNumber(std::string_view digits)
{
    if (digits.empty() || digits.size() > 8)
        return std::nullopt;
    std::uint32_t value = 0;
    for (char c : digits) {
        const int digit = hexDigit(c);
        if (digit < 0)
            return std::nullopt;
        value = (value << 4) | static_cast<std::uint32_t>(digit);
    }
    return value;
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

std::string quote(std::string_view text)
{
    std::string out = "\"";
    for (char c : text) {
        if (c == '\\' || c == '"')
            out.push_back('\\');
        out.push_back(c);
    }
    out.push_back('"');
    return out;
}

bool isStringType(std::uint32_t type) { return type == kRegSz || type == kRegExpandSz || type == kRegMultiSz; }

// A REG_SZ that the quoted form holds exactly: one zero byte, at the end, and no line break.
bool fitsQuotedForm(const RegValue& value)
{
    if (value.type != kRegSz || value.data.empty() || value.data.back() != 0)
        return false;
    for (std::size_t i = 0; i + 1 < value.data.size(); ++i)
        if (value.data[i] == 0 || value.data[i] == '\r' || value.data[i] == '\n')
            return false;
    return true;
}

} // namespace

RegFile RegFile::parse(std::string_view bytes)
{
    RegFile file;
    file.splitLines(bytes);
    file.readEntries();
    return file;
}

void RegFile::splitLines(std::string_view bytes)
{
    utf16_ = bytes.starts_with("\xFF\xFE");
    if (utf16_) {
        newline_ = "\r\n";
        // Lines end at a line feed code unit; the first line's raw bytes hold the BOM.
        std::size_t lineStart = 0;
        std::size_t textStart = 2;
        bool endSeen = false;
        for (std::size_t k = 2; k + 1 < bytes.size(); k += 2) {
            if (bytes[k] != '\n' || bytes[k + 1] != '\0')
                continue;
            std::size_t textEnd = k;
            const bool crlf = textEnd >= textStart + 2 && bytes[textEnd - 2] == '\r' && bytes[textEnd - 1] == '\0';
            if (crlf)
                textEnd -= 2;
            if (!endSeen)
                newline_ = crlf ? "\r\n" : "\n";
            endSeen = true;
            lines_.push_back({std::string(bytes.substr(lineStart, k + 2 - lineStart)),
                              utf16leToUtf8(bytes.substr(textStart, textEnd - textStart))});
            lineStart = textStart = k + 2;
        }
        std::size_t end = bytes.size();
        if ((end - textStart) % 2 != 0) {
            trailer_ = std::string(bytes.substr(end - 1));
            --end;
        }
        if (end > lineStart)
            lines_.push_back({std::string(bytes.substr(lineStart, end - lineStart)),
                              utf16leToUtf8(bytes.substr(textStart, end - textStart))});
        return;
    }

    const std::size_t bom = bytes.starts_with("\xEF\xBB\xBF") ? 3 : 0;
    std::size_t lineStart = 0;
    bool endSeen = false;
    while (lineStart < bytes.size()) {
        const std::size_t textStart = lineStart == 0 ? bom : lineStart;
        const std::size_t feed = bytes.find('\n', textStart);
        if (feed == std::string_view::npos) {
            lines_.push_back({std::string(bytes.substr(lineStart)), std::string(bytes.substr(textStart))});
            break;
        }
        const bool crlf = feed > textStart && bytes[feed - 1] == '\r';
        if (!endSeen)
            newline_ = crlf ? "\r\n" : "\n";
        endSeen = true;
        lines_.push_back({std::string(bytes.substr(lineStart, feed + 1 - lineStart)),
                          std::string(bytes.substr(textStart, feed - (crlf ? 1 : 0) - textStart))});
        lineStart = feed + 1;
    }
}

void RegFile::readEntries()
{
    keys_.clear();
    keys_.emplace("", StoredKey{});

    std::size_t i = 0;
    bool version5 = false;
    bool headed = false;
    if (!lines_.empty()) {
        const std::string_view header = trimRight(lines_[0].text);
        version5 = header == kVersion5Header;
        headed = version5 || header == kVersion4Header;
    }
    if (headed)
        i = 1;
    // A file without a header is read all the same, as the kind that its encoding suggests.
    wideStrings_ = version5 || (!headed && utf16_);

    std::string current; // the key that values go to
    bool inKey = false;
    while (i < lines_.size()) {
        const std::string_view line = trimRight(trimLeft(lines_[i].text));
        if (line.empty() || line.front() == ';') {
            ++i;
            continue;
        }
        if (line.front() == '[') {
            readSection(line, current, inKey);
            if (inKey)
                keys_[current].lastSectionLine = i;
            ++i;
            continue;
        }
        const ReadResult read = readValue(i, inKey ? &current : nullptr);
        if (read.parsed && inKey)
            keys_[current].lastSectionLine = i + read.lines - 1;
        i += read.lines;
    }
}

void RegFile::readSection(std::string_view line, std::string& current, bool& inKey)
{
    inKey = false;
    if (line.size() < 2 || line.back() != ']')
        return;
    std::string_view inner = line.substr(1, line.size() - 2);
    const bool deleting = inner.starts_with('-');
    if (deleting)
        inner.remove_prefix(1);
    const std::size_t slash = inner.find('\\');
    const std::string_view root = inner.substr(0, slash);
    if (!equalsNoCase(root, kOurRoot))
        return; // another root's keys (or no root at all): not ours, their values are skipped
    const std::string_view path = slash == std::string_view::npos ? std::string_view() : inner.substr(slash + 1);
    if ((slash != std::string_view::npos && path.empty()) || !isValidKeyPath(path))
        return;
    if (deleting) {
        deleteKey(path);
        return;
    }
    ensureKey(path);
    current = fold(path);
    inKey = true;
}

RegFile::ReadResult RegFile::readValue(std::size_t first, const std::string* current)
{
    const std::string_view text = lines_[first].text;
    std::size_t pos = 0;
    while (pos < text.size() && isBlank(text[pos]))
        ++pos;
    std::string name;
    if (pos < text.size() && text[pos] == '@') {
        ++pos;
    } else if (!parseQuoted(text, pos, name)) {
        return {};
    }
    while (pos < text.size() && isBlank(text[pos]))
        ++pos;
    if (pos >= text.size() || text[pos] != '=')
        return {};
    ++pos;
    const std::string_view data = trimRight(trimLeft(text.substr(pos)));

    ReadResult result{1, false};
    RegValue value;
    bool deleting = false;
    if (data.starts_with('"')) {
        std::size_t end = 0;
        std::string content;
        if (!parseQuoted(data, end, content) || end != data.size())
            return {};
        value.type = kRegSz;
        value.data.assign(content.begin(), content.end());
        value.data.push_back(0);
    } else if (data == "-") {
        deleting = true;
    } else if (startsWithNoCase(data, "dword:")) {
        const auto number = parseHexNumber(data.substr(6));
        if (!number)
            return {};
        value.type = kRegDword;
        for (int shift = 0; shift < 32; shift += 8)
            value.data.push_back(static_cast<std::uint8_t>(*number >> shift));
    } else if (startsWithNoCase(data, "hex")) {
        std::string_view rest = data.substr(3);
        value.type = kRegBinary;
        if (rest.starts_with('(')) {
            const std::size_t close = rest.find(')');
            if (close == std::string_view::npos)
                return {};
            const auto type = parseHexNumber(rest.substr(1, close - 1));
            if (!type)
                return {};
            value.type = *type;
            rest.remove_prefix(close + 1);
        }
        if (!rest.starts_with(':'))
            return {};
        rest.remove_prefix(1);

        // Comma-separated bytes of one or two hex digits; a trailing backslash continues the list on
        // the next line. A continuation line that is no list ends the entry there, and is read anew.
        std::string bytes;
        std::size_t line = first;
        for (;;) {
            rest = trimLeft(rest);
            if (rest.empty())
                break;
            if (rest.front() == '\\') {
                if (!trimLeft(rest.substr(1)).empty())
                    return {line - first + 1, false};
                if (line + 1 >= lines_.size())
                    return {line - first + 1, false};
                rest = lines_[++line].text;
                continue;
            }
            const int high = hexDigit(rest.front());
            if (high < 0)
                return {line == first ? 1 : line - first, false};
            int byte = high;
            rest.remove_prefix(1);
            if (!rest.empty() && hexDigit(rest.front()) >= 0) {
                byte = byte * 16 + hexDigit(rest.front());
                rest.remove_prefix(1);
            }
            bytes.push_back(static_cast<char>(byte));
            rest = trimLeft(rest);
            if (rest.starts_with(','))
                rest.remove_prefix(1);
            else if (!rest.empty() && rest.front() != '\\')
                return {line == first ? 1 : line - first, false};
        }
        result.lines = line - first + 1;
        if (wideStrings_ && isStringType(value.type))
            bytes = utf16leToUtf8(bytes);
        value.data.assign(bytes.begin(), bytes.end());
    } else {
        return {};
    }

    result.parsed = true;
    if (current == nullptr)
        return result; // a value outside any key of ours: read, and skipped
    StoredKey& key = keys_[*current];
    std::string folded = fold(name);
    if (deleting) {
        key.values.erase(folded);
        key.valueLines.erase(folded);
    } else {
        key.values[folded] = std::move(value);
        key.valueLines[std::move(folded)] = {first, result.lines, std::move(name)};
    }
    return result;
}

void RegFile::ensureKey(std::string_view path)
{
    if (!keys_.emplace(fold(path), StoredKey{std::string(path), {}, {}, npos}).second)
        return;
    // The keys above it exist too; once one does, so do all above that.
    for (std::size_t cut = path.rfind('\\'); cut != std::string_view::npos && cut > 0; cut = path.rfind('\\', cut - 1)) {
        const std::string_view parent = path.substr(0, cut);
        if (!keys_.emplace(fold(parent), StoredKey{std::string(parent), {}, {}, npos}).second)
            break;
    }
}

void RegFile::deleteKey(std::string_view path)
{
    const std::string id = fold(path);
    if (id.empty()) {
        keys_.clear();
        keys_.emplace("", StoredKey{});
        return;
    }
    keys_.erase(id);
    const std::string below = id + "\\";
    keys_.erase(keys_.lower_bound(below), keys_.lower_bound(id + static_cast<char>('\\' + 1)));
}

std::optional<std::string> RegFile::findKey(std::string_view path) const
{
    std::string id = fold(path);
    if (keys_.contains(id))
        return id;
    if (id.starts_with(kSoftware)) {
        const std::string_view rest = std::string_view(id).substr(kSoftware.size());
        if (rest != kWow6432Node && !rest.starts_with(std::string(kWow6432Node) + "\\")) {
            std::string folded = std::string(kSoftware) + std::string(kWow6432Node) + "\\" + std::string(rest);
            if (keys_.contains(folded))
                return folded;
        }
    }
    return std::nullopt;
}

const RegFile::Values* RegFile::values(std::string_view keyId) const
{
    const auto key = keys_.find(keyId);
    return key == keys_.end() ? nullptr : &key->second.values;
}

std::vector<std::string> RegFile::keyIds() const
{
    std::vector<std::string> ids;
    for (const auto& [id, key] : keys_)
        ids.push_back(id);
    return ids;
}

RegFile::Edit RegFile::createKey(std::string_view path, std::string& keyId)
{
    if (!isValidKeyPath(path))
        return Edit::InvalidName;
    if (auto found = findKey(path)) {
        keyId = std::move(*found);
        return Edit::Unchanged;
    }
    ensureHeader();
    appendSection(path, {});
    keyId = fold(path);
    return Edit::Changed;
}

RegFile::Edit RegFile::setValue(std::string_view keyId, std::string_view name, std::uint32_t type,
                                std::span<const std::uint8_t> data)
{
    if (!isValidValueName(name))
        return Edit::InvalidName;
    if (!keys_.contains(keyId))
        return Edit::KeyMissing;
    const RegValue value{type, std::vector<std::uint8_t>(data.begin(), data.end())};
    const std::string folded = fold(name);
    {
        const StoredKey& key = keys_.find(keyId)->second;
        if (const auto old = key.values.find(folded); old != key.values.end() && old->second == value)
            return Edit::Unchanged;
    }
    ensureHeader();
    const StoredKey& key = keys_.find(keyId)->second;
    if (const auto old = key.valueLines.find(folded); old != key.valueLines.end()) {
        // In place, under the name as it is written there.
        const ValueLines where = old->second;
        replaceLines(where.first, where.count, renderValue(where.name, value));
    } else if (key.lastSectionLine != npos) {
        insertAfter(key.lastSectionLine, renderValue(name, value));
    } else {
        const std::string path = key.path;
        appendSection(path, renderValue(name, value));
    }
    return Edit::Changed;
}

std::string RegFile::bytes() const
{
    std::string out;
    for (const Line& line : lines_)
        out += line.raw;
    return out + trailer_;
}

std::string RegFile::foldCase(std::string_view text)
{
    return fold(text);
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

bool RegFile::isValidValueName(std::string_view name)
{
    return name.find_first_of(std::string_view("\r\n\0", 3)) == std::string_view::npos;
}

std::string RegFile::encodeLine(std::string_view text) const
{
    return utf16_ ? utf8ToUtf16le(text) : std::string(text);
}

void RegFile::ensureHeader()
{
    if (!lines_.empty() || !trailer_.empty())
        return;
    // A new store: the header of today's exports, in the 8-bit form an administrator can edit.
    lines_.push_back({std::string(kVersion5Header) + newline_, std::string(kVersion5Header)});
    lines_.push_back({newline_, ""});
    reparse();
}

void RegFile::replaceLines(std::size_t first, std::size_t count, const std::vector<std::string>& texts)
{
    std::vector<Line> added;
    for (const std::string& text : texts)
        added.push_back({encodeLine(text + newline_), text});
    const auto at = lines_.erase(lines_.begin() + static_cast<std::ptrdiff_t>(first),
                                 lines_.begin() + static_cast<std::ptrdiff_t>(first + count));
    lines_.insert(at, added.begin(), added.end());
    reparse();
}

void RegFile::insertAfter(std::size_t line, const std::vector<std::string>& texts)
{
    // The last line may have no line end. It gets one that leaves its text as it was: after a
    // carriage return a plain line feed would join it into a CR LF and change the line.
    Line& before = lines_[line];
    if (!before.raw.ends_with(encodeLine("\n")))
        before.raw += encodeLine(before.raw.ends_with(encodeLine("\r")) ? "\r\n" : newline_);
    replaceLines(line + 1, 0, texts);
}

void RegFile::appendSection(std::string_view path, const std::vector<std::string>& texts)
{
    std::vector<std::string> section;
    // A blank line between sections, as exports have; but not after a dangling continuation
    // backslash, which would read the blank line as the rest of its data.
    const std::string_view last = lines_.empty() ? std::string_view() : trimRight(lines_.back().text);
    if (!last.empty() && !last.ends_with('\\'))
        section.emplace_back();
    section.push_back("[" + std::string(kOurRoot) + (path.empty() ? "" : "\\") + std::string(path) + "]");
    section.insert(section.end(), texts.begin(), texts.end());
    if (lines_.empty()) {
        replaceLines(0, 0, section);
        return;
    }
    insertAfter(lines_.size() - 1, section);
}

std::vector<std::string> RegFile::renderValue(std::string_view name, const RegValue& value) const
{
    std::string head = (name.empty() ? std::string("@") : quote(name)) + "=";
    if (fitsQuotedForm(value)) {
        const std::string_view text(reinterpret_cast<const char*>(value.data.data()), value.data.size() - 1);
        return {head + quote(text)};
    }
    char number[16];
    if (value.type == kRegDword && value.data.size() == 4) {
        std::uint32_t dword = 0;
        for (int i = 3; i >= 0; --i)
            dword = (dword << 8) | value.data[static_cast<std::size_t>(i)];
        std::snprintf(number, sizeof number, "%08x", dword);
        return {head + "dword:" + number};
    }
    std::string bytes(value.data.begin(), value.data.end());
    if (wideStrings_ && isStringType(value.type))
        bytes = utf8ToUtf16le(bytes);
    if (value.type == kRegBinary) {
        head += "hex:";
    } else {
        std::snprintf(number, sizeof number, "%x", value.type);
        head += std::string("hex(") + number + "):";
    }
    std::vector<std::string> lines;
    std::string line = head;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        std::snprintf(number, sizeof number, "%02x", static_cast<unsigned char>(bytes[i]));
        std::string piece = std::string(number) + (i + 1 < bytes.size() ? "," : "");
        if (line.size() + piece.size() > kHexLineWidth) {
            lines.push_back(line + "\\");
            line = "  ";
        }
        line += piece;
    }
    lines.push_back(line);
    return lines;
}

void RegFile::reparse()
{
    const std::string all = bytes();
    *this = parse(all);
}

} // namespace platform
